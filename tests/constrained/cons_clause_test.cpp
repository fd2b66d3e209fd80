// ConsClause against the stand-in host: every operation, with the host calls it
// makes and their argument order.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "constrained/ConsClause.h"
#include "constrained/size_cases.h"
#include "constrained/standin_clause.h"

namespace {

namespace CC = ConsClause;
using standin::calls;
using standin::clause;
using standin::lit;
using standin::show;
using Calls = std::vector<std::string>;

// A clause of n distinct positive literals l0 .. l(n-1).
Clause::t sized(int n) {
  std::vector<Clause::literal> ls;
  for (int i = 0; i < n; ++i) ls.push_back(lit("l" + std::to_string(i)));
  return clause(ls);
}

std::string show(const CC::cClause& cc) { return show(cc.cl) + " | " + show(cc.cs); }

// The parentheses keep an empty list, which prints as nothing, apart from a list holding one empty
// pair, which prints as ([] | []).
std::string show(const CC::cClauses& l) {
  std::string out;
  for (const auto& cc : l) out += "(" + show(cc) + ")";
  return out;
}

// The literal handles of a clause part, to tell a shared part from a rebuilt one.
std::vector<const Clause::literal_rep*> handles(const Clause::t& c) {
  // Copies of a clause keep the same literal pointers, so equal lists mean that the literals were
  // not rebuilt. The constant case and an empty clause both give an empty list, so the check says
  // something only for parts that have literals.
  std::vector<const Clause::literal_rep*> out;
  if (const auto* ls = std::get_if<Clause::Literals>(&c))
    for (const auto& l : ls->lits) out.push_back(l.get());
  return out;
}

class ConsClauseTest : public ::testing::Test {
 protected:
  // The call log is one static list shared by all tests; without this, entries from an earlier
  // test would break the exact comparisons below.
  void SetUp() override { calls().clear(); }
  Clause::literal p = lit("p"), nq = lit("~q"), r = lit("r");
};

using Cmp = std::function<int(const CC::cClause&, const CC::cClause&)>;

// The comparisons this module has; the others are absent from the map.
const std::map<size_cases::Op, Cmp>& comparisons() {
  using size_cases::Op;
  // Seven of the eight Op values are covered. only_cl_length has no entry, so the lookup by row
  // skips its cases.
  static const std::map<Op, Cmp> m = {
      {Op::length_sum, CC::compare_length_sum},
      {Op::length_sum_nocs_first, CC::compare_length_sum_nocs_first},
      {Op::length_sum_nocl_first, CC::compare_length_sum_nocl_first},
      {Op::cons_length, CC::compare_cons_length},
      {Op::cl_length, CC::compare_cl_length},
      {Op::lex_cl_cs_length, CC::compare_lex_cl_cs_length},
      {Op::lex_cs_cl_length, CC::compare_lex_cs_cl_length},
  };
  return m;
}

TEST_F(ConsClauseTest, ConstructorsPairTheParts) {
  const CC::cClause& e = CC::new_empty_cClause();
  EXPECT_EQ(&e, &CC::new_empty_cClause());
  EXPECT_EQ(show(e), "[] | []");
  EXPECT_EQ(show(CC::new_consfree_cClause(clause({p, nq}))), "[p v ~q] | []");
  EXPECT_EQ(show(CC::new_cClause(clause({p}), clause({r}))), "[p] | [r]");
  // The constant case is stored as given and is not turned into a literal list.
  EXPECT_EQ(show(CC::new_cClause(standin::constant(), clause({}))), "C | []");
}

TEST_F(ConsClauseTest, UpdatesCallTheHostWithItsArgumentOrderAndShareTheOtherPart) {
  const CC::cClause cc = CC::new_cClause(clause({p}), clause({nq}));

  const CC::cClause with_lit = CC::add_lit(r, cc);
  // The whole log is compared, so one host call is allowed and no more. The literal comes first
  // and the clause second.
  EXPECT_EQ(calls(), (Calls{"add_lit(r, [p])"}));
  EXPECT_EQ(show(with_lit), "[r v p] | [~q]");
  // Equal handles show that the untouched constraint was carried over with its literals.
  EXPECT_EQ(handles(with_lit.cs), handles(cc.cs));

  calls().clear();
  const CC::cClause with_cons = CC::add_cons(r, cc);
  // The constraint goes through the same host add_lit as the clause; only the part handed over
  // differs.
  EXPECT_EQ(calls(), (Calls{"add_lit(r, [~q])"}));
  EXPECT_EQ(show(with_cons), "[p] | [r v ~q]");
  EXPECT_EQ(handles(with_cons.cl), handles(cc.cl));

  calls().clear();
  const CC::cClause removed = CC::rm_lit_from_cClause(with_lit, p);
  // The argument order is the reverse of add_lit: here the clause comes first and the literal
  // second.
  EXPECT_EQ(calls(), (Calls{"rm_lit_from_clause([r v p], p)"}));
  EXPECT_EQ(show(removed), "[r] | [~q]");
  EXPECT_EQ(handles(removed.cs), handles(cc.cs));
}

TEST_F(ConsClauseTest, PrintWritesBothPartsThroughTheHostPrinterWithoutNewline) {
  testing::internal::CaptureStdout();
  CC::print_cClause(CC::new_cClause(clause({p, nq}), clause({r})));
  CC::print_cClause(CC::new_cClause(standin::constant(), clause({})));
  // Two pairs are printed back to back so that a missing newline is visible: the constraint r of
  // the first runs straight into "clause: " of the second.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "clause: p v ~q||constraint: rclause: True||constraint: ");
}

TEST_F(ConsClauseTest, ComparisonsFollowTheSizeTable) {
  for (const auto& row : size_cases::cases()) {
    const auto it = comparisons().find(row.op);
    if (it == comparisons().end()) continue;
    const CC::cClause a = CC::new_cClause(sized(row.a.cl), sized(row.a.cs));
    const CC::cClause b = CC::new_cClause(sized(row.b.cl), sized(row.b.cs));
    // In length_sum, (0, 1) against (4, 2) gives 1 - 6 = -5. In length_sum_nocs_first, (2, 1)
    // against (1, 2) ties at 3 and falls back on the constraints, 1 - 2 = -1.
    EXPECT_EQ(it->second(a, b), row.expected) << size_cases::name(row.op) << " (" << row.a.cl << ", " << row.a.cs
                                              << ") against (" << row.b.cl << ", " << row.b.cs << ")";
  }
}

TEST_F(ConsClauseTest, ComparisonsAgreeWithTheSizeModelOnRandomPairs) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> n(0, 5);
  for (int round = 0; round < 500; ++round) {
    // Elements in a braced list are evaluated from left to right, so the clause size is always
    // drawn before the constraint size.
    const size_cases::Sizes sa{n(rng), n(rng)}, sb{n(rng), n(rng)};
    const CC::cClause a = CC::new_cClause(sized(sa.cl), sized(sa.cs));
    const CC::cClause b = CC::new_cClause(sized(sb.cl), sized(sb.cs));
    for (const auto& [op, cmp] : comparisons())
      ASSERT_EQ(cmp(a, b), size_cases::model(op, sa, sb))
          << size_cases::name(op) << " (" << sa.cl << ", " << sa.cs << ") against (" << sb.cl << ", " << sb.cs << ")";
  }
}

TEST_F(ConsClauseTest, LengthLimitIsTheHostLengthOfTheConstraintAndPrintsNothing) {
  // The clause has four literals and the constraint two. Passing limit 2 is possible only if the
  // constraint is the part measured.
  const CC::cClause cc = CC::new_cClause(sized(4), clause({p, nq}));
  testing::internal::CaptureStdout();
  EXPECT_TRUE(CC::cons_length_is_leq(2, cc));
  EXPECT_FALSE(CC::cons_length_is_leq(1, cc));
  // The constant case is no failure here: its length is the host's.
  EXPECT_TRUE(CC::cons_length_is_leq(0, CC::new_cClause(sized(1), standin::constant())));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Each check asks the host for the length exactly once, whether the limit holds or not, and the
  // constant has length 0.
  EXPECT_EQ(calls(), (Calls{"clause_length([p v ~q])", "clause_length([p v ~q])", "clause_length(C)"}));
}

TEST_F(ConsClauseTest, CoverPassesTheConstraintAndTheTreeAndReturnsTheAnswer) {
  const NclausalTree::tree tr{{clause({r}), clause({p, nq})}};
  EXPECT_TRUE(CC::cons_cover_init_formula(tr, CC::new_cClause(clause({r}), clause({p, nq}))));
  // The clause part p v ~q is in the tree and the constraint ~q is not, so the false answer shows
  // that the constraint is what gets looked up.
  EXPECT_FALSE(CC::cons_cover_init_formula(tr, CC::new_cClause(clause({p, nq}), clause({nq}))));
  EXPECT_EQ(calls(), (Calls{"entails([p v ~q], tree of 2)", "entails([~q], tree of 2)"}));
}

TEST_F(ConsClauseTest, OrderedEqualMakesBothComparisons) {
  const CC::cClause a = CC::new_cClause(clause({p}), clause({r}));
  EXPECT_FALSE(CC::ordered_equal(a, CC::new_cClause(clause({nq}), clause({r}))));
  // The clause parts already differ, yet the constraints are still compared. Stopping at the first
  // difference would lose the second entry.
  EXPECT_EQ(calls(), (Calls{"compare_ordered([p], [~q])", "compare_ordered([r], [r])"}));
  calls().clear();
  EXPECT_FALSE(CC::ordered_equal(a, CC::new_cClause(clause({p}), clause({}))));
  // These literals are new objects with the same sign and label, so equality must rest on their
  // content and not on their pointers.
  EXPECT_TRUE(CC::ordered_equal(a, CC::new_cClause(clause({lit("p")}), clause({lit("r")}))));
  EXPECT_EQ(calls(), (Calls{"compare_ordered([p], [p])", "compare_ordered([r], [])", "compare_ordered([p], [p])",
                            "compare_ordered([r], [r])"}));
}

TEST_F(ConsClauseTest, RemovalKeepsTheOthersInOrder) {
  const CC::cClause cc = CC::new_cClause(clause({p}), clause({r}));
  // x shares its clause part with cc, so only the constraint keeps it from being removed.
  const CC::cClause x = CC::new_cClause(clause({p}), clause({nq}));
  EXPECT_EQ(show(CC::lst_rm_cClause(cc, {cc, x, cc})), show(CC::cClauses{x}));
  EXPECT_EQ(show(CC::lst_rm_cClause(cc, {})), "");
  // Each element is compared as the first argument.
  calls().clear();
  CC::lst_rm_cClause(cc, {x});
  // The second entry shows the order: [~q] belongs to the list element and [r] to the pair being
  // removed. The first entry reads the same either way.
  EXPECT_EQ(calls(), (Calls{"compare_ordered([p], [p])", "compare_ordered([~q], [r])"}));
}

// A naive model over random small lists with repeats: keep x unless both parts
// print alike, which for the stand-in is comparing 0.
TEST_F(ConsClauseTest, RemovalAgreesWithANaiveModel) {
  const std::vector<Clause::t> parts = {clause({}), clause({p}), clause({nq}), clause({p, r}), standin::constant()};
  std::mt19937 rng(5);
  std::uniform_int_distribution<std::size_t> pick(0, parts.size() - 1);
  std::uniform_int_distribution<int> len(0, 8);
  auto random_cc = [&] { return CC::new_cClause(parts[pick(rng)], parts[pick(rng)]); };
  auto same = [](const Clause::t& x, const Clause::t& y) {
    const std::string sx = show(x), sy = show(y);
    // The constant and the empty clause both have length 0 and compare 0, though they print as C
    // and [], so the two mixed cases are added by hand.
    return sx == sy || (sx == "C" && sy == "[]") || (sx == "[]" && sy == "C");
  };
  for (int round = 0; round < 300; ++round) {
    CC::cClauses l;
    for (int i = len(rng); i > 0; --i) l.push_back(random_cc());
    const CC::cClause cc = random_cc();
    CC::cClauses expected;
    for (const auto& x : l)
      if (!(same(x.cl, cc.cl) && same(x.cs, cc.cs))) expected.push_back(x);
    // The texts still tell C from [], so a kept element must come back with its own parts and not
    // with ones that merely compare equal.
    ASSERT_EQ(show(CC::lst_rm_cClause(cc, l)), show(expected));
  }
}

TEST_F(ConsClauseTest, ReverseTurnsTheClauseLiteralsAndKeepsTheConstraint) {
  const Clause::t cs = clause({nq});
  const CC::cClause rev = CC::rev_cClause(CC::new_cClause(clause({p, nq, r}), cs));
  EXPECT_EQ(show(rev), "[r v ~q v p] | [~q]");
  // Only the clause is turned; the constraint keeps the very same literals.
  EXPECT_EQ(handles(rev.cs), handles(cs));

  // The constant has no literals to turn and comes back as it is. The two-literal constraint would
  // show an unwanted reversal as r v p.
  const CC::cClause fixed = CC::new_cClause(standin::constant(), clause({p, r}));
  const CC::cClause same = CC::rev_cClause(fixed);
  EXPECT_EQ(show(same), "C | [p v r]");
  EXPECT_EQ(handles(same.cs), handles(fixed.cs));
  EXPECT_EQ(show(CC::rev_cClause(CC::new_empty_cClause())), "[] | []");
  // No reversal in this test may leave a host call in the log.
  EXPECT_TRUE(calls().empty());
}

}  // namespace
