/*
 * Checks the comparison, construction, printing, lookup and sorting of literals, mostly through
 * tables of cases with their expected answers. Nearly everything rests on the term order: order()
 * installs a precedence, listed from greatest to least, and the answers change with it. Terms that
 * the order can't compare give 0, and several tests pin down what follows: such sides make a
 * tautology, and such keys share one table entry. The sorting tests cover the same trouble, since
 * a comparison with such ties isn't transitive.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "csp_modules/LitFun.h"
#include "csp_modules/lit_fixture.h"
#include "src/logic/Formula.h"

namespace {

using namespace lit_fixture;
namespace Fm = tavrin::Formula::FO::Base;

// Needs a process in which order() hasn't run yet, as the first expectation states. With terms all
// tied, only the sign still separates literals, and disequations come first.
TEST(LitFunOrder, BeforeKboInitEveryTwoTermsCompareEqual) {
  t a = c("a"), b = c("b"), fa = f("f", {a});
  EXPECT_FALSE(L::is_init());
  EXPECT_EQ(L::kbo_cmp(a, fa), 0);
  EXPECT_EQ(L::compare(E(a, b), E(fa, b)), 0);
  EXPECT_EQ(L::compare(N(a, b), N(b, a)), 0);
  EXPECT_EQ(L::compare(N(a, b), E(a, b)), -1);
  // On a tie the maximum is the first argument and the minimum the second.
  EXPECT_EQ(L::get_max(a, b), a);
  EXPECT_EQ(L::get_min(a, b), b);
  EXPECT_TRUE(L::is_tauto(E(a, b)));
}

// b > a; f(b) > f(a) > b.
TEST(LitFunOrder, LiteralOrders) {
  t a = c("a"), b = c("b"), cc = c("c");
  order({"f", "c", "b", "a"});
  EXPECT_TRUE(L::is_init());
  EXPECT_EQ(L::kbo_cmp(b, a), 1);
  struct Case {
    const char* what;
    L::t x, y;
    int compare, cons_compare;
    bool greater_unord;
  };
  // compare puts false below true, both below disequations, and those below equations; equal signs
  // are decided by the left side first. cons_compare turns the sign rule round, so an equation
  // comes before a disequation. is_greater_unord ignores which side a term stands on: a=b and b=a
  // are equal to it, and a=c beats b=b because c is the greatest term, although compare says -1
  // from a < b.
  const std::vector<Case> cases = {
      {"true, false", tt(), ff(), 1, 1, true},
      {"false, false", ff(), ff(), 0, 0, false},
      {"false, diseq", ff(), N(a, b), -1, -1, false},
      {"true, diseq", tt(), N(a, b), -1, -1, false},
      {"true, eq", tt(), E(a, b), -1, -1, false},
      {"diseq, eq", N(a, b), E(a, b), -1, 1, false},
      {"eq, diseq", E(a, b), N(a, b), 1, -1, true},
      {"a=b, b=a", E(a, b), E(b, a), -1, -1, false},
      {"b=a, a=b", E(b, a), E(a, b), 1, 1, false},
      {"a=c, a!=b", E(a, cc), N(a, b), 1, -1, true},
      {"c=a, b=a", E(cc, a), E(b, a), 1, 1, true},
      {"a=c, b=b", E(a, cc), E(b, b), -1, -1, true},
      {"same", N(a, b), N(a, b), 0, 0, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(L::compare(k.x, k.y), k.compare) << k.what;
    // equal has to agree with a compare result of 0, or sorting and duplicate removal would
    // disagree.
    EXPECT_EQ(L::equal(k.x, k.y), k.compare == 0) << k.what;
    EXPECT_EQ(L::cons_compare(k.x, k.y), k.cons_compare) << k.what;
    EXPECT_EQ(L::is_greater_unord(k.x, k.y), k.greater_unord) << k.what;
  }
  EXPECT_EQ(show(L::get_max(E(a, b), E(b, a))), "b=a");
  EXPECT_EQ(show(L::get_min(E(a, b), E(a, b))), "a=b");
}

TEST(LitFunOrder, NewOrderedLitPutsTheGreaterSideFirst) {
  t a = c("a"), b = c("b"), fa = f("f", {a});
  order({"f", "b", "a"});
  // The last argument picks the sign: true builds an equation, false a disequation.
  EXPECT_EQ(show(L::new_ordered_lit(a, fa, true)), "f a=a");
  EXPECT_EQ(show(L::new_ordered_lit(b, a, false)), "b!=a");
  EXPECT_EQ(show(L::new_ordered_lit(a, b, false)), "b!=a");
  // Incomparable sides keep the given order.
  EXPECT_EQ(show(L::new_ordered_lit(X(0), X(1), true)), "X0=X1");
  // Equal sides are accepted and kept as a trivial literal; nothing is simplified to false here.
  L::t same = L::new_ordered_lit(a, a, false);
  EXPECT_TRUE(L::is_contra(same));
  EXPECT_TRUE(L::is_tauto_or_contra(same));
}

TEST(LitFunTests, TestsByCase) {
  t a = c("a"), b = c("b"), fx = f("f", {X(0)}), gy = f("g", {X(1)});
  order({"g", "f", "b", "a"});
  struct Case {
    const char* what;
    L::t l;
    bool neg, tauto, contra, tauto_or_contra, ground, has_cst;
  };
  // X!=f(X) is neither trivial nor undecided: f(X) contains X, so it is greater under any KBO. X
  // and f(a) share no variable that would settle it, so their disequation counts as a
  // contradiction. The constants true and false are ground and count as having a constant, yet
  // they are neither tautology nor contradiction to these tests.
  const std::vector<Case> cases = {
      {"false", ff(), false, false, false, false, true, true},
      {"true", tt(), false, false, false, false, true, true},
      {"a=a", E(a, a), false, true, false, true, true, true},
      {"a!=a", N(a, a), true, false, true, true, true, true},
      {"a=b", E(a, b), false, false, false, false, true, true},
      // Incomparable sides count as equal.
      {"f(X)=g(Y)", E(fx, gy), false, true, false, true, false, false},
      {"X!=f(a)", N(X(0), f("f", {a})), true, false, true, true, false, true},
      {"f(X)=a", E(fx, a), false, false, false, false, false, true},
      {"X!=f(X)", N(X(0), fx), true, false, false, false, false, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(L::is_neg(k.l), k.neg) << k.what;
    EXPECT_EQ(L::is_tauto(k.l), k.tauto) << k.what;
    EXPECT_EQ(L::is_contra(k.l), k.contra) << k.what;
    EXPECT_EQ(L::is_tauto_or_contra(k.l), k.tauto_or_contra) << k.what;
    EXPECT_EQ(L::is_ground(k.l), k.ground) << k.what;
    EXPECT_EQ(L::has_cst(k.l), k.has_cst) << k.what;
  }
  EXPECT_EQ(L::get_lhs(E(a, b)), a);
  EXPECT_EQ(L::get_rhs(N(a, b)), b);
  // true and false have no sides, so asking for one raises an exception instead of returning a
  // dummy term.
  EXPECT_EQ(thrown([] { L::get_lhs(L::true_()); }),
            "Invalid_argument(\"Non-equational literal do not have a left-hand term.\")");
  EXPECT_EQ(thrown([] { L::get_rhs(L::false_()); }),
            "Invalid_argument(\"Non-equational literal do not have a right-hand term.\")");
}

TEST(LitFunPrint, TptpAndDebugTexts) {
  t a = c("a"), b = c("b"), fb = f("f", {b}), q = c("Big name");
  struct Case {
    L::t l;
    const char* tptp;
    const char* debug;
  };
  const std::vector<Case> cases = {
      {ff(), "$false", "false"},
      {tt(), "$true", "true"},
      {E(a, b), "a=b", "a=b"},
      {N(a, fb), "a!=f(b)", "a!=f b"},
      {E(X(3), q), "X3='Big name'", nullptr},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(L::to_string(k.l), k.tptp);
    // A null debug text means that only the TPTP form is checked for that case.
    if (k.debug != nullptr) {
      EXPECT_EQ(show(k.l), k.debug);
    }
  }
}

TEST(LitFunAtom, LiteralsOfClausalNormalForm) {
  t a = c("a"), b = c("b");
  EXPECT_EQ(show(L::_atom(Fm::true_())), "true");
  EXPECT_EQ(show(L::_atom(Fm::false_())), "false");
  // Sides are not oriented.
  order({"b", "a"});
  EXPECT_EQ(show(L::_atom(Fm::eq(a, b))), "a=b");
  EXPECT_EQ(show(L::_atom(Fm::neq(a, b))), "a!=b");
  // A predicate atom is neither an equation nor a disequation, so _atom refuses it, negated or
  // not.
  t pa = f("p", {a}, o());
  const std::string e = thrown([&] { L::_atom(Fm::atom(pa)); });
  // Only the beginning is compared, as the rest of the message is the printed formula.
  EXPECT_EQ(e.rfind("Failure(\"unsupported formula ", 0), 0u) << e;
  EXPECT_NE(e.find('p'), std::string::npos) << e;
  EXPECT_EQ(thrown([&] { L::_atom(Fm::not_(Fm::atom(pa))); }).rfind("Failure(\"unsupported formula ", 0), 0u);
}

TEST(LitFunRwTbl, LookupsByTheTermOrder) {
  t a = c("a"), b = c("b"), cc = c("c");
  order({"c", "b", "a"});
  L::RwTbl::t tbl;
  // A term without a binding is its own rewrite, whereas find_exn raises Not_found for it.
  EXPECT_EQ(L::get_rw_term(tbl, a), a);
  tbl.replace(a, b);
  EXPECT_EQ(L::get_rw_term(tbl, a), b);
  EXPECT_EQ(L::get_rw_term(tbl, cc), cc);
  EXPECT_EQ(thrown([&] { tbl.find_exn(cc); }), "Not_found");
  // replace overwrites, so the length stays 1 and the old target b is gone.
  tbl.replace(a, cc);
  EXPECT_EQ(tbl.length(), 1u);
  EXPECT_EQ(L::get_rw_term(tbl, a), cc);

  // X and Y are incomparable, so equal keys: a lookup of Y finds X's binding, yet
  // each key finds its own binding first.
  L::RwTbl::t vars;
  vars.replace(X(0), a);
  EXPECT_EQ(L::get_rw_term(vars, X(1)), a);
  // The keys count as equal, so this overwrites the binding of X0: the length stays 1 and X0 now
  // gives b.
  vars.replace(X(1), b);
  EXPECT_EQ(vars.length(), 1u);
  EXPECT_EQ(L::get_rw_term(vars, X(0)), b);
  EXPECT_TRUE(L::RwTbl::equal(X(0), X(1)));
  EXPECT_FALSE(L::RwTbl::equal(a, b));
  // A term built again from the same name must hash alike, or its binding would be missed.
  EXPECT_EQ(L::RwTbl::hash(a), L::RwTbl::hash(c("a")));
}

TEST(LitFunSort, MergeSortIsStableAndSafeWithAnyComparator) {
  // Pairs sorted by their first component only: equal keys keep their order.
  std::vector<std::pair<int, int>> v = {{2, 0}, {1, 1}, {2, 2}, {0, 3}, {1, 4}, {2, 5}, {0, 6}};
  L::merge_sort(v, [](auto x, auto y) { return x.first - y.first; });
  EXPECT_EQ(v, (std::vector<std::pair<int, int>>{{0, 3}, {0, 6}, {1, 1}, {1, 4}, {2, 0}, {2, 2}, {2, 5}}));
  // The first of each run of equal keys survives: of (2,0), (2,2) and (2,5) only (2,0) is left.
  L::sort_uniq(v, [](auto x, auto y) { return x.first - y.first; });
  EXPECT_EQ(v, (std::vector<std::pair<int, int>>{{0, 3}, {1, 1}, {2, 0}}));

  // A comparator that answers at random still yields a permutation.
  std::mt19937 rng(7);
  // w starts as 0 to 999, so after sorting, each value must equal its index; a lost or doubled
  // element would show. std::sort has undefined behaviour with a comparator like the random one,
  // which is why it serves only for the check, with plain <.
  std::vector<int> w(1000);
  for (int i = 0; i < 1000; ++i) w[static_cast<std::size_t>(i)] = i;
  // The remainder is cast before the subtraction because rng() is unsigned, and 0 - 1 would wrap.
  // The answers are -1, 0 and 1.
  L::merge_sort(w, [&rng](int, int) { return static_cast<int>(rng() % 3) - 1; });
  std::vector<int> sorted = w;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);
}

// Literals between variables and terms over variables: KBO leaves many pairs
// incomparable, so compare is no strict weak order.
TEST(LitFunSort, IncomparableNonGroundLiteralsSortCleanly) {
  order({"g", "f"});
  L::lits l;
  // The list mixes both signs and contains repeats: i = 2 and i = 16 both give f(X2)=X2.
  for (int i = 0; i < 200; ++i) {
    t x = X(i % 7), y = X((i * 3) % 5);
    t lhs = i % 2 == 0 ? f("f", {x}) : f("g", {y, x});
    l.push_back(i % 3 == 0 ? N(lhs, y) : E(lhs, x));
  }
  L::lits sorted = l;
  L::merge_sort(sorted, L::compare);
  ASSERT_EQ(sorted.size(), l.size());
  // Signs are compared before terms, so this split holds even where the terms are incomparable.
  // Writing i + 1 < size avoids the wrap of size - 1 on an empty list.
  for (std::size_t i = 0; i + 1 < sorted.size(); ++i)
    EXPECT_FALSE(L::is_neg(sorted[i + 1]) && !L::is_neg(sorted[i])) << "disequations first";
  // How many literals survive depends on which incomparable ones meet during the sort, so the
  // count isn't asserted.
  L::sort_uniq(sorted, L::compare);
  EXPECT_FALSE(sorted.empty());
}

}  // namespace
