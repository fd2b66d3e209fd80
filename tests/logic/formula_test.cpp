#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula_fixture.h"
#include "src/terms/ScopedTerm.h"
#include "support/thrown.h"

namespace {

using namespace formula_fixture;
using test_support::thrown;
namespace ST = tavrin::ScopedTerm;

TEST(FormulaBase, NaryConnectivesCollapseButDoNotFlatten) {
  const form a = prop("a"), b = prop("b"), c = prop("c");
  EXPECT_EQ(B::and_({}), B::true_());
  EXPECT_EQ(B::or_({}), B::false_());
  EXPECT_EQ(B::and_({a}), a);
  EXPECT_EQ(B::or_({a}), a);
  const form bc = B::and_({b, c});
  const auto v = F::view(B::and_({a, bc}));
  ASSERT_TRUE(std::holds_alternative<tavrin::Formula::And>(v));
  const auto l = std::get<tavrin::Formula::And>(v).l;
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], bc);
  EXPECT_EQ(B::and_({a, bc}), B::and_({a, bc}));
  EXPECT_EQ(F::cmp(B::imply(a, b), B::imply(a, b)), 0);
}

TEST(FormulaBase, NegationFolds) {
  const term u = cst("u"), v = cst("v");
  const form p = prop("p");
  for (const form f : {p, B::true_(), B::false_(), B::and_({p, prop("q")}), B::eq(u, v), B::neq(u, v),
                       B::forall({var(0)}, pred("r", {var(0)})), B::not_(p)}) {
    EXPECT_EQ(B::not_(B::not_(f)), f) << F::to_string(f);
  }
  EXPECT_EQ(B::not_(B::true_()), B::false_());
  EXPECT_EQ(B::not_(B::eq(u, v)), B::neq(u, v));
  EXPECT_EQ(B::not_(B::neq(u, v)), B::eq(u, v));
  EXPECT_EQ(B::mk_eq(false, u, v), B::neq(u, v));
  EXPECT_EQ(B::mk_atom(false, p), B::not_(p));
  EXPECT_EQ(B::mk_atom(true, p), p);
  const auto n = F::view(B::not_(B::and_({p, prop("q")})));
  EXPECT_TRUE(std::holds_alternative<tavrin::Formula::Not>(n));
}

TEST(FormulaBase, EquationsCheckTypesAndDisequationsDoNot) {
  const term a = cst("a"), n = cst("n", Ty::TPTP::int_());
  const std::string msg = "TavrinType.Error(\"TavrinFormula.Base.eq: expect same types for a and n, got $i and $int\")";
  EXPECT_EQ(thrown([&] { B::eq(a, n); }), msg);
  EXPECT_EQ(thrown([&] { B::mk_eq(true, a, n); }), msg);
  EXPECT_EQ(thrown([&] { B::not_(B::neq(a, n)); }), msg);
  EXPECT_NO_THROW(B::neq(a, n));
}

TEST(FormulaView, KindsAndAtoms) {
  const term t = cst("c");  // an atom of type $i is still an atom
  EXPECT_TRUE(std::holds_alternative<tavrin::Formula::Atom>(F::view(t)));
  EXPECT_FALSE(F::is_form(t));
  EXPECT_TRUE(F::is_form(B::true_()));
  EXPECT_EQ(F::of_term(t), t);
  EXPECT_EQ(F::of_term(i()), std::nullopt);
  EXPECT_EQ(thrown([] { F::of_term_exn(i()); }), "Invalid_argument(\"TavrinFormula.of_term_exn\")");
  EXPECT_EQ(thrown([] { F::view(i()); }), "Failure(\"wrong kind for formula\")");
  EXPECT_EQ(B::true_().kind(), F::kind());
  const auto e = F::view(B::eq(cst("u"), cst("v")));
  ASSERT_TRUE(std::holds_alternative<tavrin::Formula::Eq>(e));
  EXPECT_EQ(std::get<tavrin::Formula::Eq>(e).l, cst("u"));
}

TEST(FormulaView, IllFormedFormulaIsAnAssertion) {
  const form bad = ST::simple_app(F::kind(), B::true_().type(), tavrin::Symbol::Base::not_, {prop("a"), prop("b")});
  EXPECT_NE(thrown([&] { F::view(bad); }).find("Assert_failure"), std::string::npos);
}

TEST(FormulaBase, PropIsTheFirstNameAfterTheBuiltIns) {
  EXPECT_EQ(tavrin::Symbol::id(tavrin::Symbol::of_string("prop")), 30);
}

TEST(FormulaBase, QuantifiersAbstractTheLastVariableFirst) {
  const term x = var(0), y = var(1);
  const form f = B::forall({x, y}, pred("p", {x, y}));
  EXPECT_EQ(f, B::_mk_forall(i(), B::_mk_forall(i(), pred("p", {bvar(1), bvar(0)}))));
  EXPECT_EQ(B::exists({x}, pred("p", {x, x})), B::_mk_exists(i(), pred("p", {bvar(0), bvar(0)})));
  EXPECT_EQ(B::forall({}, pred("p", {x})), pred("p", {x}));
  // A loose index of the body is raised before the variable becomes index 0.
  EXPECT_EQ(B::forall({x}, pred("p", {bvar(0), x})), B::_mk_forall(i(), pred("p", {bvar(1), bvar(0)})));
  // A variable that does not occur still gets its binder; a repeated one binds only inside.
  EXPECT_EQ(B::forall({y}, pred("p", {x})), B::_mk_forall(i(), pred("p", {x})));
  EXPECT_EQ(B::forall({x, x}, pred("p", {x})), B::_mk_forall(i(), B::_mk_forall(i(), pred("p", {bvar(0)}))));
  const auto v = F::view(f);
  ASSERT_TRUE(std::holds_alternative<tavrin::Formula::Forall>(v));
  EXPECT_EQ(std::get<tavrin::Formula::Forall>(v).ty, i());
}

TEST(FormulaBase, QuantifyingCreatesTheInnerBodyFirst) {
  const term x = var(0), y = var(1);
  const form pxy = pred("cr", {x, y});
  const std::int64_t before = ST::hashcons_stats().entries;
  B::forall({x, y}, pxy);
  const std::int64_t after = ST::hashcons_stats().entries;
  // Both abstracted bodies exist already: y was abstracted first, then x.
  const form y_abstracted = pred("cr", {x, bvar(0)});
  const form both = pred("cr", {bvar(1), bvar(0)});
  EXPECT_EQ(ST::hashcons_stats().entries, after);
  EXPECT_GE(y_abstracted.id(), before);
  EXPECT_LT(y_abstracted.id(), both.id());
}

TEST(FormulaBase, QuantifyingABlockEqualsOneVariableAtATime) {
  const term x = var(0), y = var(1), z = var(2), w = var(3);
  const term gxz = app("bg", {x, z});
  struct Case {
    std::vector<term> vars;
    form body;
  };
  const std::vector<Case> cases = {
      {{x, y, z}, B::and_({pred("bp", {gxz, y}), B::or_({pred("bq", {z}), pred("bp", {gxz, x})})})},
      {{x, y, z, w}, B::imply(pred("bq", {w}), B::forall({var(4)}, pred("bp", {var(4), app("bh", {y, z})})))},
      {{x, y, x}, B::and_({pred("bp", {x, y}), B::eq(y, x)})},
      {{x, y, z}, B::or_({pred("bq", {cst("bc")}), pred("bq", {w})})},
      {{z, y, x}, B::exists({w}, B::neq(app("bh", {w, x}), app("bh", {z, y})))},
  };
  for (const Case& c : cases) {
    form all = c.body;
    form some = c.body;
    for (auto v = c.vars.rbegin(); v != c.vars.rend(); ++v) {
      all = B::forall({*v}, all);
      some = B::exists({*v}, some);
    }
    EXPECT_EQ(B::forall(c.vars, c.body), all) << F::to_string(c.body);
    EXPECT_EQ(B::exists(c.vars, c.body), some) << F::to_string(c.body);
  }
}

TEST(FormulaBase, QuantifyingABlockMakesSubtermsInnerVariablesFirst) {
  const term x = var(0), y = var(1), z = var(2);
  B::forall({x, y, z}, B::and_({pred("op", {x}), pred("or", {y}), pred("oq", {z})}));
  // One variable at a time, from the last: a subterm is final once its first variable
  // of the block is abstracted.
  const form qz = pred("oq", {bvar(0)}), ry = pred("or", {bvar(1)}), px = pred("op", {bvar(2)});
  EXPECT_LT(qz.id(), ry.id());
  EXPECT_LT(ry.id(), px.id());
}

TEST(FormulaBase, TypeQuantifierAbstractsTypesInsideTerms) {
  const Ty::t alpha = Ty::var(0);
  const term q = cst("q", Ty::arrow(alpha, o()));
  const form body = FT::app(q, {var(0, alpha)});
  const form f = B::forall_ty({alpha}, B::forall({var(0, alpha)}, body));
  const auto v = F::view(f);
  ASSERT_TRUE(std::holds_alternative<tavrin::Formula::ForallTy>(v));
  const auto inner = F::view(std::get<tavrin::Formula::ForallTy>(v).body);
  ASSERT_TRUE(std::holds_alternative<tavrin::Formula::Forall>(inner));
  EXPECT_EQ(std::get<tavrin::Formula::Forall>(inner).ty, Ty::_bvar(0));
  EXPECT_TRUE(F::is_closed(f));
}

// ---- Simplification ----

struct SimplifyCase {
  std::string name;
  form in;
  form out;
};

TEST(FormulaSimplify, Rewrites) {
  const form a = prop("a"), b = prop("b"), p = pred("p", {cst("c")});
  const term u = cst("u"), v = cst("v");
  const form T = B::true_(), Fa = B::false_();
  const form ab_and = B::and_({a, b});
  const std::vector<SimplifyCase> cases = {
      {"true and a", B::and_({T, a}), a},
      {"true and true", B::and_({T, T}), T},
      {"false and a keeps both", B::and_({Fa, a}), B::and_({Fa, a})},
      {"false or a", B::or_({Fa, a}), a},
      {"true or a keeps both", B::or_({T, a}), B::or_({T, a})},
      {"nested conjunctions merge", B::and_({a, B::and_({b, T})}), ab_and},
      {"antecedent simplifies to false", B::imply(B::or_({Fa, Fa}), b), T},
      {"consequent simplifies to true", B::imply(a, B::and_({T, T})), T},
      {"imply from false", B::imply(Fa, b), T},
      {"imply to true", B::imply(a, T), T},
      {"true implies b", B::imply(T, B::and_({T, b})), b},
      {"p implies false", B::imply(p, Fa), B::not_(p)},
      {"equation implies false", B::imply(B::eq(u, v), Fa), B::neq(u, v)},
      {"a equiv a", B::equiv(a, a), T},
      {"true equiv b", B::equiv(T, b), b},
      {"a equiv false", B::equiv(a, Fa), B::not_(a)},
      {"not equiv", B::not_(B::equiv(a, b)), B::xor_(a, b)},
      {"not xor", B::not_(B::xor_(a, b)), B::equiv(a, b)},
      {"not implies, unflattened", B::not_(B::imply(ab_and, B::not_(b))), B::and_({ab_and, b})},
      {"not implies", B::not_(B::imply(a, b)), B::and_({a, B::not_(b)})},
      {"not of a conjunction stays", B::not_(ab_and), B::not_(ab_and)},
      {"xor of equals stays", B::xor_(a, a), B::xor_(a, a)},
      {"u = u", B::eq(u, u), T},
      {"u != u", B::neq(u, u), Fa},
      {"u = v", B::eq(u, v), B::eq(u, v)},
      {"vacuous forall", B::_mk_forall(i(), p), p},
      {"vacuous inner exists",
       B::_mk_forall(i(), B::_mk_exists(i(), pred("p", {bvar(1)}))), B::_mk_forall(i(), pred("p", {bvar(0)}))},
      {"type quantifier kept", B::_mk_forall_ty(B::and_({T, a})), B::_mk_forall_ty(a)},
  };
  for (const auto& c : cases) EXPECT_EQ(F::simplify(c.in), c.out) << c.name << ": " << F::to_string(F::simplify(c.in));
}

// Whether the variable occurs is asked of bodies small and large, the occurrence
// early, late (past the first few dozen nodes) or nowhere.
TEST(FormulaSimplify, VacuousQuantifiersOverLargeBodies) {
  std::vector<form> ground;
  for (int k = 0; k < 40; ++k) ground.push_back(pred("p", {app("f", {cst("c" + std::to_string(k))})}));
  const form q0 = pred("q", {bvar(0)});
  std::vector<form> late = ground, early = ground;
  late.push_back(q0);
  early.insert(early.begin(), q0);
  const form none = B::and_(ground);
  EXPECT_EQ(F::simplify(B::_mk_forall(i(), none)), none);
  EXPECT_EQ(F::simplify(B::_mk_forall(i(), B::and_(late))), B::_mk_forall(i(), B::and_(late)));
  EXPECT_EQ(F::simplify(B::_mk_forall(i(), B::and_(early))), B::_mk_forall(i(), B::and_(early)));
  // Under an inner binder the outer variable is index 1, and index 0 there is not it.
  const form inner = B::_mk_exists(i(), B::and_({B::and_(ground), pred("q", {bvar(0)})}));
  EXPECT_EQ(F::simplify(B::_mk_forall(i(), inner)), F::simplify(inner));
  const form inner1 = B::_mk_exists(i(), B::and_({B::and_(ground), pred("r", {bvar(0), bvar(1)})}));
  EXPECT_EQ(F::simplify(B::_mk_forall(i(), inner1)), B::_mk_forall(i(), F::simplify(inner1)));
}

TEST(FormulaSimplify, ResultsAreMarked) {
  const form f = B::and_({B::true_(), B::imply(prop("a"), B::false_())});
  const form s = F::simplify(f);
  EXPECT_EQ(F::simplify(s), s);
  // The mark is on the shared object: the same formula built again is known simplified.
  EXPECT_EQ(F::simplify(B::not_(prop("a"))), s);
  EXPECT_EQ(F::simplify(f), s);
}

TEST(FormulaSimplify, IllTypedNegatedDisequationRaises) {
  const form ill = B::neq(cst("a"), cst("n", Ty::TPTP::int_()));
  EXPECT_EQ(F::simplify(B::and_({B::true_(), ill})), ill);
  const form negated = B::not_(B::and_({B::true_(), ill}));
  EXPECT_NE(thrown([&] { F::simplify(negated); }).find("TavrinType.Error"), std::string::npos);
}

TEST(FormulaFlatten, OpensAndMerges) {
  const form a = prop("a"), b = prop("b"), c = prop("c");
  const form T = B::true_(), Fa = B::false_();
  EXPECT_EQ(F::flatten(B::and_({a, B::and_({b, B::and_({c, T})})})), B::and_({a, b, c}));
  EXPECT_EQ(F::flatten(B::or_({a, Fa})), a);
  // A conjunct that becomes a conjunction only once flattened stays nested.
  const form bc = B::and_({b, c});
  EXPECT_EQ(F::flatten(B::and_({a, B::or_({Fa, bc})})), B::and_({a, bc}));
  EXPECT_EQ(F::flatten(B::not_(B::or_({a, B::or_({b, c})}))), B::not_(B::or_({a, b, c})));
  EXPECT_EQ(F::open_and(T), std::vector<form>{});
  EXPECT_EQ(F::open_or(Fa), std::vector<form>{});
  EXPECT_EQ(F::open_and(B::and_({a, B::and_({b, c})})), (std::vector<form>{a, b, c}));
  EXPECT_EQ(F::open_or(B::and_({a, b})), (std::vector<form>{B::and_({a, b})}));
}

// Rebuilding hands back a node whose operands come back as they were only when the
// constructors would make that very node: nodes made directly, which they would
// collapse or fold, are rebuilt.
TEST(FormulaRebuild, UnchangedNodesOnlyWhenTheConstructorsWouldMakeThem) {
  const form a = prop("a"), b = prop("b");
  const ST::t prop_ty = B::true_().type();
  auto raw = [&](tavrin::Symbol::t s, std::vector<form> args) { return ST::simple_app(F::kind(), prop_ty, s, args); };
  namespace SB = tavrin::Symbol::Base;
  const form lone_and = raw(SB::and_, {a});
  const form empty_or = raw(SB::or_, {});
  const form not_not = raw(SB::not_, {B::not_(a)});
  const form not_true = raw(SB::not_, {B::true_()});
  const form neg_eq = raw(SB::not_, {B::eq(cst("c"), cst("d"))});
  const auto same = [](form g) { return g; };
  struct Case {
    const char* name;
    form in;
    form flat;  // flatten
    form simp;  // simplify
    form map;   // map_shallow with the identity
  };
  const form ab = B::and_({a, b});
  const form q = B::_mk_forall(i(), B::or_({pred("p", {bvar(0)}), b}));
  const std::vector<Case> cases = {
      {"conjunction", ab, ab, ab, ab},
      {"quantified disjunction", q, q, q, q},
      {"implication", B::imply(a, b), B::imply(a, b), B::imply(a, b), B::imply(a, b)},
      {"negated atom", B::not_(a), B::not_(a), B::not_(a), B::not_(a)},
      {"lone conjunct", lone_and, a, a, a},
      {"empty disjunction", empty_or, B::false_(), B::false_(), B::false_()},
      {"double negation", not_not, a, a, a},
      {"negated true", not_true, B::false_(), B::false_(), B::false_()},
      {"negated equation", neg_eq, B::neq(cst("c"), cst("d")), B::neq(cst("c"), cst("d")),
       B::neq(cst("c"), cst("d"))},
      {"double negation inside", B::and_({not_not, b}), ab, ab, B::and_({not_not, b})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(F::flatten(c.in), c.flat) << c.name;
    EXPECT_EQ(F::simplify(c.in), c.simp) << c.name;
    EXPECT_EQ(F::map_shallow(same, c.in), c.map) << c.name;
  }
}

TEST(FormulaTrivial, Cases) {
  const form p = prop("p"), q = prop("q");
  const term u = cst("u");
  const std::vector<std::pair<form, bool>> cases = {
      {B::true_(), true},
      {B::imply(B::false_(), p), true},
      {B::imply(p, B::true_()), false},
      {B::or_({p, B::or_({q, B::true_()})}), true},
      {B::equiv(p, p), true},
      {B::eq(u, u), true},
      {B::_mk_forall(i(), B::eq(bvar(0), bvar(0))), true},
      {B::and_({B::true_(), B::true_()}), false},
      {B::neq(u, u), false},
      {p, false},
  };
  for (const auto& [f, expected] : cases) EXPECT_EQ(F::is_trivial(f), expected) << F::to_string(f);
}

TEST(FormulaAC, EqualityModuloAssociativityAndCommutativity) {
  const form a = prop("a"), b = prop("b"), c = prop("c");
  const term u = cst("u"), v = cst("v");
  EXPECT_TRUE(F::ac_eq(B::and_({a, b}), B::and_({b, a})));
  EXPECT_TRUE(F::ac_eq(B::eq(u, v), B::eq(v, u)));
  EXPECT_TRUE(F::ac_eq(B::neq(u, v), B::neq(v, u)));
  EXPECT_TRUE(F::ac_eq(B::or_({B::and_({a, b}), c}), B::or_({c, B::and_({b, a})})));
  EXPECT_TRUE(F::ac_eq(B::and_({B::and_({a, b}), c}), B::and_({c, B::and_({b, a})})));
  EXPECT_TRUE(F::ac_eq(B::_mk_forall(i(), B::or_({pred("p", {bvar(0)}), a})),
                       B::_mk_forall(i(), B::or_({a, pred("p", {bvar(0)})}))));
  EXPECT_FALSE(F::ac_eq(B::and_({a, a}), a));
  EXPECT_FALSE(F::ac_eq(B::imply(a, b), B::imply(b, a)));
  // The side made later comes first.
  EXPECT_EQ(F::ac_normal_form(B::eq(u, v)), B::eq(v, u));
  EXPECT_EQ(F::ac_normal_form(B::eq(v, u)), B::eq(v, u));
}

}  // namespace
