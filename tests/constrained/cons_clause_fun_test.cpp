// ConsClauseFun's own operations over the preprocessor's clauses.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "constrained/ConsClauseFun.h"
#include "constrained/size_cases.h"
#include "csp_modules/lit_fixture.h"
#include "src/terms/UtilDebug.h"

namespace {

using namespace lit_fixture;
namespace CCF = ConsClauseFun;
namespace C = tavrin::ClauseFun;

C::t lits(const L::lits& l) { return C::Literals{l}; }
const C::t taut = C::Tautology{};
CCF::cClause pair(const C::t& cl, const C::t& cs) { return {cl, cs}; }

std::string show(const CCF::cClauses& l) {
  std::string out;
  for (const auto& cc : l) out += CCF::to_string(cc);
  return out;
}

// The comparisons this module has; the others are absent from the map.
using Cmp = std::function<int(const CCF::cClause&, const CCF::cClause&)>;
// The map is built on the first call and shared by both comparison tests. An entry added here is
// checked against the table rows and the size model with no further change.
const std::map<size_cases::Op, Cmp>& comparisons() {
  using size_cases::Op;
  static const std::map<Op, Cmp> m = {
      {Op::only_cl_length, CCF::compare_only_cl_length},
      {Op::lex_cl_cs_length, CCF::compare_lex_cl_cs_length},
      {Op::lex_cs_cl_length, CCF::compare_lex_cs_cl_length},
  };
  return m;
}

// Precedence g > f > d > c > b > a.
class ConsClauseFunTest : public ::testing::Test {
 protected:
  void SetUp() override { order({"g", "f", "d", "c", "b", "a"}); }
  // The debug level outlives a single test, so it goes back to 0 here. TearDown also runs after a
  // failed assertion, which keeps a raised level from adding output to the next test.
  void TearDown() override { tavrin::Util::set_debug(0); }

  // A clause of n literals.
  C::t sized(int n) const { return lits(L::lits(static_cast<std::size_t>(n), E(a, b))); }

  // The third constant is named cc because a member named c would hide the function c that these
  // initialisers call.
  t a = c("a"), b = c("b"), cc = c("c"), d = c("d");
  // Members are initialised in declaration order, so this must stay below a; placed above it, f
  // would receive a term that is not yet built.
  t fa = f("f", {a});
};

TEST_F(ConsClauseFunTest, ConstructorsAndEmptiness) {
  const CCF::cClause& e = CCF::new_empty_cClause();
  // Comparing addresses demands one shared object from every call; a fresh copy with equal parts
  // would fail.
  EXPECT_EQ(&e, &CCF::new_empty_cClause());
  EXPECT_EQ(C::compare(e.cl, C::empty_clause()), 0);
  EXPECT_EQ(C::compare(e.cs, C::empty_clause()), 0);
  const CCF::cClause consfree = CCF::new_consfree_cClause(lits({E(a, b)}));
  EXPECT_EQ(CCF::to_string(consfree), "[cl: a=b; cons: ]");

  // The always-true clause has size 0, so it counts as empty in either part.
  const std::vector<std::pair<CCF::cClause, bool>> cases = {
      {e, true},
      {pair(taut, C::empty_clause()), true},
      {pair(C::empty_clause(), taut), true},
      {pair(taut, taut), true},
      {pair(lits({ff()}), C::empty_clause()), false},
      {pair(C::empty_clause(), lits({E(a, b)})), false},
  };
  // A pair is empty when both parts have size 0. A clause holding just $false has one literal, so
  // it makes the pair non-empty even though it can never hold.
  for (const auto& [x, empty] : cases) EXPECT_EQ(CCF::is_empty(x), empty) << CCF::to_string(x);
}

TEST_F(ConsClauseFunTest, ComparisonsFollowTheSizeTable) {
  for (const auto& row : size_cases::cases()) {
    const auto it = comparisons().find(row.op);
    // A row whose comparison has no entry in the map, such as length_sum, is skipped without a
    // failure.
    if (it == comparisons().end()) continue;
    const CCF::cClause x = pair(sized(row.a.cl), sized(row.a.cs));
    const CCF::cClause y = pair(sized(row.b.cl), sized(row.b.cs));
    // The exact difference is checked and not just its sign. For lex_cl_cs_length, (3, 0) against
    // (1, 5) gives 3 - 1 = 2, while (1, 0) against (1, 5) ties on the clause and falls through to
    // 0 - 5 = -5.
    EXPECT_EQ(it->second(x, y), row.expected) << size_cases::name(row.op) << " (" << row.a.cl << ", " << row.a.cs
                                              << ") against (" << row.b.cl << ", " << row.b.cs << ")";
  }
}

TEST_F(ConsClauseFunTest, ComparisonsAgreeWithTheSizeModelOnRandomPairs) {
  std::mt19937 rng(3);
  // -1 stands for the always-true clause, of size 0.
  std::uniform_int_distribution<int> n(-1, 5);
  auto part = [&](int k) { return k < 0 ? taut : sized(k); };
  for (int round = 0; round < 500; ++round) {
    // Each draw is its own declarator, so the four calls run from left to right and a given
    // sequence of draws always fills the same parts.
    const int kacl = n(rng), kacs = n(rng), kbcl = n(rng), kbcs = n(rng);
    // The model knows sizes only, so the marker -1 is clamped to 0. Draws of -1 and 3 build an
    // always-true clause with three constraint literals and are modelled as (0, 3).
    const size_cases::Sizes sa{std::max(kacl, 0), std::max(kacs, 0)}, sb{std::max(kbcl, 0), std::max(kbcs, 0)};
    const CCF::cClause x = pair(part(kacl), part(kacs)), y = pair(part(kbcl), part(kbcs));
    for (const auto& [op, cmp] : comparisons())
      ASSERT_EQ(cmp(x, y), size_cases::model(op, sa, sb)) << size_cases::name(op) << " " << CCF::to_string(x)
                                                          << " against " << CCF::to_string(y);
  }
}

TEST_F(ConsClauseFunTest, LimitEdgeCases) {
  const C::t cl = lits({E(cc, d)});
  // Limits are inclusive. Constants have depth 0 and pass limit 0, while f(a) on the next line is
  // one level deep and fails it.
  EXPECT_TRUE(CCF::cons_depth_is_leq(0, pair(cl, lits({E(a, b)}))));
  EXPECT_FALSE(CCF::cons_depth_is_leq(0, pair(cl, lits({E(fa, b)}))));
  // A constraint without literals has depth 0, so the smallest sensible limit still holds.
  EXPECT_TRUE(CCF::cons_depth_is_leq(0, pair(cl, C::empty_clause())));
  // One negative literal among two is already over a limit of 0; the positive one does not offset
  // it.
  EXPECT_FALSE(CCF::cons_neg_lits_leq_than(0, pair(cl, lits({N(a, b), E(cc, d)}))));
  EXPECT_TRUE(CCF::cons_neg_lits_leq_than(0, pair(cl, lits({E(cc, d), tt()}))));
  // An always-true clause part is accepted here, because the limits look at the constraint alone:
  // its one literal satisfies 1 <= 1 but not 1 <= 0.
  EXPECT_TRUE(CCF::cons_length_is_leq(1, pair(taut, lits({E(a, b)}))));
  EXPECT_FALSE(CCF::cons_length_is_leq(0, pair(taut, lits({E(a, b)}))));
}

TEST_F(ConsClauseFunTest, LimitsRefuseAnAlwaysTrueConstraintBeforeAnyDebugLine) {
  // Level 6 is where the length limit prints its line, so empty output at this level shows that
  // the refusal comes before the printing.
  tavrin::Util::set_debug(6);
  const CCF::cClause x = pair(lits({E(a, b)}), taut);
  const std::vector<std::function<bool(int, const CCF::cClause&)>> limits = {
      CCF::cons_length_is_leq, CCF::cons_neg_lits_leq_than, CCF::cons_depth_is_leq};
  for (const auto& limit : limits) {
    testing::internal::CaptureStdout();
    // The always-true clause has size 0 and would pass a limit of 1, so the failure comes from the
    // kind of constraint and not from its size.
    const std::string what = thrown([&] { limit(1, x); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(what, "Failure(\"Tautology unexpected in a constraint\")");
  }
}

TEST_F(ConsClauseFunTest, LengthLimitPrintsTheConstraintSizeAtLevelSix) {
  // The clause has two literals and the constraint one, so the printed size tells which part was
  // measured.
  const CCF::cClause x = pair(lits({E(cc, d), N(a, b)}), lits({E(a, b)}));
  auto run = [&](int n) {
    testing::internal::CaptureStdout();
    const bool answer = CCF::cons_length_is_leq(n, x);
    std::string out = testing::internal::GetCapturedStdout();
    // A leading "% [" with digits and points, then "]": "% [t]".
    size_t end = 3;
    // The number in brackets is replaced by a fixed mark so that the whole line can be compared
    // exactly: "% [0.01] constraint" becomes "% [t] constraint". Text of any other shape is left
    // alone and then fails the comparison.
    if (out.compare(0, 3, "% [") == 0) {
      while (end < out.size() && (std::isdigit(static_cast<unsigned char>(out[end])) || out[end] == '.')) end++;
      // With end still at 3 there was nothing between the brackets, and such a prefix is not
      // accepted as a number.
      if (end > 3 && end < out.size() && out[end] == ']') out.replace(0, end + 1, "% [t]");
    }
    return std::make_pair(answer, out);
  };
  tavrin::Util::set_debug(6);
  // The size printed is the constraint's, not the limit.
  EXPECT_EQ(run(3), std::make_pair(true, std::string("% [t] constraint a=b has size = 1\n\n")));
  // The line appears for a refused limit as well, with the same size.
  EXPECT_EQ(run(0), std::make_pair(false, std::string("% [t] constraint a=b has size = 1\n\n")));
  // One level lower the line disappears while the answer is still computed.
  tavrin::Util::set_debug(5);
  EXPECT_EQ(run(1), std::make_pair(true, std::string()));
}

// Random ground literal lists against counts made from how each literal was built.
TEST_F(ConsClauseFunTest, SignAndDepthLimitsAgreeWithNaiveCounts) {
  // Depths are counted by hand as nested function symbols: f(f(b)) is 2. The next term wraps this
  // one in two more f, giving 4, and the outer g makes 5, since the deepest argument decides.
  const t ffb = f("f", {f("f", {b})});
  const t gab = f("g", {a, f("f", {f("f", {ffb})})});
  const std::vector<std::pair<t, int>> terms = {{a, 0}, {b, 0}, {cc, 0}, {fa, 1}, {ffb, 2}, {gab, 5}};
  std::mt19937 rng(17);
  std::uniform_int_distribution<std::size_t> pick(0, terms.size() - 1);
  // A limit of -1 lies below every count, so even an empty constraint must be refused. A limit of
  // 6 equals the greatest length and exceeds the greatest depth, 5, so everything must pass.
  std::uniform_int_distribution<int> kind(0, 5), len(0, 6), limit(-1, 6);
  for (int round = 0; round < 400; ++round) {
    L::lits cs;
    int negatives = 0, depth = 0;
    for (int i = len(rng); i > 0; --i) {
      const int k = kind(rng);
      if (k == 0) {
        cs.push_back(tt());
      } else if (k == 1) {
        cs.push_back(ff());
      } else {
        const auto& [l, dl] = terms[pick(rng)];
        const auto& [r, dr] = terms[pick(rng)];
        // Kinds 2 and 4 give positive literals, 3 and 5 negative ones, so k % 2 is also the amount
        // to add to the negative count.
        cs.push_back(k % 2 == 0 ? E(l, r) : N(l, r));
        negatives += k % 2;
        // The deepest side of any literal decides. $true and $false never reach this line and
        // leave both counts unchanged.
        depth = std::max({depth, dl, dr});
      }
    }
    const CCF::cClause x = pair(lits({E(a, b)}), lits(cs));
    const int n = limit(rng);
    ASSERT_EQ(CCF::cons_neg_lits_leq_than(n, x), negatives <= n) << CCF::to_string(x) << " n=" << n;
    ASSERT_EQ(CCF::cons_depth_is_leq(n, x), depth <= n) << CCF::to_string(x) << " n=" << n;
    ASSERT_EQ(CCF::cons_length_is_leq(n, x), static_cast<int>(cs.size()) <= n) << CCF::to_string(x) << " n=" << n;
  }
}

TEST_F(ConsClauseFunTest, Texts) {
  // The empty clause prints as nothing and the always-true one as True, so the text separates two
  // clauses that compare 0.
  EXPECT_EQ(CCF::to_string(CCF::new_empty_cClause()), "[cl: ; cons: ]");
  EXPECT_EQ(CCF::to_string(pair(taut, lits({E(a, b), N(cc, d)}))), "[cl: True; cons: a=b v c!=d]");
  EXPECT_EQ(CCF::to_string(pair(lits({ff(), tt()}), taut)), "[cl: $false v $true; cons: True]");
}

TEST_F(ConsClauseFunTest, RemovalKeepsTheOthersInOrder) {
  const CCF::cClause x = pair(lits({E(a, b)}), lits({N(cc, d)}));
  const CCF::cClause y = pair(lits({E(a, b)}), lits({E(cc, d)}));
  // Both copies of x go, not just the first. y has the same clause part and differs only in the
  // sign of its constraint, so a match needs both parts.
  EXPECT_EQ(show(CCF::lst_rm_cClause(x, {x, y, x})), show({y}));
  // The always-true clause and the empty clause compare 0.
  EXPECT_EQ(show(CCF::lst_rm_cClause(pair(taut, C::empty_clause()), {CCF::new_empty_cClause(), y})), show({y}));
  // Subtracting nothing keeps the repeats: diff filters the first list and does not turn it into a
  // set.
  EXPECT_EQ(show(CCF::diff({x, y, x}, {})), show({x, y, x}));
  EXPECT_EQ(show(CCF::diff({}, {x})), "");
}

// f(X0)=g(X1) and f(X1)=g(X0) compare 0 though they differ; diff takes them for
// equal, as removing each element of the second list in turn does.
TEST_F(ConsClauseFunTest, DiffTakesIncomparableLiteralsForEqual) {
  auto f1 = [](t x) { return f("f", {x}); };
  auto g1 = [](t x) { return f("g", {x}); };
  const CCF::cClause p = pair(lits({E(f1(X(0)), g1(X(1)))}), C::empty_clause());
  const CCF::cClause q = pair(lits({E(f1(X(1)), g1(X(0)))}), C::empty_clause());
  const CCF::cClause r = pair(lits({E(a, b)}), C::empty_clause());
  // p is not in the second list, yet it is dropped together with q because the two compare 0.
  EXPECT_EQ(show(CCF::diff({p, r, q}, {q})), show({r}));
  // Here q is removed although p was asked for, for the same reason.
  EXPECT_EQ(show(CCF::lst_rm_cClause(p, {q, r})), show({r}));
}

// A naive model over random small lists of ground clauses with repeats: two parts
// match when they print alike, the always-true clause matching the empty one.
TEST_F(ConsClauseFunTest, RemovalAndDiffAgreeWithANaiveModel) {
  // The two clauses made of a=b and c=d in opposite orders print differently, so the model treats
  // them as distinct and literal order has to matter.
  const std::vector<C::t> parts = {C::empty_clause(), taut, lits({E(a, b)}), lits({N(a, b)}), lits({E(a, b), E(cc, d)}),
                                   lits({E(cc, d), E(a, b)}), lits({E(fa, b)})};
  // The always-true clause would print as True, so it is mapped to the empty text that the empty
  // clause prints.
  auto key = [](const C::t& x) { return C::is_trivial(x) ? std::string() : C::to_string(x); };
  auto match = [&](const CCF::cClause& x, const CCF::cClause& y) {
    return key(x.cl) == key(y.cl) && key(x.cs) == key(y.cs);
  };
  std::mt19937 rng(23);
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  std::uniform_int_distribution<int> len(0, 8);
  // C++ does not fix the order in which these two arguments are evaluated, so compilers may swap
  // the draws. The checks hold for any draw.
  auto random_cc = [&] { return pair(parts[pick(rng)], parts[pick(rng)]); };
  auto random_list = [&] {
    CCF::cClauses l;
    for (int i = len(rng); i > 0; --i) l.push_back(random_cc());
    return l;
  };
  for (int round = 0; round < 300; ++round) {
    const CCF::cClauses l1 = random_list(), l2 = random_list();
    const CCF::cClause x = random_cc();
    CCF::cClauses removed, differ;
    for (const auto& y : l1) {
      if (!match(y, x)) removed.push_back(y);
      // One match anywhere in l2 drops y, however often either list repeats it.
      if (std::none_of(l2.begin(), l2.end(), [&](const CCF::cClause& z) { return match(y, z); })) differ.push_back(y);
    }
    ASSERT_EQ(show(CCF::lst_rm_cClause(x, l1)), show(removed));
    // Results are compared as text, where an always-true part and an empty one differ, so the
    // surviving elements must be the original ones in their original order.
    ASSERT_EQ(show(CCF::diff(l1, l2)), show(differ));
  }
}

}  // namespace
