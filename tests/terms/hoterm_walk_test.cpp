/*
 * Checks conversion between first-order and curried higher-order terms, and the queries and
 * visitors that walk higher-order terms. Curry turns an application into a chain of one-argument
 * nodes; uncurry flattens the chain back, or yields nothing when some node has no first-order
 * counterpart. The walking tests pin traversal order, what counts as a variable, and the texts of
 * the errors. Terms are compared with plain equality, so a visitor that rebuilds a term must
 * arrive at an equal one. The numeric ids are compared only to observe construction order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terms/hoterm_fixture.h"
#include "src/terms/Seq.h"

using namespace ho_fixture;
namespace F = tavrin::FOTerm;

namespace {

std::vector<t> list(const tavrin::Seq<t>& s) { return tavrin::seq_to_vector(s); }

}  // namespace

TEST(HOTermConv, CurryAndUncurryRoundTrip) {
  F::t a = fo_fixture::c("a");
  F::t b = fo_fixture::c("b");
  F::t fab = fo_fixture::f("f", {a, b});
  t hf = fn("f", {i(), i()});
  t ha = c("a");
  t hb = c("b");
  t fa = H::at(hf, ha);
  t curried = H::at(fa, hb);
  // f(a, b) must become ((f a) b): the expected value is built by hand from two nested at nodes,
  // so this also fixes the left-to-right nesting of arguments.
  EXPECT_EQ(H::curry(fab), curried);
  EXPECT_EQ(H::uncurry(curried), fab);
  EXPECT_TRUE(H::is_fo(curried));

  // Type arguments: nil($int) and a polymorphic application.
  F::t nil_int = F::tyapp(fo_fixture::nil(), int_());
  t hnil = H::curry(nil_int);
  // A type argument gets its own node kind: nil applied to $int is a tyat node, not an at node.
  EXPECT_TRUE(H::is_tyat(hnil));
  EXPECT_EQ(H::uncurry(hnil), nil_int);
  F::t l = F::app_full(fo_fixture::cons(), std::vector<T::t>{int_()},
                       std::vector<F::t>{fo_fixture::X(1, int_()), nil_int});
  EXPECT_EQ(H::uncurry(H::curry(l)), l);
  EXPECT_EQ(H::curry(fo_fixture::X(4)), X(4));
  EXPECT_EQ(H::uncurry(X(4)), fo_fixture::X(4));

  // g a $i b: the type argument goes first in the first-order form.
  T::t al = T::var(0);
  // With this type, g has type i → ∀al. al → i → o, so its type argument can only be given after
  // the first term argument. That interleaving is what uncurry has to reorder.
  T::t inner = T::arrow_list({al, i()}, o());
  T::t quant = T::forall({al}, inner);
  t g = c("g", T::arrow(i(), quant));
  t ga = H::at(g, ha);
  t gai = H::tyat(ga, i());
  // g a $i b has type i → o, still missing one argument, so the case also shows that a partial
  // application can be uncurried.
  t gaib = H::at(gai, hb);
  std::optional<F::t> u = H::uncurry(gaib);
  ASSERT_TRUE(u.has_value());
  F::OpenApp op = F::open_app(*u);
  // The first-order head keeps the type of g unchanged, with the quantifier behind the first
  // arrow, although the type argument has moved to the front.
  EXPECT_EQ(op.head, F::const_(H::ty(g), sym("g")));
  EXPECT_EQ(op.tyargs, std::vector<T::t>{i()});
  EXPECT_EQ(std::vector<F::t>(op.args.begin(), op.args.end()), (std::vector<F::t>{a, b}));

  // A fresh variable has no higher-order form.
  t fresh = ST::fresh_var(F::kind, i());
  EXPECT_EQ(thrown([&] { H::curry(fresh); }), "TavrinScopedTerm.IllFormedTerm(\"var\")");
}

TEST(HOTermConv, NodesWithoutFirstOrderForm) {
  t p = fn("p", {i()}, o());
  // The lambda has type i → o, which is what q expects, so the lambda itself is the obstacle in
  // the first row rather than an ill-typed application.
  t lam = H::mk_lambda({X(0)}, H::at(p, X(0)));
  t q = fn("q", {T::arrow(i(), o())}, o());
  t h = fn("h", {i(), i()});
  struct Row {
    std::string name;
    t u;
  };
  for (const Row& r : {Row{"lambda", H::at(q, lam)}, Row{"rigid", H::at(p, H::rigid_var(i(), 0))},
                       Row{"record", H::record({{"a", c("a")}})},
                       Row{"multiset", H::multiset(i(), {c("a")})},
                       Row{"deep argument", H::at_list(h, {c("a"), H::at(fn("k", {o()}), H::at(p, H::rigid_var(i(), 1)))})}}) {
    SCOPED_TRACE(r.name);
    // Failure is reported as an empty optional, not as an exception, and is_fo must agree on every
    // row. The deep row hides the rigid variable inside p inside k inside h, so looking at the top
    // node or its direct arguments is not enough.
    EXPECT_EQ(H::uncurry(r.u), std::nullopt);
    EXPECT_FALSE(H::is_fo(r.u));
  }
}

TEST(HOTermConv, CurryBuildsArgumentsBeforeTheHead) {
  F::t a = fo_fixture::c("ord_a");
  F::t b = fo_fixture::c("ord_b");
  F::t fab = fo_fixture::f("ord_f", {a, b});
  t curried = H::curry(fab);
  // These lookups come after curry and must find the terms it created. Building them earlier would
  // let the test, not curry, fix the ids. For the same reason the ord_ names must not be used by
  // other tests in this program.
  t ha = c("ord_a");
  t hb = c("ord_b");
  t hf = curried.fn().fn();
  EXPECT_LT(ha.id(), hb.id());
  EXPECT_LT(hb.id(), hf.id());
  // The whole chain reads a, b, f, then the inner application (f a): arguments from left to right,
  // then the head, then the nodes joining them.
  EXPECT_LT(hf.id(), curried.fn().id());
}

TEST(HOTermWalk, HeadSizeAndDepth) {
  t f = fn("f", {i(), i()});
  t a = c("a");
  t b = c("b");
  t fa = H::at(f, a);
  t fab = H::at(fa, b);
  EXPECT_EQ(H::head(fab), sym("f"));
  EXPECT_EQ(H::head(H::tyat(poly_p(), i())), sym("p"));
  struct Err {
    t u;
    std::string text;
  };
  // _mk_lambda takes the binder's type and a finished body. The body is the constant a, so nothing
  // refers to the binder.
  t lam = H::_mk_lambda(i(), a);
  for (const Err& e : {Err{X(0), "Term.head: variable"}, Err{H::rigid_var(i(), 0), "Term.head: variable"},
                       Err{H::bvar(i(), 0), "Term.head: variable"}, Err{lam, "Term.head: lambda"},
                       Err{H::record({{"a", a}}), "Term.head: record"},
                       Err{H::multiset(i(), {a}), "Term.head: multiset"}}) {
    EXPECT_EQ(thrown([&] { H::head(e.u); }), "Invalid_argument(\"" + e.text + "\")");
  }
  // A lambda in head position is reported as a lambda.
  t lam_f = H::_mk_lambda(i(), H::_mk_lambda(i(), a));
  // at leaves the applied lambda unreduced, so head walks down the function side and meets the
  // lambda there.
  EXPECT_EQ(thrown([&] { H::head(H::at(lam_f, a)); }), "Invalid_argument(\"Term.head: lambda\")");

  struct Size {
    t u;
    std::int64_t size;
  };
  T::t li = T::app(sym("list"), {i()});
  t pl = H::tyat(poly_p(), li);
  // Each application, lambda and multiset node counts one, and type arguments count their own
  // nodes: f a b is 2 applications plus 3 constants = 5, and p applied to list(i) is 1 + 1 + 2 =
  // 4. A record adds nothing for itself, so two constant fields give 2. The types of binders,
  // variables and multisets are not counted.
  for (const Size& s : {Size{fab, 5}, Size{lam, 2}, Size{H::record({{"a", a}, {"b", b}}), 2}, Size{a, 1},
                        Size{H::rigid_var(i(), 3), 1}, Size{H::tyat(poly_p(), i()), 3}, Size{pl, 4},
                        Size{H::multiset(i(), {a, b}), 3}, Size{H::record({}, X(0, T::record({}, T::var(1)))), 1}}) {
    SCOPED_TRACE(ST::to_string(s.u));
    EXPECT_EQ(H::size(s.u), s.size);
  }
  EXPECT_EQ(H::depth(fab), ST::depth(fab));
  EXPECT_EQ(H::depth(a), 0);
}

TEST(HOTermWalk, IteratorsAndProperties) {
  t f = fn("f", {i()});
  t x = X(0);
  t lam = H::mk_lambda({x}, H::at(f, x));
  // The binder's type supplies $i, ahead of the body's f. The type of f also mentions $i, yet the
  // list has one entry for it, so types of constants are not walked.
  EXPECT_EQ(tavrin::seq_to_vector(H::Seq::symbols(lam)), (std::vector<tavrin::Symbol::t>{tavrin::Symbol::TPTP::i(), sym("f")}));
  EXPECT_FALSE(H::contains_symbol(tavrin::Symbol::Base::lambda, lam));
  EXPECT_TRUE(H::contains_symbol(sym("f"), lam));
  EXPECT_TRUE(H::contains_symbol(tavrin::Symbol::TPTP::i(), lam));
  EXPECT_FALSE(H::contains_symbol(sym("g"), lam));
  EXPECT_EQ(H::symbols(lam), (tavrin::Symbol::Set{tavrin::Symbol::TPTP::i(), sym("f")}));

  // Variables: duplicates in the iterator, first occurrences in prefix order.
  t h = fn("h", {i(), i(), i()});
  t x1 = X(1);
  t hxyx = H::at_list(h, {x, x1, x});
  EXPECT_EQ(list(H::Seq::vars(hxyx)), (std::vector<t>{x, x1, x}));
  EXPECT_EQ(H::vars_prefix_order(hxyx), (std::vector<t>{x, x1}));
  EXPECT_EQ(H::vars(tavrin::seq_of_vector(std::vector<t>{hxyx, X(5)})), (H::Set{x, x1, X(5)}));
  EXPECT_EQ(H::max_var(H::Set{x, X(5)}), 5);
  EXPECT_EQ(H::min_var(H::Set{x1, X(5)}), 1);
  H::Tbl<std::monostate> tbl;
  H::add_vars(tbl, hxyx);
  // x occurs twice in the term but is one key in the table, so two variables give two entries.
  EXPECT_EQ(tbl.size(), 2u);
  EXPECT_TRUE(H::var_occurs(x1, hxyx));
  EXPECT_FALSE(H::var_occurs(X(5), hxyx));
  EXPECT_FALSE(H::is_ground(hxyx));
  // A bound variable does not make a term non-ground, and neither does a rigid one on the next
  // line.
  EXPECT_TRUE(H::is_ground(lam));
  EXPECT_TRUE(H::is_ground(H::at(f, H::rigid_var(i(), 0))));

  // Type variables inside types are no term variables, but count as type variables.
  T::t a = T::var(2);
  t pa = H::tyat(poly_p(), a);
  t pax = H::at(pa, X(3, a));
  EXPECT_EQ(list(H::Seq::vars(pax)), std::vector<t>{X(3, a)});
  // Prefix order, function side before argument. The type argument a is missing because types are
  // not term subterms.
  EXPECT_EQ(list(H::Seq::subterms(pax)), (std::vector<t>{pax, pa, poly_p(), X(3, a)}));
  EXPECT_EQ(H::ty_vars(pax), T::Set{a});
  EXPECT_FALSE(H::monomorphic(pax));
  // The term variables x and x1 do not matter here; only type variables make a term polymorphic.
  EXPECT_TRUE(H::monomorphic(hxyx));
  // poly_p's own type is closed; pa (a → o) and X3 contribute a.
  EXPECT_EQ(tavrin::seq_to_vector(H::Seq::ty_vars(pax)), (std::vector<T::t>{a, a}));
}

namespace {

// Records each node method call, rebuilding as the identity visitor does.
class Recorder : public H::id_visitor {
 public:
  std::vector<std::string> calls;
  t const_(T::t ty, tavrin::Symbol::t s) override {
    calls.push_back(tavrin::Symbol::to_string(s));
    return H::id_visitor::const_(ty, s);
  }
  t var(T::t ty, std::int64_t i) override {
    calls.push_back("X" + std::to_string(i));
    return H::id_visitor::var(ty, i);
  }
  // Both children have been visited and rebuilt before this runs, so "at" is logged after
  // everything below it.
  t at(t f, t a) override {
    calls.push_back("at");
    return H::id_visitor::at(f, a);
  }
  t record(std::vector<H::Field> fields, std::optional<t> rest) override {
    calls.push_back("record");
    return H::id_visitor::record(std::move(fields), rest);
  }
};

}  // namespace

TEST(HOTermVisitor, IdentityRigidAndCallOrder) {
  t f = fn("f", {i()});
  t x = X(0);
  t fx = H::at(f, x);
  t lam = H::mk_lambda({x}, fx);
  T::t row_ty = T::record({{"z", i()}}, std::nullopt);
  t complex = H::record({{"l", lam}, {"m", H::multiset(i(), {c("a"), fx})}, {"t", H::tyat(poly_p(), i())}},
                        X(9, row_ty));
  H::id_visitor id;
  for (t u : {fx, lam, complex, H::rigid_var(i(), 2), H::bvar(i(), 0)}) EXPECT_EQ(id.visit(u), u);

  t rigid = H::var_to_rigid(fx);
  EXPECT_EQ(rigid, H::at(f, H::rigid_var(i(), 0)));
  EXPECT_EQ(H::rigid_to_var(rigid), fx);
  // The variable of lam is bound, so there is no free variable to turn rigid and the term comes
  // back equal.
  EXPECT_EQ(H::var_to_rigid(lam), lam);

  Recorder rec;
  t g = fn("g", {i(), i()});
  rec.visit(H::at_list(g, {c("a"), c("b")}));
  // at nodes visit the argument before the function. For (g a) b that gives b first, then a and g,
  // then the inner and the outer at.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"b", "a", "g", "at", "at"}));
  rec.calls.clear();
  rec.visit(H::record({{"p", c("a")}, {"q", c("b")}}, X(4, row_ty)));
  // The row variable is visited before the fields, and the fields follow in order.
  EXPECT_EQ(rec.calls, (std::vector<std::string>{"X4", "a", "b", "record"}));

  // Fresh variables are refused by the rebuilding constructors.
  t fresh = ST::fresh_var(H::kind, i());
  EXPECT_EQ(thrown([&] { id.visit(fresh); }), "TavrinScopedTerm.IllFormedTerm(\"var\")");
}
