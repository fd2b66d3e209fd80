/*
 * Checks the formula builders and the three text forms of higher-order terms: debug, TPTP and
 * typed. Rows pair a term with its exact text, and failures are compared by their printed
 * exception. Two pieces of global state affect printing: the print-types switch, which PrintTypes
 * sets for a scope, and the list of global hooks. Nothing here removes an added hook, so checks of
 * plain debug text have to run before the test that adds them.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "terms/hoterm_fixture.h"

using namespace ho_fixture;
namespace P = H::TPTP;

namespace {

t prop(const std::string& name) { return c(name, o()); }

// Renders a term with H::debug, the form that writes out variable types, into a fresh buffer.
std::string typed(t u) {
  tavrin::Buffer b;
  tavrin::Formatter f(b);
  H::debug(f, u);
  return b;
}

// Unary f and g, binary h, constants a and b, the variable X0, all over $i.
struct Sig {
  // The order of the members matters: DebugForm unpacks them by position as f, g, a, b, x, h.
  t f = fn("f", {i()});
  t g = fn("g", {i()});
  t a = c("a");
  t b = c("b");
  t x = X(0);
  t h = fn("h", {i(), i()});
};

// The print-types switch, reset when the scope ends.
struct PrintTypes {
  // The switch is global and the destructor sets it to false instead of restoring an earlier
  // value, so these scopes must not be nested.
  PrintTypes() { H::print_all_types = true; }
  ~PrintTypes() { H::print_all_types = false; }
};

}  // namespace

TEST(HOTermFormula, ConnectiveBuilders) {
  t a = prop("a");
  t b = prop("b");
  t cc = prop("c");
  // An empty list gives the neutral element, true for a conjunction and false for a disjunction,
  // and a single formula is returned unwrapped.
  EXPECT_EQ(P::mk_and_list({}), P::true_());
  EXPECT_EQ(P::mk_or_list({}), P::false_());
  EXPECT_EQ(P::mk_and_list({a}), a);
  EXPECT_EQ(P::mk_or_list({a}), a);
  t bc = P::mk_and(b, cc);
  // Lists nest to the right: a, b, cc becomes a ∧ (b ∧ cc).
  EXPECT_EQ(P::mk_and_list({a, b, cc}), P::mk_and(a, bc));
  EXPECT_EQ(P::mk_or_list({a, b, cc}), P::mk_or(a, P::mk_or(b, cc)));
  t ab = P::mk_imply(a, b);
  EXPECT_EQ(ab, H::at(H::at(P::imply(), a), b));
  EXPECT_EQ(H::ty(ab), o());
  EXPECT_EQ(P::mk_not(a), H::at(P::not_(), a));

  // Equations take the type of their sides first.
  t x = c("x");
  t y = c("y");
  t e = P::mk_eq(x, y);
  EXPECT_EQ(H::ty(e), o());
  // The equation is ((eq $i) x) y, so the outer argument is y, the next one in is x, and the type
  // application lies innermost.
  EXPECT_EQ(e.arg(), y);
  EXPECT_EQ(e.fn().arg(), x);
  ASSERT_TRUE(H::is_tyat(e.fn().fn()));
  EXPECT_EQ(e.fn().fn(), H::tyat(P::eq(), i()));
  EXPECT_EQ(P::mk_neq(x, y).fn().fn(), H::tyat(P::neq(), i()));

  EXPECT_EQ(thrown([&] { P::mk_and(a, x); }),
            "TavrinType.Error(\"TavrinType.apply: wrong argument type, expected $o but got $i\")");
  EXPECT_EQ(thrown([&] { P::mk_not(x); }),
            "TavrinType.Error(\"TavrinType.apply: wrong argument type, expected $o but got $i\")");
  // The type argument comes from the left side, $i, which is why the right side is the one
  // reported as wrong.
  EXPECT_EQ(thrown([&] { P::mk_eq(x, c("n", int_())); }),
            "TavrinType.Error(\"TavrinType.apply: wrong argument type, expected $i but got $int\")");
  // Sixteen characters are just the exception name; the message is left unchecked.
  EXPECT_EQ(thrown([&] { P::mk_or_list({a, x}); }).substr(0, 16), "TavrinType.Error");
}

TEST(HOTermFormula, Quantifiers) {
  t x = X(0);
  t y = X(1, int_());
  t p = fn("qp", {i(), int_()}, o());
  t pxy = H::at_list(p, {x, y});

  t all = P::mk_forall({x, y}, pxy);
  // Indices count outwards from the body: y belongs to the inner quantifier and is 0, x to the
  // outer one and is 1.
  t inner_body = H::at_list(p, {H::bvar(i(), 1), H::bvar(int_(), 0)});
  t inner = P::_mk_forall(int_(), inner_body);
  EXPECT_EQ(all, P::_mk_forall(i(), inner));
  EXPECT_EQ(all.fn(), P::forall());
  EXPECT_EQ(P::mk_forall({}, pxy), pxy);
  EXPECT_EQ(P::mk_exists({x}, H::at_list(p, {x, c("k", int_())})).fn(), P::exists());

  // The quantifier constant is applied to the lambda without a type argument.
  t ex = P::mk_exists({y}, H::at_list(p, {c("a"), y}));
  // The quantifier has type ∀α. (α → $o) → $o. Applied straight to the lambda, it takes the
  // lambda's type pred = $int → $o for α, so what remains is (pred → $o) → $o instead of $o. That
  // is also why mk_not refuses the result below.
  T::t pred = T::arrow(int_(), o());
  T::t inst = T::arrow(pred, o());
  EXPECT_EQ(H::ty(ex), T::arrow(inst, o()));
  EXPECT_EQ(thrown([&] { P::mk_not(ex); }).substr(0, 56),
            "TavrinType.Error(\"TavrinType.apply: wrong argument type,");

  // Closing: the oldest variable outermost; a ground term unchanged.
  t pyx = H::at_list(fn("qr", {int_(), i()}, o()), {y, x});
  // In pyx the variable y occurs first, yet X0 is bound outside X1, so closing does not go by
  // occurrence.
  EXPECT_EQ(P::close_forall(pyx), P::mk_forall({x, y}, pyx));
  EXPECT_EQ(P::close_exists(pyx), P::mk_exists({x, y}, pyx));
  t ground = prop("g");
  EXPECT_EQ(P::close_forall(ground), ground);
}

TEST(HOTermPrint, DebugForm) {
  Sig sg;
  auto [f, g, a, b, x, h] = sg;
  T::t r_ty = T::record({{"c", o()}}, std::nullopt);
  struct Row {
    t u;
    std::string text;
  };
  // Bound variables are named by binder depth from the outside, Y0 then Y1, and free ones carry
  // their type. Record fields print in name order whatever order they were given in.
  for (const Row& r : {
           Row{H::mk_lambda({x}, H::at(f, x)), "λY0:$i. (f Y0)"},
           Row{H::mk_lambda({x, X(1)}, H::at_list(h, {x, X(1)})), "λY0:$i. (λY1:$i. (h Y0 Y1))"},
           Row{H::mk_lambda({X(2, T::arrow(i(), o()))}, prop("q")), "λY0:($i → $o). q"},
           Row{X(3), "X3:$i"},
           Row{X(3, T::arrow(i(), o())), "X3:($i → $o)"},
           Row{H::rigid_var(i(), 2), "?x2"},
           Row{H::at(f, H::at(g, a)), "f (g a)"},
           Row{H::at_list(h, {a, b}), "h a b"},
           Row{H::tyat(poly_p(), int_()), "p $int"},
           Row{P::mk_and(prop("pa"), prop("pb")), "∧ pa pb"},
           Row{H::multiset(i(), {a, b}), "[a, b]"},
           Row{H::record({{"b", b}, {"a", a}}), "{a=a, b=b}"},
           Row{H::record({}), "{}"},
           Row{H::record({}, X(0, r_ty)), "{ | X0:" + T::to_string(r_ty) + "}"},
           Row{H::record({{"a", a}}, X(0, r_ty)), "{a=a | X0:" + T::to_string(r_ty) + "}"},
       }) {
    EXPECT_EQ(H::to_string(r.u), r.text);
  }
  // A loose bound variable is numbered from the given depth.
  tavrin::Buffer buf;
  // The name is depth - index - 1: at depth 3, index 0 prints as Y2.
  H::pp_depth(3, buf, H::bvar(i(), 0));
  EXPECT_EQ(buf, "Y2");

  // In the debug form the switch removes the type of a free variable, while the binder of a lambda
  // keeps its own.
  PrintTypes on;
  EXPECT_EQ(H::to_string(X(3)), "X3");
  EXPECT_EQ(H::to_string(H::mk_lambda({x}, H::at(f, x))), "λY0:$i. (f Y0)");
}

TEST(HOTermPrint, TPTPForm) {
  const Sig sg;
  const t f = sg.f, g = sg.g, a = sg.a, b = sg.b, x = sg.x, h = sg.h;
  struct Row {
    t u;
    std::string text;
  };
  // An application in function position is parenthesised and one in argument position is not,
  // hence (h @ a) @ b but f @ g @ a. A free variable shows its type unless that is $i.
  for (const Row& r : {
           Row{H::mk_lambda({x}, H::at(f, x)), "^[Y0:$i]: (f @ Y0)"},
           Row{H::mk_lambda({x, X(1)}, H::at_list(h, {x, X(1)})), "^[Y0:$i]: (^[Y1:$i]: ((h @ Y0) @ Y1))"},
           Row{H::at_list(h, {a, b}), "(h @ a) @ b"},
           Row{H::at(f, H::at(g, a)), "f @ g @ a"},
           Row{H::tyat(poly_p(), int_()), "p @ $int"},
           Row{X(3), "X3"},
           Row{X(3, T::arrow(i(), o())), "X3:$i → $o"},
           Row{X(4, o()), "X4:$o"},
           Row{H::rigid_var(i(), 1), "?x1"},
           Row{P::and_(), "∧"},
       }) {
    EXPECT_EQ(P::to_string(r.u), r.text);
  }
  {
    PrintTypes on;
    // Here the switch works the other way from the debug form: even the type $i is written.
    EXPECT_EQ(P::to_string(X(3)), "X3:$i");
  }

  // Multisets and records have no TPTP form; the text before them stays.
  tavrin::Buffer buf;
  t k = fn("k", {T::multiset(i())});
  EXPECT_EQ(thrown([&] { P::pp(buf, H::at(k, H::multiset(i(), {a}))); }),
            "Failure(\"cannot print multiset in TPTP\")");
  // Text is appended as the term is walked, so the head and the operator are already in the buffer
  // when the multiset is refused.
  EXPECT_EQ(buf, "k @ ");
  EXPECT_EQ(thrown([&] { P::to_string(H::record({{"a", a}})); }), "Failure(\"cannot print records in TPTP\")");
}

TEST(HOTermPrint, HooksAndTypedForm) {
  t f = fn("f", {i()});
  t x = X(0);
  t lam = H::mk_lambda({x}, H::at(f, x));
  std::vector<std::int64_t> depths;
  // A hook returns false to leave the term to the normal printing, and true once it has written
  // the text itself.
  H::print_hook consts = [&](std::int64_t d, const H::Printer&, tavrin::Buffer& b, t u) {
    if (!H::is_const(u)) return false;
    depths.push_back(d);
    b += "<c>";
    return true;
  };
  tavrin::Buffer buf;
  H::pp_depth(0, buf, lam, {consts});
  EXPECT_EQ(buf, "λY0:$i. (<c> Y0)");
  // The constant f is met once, under one binder, so the recorded depth is 1.
  EXPECT_EQ(depths, std::vector<std::int64_t>{1});
  // Hooks passed to pp_depth hold for that call only.
  EXPECT_EQ(H::to_string(lam), "λY0:$i. (f Y0)");

  // Global hooks: the newest is asked first; the TPTP form never asks.
  H::add_hook(consts);
  H::add_hook([](std::int64_t, const H::Printer& self, tavrin::Buffer& b, t u) {
    if (!H::is_at(u)) return false;
    b += "app(";
    // Printing goes back through self, so the older hook still gets to turn f into <c>. The
    // argument is never printed, which is why Y0 is missing from the expected text.
    self(b, u.fn());
    b += ")";
    return true;
  });
  EXPECT_EQ(H::to_string(lam), "λY0:$i. (app(<c>))");
  EXPECT_EQ(P::to_string(lam), "^[Y0:$i]: (f @ Y0)");

  // Typed form: every variable with its type, bound variables by index.
  t a = c("a");
  T::t r_ty = T::record({{"c", o()}}, std::nullopt);
  struct Row {
    t u;
    std::string text;
  };
  // Here free and rigid variables show their type, $i included, and even an outermost application
  // is parenthesised. The lambda row prints without the hooks' text, so this form does not ask
  // them either.
  for (const Row& r : {Row{lam, "(lambda $i (f Y0))"}, Row{H::at(f, X(3)), "(f X3:$i)"},
                       Row{H::rigid_var(o(), 1), "?x1:$o"}, Row{H::tyat(poly_p(), int_()), "(p $int)"},
                       Row{H::multiset(i(), {a, X(1)}), "{| [a, X1:$i] |}"},
                       Row{H::record({{"b", a}, {"a", X(2)}}), "{ [a: X2:$i, b: a] }"},
                       Row{H::record({}, X(0, r_ty)), "{ [] | X0:" + T::to_string(r_ty) + " }"}}) {
    EXPECT_EQ(typed(r.u), r.text);
  }
}
