/*
 * Checks variable elimination, the loop that repeats it, reordering and one search step on small
 * clause sets. A solver fixture builds a diagram from a family of signed integers, the function
 * under test runs under capture, and results are read back as families, so those checks depend on
 * clauses rather than on node numbers. Options are globals and must be reset before each test,
 * while tabvars, totalcut and assignments live in the fixture's run.
 */
#include "solver/boucle.h"

#include <gtest/gtest.h>

#include <random>

#include "model.h"
#include "solver/global.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Family;
using vontra_test::SolverFixture;

class Boucle : public testing::Test {
 protected:
  // Tests below change stepReport, noreorder and less_reorder; the reset keeps their values from
  // reaching the next test.
  void SetUp() override { option_init(); }
};

// v, a, b are the variables 1, 2, 3.
TEST_F(Boucle, EliminationStep) {
  SolverFixture fx(3);
  struct Case {
    Family in, out;
    std::string row;
  };
  // The node counts of C+ and C- are taken without the literal of v. In the second case {1} and
  // {-1} both shrink to the empty clause, hence 0n; in the first, {2} has 1 node and {{3}, {-2}}
  // has 2.
  const Case cases[] = {
      // The resolvent {a, -a} is a tautology and left out.
      {{{1, 2}, {-1, 3}, {-1, -2}}, {{2, 3}}, "dp     v1 |       1C+ (1n) /       2C- (2n) |       1C (2n) a"},
      // Complementary units give the empty clause, which subsumes the rest.
      {{{1}, {-1}, {2, 3}}, {{}}, "dp     v1 |       1C+ (0n) /       1C- (0n) |       1C (0n) a"},
      // Clauses holding both literals of v disappear.
      {{{1, -1, 2}, {3}}, {{3}}, "dp     v1 |       0C+ (0n) /       0C- (0n) |       0C (0n) a"},
  };
  for (const Case& c : cases) {
    Zdd s = fx.build(c.in);
    Zdd r;
    // The last argument is a zero-based index, so 0 eliminates the variable printed as v1.
    std::string out = capture([&] { r = coupe(fx.run, s.id(), 0); }).out;
    EXPECT_EQ(out, c.row);
    EXPECT_EQ(fx.read(r), c.out);
  }
}

TEST_F(Boucle, LoopWithoutMarkedVariablesPrintsOnlyItsHeader) {
  SolverFixture fx(2);
  Zdd s = fx.build({{1, 2}});
  // tabvars has one entry more than there are variables. The last one holds 1, the mark for a
  // variable to eliminate, yet it must not be picked because it belongs to no variable.
  fx.run.tabvars = {2, 0, 1};
  Zdd r;
  std::string out = capture([&] { r = main_boucle(fx.run, s, 1); }).out;
  EXPECT_EQ(r, s);
  EXPECT_NE(out.find("|------------------\nh"), std::string::npos) << out;
  EXPECT_EQ(out.find("dp"), std::string::npos);
}

TEST_F(Boucle, LoopEliminatesMarkedVariablesOnly) {
  SolverFixture fx(3);
  // Only index 1, variable 2, is marked: {1, 2} and {-2, 3} resolve to {1, 3}. Its mark then drops
  // to 0, while the 2s and the extra last entry stay.
  fx.run.tabvars = {2, 1, 2, 1};
  std::string out;
  Zdd r;
  out = capture([&] { r = main_boucle(fx.run, fx.build({{1, 2}, {-2, 3}}), 1); }).out;
  EXPECT_EQ(fx.read(r), (Family{{1, 3}}));
  EXPECT_EQ(fx.run.tabvars, (std::vector<int>{2, 0, 2, 1}));
  EXPECT_NE(out.find("h   0s |    1  |       2 C |       4 L ( 4 n) | dp     v2 |       1C+ (1n) /       1C- (1n) |"
                     "       1C (2n) a\nh"),
            std::string::npos)
      << out;
  EXPECT_EQ(fx.run.totalcut, 1);
}

// Two identical managers, one with -lessreord 50: its threshold is halved.
TEST_F(Boucle, ReorderTriggerAndItsSlowFactor) {
  std::size_t thresholds[3];
  std::uint64_t reorderings[3];
  for (int k = 0; k < 3; k++) {
    // Both options are assigned in every round, since SetUp runs once for the whole test and the
    // 50 of round 1 would carry into round 2.
    less_reorder = k == 1 ? 50 : 0;
    noreorder = k == 2;
    SolverFixture fx(6);
    // s holds the set for the whole round, so the manager has live nodes beyond the threshold of 1
    // set below.
    Zdd s = fx.build({{1, 2, 3}, {-1, 4}, {5, -6}, {2, -5}, {3, 4, 6}});
    fx.m().setReorderThreshold(1);
    capture([&] { fait_le_reordonnancement(fx.m()); });
    thresholds[k] = fx.m().reorderThreshold();
    reorderings[k] = fx.m().stats().reorderings;
  }
  EXPECT_EQ(reorderings[0], 1u);
  EXPECT_EQ(reorderings[2], 0u);
  EXPECT_EQ(thresholds[1], thresholds[0] / 2);
  // With noreorder the threshold keeps the value set by hand, as no reordering ran to renew it.
  EXPECT_EQ(thresholds[2], 1u);
}

TEST_F(Boucle, StepReportsWriteTraceFiles) {
  SolverFixture fx(7);
  // The trace files take their names from this path, followed by .out-, a number from 0 and .cnf.
  nomfichierCNF = vontra_test::temp_path("steps.cnf");
  stepReport = 2;
  Zdd r;
  std::string out = capture([&] { r = main_boucle(fx.run, fx.build({{1, 2}, {3, 4}, {5, 6}, {7, -1}}), 7); }).out;
  // With stepReport at 2 the traces come at cuts 3 and 6. Following that step, a third would need
  // a ninth cut, but there are only 7 variables, so .out-2 reads back as empty.
  EXPECT_NE(vontra_test::read_file(*nomfichierCNF + ".out-0.cnf").find(" Cut:3 "), std::string::npos);
  EXPECT_NE(vontra_test::read_file(*nomfichierCNF + ".out-1.cnf").find(" Cut:6 "), std::string::npos);
  EXPECT_EQ(vontra_test::read_file(*nomfichierCNF + ".out-2.cnf"), "");
}

// 1024 clauses with the literal 12 and one with -12: setting 12 true leaves {11}.
TEST_F(Boucle, OneSearchStep) {
  SolverFixture fx(12);
  Zdd s = fx.build(vontra_test::imbalanced_family());
  int var = -1;
  Zdd r;
  std::string out = capture([&] { r = execute_DPL(fx.run, s.id(), fx.run.nbv, &var); }).out;
  EXPECT_EQ(out, "Affectation(0) de v12 a 1.\nClauses \351limin\351es 1024 (20 n), Clauses gard\351es 1 (1 n)\n");
  EXPECT_EQ(fx.read(r), (Family{{11}}));
  // var receives the zero-based index of v12; the 11 left in the set is a literal, that of
  // variable 11.
  EXPECT_EQ(var, 11);
  EXPECT_EQ(fx.run.assignments, 1);
}

TEST_F(Boucle, BigReorderEnds) {
  SolverFixture fx(6);
  Zdd s = fx.build({{1, 6}, {2, 5}, {3, 4}, {-1, -6}});
  // Read before the call because reordering may reshape the diagram, while the clauses must come
  // out the same.
  Family before = fx.read(s);
  std::string out = capture([&] { Big_Reorder(fx.m(), 1); }).out;
  EXPECT_EQ(out.find("BigReorder From "), 0u);
  EXPECT_EQ(fx.read(s), before);
}


// With a tiny memory bound the elimination step gets no diagram: the run ends
// with the manager's error code and status 1.
TEST(BoucleMemory, ExhaustedMemoryEndsTheRunWithOne) {
  // This test does not use the Boucle fixture, so it resets the options itself.
  option_init();
  const int n = 40;
  const ddk::Config cfg = SolverFixture::tight_config(n);
  SolverFixture fx(cfg, n);
  if (!fx.run.manager) GTEST_SKIP() << "no manager within 1 MiB";
  // Stays -1 if no RunExit is thrown, which fails the status check below.
  int status = -1;
  auto c = capture([&] {
    try {
      const Zdd s = vontra_test::resolvents_outgrow_memory(fx, n);
      coupe(fx.run, s.id(), 0);
    } catch (const RunExit& e) {
      status = e.status;
    }
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(c.err, "Internal Error(1).\n");
  EXPECT_EQ(c.out.substr(0, 2), "dp");  // the set was built; the step ran out
}

}  // namespace
}  // namespace vontra
