/*
 * Checks the clause operations of ClauseFun, from building, comparing and printing to normalising,
 * substituting and inserting, mostly by matching printed text against an expected string. Inputs
 * come from lits, which keeps literals as written, or from C::make, which drops repeats, and
 * results are read back through the show overloads. The fixture sets the term precedence before
 * each of its tests, and the expected normal forms depend on it. The debug level outlives a test,
 * so the one test that raises it also resets it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csp_modules/ClauseFun.h"
#include "csp_modules/lit_fixture.h"
#include "src/logic/Cnf.h"
#include "src/logic/Formula.h"
#include "src/logic/Substs.h"
#include "src/terms/UtilDebug.h"

namespace {

using namespace lit_fixture;
namespace C = tavrin::ClauseFun;
namespace Fm = tavrin::Formula::FO::Base;

// Bypasses C::make, so repeated, unordered or trivial literals reach the function under test
// unchanged.
C::t lits(const L::lits& l) { return C::Literals{l}; }
// At namespace scope, so lambdas without a capture can use it.
const C::t taut = C::Tautology{};

std::string show(const C::t& c) {
  tavrin::Buffer b;
  C::pp(b, c);
  return b;
}
// An empty list gives "", while a list holding just the empty clause gives "[]".
std::string show(const C::clauses& cs) {
  std::string out;
  for (std::size_t i = 0; i < cs.size(); ++i) out += (i > 0 ? ", " : "") + show(cs[i]);
  return out;
}

// Precedence g > f > d > c > b > a.
class ClauseFunTest : public ::testing::Test {
 protected:
  void SetUp() override { order({"g", "f", "d", "c", "b", "a"}); }
  // These are built before SetUp runs, hence before the precedence is set. The constant c is held
  // in cc because a member named c would hide the function that builds it.
  t a = c("a"), b = c("b"), cc = c("c"), d = c("d");
};

TEST_F(ClauseFunTest, MakeDropsEarlierCopiesOfTheSameLiteral) {
  // The last copy survives, not the first: a=b at position 0 goes and the one at position 2 stays,
  // after c=d.
  EXPECT_EQ(show(C::make({E(a, b), E(cc, d), E(a, b)})), "[c=d v a=b]");
  // A literal beside its own negation stays; make does not turn the clause into a tautology.
  EXPECT_EQ(show(C::make({ff(), N(a, b), ff(), E(a, b), N(a, b)})), "[false v a=b v a!=b]");
  // Same sides in the other order, or the other sign: different literals.
  EXPECT_EQ(show(C::make({E(a, b), E(b, a), N(a, b)})), "[a=b v b=a v a!=b]");
  const C::t empty = C::make({});
  EXPECT_TRUE(C::is_empty(empty));
  EXPECT_TRUE(C::is_ground(empty));
  EXPECT_EQ(C::compare(empty, C::empty_clause()), 0);
}

// f(X) = g(Y) and f(Y) = g(X) compare 0 (their sides are incomparable), yet dropping
// one would turn the clause into a stronger one.
TEST_F(ClauseFunTest, MakeKeepsLiteralsThatOnlyCompareEqual) {
  auto f1 = [](t x) { return f("f", {x}); };
  auto g1 = [](t x) { return f("g", {x}); };
  const L::t l1 = E(f1(X(0)), g1(X(1))), l2 = E(f1(X(1)), g1(X(0)));
  // Precondition of the test: if the two literals became comparable, the length check below would
  // no longer show that make looks beyond compare.
  ASSERT_EQ(L::compare(l1, l2), 0);
  const C::t cl = C::make({l1, l2});
  EXPECT_EQ(C::clause_length(cl), 2);
  EXPECT_EQ(C::to_tptp_string(cl), "f(X0)=g(X1)|f(X1)=g(X0)");
}

// A plain TEST, so no precedence is set here. Only the repeated a=b goes; b=a counts as another
// equation.
TEST(ClauseFunInitial, MakeBeforeKboInitKeepsDistinctEquations) {
  t a = c("a"), b = c("b");
  EXPECT_EQ(C::clause_length(C::make({E(a, b), E(b, a), E(a, b)})), 2);
}

TEST_F(ClauseFunTest, ComparisonsTestsAndPrinters) {
  const C::t ab = lits({E(a, b)}), ab_cd = lits({E(a, b), E(cc, d)}), three = lits({E(a, b), N(cc, d), tt()});
  struct Cmp {
    const char* what;
    C::t x, y;
    int compare, compare_ordered;
  };
  // The compare_ordered column fits a difference of lengths, 3 - 1 = 2 and 1 - 2 = -1, with the
  // literals deciding between equal lengths. The tautology and the empty clause both have length
  // 0, so it cannot tell them apart, while compare can.
  const std::vector<Cmp> cmps = {
      {"tautology, empty", taut, C::empty_clause(), 1, 0},
      {"empty, tautology", C::empty_clause(), taut, -1, 0},
      {"tautology, tautology", taut, taut, 0, 0},
      {"prefix", ab, ab_cd, -1, -1},
      {"three against one", three, ab, 1, 2},
      {"same length", lits({E(cc, d)}), ab, 1, 1},
      {"equal", ab_cd, lits({E(a, b), E(cc, d)}), 0, 0},
  };
  for (const Cmp& k : cmps) {
    EXPECT_EQ(C::compare(k.x, k.y), k.compare) << k.what;
    EXPECT_EQ(C::equal(k.x, k.y), k.compare == 0) << k.what;
    EXPECT_EQ(C::compare_ordered(k.x, k.y), k.compare_ordered) << k.what;
    EXPECT_EQ(C::ordered_equal(k.x, k.y), k.compare_ordered == 0) << k.what;
  }

  struct Case {
    C::t c;
    const char *pp, *text, *tptp;
    bool trivial, empty, unit_pos, ground;
    int length;
  };
  // The tautology and the clause of the single literal true share the TPTP text $true, but only
  // the first is trivial, and their lengths are 0 and 1.
  const std::vector<Case> cases = {
      {taut, "True", "True", "$true", true, false, false, true, 0},
      {C::empty_clause(), "[]", "", "$false", false, true, false, true, 0},
      {lits({E(a, b), N(cc, f("f", {d}))}), "[a=b v c!=f d]", "a=b v c!=f(d)", "a=b|c!=f(d)", false, false, false,
       true, 2},
      {lits({N(a, b)}), "[a!=b]", "a!=b", "a!=b", false, false, false, true, 1},
      {lits({tt()}), "[true]", "$true", "$true", false, false, true, true, 1},
      {lits({E(X(0), a)}), "[X0=a]", "X0=a", "X0=a", false, false, true, false, 1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(show(k.c), k.pp);
    EXPECT_EQ(C::to_string(k.c), k.text) << k.pp;
    EXPECT_EQ(C::to_tptp_string(k.c), k.tptp) << k.pp;
    EXPECT_EQ(C::is_trivial(k.c), k.trivial) << k.pp;
    EXPECT_EQ(C::is_empty(k.c), k.empty) << k.pp;
    EXPECT_EQ(C::is_unit_pos(k.c), k.unit_pos) << k.pp;
    EXPECT_EQ(C::is_ground(k.c), k.ground) << k.pp;
    EXPECT_EQ(C::clause_length(k.c), k.length) << k.pp;
  }
}

TEST_F(ClauseFunTest, AccessorsAndTheirErrors) {
  const C::t cl = lits({N(a, b), E(cc, d)});
  EXPECT_EQ(L::to_string(C::get_first_lit(cl)), "a!=b");
  EXPECT_EQ(C::get_litlist(cl).size(), 2u);
  EXPECT_EQ(thrown([] { C::get_litlist(taut); }),
            "Invalid_argument(\"ClauseFun.get_litlist cannot be applied on a tautology\")");
  for (const C::t& bad : {taut, C::empty_clause()})
    EXPECT_EQ(thrown([&] { C::get_first_lit(bad); }),
              "Invalid_argument(\"ClauseFun.get_first_lit cannot be applied on a tautology nor on the empty "
              "clause\")");
  EXPECT_EQ(thrown([&] { C::extract_redund_pos_lits({}, E(a, b), taut); }),
            "Invalid_argument(\"Tautological clause in extract_redund_pos_lits.\")");
  const auto [redundant, others] = C::extract_redund_pos_lits({N(b, a)}, E(f("f", {b}), f("f", {a})), cl);
  // Both literals of cl come back as redundant, in the reverse of their order there, and nothing
  // is left over. The qualified name is needed because the local show overloads hide the
  // fixture's.
  EXPECT_EQ(lit_fixture::show(redundant), "c=d, a!=b");
  EXPECT_EQ(show(others), "[]");
}

TEST_F(ClauseFunTest, FromClausalNormalForm) {
  const tavrin::Cnf::clause forms = {Fm::eq(b, a), Fm::neq(a, cc), Fm::false_(), Fm::eq(b, a)};
  // Repeats are dropped as in make: the last b=a stays, and its sides are not swapped.
  EXPECT_EQ(show(C::_of_forms(forms)), "[a!=c v false v b=a]");
  t pa = f("p", {a}, o());
  // The first form is a valid equation, so the failure comes from the atom p(a), which is not an
  // equation.
  const std::string e = thrown([&] { C::_of_forms({Fm::eq(a, b), Fm::atom(pa)}); });
  EXPECT_EQ(e.rfind("Failure(\"unsupported formula ", 0), 0u) << e;

  // The clauses of a real normal form: (b = a | ~(a = c) | b = a) & ~(d = c).
  const tavrin::Formula::FO::t g =
      Fm::and_({Fm::or_({Fm::eq(b, a), Fm::not_(Fm::eq(a, cc)), Fm::eq(b, a)}), Fm::not_(Fm::eq(d, cc))});
  std::string out;
  for (const tavrin::Cnf::clause& cl : tavrin::Cnf::cnf_of(g)) out += show(C::_of_forms(cl)) + " ";
  // The second conjunct comes out first, negated equations become disequations, and the repeated b
  // = a appears once.
  EXPECT_EQ(out, "[d!=c] [a!=c v b=a] ");
}

TEST_F(ClauseFunTest, NormalForms) {
  auto f1 = [](t x) { return f("f", {x}); };
  EXPECT_EQ(thrown([] { C::normalize_clause(taut); }), "ClauseFun.Tautology_detected_in_NF");
  // With b above a, b!=a lets b be replaced by a, so f a = f b becomes f a = f a, which is true.
  EXPECT_EQ(thrown([&] { C::normalize_clause(lits({N(b, a), E(f1(a), f1(b))})); }),
            "ClauseFun.Tautology_detected_in_NF");
  const C::clauses cs = {lits({E(a, b), N(f1(b), cc)}), lits({N(b, a), E(b, a)}), taut, lits({N(d, cc), ff()})};
  // Unlike normalize_clause, the list version drops tautologies instead of throwing. The second
  // clause holds b=a and its negation, so it goes with taut. In the others the larger side moves
  // left, and the false literal disappears.
  EXPECT_EQ(show(C::normalize_clause_list(cs)), "[f b!=c v b=a], [d!=c]");

  // Normalised from the last clause to the first.
  tavrin::Util::set_debug(3);
  testing::internal::CaptureStdout();
  C::normalize_clause_list({lits({N(f1(cc), a)}), lits({N(f1(d), a)})});
  const std::string out = testing::internal::GetCapturedStdout();
  // Reset before the assertions, since a failing ASSERT leaves the test at once and would keep
  // tracing on for later tests.
  tavrin::Util::set_debug(0);
  const std::size_t second = out.find("] term f d:"), first = out.find("] term f c:");
  // Without this check a missing first trace would give npos, and the order test below would pass
  // for nothing.
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_LT(second, first) << out;
}

TEST_F(ClauseFunTest, ClauseListsSubstitutionAndInsertion) {
  const C::t c1 = lits({E(a, b)}), c2 = lits({E(cc, d)});
  EXPECT_EQ(show(C::diff({c1, c2, c1}, {c1})), "[c=d]");
  // The tautology is removed although only the empty clause is listed: diff treats the two as the
  // same, as compare_ordered does.
  EXPECT_EQ(show(C::diff({c1, taut, c2}, {C::empty_clause(), c2})), "[a=b]");
  EXPECT_EQ(show(C::lst_rm_clause({c1, c2, c1}, c2)), "[a=b], [a=b]");

  std::string ts;
  // The literal true and the tautology contribute no terms.
  for (t u : C::scan_clauses_for_terms({lits({E(a, b), tt()}), taut, lits({N(cc, d)})})) ts += F::to_string(u) + " ";
  EXPECT_EQ(ts, "a b c d ");

  // Positions kept, repetitions not removed.
  const tavrin::Substs::t s = tavrin::Substs::FO::bind(tavrin::Substs::FO::bind(tavrin::Substs::empty, X(0), 0, b, 0),
                                                       X(1), 0, b, 0);
  const auto r = tavrin::Substs::Renaming::create();
  // X0 and X1 are both bound to b, so the first two literals become the same b=a; make would have
  // kept one.
  EXPECT_EQ(show(C::apply_subst(r, s, lits({E(X(0), a), E(X(1), a), ff()}), 0)), "[b=a v b=a v false]");
  EXPECT_EQ(show(C::apply_subst(r, s, taut, 0)), "True");

  // The new literal goes to its place in the order, between a!=b and d=a, not to the end.
  EXPECT_EQ(show(C::add_lit(lits({N(a, b), E(d, a)}), E(cc, a))), "[a!=b v c=a v d=a]");
  EXPECT_EQ(show(C::add_lit(taut, E(cc, a))), "True");
  // A literal already present is an error here, not silently dropped as in make.
  EXPECT_EQ(thrown([&] { C::add_lit(c1, E(a, b)); }), "LitFun.Doublon_unexpected");
}

// Clauses and clause lists far longer than a call stack is deep.
TEST_F(ClauseFunTest, LongClausesAndClauseListsAreWalkedInLoops) {
  constexpr int n = 200000;
  L::lits many;
  // Distinct variables make every literal distinct, so make must keep them all. Comparing each
  // pair would take about 2*10^10 steps.
  for (int i = 0; i < n; ++i) many.push_back(E(X(i), a));
  const C::t big = C::make(many);
  EXPECT_EQ(C::clause_length(big), n);
  const std::string text = C::to_tptp_string(big);
  EXPECT_EQ(text.rfind("X0=a|X1=a|", 0), 0u);
  EXPECT_EQ(text.substr(text.size() - 10), "|X199999=a");
  // Two terms per literal: the shared constant a is counted each time, as removing repeats would
  // leave n + 1.
  EXPECT_EQ(C::scan_clause_for_terms(big).size(), 2u * n);
  EXPECT_EQ(L::split_rev(many)[1].size(), static_cast<std::size_t>(n));

  L::lits repeated;
  for (int i = 0; i < n; ++i) repeated.push_back(i % 2 == 0 ? N(b, a) : N(d, cc));
  // The last copies sit at positions 199998 and 199999, which gives this order.
  EXPECT_EQ(show(C::make(repeated)), "[b!=a v d!=c]");
  EXPECT_EQ(lit_fixture::show(L::normalize_lit_list(repeated)), "b!=a, d!=c");

  const C::t unit = lits({N(b, a)}), other = lits({E(d, cc)});
  C::clauses cs;
  for (int i = 0; i < n; ++i) cs.push_back(i % 2 == 0 ? unit : other);
  // Repeated clauses are kept, unlike repeated literals within a clause.
  EXPECT_EQ(C::normalize_clause_list(cs).size(), static_cast<std::size_t>(n));
  // All 100000 copies of other go, and the 100000 copies of unit stay, repeats included.
  EXPECT_EQ(C::diff(cs, {other}).size(), static_cast<std::size_t>(n / 2));
  EXPECT_EQ(C::scan_clauses_for_terms(cs).size(), 2u * n);
}

}  // namespace
