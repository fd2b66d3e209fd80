/*
 * Checks the exact text of scoped terms, first for a table of node kinds, then with hooks that
 * take over printing for chosen terms. The depth given to the printer counts enclosing binders and
 * names bound variables, and hooks receive it too. Hooks can be passed to one call or added to the
 * defaults that to_string and fmt use.
 */
#include <gtest/gtest.h>

#include "terms/scoped_term_fixture.h"

using namespace scoped_fixture;

// A bound index prints as depth - index - 1: under two binders b(1) is Y0 and b(0) is Y1, while a
// loose b(0) at depth 0 becomes Y-1. The X-1 row needs a fresh-variable counter that nothing has
// drawn from yet.
TEST(ScopedTermPrint, NodeRules) {
  t a = c("a");
  t bb = c("b");
  t fab = f("f", {a, bb});
  t arrow_ty = ST::app(ST::Kind::Type, ST::tType(), tcon("list"), {iota()});
  struct Case {
    t term;
    std::string text;
  } cases[] = {
      {x(3), "X3:i"},
      {ST::fresh_var(K, iota()), "X-1:i"},
      {ST::var(K, arrow_ty, 3), "X3:(list i)"},
      {ST::rigid_var(K, iota(), 2), "Z2"},
      {fab, "f a b"},
      {f("f", {fab, a}), "f (f a b) a"},
      {ST::at(K, iota(), fab, fab), "(f a b) f a b"},
      {ST::multiset(K, iota(), {a, bb}), "{| a, b |}"},
      {ST::multiset(K, iota(), {}), "{|  |}"},
      {ST::record(K, iota(), {}, std::nullopt), "{}"},
      {ST::record(K, iota(), {}, c("r")), "{ | r}"},
      {ST::record(K, iota(), {{"b", bb}, {"a", a}}, std::nullopt), "{a: a, b: b}"},
      {ST::record(K, iota(), {{"a", a}, {"b", bb}}, c("r")), "{a: a, b: b | r}"},
      {ST::record_get(K, iota(), c("r"), "k"), "r.k"},
      {ST::record_set(K, iota(), c("r"), "k", fab), "r.k <- f a b"},
      {ST::simple_app(K, iota(), sym("s"), {}), "s()"},
      {ST::simple_app(K, iota(), sym("s"), {a, fab}), "s(a, f a b)"},
      {all(f("p", {b(0)})), "∀ Y0:i. (p Y0:i)"},
      {all(all(f("p", {b(1), b(0)}))), "∀ Y0:i. (∀ Y1:i. (p Y0:i Y1:i))"},
      {b(0), "Y-1:i"},
      {ST::tType(), "TType"},
  };
  for (const auto& c : cases) EXPECT_EQ(ST::to_string(c.term), c.text);
  tavrin::Buffer buf = ">";
  ST::pp_depth(2, buf, b(0));
  EXPECT_EQ(buf, ">Y1:i");
}

TEST(ScopedTermPrint, Hooks) {
  t vx = x(4);
  t g = f("g", {vx, c("a")});
  // Returning true means the hook has written the term; false passes it on. The printer still adds
  // the type after a variable, hence v4@0:i.
  ST::Hook vars_as_v = [](std::int64_t d, const ST::Printer&, tavrin::Buffer& b, t u) {
    if (!ST::is_var(u)) return false;
    b += "v" + std::to_string(u.index()) + "@" + std::to_string(d);
    return true;
  };
  ST::Hook never = [](std::int64_t, const ST::Printer&, tavrin::Buffer& b, t) {
    b += "";
    return false;
  };
  // A hook printing an application through the full printer.
  ST::Hook bracket_apps = [](std::int64_t, const ST::Printer& self, tavrin::Buffer& b, t u) {
    if (!ST::is_app(u)) return false;
    b += "[";
    self(b, u.args()[0]);
    b += "]";
    return true;
  };
  struct Case {
    std::vector<ST::Hook> hooks;
    t term;
    std::string text;
  } cases[] = {
      {{vars_as_v}, g, "g v4@0:i a"},
      {{never}, g, "g X4:i a"},
      {{bracket_apps, vars_as_v}, g, "[v4@0:i]"},
      {{vars_as_v}, all(f("p", {x(1)})), "∀ Y0:i. (p v1@1:i)"},
  };
  for (const auto& c : cases) {
    tavrin::Buffer buf;
    ST::pp_depth(0, buf, c.term, c.hooks);
    EXPECT_EQ(buf, c.text);
  }
  // Default hooks: the newest is tried first.
  EXPECT_EQ(ST::to_string(g), "g X4:i a");
  // Default hooks stay in force for later to_string calls, so the plain text has to be checked
  // first.
  ST::add_default_hook(vars_as_v);
  EXPECT_EQ(ST::to_string(g), "g v4@0:i a");
  ST::add_default_hook(bracket_apps);
  EXPECT_EQ(ST::to_string(g), "[v4@0:i]");
  tavrin::Buffer out;
  tavrin::Formatter fm(out);
  ST::fmt(fm, g);
  EXPECT_EQ(out, "[v4@0:i]");
}
