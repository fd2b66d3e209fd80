/*
 * Checks that a value wrapped with a name, a file and a conjecture flag keeps them when mapped,
 * and prints alike through Buffer and Formatter.
 */
#include <gtest/gtest.h>

#include <string>

#include "src/terms/Format.h"
#include "src/terms/Sourced.h"

namespace {

namespace S = tavrin::Sourced;

// The # prefix shows in the output that the caller's printer was used for the value.
void pp_int(tavrin::Buffer& b, const int& x) { b += "#" + std::to_string(x); }

TEST(Sourced, FieldsAndMap) {
  const auto s = S::make(std::string("ax1"), std::string("p.p"), 4);
  EXPECT_FALSE(S::is_conjecture(s));
  // The mapping turns the int 3 into the string "6"; name, file and flag carry over.
  const auto m = S::map([](int x) { return std::to_string(x * 2); }, S::make("c", "q.p", 3, true));
  EXPECT_EQ(S::get(m), "6");
  EXPECT_EQ(S::name(m), "c");
  EXPECT_EQ(S::file(m), "q.p");
  EXPECT_TRUE(S::is_conjecture(m));
  EXPECT_EQ(S::get(s), 4);
}

TEST(Sourced, PrintedForms) {
  struct Case {
    S::t<int> s;
    const char* want;
  } cases[] = {
      {S::make("ax1", "p.p", 7, true), "#7 [at ax1 in p.p (conj: true)]"},
      {S::make("", "", 0), "#0 [at  in  (conj: false)]"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(S::to_string(pp_int, c.s), c.want);
    tavrin::Buffer b;
    tavrin::Formatter f(b);
    S::fmt([](tavrin::Formatter& out, const int& x) { out.string("#" + std::to_string(x)); }, f, c.s);
    EXPECT_EQ(b, c.want);
  }
}

}  // namespace
