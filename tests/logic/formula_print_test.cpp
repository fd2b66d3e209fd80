#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula_fixture.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/HOTerm.h"
#include "src/terms/ScopedTerm.h"
#include "support/thrown.h"

namespace {

using namespace formula_fixture;
namespace PT = tavrin::PrologTerm;

struct PrintCase {
  form f;
  std::string debug;
  std::string tptp;
};

TEST(FormulaPrint, BothForms) {
  const form p = prop("p"), q = prop("q"), r = prop("r");
  const form a = prop("a"), b = prop("b"), c = prop("c"), d = prop("d");
  const term u = cst("u"), v = cst("v");
  const form empty_and = tavrin::ScopedTerm::simple_app(F::kind(), B::true_().type(), tavrin::Symbol::Base::and_,
                                                        std::initializer_list<form>{});
  const std::vector<PrintCase> cases = {
      {B::and_({p, B::or_({q, r})}), "p ∧ (q ∨ r)", "p & (q | r)"},
      {B::not_(B::and_({p, q})), "¬ (p ∧ q)", "~ (p & q)"},
      {B::not_(B::eq(u, v)), "u ≠ v", "u != v"},
      {B::imply(B::and_({a, b}), B::or_({c, B::not_(d)})), "(a ∧ b) => (c ∨ ¬ d)", "(a & b) => (c | ~ d)"},
      {B::not_(B::imply(a, b)), "¬ (a => b)", "~ (a => b)"},
      {B::equiv(a, B::xor_(b, c)), "a <=> (b <~> c)", "a <=> (b <~> c)"},
      {B::and_({B::true_(), B::false_()}), "true ∧ false", "$true & $false"},
      {B::eq(u, v), "u = v", "u = v"},
      {F::close_forall(pred("p", {var(0), var(1)})), "∀ Y0: $i. ∀ Y1: $i. p Y0 Y1", "![Y0]: ![Y1]: p(Y0, Y1)"},
      {B::exists({var(0, Ty::TPTP::int_())}, B::and_({prop("s"), pred("t", {cst("w")})})), "∃ Y0: $int. (s ∧ t w)",
       "?[Y0:$int]: (s & t(w))"},
      {B::forall_ty({Ty::var(0)}, p), "∀ A0. p", "![Tb0:$tType]: p"},
      {empty_and, "", ""},
  };
  for (const auto& pc : cases) {
    EXPECT_EQ(F::to_string(pc.f), pc.debug);
    EXPECT_EQ(F::TPTP::to_string(pc.f), pc.tptp);
  }
}

TEST(FormulaPrint, StartDepthNamesTheOutermostVariable) {
  const form f = B::forall({var(0)}, pred("p", {var(0)}));
  tavrin::Buffer b;
  F::TPTP::pp_depth(2, b, f);
  EXPECT_EQ(b, "![Y2]: p(Y2)");
  b.clear();
  F::pp_depth(2, b, f);
  EXPECT_EQ(b, "∀ Y2: $i. p Y2");
  EXPECT_EQ(F::TPTP::to_string(f), "![Y0]: p(Y0)");
}

TEST(FormulaPrint, TptpQuantifierTypesNameTheirTypeBinders) {
  // ![A:$tType]: ![X:A]: q(X): the bound variable's type refers to the type quantifier
  // by the name the type quantifier prints.
  const Ty::t alpha = Ty::var(0);
  const term x = var(0, alpha);
  const form f = B::forall_ty({alpha}, B::forall({x}, FT::app(cst("q", Ty::arrow(alpha, o())), {x})));
  EXPECT_EQ(F::TPTP::to_string(f), "![Tb0:$tType]: ![Y1:Tb0]: q(Y1:Tb0)");
  // A free type variable prints as the type printer names it.
  EXPECT_EQ(F::TPTP::to_string(B::forall({x}, FT::app(cst("q", Ty::arrow(alpha, o())), {x}))), "![Y0:T0]: q(Y0:T0)");
}

TEST(FormulaToProlog, QuantifiersAnnotateTheirVariables) {
  const form f = F::close_forall(pred("p", {var(0)}));
  const PT::t y0 = PT::var("Y0");
  const PT::t expected = PT::bind(tavrin::Symbol::Base::forall, {PT::column(PT::var("Y0"), Ty::Conv::to_prolog(i()))},
                                  PT::app(PT::const_(tavrin::Symbol::of_string("p")), {y0}));
  EXPECT_TRUE(PT::eq(F::to_prolog(f), expected)) << PT::to_string(F::to_prolog(f));
}

TEST(FormulaToProlog, Connectives) {
  const form a = prop("a"), b = prop("b"), c = prop("c");
  const term u = cst("u"), v = cst("v");
  const auto pa = [](const char* n) { return PT::const_(tavrin::Symbol::of_string(n)); };
  const std::vector<std::pair<form, PT::t>> cases = {
      {B::and_({a, b, c}), PT::syntactic(tavrin::Symbol::Base::and_, {pa("a"), pa("b"), pa("c")})},
      {B::or_({a, b}), PT::syntactic(tavrin::Symbol::Base::or_, {pa("a"), pa("b")})},
      {B::not_(a), PT::TPTP::not_(pa("a"))},
      {B::imply(a, b), PT::TPTP::imply(pa("a"), pa("b"))},
      {B::equiv(a, b), PT::TPTP::equiv(pa("a"), pa("b"))},
      {B::xor_(a, b), PT::TPTP::xor_(pa("a"), pa("b"))},
      {B::eq(u, v), PT::TPTP::eq(pa("u"), pa("v"))},
      {B::neq(u, v), PT::TPTP::neq(pa("u"), pa("v"))},
      {B::true_(), PT::TPTP::true_()},
      {B::false_(), PT::TPTP::false_()},
  };
  for (const auto& [f, expected] : cases) EXPECT_TRUE(PT::eq(F::to_prolog(f), expected)) << F::to_string(f);
}

TEST(FormulaToProlog, TypeQuantifierNamesItsVariableAsTypesReferToIt) {
  const Ty::t alpha = Ty::var(0);
  const term x = var(0, alpha);
  const form f = B::forall_ty({alpha}, B::forall({x}, FT::app(cst("q", Ty::arrow(alpha, o())), {x})));
  const PT::t expected =
      PT::bind(tavrin::Symbol::Base::forall_ty, {PT::var("B0")},
               PT::bind(tavrin::Symbol::Base::forall, {PT::column(PT::var("Y1"), PT::var("B0"))},
                        PT::app(PT::const_(tavrin::Symbol::of_string("q")), {PT::var("Y1")})));
  EXPECT_TRUE(PT::eq(F::to_prolog(f), expected)) << PT::to_string(F::to_prolog(f));
}

}  // namespace

namespace {

TEST(FormulaHOTerm, RoundTrips) {
  const form a = prop("a"), b = prop("b"), c = prop("c");
  const term u = cst("u"), v = cst("v");
  const std::vector<form> same = {
      B::true_(),
      B::false_(),
      a,
      pred("p", {app("f", {u}), v}),
      B::not_(a),
      B::and_({a, b}),
      B::or_({a, b}),
      B::imply(a, b),
      B::equiv(a, B::xor_(b, c)),
      B::eq(u, v),
      B::neq(u, v),
      B::forall({var(0)}, pred("p", {var(0)})),
      B::exists({var(0)}, B::forall({var(1)}, pred("p", {var(0), var(1)}))),
  };
  for (const form f : same) EXPECT_EQ(F::of_hoterm(F::to_hoterm(f)), f) << F::to_string(f);
  // Higher-order conjunctions are binary, nested to the right.
  EXPECT_EQ(F::of_hoterm(F::to_hoterm(B::and_({a, b, c}))), B::and_({a, B::and_({b, c})}));
  namespace HO = tavrin::HOTerm;
  EXPECT_EQ(F::to_hoterm(B::and_({a, b})), HO::TPTP::mk_and(HO::curry(a), HO::curry(b)));
}

TEST(FormulaHOTerm, WhatHasNoImage) {
  namespace HO = tavrin::HOTerm;
  const form with_ty = B::and_({prop("a"), B::forall_ty({Ty::var(0)}, prop("b"))});
  EXPECT_EQ(test_support::thrown([&] { F::to_hoterm(with_ty); }),
            "Failure(\"TavrinHOTerm doesn't support dependent types\")");
  EXPECT_EQ(F::of_hoterm(HO::var(o(), 0)), std::nullopt);
  EXPECT_EQ(F::of_hoterm(HO::_mk_lambda(i(), HO::TPTP::true_())), std::nullopt);
  // A quantifier constant applied to something other than a lambda.
  EXPECT_EQ(F::of_hoterm(HO::at(HO::TPTP::forall(), HO::const_(Ty::arrow(i(), o()), tavrin::Symbol::of_string("p")))),
            std::nullopt);
  // A constant becomes a first-order constant of the same type.
  EXPECT_EQ(F::of_hoterm(HO::const_(o(), tavrin::Symbol::of_string("a"))), prop("a"));
}

}  // namespace
