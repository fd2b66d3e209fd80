/*
 * Checks how higher-order terms are built, typed and taken apart. Constructors compute the type of
 * their result and throw on a misfit; view, open_at and the is_ tests then read the node back.
 * Equal constructions give equal terms, so expected results are simply built a second way and
 * compared. Some tests also compare identity numbers to show what was created and in which order,
 * which makes the order of their statements significant.
 */
#include <gtest/gtest.h>

#include <variant>

#include "terms/hoterm_fixture.h"

using namespace ho_fixture;

namespace {

// Reads the entry count as the next identity number. Numbers start at 0 and skipped ones only
// raise them, so a term made later has an id of at least this value.
std::int64_t next_id() { return ST::hashcons_stats().entries; }

}  // namespace

TEST(HOTerm, ApplicationIsTypedAndRefusesMisfits) {
  t g = fn("g", {i()}, o());
  t a = c("a");
  t ga = H::at(g, a);
  EXPECT_EQ(H::ty(ga), o());
  EXPECT_TRUE(H::is_term(ga));
  EXPECT_EQ(H::at(g, a), ga);

  EXPECT_EQ(thrown([&] { H::at(g, c("n", int_())); }),
            "TavrinType.Error(\"TavrinType.apply: wrong argument type, expected $i but got $int\")");
  // The constant a has type $i, which is neither an arrow nor quantified, so nothing can be
  // applied to it.
  EXPECT_EQ(thrown([&] { H::at(a, a); }),
            "TavrinType.Error(\"TavrinType.apply: expected quantified or function type, but got $i\")");
  // A type is no term argument: its own type is the type of types.
  EXPECT_EQ(thrown([&] { H::at(poly_p(), i()); }), "Invalid_argument(\"TavrinType.of_term_exn\")");
  // Type application needs a quantified type, and $i is none. The comparison stops after the
  // exception name.
  EXPECT_EQ(thrown([&] { H::tyat(a, i()); }).substr(0, 16), "TavrinType.Error");

  // Empty lists return the function itself.
  EXPECT_EQ(H::at_list(g, {}), g);
  EXPECT_EQ(H::tyat_list(g, {}), g);
  EXPECT_EQ(H::at_full(g, std::vector<t>{}), g);

  // at_list nests from the left; at_full puts all type arguments first.
  t h = fn("h", {i(), i()});
  t b = c("b");
  t hab = H::at_list(h, {a, b});
  EXPECT_EQ(hab.fn(), H::at(h, a));
  EXPECT_EQ(hab.arg(), b);
  // Instantiating ∀α. α → $o at $i gives $i → $o, and applying that to a gives $o.
  t pa = H::at_full(poly_p(), std::vector<T::t>{i()}, std::vector<t>{a});
  EXPECT_EQ(H::ty(pa), o());
  EXPECT_EQ(pa.fn(), H::tyat(poly_p(), i()));
}

TEST(HOTerm, TypeApplicationAndOpenAt) {
  t p = poly_p();
  t x = c("x");
  t pi = H::tyat(p, i());
  EXPECT_EQ(H::ty(pi), T::arrow(i(), o()));
  ASSERT_TRUE(std::holds_alternative<H::TyAt>(H::view(pi)));
  EXPECT_EQ(std::get<H::TyAt>(H::view(pi)).fn, p);
  EXPECT_EQ(std::get<H::TyAt>(H::view(pi)).ty, i());
  // The two kinds of application exclude each other: a type argument makes a TyAt, which is_at
  // does not accept.
  EXPECT_FALSE(H::is_at(pi));
  EXPECT_TRUE(H::is_tyat(pi));
  t pix = H::at(pi, x);
  EXPECT_TRUE(H::is_at(pix));
  EXPECT_FALSE(H::is_tyat(pix));

  H::OpenAt o1 = H::open_at(pix);
  EXPECT_EQ(o1.head, p);
  EXPECT_EQ(o1.tyargs, std::vector<T::t>{i()});
  EXPECT_EQ(o1.args, std::vector<t>{x});

  // Interleaved type and term arguments come apart, each list in application order.
  T::t a0 = T::var(0);
  // The type of q is ∀a0. a0 → ∀a1. a1 → $o, built from the inside out. Its second quantifier sits
  // behind an arrow, so a type argument has to follow a term argument.
  T::t a1 = T::var(1);
  T::t inner = T::arrow(a1, o());
  T::t body = T::forall({a1}, inner);
  T::t mid = T::arrow(a0, body);
  T::t qty = T::forall({a0}, mid);
  t q = c("q", qty);
  t y = c("y", int_());
  t qt = H::tyat(q, i());
  t qtx = H::at(qt, x);
  t qtxs = H::tyat(qtx, int_());
  t qtxsy = H::at(qtxs, y);
  H::OpenAt o2 = H::open_at(qtxsy);
  EXPECT_EQ(o2.head, q);
  // The arguments were applied as $i, x, $int, y; the types and the terms land in separate lists,
  // and how they interleaved is lost.
  EXPECT_EQ(o2.tyargs, (std::vector<T::t>{i(), int_()}));
  EXPECT_EQ(o2.args, (std::vector<t>{x, y}));
  EXPECT_EQ(H::ty(qtxsy), o());

  // A term that is no application is its own head, with both lists empty.
  H::OpenAt o3 = H::open_at(x);
  EXPECT_EQ(o3.head, x);
  EXPECT_TRUE(o3.tyargs.empty() && o3.args.empty());
}

TEST(HOTerm, Multisets) {
  // The element type is passed explicitly because an empty multiset has no element to take it
  // from.
  t e = H::multiset(i(), {});
  ASSERT_TRUE(std::holds_alternative<H::Multiset>(H::view(e)));
  EXPECT_EQ(std::get<H::Multiset>(H::view(e)).elem, i());
  EXPECT_TRUE(std::get<H::Multiset>(H::view(e)).elements.empty());
  EXPECT_EQ(H::ty(e), T::multiset(i()));
  EXPECT_TRUE(H::is_multiset(e));

  t x = c("mx");
  t y = c("my");
  t m = H::multiset(i(), {y, x, y});
  auto elems = std::get<H::Multiset>(H::view(m)).elements;
  // Repeats are kept but the given order is not: y, x, y is stored as x, y, y.
  EXPECT_EQ(std::vector<t>(elems.begin(), elems.end()), (std::vector<t>{x, y, y}));

  std::int64_t before = next_id();
  EXPECT_EQ(thrown([&] { H::multiset(i(), {x, c("mo", o())}); }),
            "TavrinType.Error(\"type mismatch when building a multiset\")");
  EXPECT_EQ(thrown([&] { H::multiset(i(), {c("mn", int_())}); }),
            "TavrinType.Error(\"type mismatch when building a multiset\")");
  // Only the two constants were made.
  EXPECT_EQ(next_id(), before + 2);
}

TEST(HOTerm, RecordsBuildTheirTypeFirst) {
  t u = c("ru", o());
  t v = c("rv");
  std::int64_t before = next_id();
  t r = H::record({{"b", u}, {"a", v}});
  T::t rty = H::ty(r);
  // These bounds hold only if the record type is new here, made after before was read and ahead of
  // the record itself.
  EXPECT_GE(rty.id(), before);
  EXPECT_LT(rty.id(), r.id());
  EXPECT_EQ(rty, T::record({{"a", i()}, {"b", o()}}, std::nullopt));
  ASSERT_TRUE(std::holds_alternative<H::Record>(H::view(r)));
  auto fields = std::get<H::Record>(H::view(r)).fields;
  ASSERT_EQ(fields.size(), 2u);
  // Fields are stored by name, so a comes first although b was given first.
  EXPECT_EQ(fields[0].name, "a");
  EXPECT_EQ(fields[0].value, v);
  EXPECT_EQ(fields[1].name, "b");
  EXPECT_FALSE(std::get<H::Record>(H::view(r)).rest.has_value());
  EXPECT_TRUE(H::is_record(r));

  // A row variable of record type extends the record type.
  T::t row_ty = T::record({{"c", int_()}}, T::var(3));
  t row = X(7, row_ty);
  t rr = H::record({{"a", v}}, row);
  EXPECT_EQ(std::get<H::Record>(H::view(rr)).rest, row);
  EXPECT_EQ(H::ty(rr), T::record({{"a", i()}}, row_ty));

  // X(1) has type $i, which is no record type and so cannot serve as a row.
  EXPECT_EQ(thrown([&] { H::record({{"a", v}}, X(1)); }),
            "TavrinType.Error(\"the type of a row in a record must be a record type\")");
  // Duplicates are found by field name alone; the two values differ, even in type.
  EXPECT_EQ(thrown([&] { H::record({{"a", v}, {"a", u}}); }),
            "Failure(\"ill-formed record: field a appears twice\")");
}

TEST(HOTerm, Lambdas) {
  T::t a = tcon("la");
  T::t b = tcon("lb");
  t x = X(0, a);
  t g = fn("lf", {a}, b);
  t gx = H::at(g, x);
  t lam = H::mk_lambda({x}, gx);
  EXPECT_EQ(H::ty(lam), T::arrow(a, b));
  ASSERT_TRUE(std::holds_alternative<H::Lambda>(H::view(lam)));
  H::Lambda l = std::get<H::Lambda>(H::view(lam));
  EXPECT_EQ(l.varty, a);
  // Binding replaces the free variable x by the bound index 0, so its original index does not
  // survive in the lambda.
  EXPECT_EQ(l.body, H::at(g, H::bvar(a, 0)));
  EXPECT_EQ(H::lambda_var_ty(lam), a);
  EXPECT_TRUE(H::is_lambda(lam));
  // The underscore form takes a body that already uses bound indices and does no replacing; both
  // routes give the same term.
  EXPECT_EQ(H::_mk_lambda(a, H::at(g, H::bvar(a, 0))), lam);

  // The first variable is bound outermost.
  t y = X(1, b);
  t h = fn("lh", {a, b}, o());
  t hxy = H::at_list(h, {x, y});
  t l2 = H::mk_lambda({x, y}, hxy);
  // Inside both lambdas x is index 1, because the binder of y lies between it and its own, and y
  // is index 0.
  t inner = H::_mk_lambda(b, H::at_list(h, {H::bvar(a, 1), H::bvar(b, 0)}));
  EXPECT_EQ(l2, H::_mk_lambda(a, inner));
  EXPECT_EQ(H::ty(l2), T::arrow_list({a, b}, o()));
  EXPECT_EQ(H::mk_lambda({}, hxy), hxy);

  EXPECT_EQ(thrown([&] { H::lambda_var_ty(g); }), "Invalid_argument(\"lambda_var_ty: expected lambda term\")");
}

TEST(HOTerm, KindsAndNodeTests) {
  // A constant of the first-order kind, used to show that the higher-order functions separate
  // terms by kind: of_term returns an empty optional for it and of_term_exn throws.
  t fo = fo_fixture::c("a");
  EXPECT_FALSE(H::is_term(fo));
  EXPECT_EQ(H::of_term(fo), std::nullopt);
  EXPECT_EQ(thrown([&] { H::of_term_exn(fo); }), "Invalid_argument(\"of_term_exn\")");
  t a = c("a");
  EXPECT_EQ(H::of_term_exn(a), a);
  EXPECT_EQ(H::of_term(a), a);
  EXPECT_TRUE(H::subterm(a, a));
  // Casting changes the type and keeps the symbol, giving the same term as building the constant
  // with type $o directly.
  EXPECT_EQ(H::cast(o(), a), c("a", o()));

  // Free, rigid and bound variables each refuse a negative index, and the error names the
  // constructor.
  EXPECT_EQ(thrown([&] { H::var(i(), -1); }), "TavrinScopedTerm.IllFormedTerm(\"var\")");
  EXPECT_EQ(thrown([&] { H::rigid_var(i(), -1); }), "TavrinScopedTerm.IllFormedTerm(\"rigid_var\")");
  EXPECT_EQ(thrown([&] { H::bvar(i(), -1); }), "TavrinScopedTerm.IllFormedTerm(\"bvar\")");

  struct Row {
    t u;
    // The place of the alternative in the view variant: 0 free variable, 1 rigid variable, 2 bound
    // variable, 4 constant. Reordering the variant changes these numbers.
    std::size_t view_index;
    bool var, bvar, cst;
  };
  // A rigid variable answers false to all three tests, so it can be told apart only through its
  // view.
  for (const Row& r : {Row{X(2), 0, true, false, false}, Row{H::rigid_var(i(), 2), 1, false, false, false},
                       Row{H::bvar(i(), 0), 2, false, true, false}, Row{a, 4, false, false, true}}) {
    SCOPED_TRACE(ST::to_string(r.u));
    EXPECT_EQ(H::view(r.u).index(), r.view_index);
    EXPECT_EQ(H::is_var(r.u), r.var);
    EXPECT_EQ(H::is_bvar(r.u), r.bvar);
    EXPECT_EQ(H::is_const(r.u), r.cst);
  }
  EXPECT_EQ(std::get<H::RigidVar>(H::view(H::rigid_var(i(), 2))).index, 2);

  // Nodes that no constructor here makes are broken invariants.
  EXPECT_THROW(H::view(fo_fixture::f("f", {fo})), tavrin::AssertFailure);
}

TEST(HOTerm, ConnectiveConstantsAreTyped) {
  namespace P = H::TPTP;
  // The type $o → $o → $o, shared by the binary connectives.
  T::t o2 = T::arrow_list({o(), o()}, o());
  struct Row {
    t c;
    tavrin::Symbol::t s;
    T::t ty;
  };
  namespace B = tavrin::Symbol::Base;
  for (const Row& r : {Row{P::true_(), B::true_, o()}, Row{P::false_(), B::false_, o()},
                       Row{P::not_(), B::not_, T::arrow(o(), o())}, Row{P::and_(), B::and_, o2},
                       Row{P::or_(), B::or_, o2}, Row{P::imply(), B::imply, o2}, Row{P::equiv(), B::equiv, o2},
                       Row{P::xor_(), B::xor_, o2}}) {
    EXPECT_TRUE(H::is_const(r.c));
    EXPECT_EQ(r.c.symbol(), r.s);
    EXPECT_EQ(H::ty(r.c), r.ty);
  }
  // Equality takes two arguments of one type, ∀a. a → a → $o, while a quantifier takes a
  // predicate, ∀a. (a → $o) → $o. The shared variable a0 gives equal types because quantified
  // types are compared without regard to how they were built.
  T::t a = T::var(0);
  T::t eq_body = T::arrow_list({a, a}, o());
  T::t pred = T::arrow(a, o());
  T::t q_body = T::arrow(pred, o());
  EXPECT_EQ(H::ty(P::eq()), T::forall({a}, eq_body));
  EXPECT_EQ(H::ty(P::neq()), H::ty(P::eq()));
  EXPECT_EQ(H::ty(P::forall()), T::forall({a}, q_body));
  EXPECT_EQ(H::ty(P::exists()), H::ty(P::forall()));
  EXPECT_EQ(P::forall().symbol(), B::forall);
  EXPECT_EQ(P::exists().symbol(), B::exists);
  // Made once at start-up, in table order.
  EXPECT_LT(P::true_().id(), P::false_().id());
  EXPECT_LT(P::eq().id(), P::exists().id());
}
