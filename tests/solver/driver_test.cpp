/*
 * Calls driver routines in process with their standard output captured, then checks that the
 * printed headings come in a fixed order and that a small diagram is written as a graph.
 */
#include "solver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;

TEST(Driver, SelfTestOfTheManagerConventions) {
  vontra::Run run;
  std::string out = capture([&] { checkcheck(run); }).out;
  size_t a = out.find("MinTerm One:\n"), b = out.find("Cover One:\n"), c = out.find("MinTerm clausevide-Change:\n"),
         d = out.find("Cover clausevide-Change:\n"), e = out.find("MinTerm:\n"), f = out.find("Cover:\n");
  // Requiring a == 0 means nothing may be printed before the first heading, and e < f keeps the
  // length f - e - 9 below from wrapping.
  ASSERT_TRUE(a == 0 && a < b && b < c && c < d && d < e && e < f) << out;
  // The intersection is empty, so the difference is the whole universe of 16 sets.
  std::string all = out.substr(e + 9, f - e - 9);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 16) << all;
}

TEST(Driver, GraphOfOneDiagram) {
  vontra_test::SolverFixture fx(2);
  Zdd s = fx.build({{1, -2}});
  std::string out = capture([&] { print_zdd(fx.m(), s.id()); }).out;
  EXPECT_NE(out.find("digraph"), std::string::npos) << out;
}

}  // namespace
}  // namespace vontra
