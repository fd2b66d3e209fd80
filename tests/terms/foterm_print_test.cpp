/*
 * Checks how first-order terms are turned into text, in TPTP syntax, in a debug form that hooks
 * can alter and in a fully typed form, and how they become Prolog terms. Small helpers each print
 * one term into a fresh buffer. The print-types switch and the list of default hooks are global,
 * so a test that changes them must undo the effect before it ends.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terms/foterm_fixture.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/UtilPrint.h"
#include "support/small_stack.h"

using namespace fo_fixture;
namespace PT = tavrin::PrologTerm;

namespace {

// depth is the number of enclosing binders, used to name bound variables; hooks are tried for this
// call.
std::string dbg(t u, std::int64_t depth = 0, const std::vector<F::print_hook>& hooks = {}) {
  tavrin::Buffer b;
  F::pp_depth(depth, b, u, hooks);
  return b;
}

std::string tptp(t u, std::int64_t depth = 0) {
  tavrin::Buffer b;
  F::TPTP::pp_depth(depth, b, u);
  return b;
}

std::string typed(t u) {
  tavrin::Buffer b;
  tavrin::Formatter out(b);
  F::debug(out, u);
  return b;
}

// Sets the print-types switch for one scope.
struct PrintTypes {
  PrintTypes() { F::print_all_types = true; }
  // Clearing the switch in the destructor keeps it from leaking into later tests, even when an
  // assertion returns early. It always resets to false, so these scopes should not be nested.
  ~PrintTypes() { F::print_all_types = false; }
};

// $int applications of the polymorphic arithmetic constants.
t arith(t k, std::vector<t> args) { return F::app_full(k, std::vector<T::t>{int_()}, args); }

}  // namespace

TEST(FOTermPrint, TptpForms) {
  t x0 = X(0);
  t x1 = X(1, int_());
  t nil_int = F::tyapp(nil(), int_());
  struct Row {
    t term;
    std::string text;
  };
  // Type arguments come first in the argument list. A variable shows its type unless it is $i, as
  // in X1:$int, while a constant such as n stays bare even at type $int.
  for (const Row& r : {
           Row{f("f", {c("a"), f("g", {x0})}), "f(a, g(X0))"},
           Row{nil_int, "nil($int)"},
           Row{F::app_full(cons(), std::vector<T::t>{int_()}, std::vector<t>{x1, nil_int}), "cons($int, X1:$int, nil($int))"},
           Row{c("a"), "a"},
           Row{f("f", {x0}), "f(X0)"},
           Row{c("n", int_()), "n"},
           // Names that would read back as something else are quoted.
           Row{c("Hello world"), "'Hello world'"},
           Row{c("X1"), "'X1'"},
           Row{f("F", {c("12")}), "'F'('12')"},
           Row{F::TPTP::true_(), "$true"},
       })
    EXPECT_EQ(tptp(r.term), r.text);
  EXPECT_EQ(F::TPTP::to_string(f("f", {x0})), "f(X0)");
  // A bound variable is named by the binder depth, and typed like a variable.
  EXPECT_EQ(tptp(F::bvar(i(), 0), 2), "Y1");
  // The name is depth - index - 1: at depth 2, index 1 gives Y0 and index 0 gives Y1.
  EXPECT_EQ(tptp(F::bvar(int_(), 1), 2), "Y0:$int");

  // The switch stays on until the test ends; it adds $i to variables but leaves constants bare.
  PrintTypes on;
  EXPECT_EQ(tptp(f("f", {x0})), "f(X0:$i)");
  EXPECT_EQ(tptp(c("a")), "a");
  EXPECT_EQ(tptp(F::bvar(i(), 0), 1), "Y0:$i");
}

TEST(FOTermPrint, TptpFailuresPassThrough) {
  // The fresh symbol sits inside an application, so the failure has to come out through the
  // printing of f.
  t fresh = F::const_(i(), Sym::Base::fresh_symbol());
  EXPECT_EQ(thrown([&] { tptp(f("f", {fresh})); }), "Failure(\"cannot print this symbol in TPTP\")");
  T::t rec = T::record({{"a", i()}}, std::nullopt);
  EXPECT_EQ(thrown([&] { tptp(X(0, rec)); }), "Failure(\"cannot print record types in TPTP\")");
}

TEST(FOTermPrint, DebugForms) {
  t a = c("a");
  t b = c("b");
  struct Row {
    t term;
    std::string text;
  };
  // Only arguments that are themselves applications get parentheses; a lone constant or variable
  // does not.
  for (const Row& r : {
           Row{f("f", {f("g", {a}), b}), "f (g a) b"},
           Row{f("f", {a, f("g", {X(0)})}), "f a (g X0)"},
           Row{X(1, int_()), "X1:$int"},
           Row{F::tyapp(nil(), int_()), "nil $int"},
           Row{f("f", {F::tyapp(nil(), int_())}, i()), "f (nil $int)"},
           Row{c("Hello world"), "Hello world"},
       })
    EXPECT_EQ(dbg(r.term), r.text);
  EXPECT_EQ(dbg(F::bvar(i(), 0), 2), "Y1");
  EXPECT_EQ(F::to_string(f("f", {a})), "f a");

  PrintTypes on;
  EXPECT_EQ(dbg(X(1, int_())), "X1:$int");
  // The last :$i is the type of the whole application, after f with its arrow type and a with its
  // own.
  EXPECT_EQ(dbg(f("f", {a})), "f:$i → $i a:$i:$i");
}

TEST(FOTermPrint, HooksPrintNodesAndKeepTheTypeSuffix) {
  // A hook returns true once it has printed the node, and false to leave it to the next hook or
  // the normal printer.
  F::print_hook consts = [](std::int64_t, const F::Printer&, tavrin::Buffer& b, t u) {
    if (!F::is_const(u)) return false;
    b += "K";
    return true;
  };
  F::print_hook never = [](std::int64_t, const F::Printer&, tavrin::Buffer&, t) { return false; };
  t u = f("f", {c("a"), f("g", {X(0)})});
  // never declines each node, so consts gets its turn. Function heads are offered to hooks too,
  // which is why f and g also become K.
  EXPECT_EQ(dbg(u, 0, {never, consts}), "K K (K X0)");
  EXPECT_EQ(dbg(u, 0, {never}), "f a (g X0)");
  {
    PrintTypes on;
    // The hook writes only K; the printer adds the type suffix after it.
    EXPECT_EQ(dbg(c("a"), 0, {consts}), "K:$i");
  }
  // The global list: newest first, used by pp.
  static bool enabled = true;
  // The hook stays registered after this test, so it reads a static flag, which outlives the test
  // body, rather than a local.
  F::add_hook([](std::int64_t, const F::Printer&, tavrin::Buffer& b, t w) {
    if (!enabled || !F::is_var(w)) return false;
    b += "V";
    return true;
  });
  ASSERT_FALSE(F::default_hooks().empty());
  EXPECT_EQ(F::to_string(u), "f a (g V)");
  // The TPTP printer never asks the hooks.
  EXPECT_EQ(F::TPTP::to_string(u), "f(a, g(X0))");
  // Turning the flag off makes the hook decline, so later tests print variables as usual.
  enabled = false;
}

TEST(FOTermPrint, ArithmeticHook) {
  namespace A = F::TPTP::Arith;
  t x0 = X(0, int_());
  t one = c("one", int_());
  t two = c("two", int_());
  t sum = arith(A::sum(), {x0, one});
  struct Row {
    t term;
    std::string text;
  };
  for (const Row& r : {
           Row{x0, "I0"},
           Row{X(1, T::TPTP::rat()), "Q1"},
           Row{sum, "I0 + one"},
           Row{arith(A::product(), {sum, two}), "(I0 + one) × two"},
           Row{arith(A::less(), {one, sum}), "one < (I0 + one)"},
           Row{arith(A::lesseq(), {one, two}), "one ≤ two"},
           Row{arith(A::greater(), {one, two}), "one > two"},
           Row{arith(A::greatereq(), {one, two}), "one ≥ two"},
           Row{arith(A::difference(), {one, two}), "one - two"},
           Row{arith(A::quotient(), {one, two}), "one / two"},
           Row{F::app(A::quotient_e(), {one, two}), "one // two"},
           Row{F::app(A::remainder_e(), {one, two}), "one mod two"},
           Row{arith(A::uminus(), {sum}), "-(I0 + one)"},
           Row{F::app(A::prec(), {one}), "$prec one"},
           Row{X(2), "X2"},
       })
    EXPECT_EQ(dbg(r.term, 0, {A::arith_hook}), r.text);
  tavrin::Buffer b;
  // pp_debug does not use the infix hook here: it matches the TPTP text, with the type argument
  // $int listed first.
  A::pp_debug(b, sum);
  EXPECT_EQ(b, F::TPTP::to_string(sum));
  EXPECT_EQ(b, "$sum($int, X0:$int, one)");
}

TEST(FOTermPrint, TypedDebugForm) {
  EXPECT_EQ(typed(f("f", {c("a"), X(0)})), "(f:$i → $i → $i [a:$i, X0:$i]):$i");
  // The head shows its polymorphic type, and the suffix shows that type instantiated, list(T0)
  // becoming list($int).
  EXPECT_EQ(typed(F::tyapp(nil(), int_())), "(nil:Λ T0. list(T0) $int):list($int)");
  // No binder depth is passed, so the raw index 3 is the name.
  EXPECT_EQ(typed(F::bvar(i(), 3)), "Y3:$i");
}

TEST(FOTermPrint, ToPrologFlattensApplications) {
  // p: !>[A]: A > $i > $i, applied to $int, then to [X0:$int], then to [a].
  T::t va = T::var(0);
  T::t body = T::arrow_list({va, i()}, i());
  t p = c("p", T::forall({va}, body));
  t x0 = X(0, int_());
  // Three nested applications must become one node whose arguments keep the order of application:
  // $int, X0, a.
  t pia = F::app(F::app(F::tyapp(p, int_()), {x0}), {c("a")});
  PT::t tree = F::to_prolog(pia);
  PT::t expect = PT::app(PT::const_(sym("p")), {PT::const_(sym("$int")), PT::var("X0", std::nullopt, PT::const_(sym("$int"))),
                                              PT::const_(sym("a"))});
  EXPECT_TRUE(PT::eq(tree, expect)) << PT::to_string(tree);
  EXPECT_TRUE(PT::eq(F::to_prolog(F::bvar(i(), 0), 2), PT::var("Y1")));
  EXPECT_TRUE(PT::eq(F::to_prolog(c("a")), PT::const_(sym("a"))));
}

// A term 200,000 deep prints on a thread of 256 KB of stack.
TEST(FOTermPrint, DeepTermsPrintWithoutAFramePerLevel) {
  constexpr int k = 200000;
  t deep = F::tyapp(nil(), int_());
  std::string want;
  for (int n = 0; n < k; ++n) {
    // Each round wraps the term once more, so two rounds would print as g a (g a (nil $int)).
    deep = f("g", {c("a"), deep});
    want += "g a (";
  }
  want += "nil $int" + std::string(k, ')');
  std::string text;
  // Only the printing runs on the small stack; the term is built beforehand on the normal one.
  suite_test::on_small_stack([&] { text = dbg(deep); });
  // A plain truth check with a 100-character excerpt keeps a failure from dumping over a million
  // characters.
  EXPECT_TRUE(text == want) << text.substr(0, 100);
}
