/*
 * Checks the debug line printer and the sections that decide which lines appear: prefixes,
 * inherited levels, registration, delayed formatting and clearing of the terminal line. Sections,
 * their levels and the cleanup flag are global, and tests leave changed levels behind. Several
 * tests expect start-up values, so they count on a process in which the others have not run.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/UtilDebug.h"

using tavrin::Buffer;
namespace U = tavrin::Util;
namespace S = tavrin::Util::Section;

namespace {
template <class F>
std::string captured(F f) {
  // f must return normally, because the capture ends only with the line after the call.
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(UtilDebug, StartUpState) {
  EXPECT_EQ(S::full_name(S::root()), "");
  EXPECT_EQ(S::full_name(S::tavrin()), "tavrin");
  EXPECT_EQ(&S::make("tavrin"), &S::tavrin());
  EXPECT_EQ(U::get_debug(), 0);
  EXPECT_FALSE(S::get_debug(S::tavrin()).has_value());
  // Above 1e9 the value can only be a count of seconds since 1970, not since the program began.
  EXPECT_GT(U::start_time(), 1e9);
  EXPECT_GE(U::elapsed_seconds(), 0.0);
  std::vector<std::string> names;
  S::iter([&](const std::string& n, S::t&) { names.push_back(n); });
  // Modules started later register their own sections after these two.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 2), (std::vector<std::string>{"", "tavrin"}));
}

TEST(UtilDebug, LinePrefixes) {
  S::t& cnf = S::make("cnf", S::tavrin());
  std::string out = captured([&] {
    U::debug(0, "root %d", 1);
    U::debug(1, "hidden");
    U::debug(cnf, 0, "in %s", "cnf");
    U::debug(S::root(), 0, "explicit root");
  });
  // The whole output must match, so the hidden level 1 line would fail the test if it left any
  // text. The root section adds no name after the time.
  std::regex line(
      "% \\[[0-9]+\\.[0-9]{3}\\] root 1\n"
      "% \\[[0-9]+\\.[0-9]{3} tavrin\\.cnf\\] in cnf\n"
      "% \\[[0-9]+\\.[0-9]{3}\\] explicit root\n");
  EXPECT_TRUE(std::regex_match(out, line)) << out;
}

TEST(UtilDebug, EffectiveLevels) {
  S::t& top = S::tavrin();
  S::t& skolem = S::make("skolem", top);
  S::t& own = S::make("own", top);
  S::t& a = S::make("a");
  S::t& b = S::make("b");
  // With no level of its own, multi takes the highest among its parent and the listed sections:
  // max(3, 2, 6) = 6.
  S::t& multi = S::make("multi", top, {&a, &b});

  struct Case {
    const S::t* s;
    std::int64_t want;
  };
  U::set_debug(2);
  for (Case c : {Case{&S::root(), 2}, Case{&top, 2}, Case{&skolem, 2}}) EXPECT_EQ(S::cur_level(*c.s), c.want);

  U::set_debug(0);
  S::set_debug(top, 5);
  S::set_debug(own, 1);
  S::set_debug(a, 2);
  S::set_debug(b, 6);
  // Replaces the 5 set above, so skolem inherits 3, while own keeps its 1 even though its parent
  // is higher.
  S::set_debug(top, 3);
  for (Case c : {Case{&S::root(), 0}, Case{&skolem, 3}, Case{&own, 1}, Case{&multi, 6}})
    EXPECT_EQ(S::cur_level(*c.s), c.want) << S::full_name(*c.s);
  EXPECT_EQ(S::get_debug(own), 1);

  S::clear_debug(S::root());
  EXPECT_EQ(S::cur_level(S::root()), 0);
  // A cleared root reads back as -1, yet its effective level is 0.
  EXPECT_EQ(U::get_debug(), -1);
  S::clear_debug(top);
  EXPECT_EQ(S::cur_level(skolem), 0);
}

TEST(UtilDebug, LineFollowsEffectiveLevel) {
  S::t& cnf = S::make("cnf", S::tavrin());
  U::set_debug(2);
  std::string out = captured([&] {
    U::debug(cnf, 2, "two");
    U::debug(cnf, 3, "three");
  });
  EXPECT_NE(out.find("tavrin.cnf] two\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("three"), std::string::npos);
}

TEST(UtilDebug, MakeReturnsRegisteredSection) {
  size_t at_start = 0;
  S::iter([&](const std::string&, S::t&) { ++at_start; });
  S::t& x = S::make("x", S::tavrin());
  S::t& other = S::make("other");
  // The name is already registered, so the existing section is returned and the new inheritance
  // list is ignored.
  S::t& again = S::make("x", S::tavrin(), {&other});
  EXPECT_EQ(&x, &again);
  EXPECT_TRUE(x.inheriting.empty());
  EXPECT_EQ(S::full_name(S::make("y", x)), "tavrin.x.y");
  EXPECT_NE(&S::make("x"), &x);
  try {
    S::make("", S::tavrin());
    ADD_FAILURE();
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_EQ(std::string(e.text()), "Section.make: empty name");
  }
  std::vector<std::string> names;
  S::iter([&](const std::string& n, S::t&) { names.push_back(n); });
  names.erase(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(at_start));
  EXPECT_EQ(names, (std::vector<std::string>{"tavrin.x", "other", "tavrin.x.y", "x"}));
}

TEST(UtilDebug, NegativeLevelIsRejectedAndChangesNothing) {
  S::set_debug(S::tavrin(), 4);
  // The level is checked before it is stored, so the 4 set above survives the exception.
  EXPECT_THROW(S::set_debug(S::tavrin(), -1), tavrin::AssertFailure);
  EXPECT_THROW(U::set_debug(-3), tavrin::AssertFailure);
  EXPECT_EQ(S::get_debug(S::tavrin()), 4);
  EXPECT_EQ(U::get_debug(), 0);
}

TEST(UtilDebug, DisabledLineFormatsNothingButEvaluatesArguments) {
  int printer_calls = 0;
  int built = 0;
  auto p = [&](Buffer& b, const int& x) {
    ++printer_calls;
    b += std::to_string(x);
  };
  auto build = [&] { return ++built; };
  std::string out = captured([&] {
    // pp_arg delays its printer until the line is formatted, which a disabled line never does.
    // build() is an ordinary argument and runs before debug can look at the level.
    U::debug(1, "%a %d", tavrin::pp_arg(p, 7), build());
    U::debug(S::tavrin(), 1, "%a", tavrin::pp_arg(p, 8));
  });
  EXPECT_EQ(out, "");
  EXPECT_EQ(printer_calls, 0);
  EXPECT_EQ(built, 1);
  out = captured([&] { U::debug(0, "%a", tavrin::pp_arg(p, 9)); });
  EXPECT_EQ(printer_calls, 1);
  EXPECT_NE(out.find("] 9\n"), std::string::npos);
}

TEST(UtilDebug, NestedLineAndCleanup) {
  auto nested = [](Buffer& b, const int& x) {
    U::debug(0, "inner");
    b += std::to_string(x);
  };
  U::need_cleanup = true;
  // Formatting the outer message runs the nested call, which clears the terminal line again and
  // prints its own line first. That gives two clears, then inner, then outer.
  std::string out = captured([&] { U::debug(0, "outer %a", tavrin::pp_arg(nested, 3)); });
  U::need_cleanup = false;
  const std::string clear = "\r" + std::string(57, ' ') + "\r";
  // The outer line clears the terminal line before its message is formatted.
  std::regex want(clear + clear + "% \\[[0-9.]+\\] inner\n% \\[[0-9.]+\\] outer 3\n");
  EXPECT_TRUE(std::regex_match(out, want)) << out;
  // clear_line writes its blanks even with need_cleanup off; the flag matters to debug.
  out = captured([] { U::clear_line(); });
  EXPECT_EQ(out, clear);
}
