#include "solver/boucle.h"

#include <gtest/gtest.h>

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
  void SetUp() override { option_init(); }
};

// v, a, b are the variables 1, 2, 3.
TEST_F(Boucle, EliminationStep) {
  SolverFixture fx(3);
  struct Case {
    Family in, out;
    std::string row;
  };
  const Case cases[] = {
      // The resolvent {a, -a} is a tautology and left out.
      {{{1, 2}, {-1, 3}, {-1, -2}}, {{2, 3}}, "dp     v1 |       1C+ (1n) /       2C- (2n) |       1C (2n) a"},
      // Complementary units give the empty clause, which subsumes the rest.
      {{{1}, {-1}, {2, 3}}, {{}}, "dp     v1 |       1C+ (0n) /       1C- (0n) |       1C (0n) a"},
      // Clauses holding both literals of v disappear.
      {{{1, -1, 2}, {3}}, {{3}}, "dp     v1 |       0C+ (0n) /       0C- (0n) |       0C (0n) a"},
  };
  for (const Case& c : cases) {
    NodeId s = fx.build(c.in);
    NodeId r = ddk::kNull;
    std::string out = capture([&] { r = coupe(s, 0); }).out;
    EXPECT_EQ(out, c.row);
    EXPECT_EQ(fx.read(r), c.out);
    fx.m().release(r);
    fx.m().release(s);
  }
}

TEST_F(Boucle, LoopWithoutMarkedVariablesPrintsOnlyItsHeader) {
  SolverFixture fx(2);
  NodeId s = fx.build({{1, 2}});
  tabvars = {2, 0, 1};
  NodeId r = ddk::kNull;
  std::string out = capture([&] { r = main_boucle(*manager, s, tabvars, nbv, 1); }).out;
  EXPECT_EQ(r, s);
  EXPECT_NE(out.find("|------------------\nh"), std::string::npos) << out;
  EXPECT_EQ(out.find("dp"), std::string::npos);
  fx.m().release(r);
}

TEST_F(Boucle, LoopEliminatesMarkedVariablesOnly) {
  SolverFixture fx(3);
  NodeId s = fx.build({{1, 2}, {-2, 3}});
  tabvars = {2, 1, 2, 1};
  std::string out;
  NodeId r = ddk::kNull;
  out = capture([&] { r = main_boucle(*manager, s, tabvars, nbv, 1); }).out;
  EXPECT_EQ(fx.read(r), (Family{{1, 3}}));
  EXPECT_EQ(tabvars, (std::vector<int>{2, 0, 2, 1}));
  EXPECT_NE(out.find("h   0s |    1  |       2 C |       4 L ( 4 n) | dp     v2 |       1C+ (1n) /       1C- (1n) |"
                     "       1C (2n) a\nh"),
            std::string::npos)
      << out;
  EXPECT_EQ(totalcut, 1);
  fx.m().release(r);
}

// Two identical managers, one with -lessreord 50: its threshold is halved.
TEST_F(Boucle, ReorderTriggerAndItsSlowFactor) {
  std::size_t thresholds[3];
  std::uint64_t reorderings[3];
  for (int run = 0; run < 3; run++) {
    less_reorder = run == 1 ? 50 : 0;
    noreorder = run == 2;
    SolverFixture fx(6);
    NodeId s = fx.build({{1, 2, 3}, {-1, 4}, {5, -6}, {2, -5}, {3, 4, 6}});
    fx.m().setReorderThreshold(1);
    capture([&] { fait_le_reordonnancement(fx.m()); });
    thresholds[run] = fx.m().reorderThreshold();
    reorderings[run] = fx.m().stats().reorderings;
    fx.m().release(s);
  }
  EXPECT_EQ(reorderings[0], 1u);
  EXPECT_EQ(reorderings[2], 0u);
  EXPECT_EQ(thresholds[1], thresholds[0] / 2);
  EXPECT_EQ(thresholds[2], 1u);
}

TEST_F(Boucle, StepReportsWriteTraceFiles) {
  SolverFixture fx(7);
  nomfichierCNF = vontra_test::temp_path("steps.cnf");
  stepReport = 2;
  NodeId s = fx.build({{1, 2}, {3, 4}, {5, 6}, {7, -1}});
  NodeId r = ddk::kNull;
  std::string out = capture([&] { r = main_boucle(*manager, s, tabvars, nbv, 7); }).out;
  EXPECT_NE(vontra_test::read_file(*nomfichierCNF + ".out-0.cnf").find(" Cut:3 "), std::string::npos);
  EXPECT_NE(vontra_test::read_file(*nomfichierCNF + ".out-1.cnf").find(" Cut:6 "), std::string::npos);
  EXPECT_EQ(vontra_test::read_file(*nomfichierCNF + ".out-2.cnf"), "");
  fx.m().release(r);
}

TEST_F(Boucle, BigReorderEnds) {
  SolverFixture fx(6);
  NodeId s = fx.build({{1, 6}, {2, 5}, {3, 4}, {-1, -6}});
  Family before = fx.read(s);
  std::string out = capture([&] { Big_Reorder(fx.m(), 1); }).out;
  EXPECT_EQ(out.find("BigReorder From "), 0u);
  EXPECT_EQ(fx.read(s), before);
  fx.m().release(s);
}

}  // namespace
}  // namespace vontra
