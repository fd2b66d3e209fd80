/*
 * Checks how F walks, rebuilds, closes, opens, weighs and searches formulas made with the B
 * constructors. A test builds small formulas with the fixture helpers, runs operations on them and
 * compares the outcome with a value written out by hand. Expected formulas go through B as well,
 * so both sides share its folding. Callbacks gather what they see in local vectors, which pins the
 * visiting order as well as the contents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula_fixture.h"
#include "src/terms/ScopedTerm.h"
#include "support/thrown.h"

namespace {

using namespace formula_fixture;
using test_support::thrown;

std::vector<term> terms_of(form f) {
  std::vector<term> out;
  F::iter([&](term u) { out.push_back(u); }, f);
  return out;
}

TEST(FormulaWalk, TermsComeDepthFirstLeftToRight) {
  const term a = cst("a"), b = cst("b"), c = cst("c");
  const form pa = pred("p", {a});
  // The atom p(a) arrives whole as one term, so a is not listed, while b = c gives its two sides.
  EXPECT_EQ(terms_of(B::and_({pa, B::eq(b, c)})), (std::vector<term>{pa, b, c}));
  EXPECT_EQ(terms_of(B::imply(B::neq(c, b), B::_mk_forall(i(), pa))), (std::vector<term>{c, b, pa}));
  EXPECT_TRUE(terms_of(B::and_({B::true_(), B::or_({B::false_(), B::true_()})})).empty());
  EXPECT_EQ(F::fold([](int n, term) { return n + 1; }, 0, B::and_({pa, B::eq(b, c)})), 3);
  // Here true counts as an atom although it yields no terms, and the negated equation shows up as
  // a disequation.
  EXPECT_EQ(tavrin::seq_to_vector(F::Seq::atoms(B::and_({pa, B::not_(B::eq(b, c)), B::true_()}))),
            (std::vector<form>{pa, B::neq(b, c), B::true_()}));
  EXPECT_EQ(tavrin::seq_to_vector(F::Seq::vars(pred("p", {var(0), var(1), var(0)}))),
            (std::vector<term>{var(0), var(1), var(0)}));
}

TEST(FormulaWalk, DepthCountsEveryQuantifierAbove) {
  const form pa = pred("p", {cst("a")});
  // The inner type quantifier takes index 0, so bvar(1) reaches past it to the outer variable.
  const form f = B::and_({pa, B::_mk_forall(i(), B::_mk_forall_ty(B::eq(bvar(1), cst("b"))))});
  std::vector<std::int64_t> depths;
  // Counting starts at 2 and type quantifiers add to it too, so the sides of the equation are seen
  // at 2 + 2 = 4.
  F::iter_depth([&](std::int64_t d, term) { depths.push_back(d); }, f, 2);
  EXPECT_EQ(depths, (std::vector<std::int64_t>{2, 4, 4}));
  EXPECT_EQ(F::fold_depth([](std::int64_t acc, std::int64_t d, term) { return acc + d; }, std::int64_t{0}, f), 4);
  std::vector<std::int64_t> leaf_depths;
  F::map_leaf_depth(
      [&](std::int64_t d, form g) {
        leaf_depths.push_back(d);
        return g;
      },
      f, 1);
  // Leaves are whole atoms, so the equation adds one entry, 1 + 2 = 3, not two.
  EXPECT_EQ(leaf_depths, (std::vector<std::int64_t>{1, 3}));
  // map_depth: a bound variable seen at depth d can be told from a free term.
  const form g = F::map_depth([](std::int64_t d, term u) { return d > 0 && u == cst("b") ? cst("c") : u; }, f);
  EXPECT_EQ(g, B::and_({pa, B::_mk_forall(i(), B::_mk_forall_ty(B::eq(bvar(1), cst("c"))))}));
}

TEST(FormulaMap, RebuildsThroughTheConstructors) {
  const term a = cst("a"), b = cst("b"), n = cst("n", Ty::TPTP::int_());
  const form pa = pred("p", {a}), pb = pred("p", {b});
  // Leaves are replaced, and the conjunction of two trues stays a conjunction.
  const form both_true = F::map_leaf([](form) { return B::true_(); }, B::and_({pa, pb}));
  EXPECT_NE(both_true, B::true_());
  EXPECT_EQ(both_true, B::and_({B::true_(), B::true_()}));
  // Operands are mapped left then right.
  std::vector<term> order;
  F::map(
      [&](term u) {
        order.push_back(u);
        return u;
      },
      B::imply(pa, B::equiv(pb, B::eq(a, b))));
  EXPECT_EQ(order, (std::vector<term>{pa, pb, a, b}));
  // A new equation checks its types, a disequation does not.
  const auto to_int = [&](term u) { return u == b ? n : u; };
  EXPECT_NE(thrown([&] { F::map(to_int, B::eq(a, b)); }).find("TavrinType.Error"), std::string::npos);
  EXPECT_EQ(F::map(to_int, B::neq(a, b)), B::neq(a, n));
  // Negations fold again when a leaf changes.
  EXPECT_EQ(F::map_leaf([](form) { return B::true_(); }, B::not_(pa)), B::false_());
  // map_shallow reaches immediate subformulas only.
  const form nested = B::and_({pa, B::or_({pb, pa})});
  // The disjunction is offered as a whole, differs from pa and comes back as it was, inner p(a)
  // included.
  EXPECT_EQ(F::map_shallow([&](form g) { return g == pa ? pb : g; }, nested), B::and_({pb, B::or_({pb, pa})}));
  EXPECT_EQ(F::map_shallow([](form) { return B::true_(); }, pa), pa);
  EXPECT_EQ(F::map_shallow([&](form) { return pa; }, B::_mk_exists(i(), pb)), B::_mk_exists(i(), pa));
}

TEST(FormulaWalk, FreeVariablesInCreationOrder) {
  // y must be made before x: the expected lists follow creation, although x occurs first in f and
  // has the smaller index.
  const term y = var(5);
  const term x = var(2);  // made after y
  const form f = pred("p", {x, y, x});
  EXPECT_EQ(F::free_vars(f), (std::vector<term>{y, x}));
  EXPECT_EQ(F::free_vars(B::forall({y}, f)), (std::vector<term>{x}));
  EXPECT_EQ(F::free_vars_set(f).size(), 2u);
  EXPECT_EQ(F::close_forall(f), B::forall({y, x}, f));
  EXPECT_EQ(F::close_exists(f), B::exists({y, x}, f));
  const form closed = pred("p", {cst("a")});
  EXPECT_EQ(F::close_forall(closed), closed);
}

TEST(FormulaWalk, DeBruijnSetSplitsTypesAndTerms) {
  const form body = B::and_({pred("p", {bvar(0)}), B::eq(bvar(1), bvar(1))});
  const auto [tys, terms] = F::de_bruijn_set(body);
  EXPECT_TRUE(tys.empty());
  EXPECT_EQ(terms.size(), 2u);
  // The quantifier binds index 0, so no loose index is left to report.
  EXPECT_TRUE(F::de_bruijn_set(B::_mk_forall(i(), pred("p", {bvar(0)}))).second.empty());
}

TEST(FormulaWalk, OpenForallNumbersAboveEveryVariable) {
  const term x = var(0), y = var(1);
  const form pxy = pred("p", {x, y});
  const form f = B::forall({x, y}, pxy);
  // Fresh indices start one above the larger of the offset and the highest free index. With
  // neither, numbering starts at 1; offset 5 gives 6 and 7, and the free var(4) further down gives
  // 5.
  EXPECT_EQ(F::open_forall(f), pred("p", {var(1), var(2)}));
  EXPECT_EQ(F::open_forall(f, 5), pred("p", {var(6), var(7)}));
  const form ex = B::forall({x}, B::exists({y}, pxy));
  EXPECT_EQ(F::open_forall(ex), B::exists({var(3)}, pred("p", {var(1), var(3)})));
  const form free = B::forall({x}, pred("p", {x, var(4)}));
  EXPECT_EQ(F::open_forall(free), pred("p", {var(5), var(4)}));
  EXPECT_EQ(F::open_forall(pxy), pxy);
}

TEST(FormulaWalk, Tests) {
  const term a = cst("a"), b = cst("b");
  const term fa = app("f", {a});
  // a sits inside f(a), and the test looks at the terms of the walk without descending into them.
  EXPECT_FALSE(F::subterm(a, pred("p", {fa})));
  EXPECT_TRUE(F::subterm(fa, B::eq(fa, b)));
  EXPECT_TRUE(F::subterm(b, B::not_(B::eq(fa, b))));
  const form all = B::forall({var(0)}, pred("p", {var(0)}));
  // A bound variable is enough to make a formula not ground, yet it leaves the formula closed.
  EXPECT_FALSE(F::is_ground(all));
  EXPECT_TRUE(F::is_closed(all));
  EXPECT_TRUE(F::is_ground(pred("p", {a})));
  EXPECT_FALSE(F::is_closed(pred("p", {bvar(0)})));
  for (const form atomic : {B::true_(), B::false_(), pred("p", {a}), B::eq(a, b), B::neq(a, b)})
    EXPECT_TRUE(F::is_atomic(atomic));
  EXPECT_FALSE(F::is_atomic(B::not_(pred("p", {a}))));
  EXPECT_FALSE(F::is_atomic(all));
}

TEST(FormulaWalk, Weight) {
  const term a = cst("a"), b = cst("b");
  // A connective or quantifier adds 1 to its parts and an equation adds nothing: a = f(b) is 1 +
  // 2, and p(a) implies false is 1 + 2 + 1.
  const std::vector<std::pair<form, std::int64_t>> cases = {
      {B::eq(a, app("f", {b})), 3},
      {B::not_(B::true_()), 1},  // not true folds to false
      {B::and_({B::true_(), B::true_()}), 3},
      {B::not_(pred("p", {a})), 3},
      {B::forall({var(0)}, pred("p", {var(0)})), 3},
      {B::imply(pred("p", {a}), B::false_()), 4},
  };
  for (const auto& [f, w] : cases) EXPECT_EQ(F::weight(f), w) << F::to_string(f);
  // The negation node of true, which not_ never builds, weighs 2.
  const form not_true =
      tavrin::ScopedTerm::simple_app(F::kind(), B::true_().type(), tavrin::Symbol::Base::not_, {B::true_()});
  EXPECT_EQ(F::weight(not_true), 2);
}

TEST(FormulaWalk, SymbolsIncludeConnectivesAndQuantifierTypes) {
  namespace SB = tavrin::Symbol::Base;
  const form f = B::forall({var(0)}, pred("p", {var(0)}));
  const auto syms = F::symbols(f);
  EXPECT_TRUE(syms.count(SB::forall));
  EXPECT_TRUE(syms.count(tavrin::Symbol::of_string("p")));
  // $i occurs here as the type of the quantified variable, and that is enough for it to be found.
  EXPECT_TRUE(syms.count(tavrin::Symbol::of_string("$i")));
  EXPECT_TRUE(F::contains_symbol(SB::forall, f));
  EXPECT_FALSE(F::contains_symbol(SB::and_, f));
  const form g = B::and_({B::true_(), B::eq(cst("a"), cst("b"))});
  // The second argument seeds the result, which is why z is found though g lacks it.
  const auto gs = F::symbols(g, {tavrin::Symbol::of_string("z")});
  for (const char* n : {"a", "b", "z"}) EXPECT_TRUE(gs.count(tavrin::Symbol::of_string(n))) << n;
  for (const auto s : {SB::and_, SB::true_, SB::eq}) EXPECT_TRUE(gs.count(s));
  // The types of the terms themselves are not searched.
  EXPECT_FALSE(gs.count(tavrin::Symbol::of_string("$i")));
}

}  // namespace
