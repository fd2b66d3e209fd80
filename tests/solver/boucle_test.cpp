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

// 1024 clauses with the literal 12 and one with -12: setting 12 true leaves {11}.
TEST_F(Boucle, OneSearchStep) {
  SolverFixture fx(12);
  NodeId s = fx.build(vontra_test::imbalanced_family());
  int var = -1;
  NodeId r = ddk::kNull;
  std::string out = capture([&] { r = execute_DPL(fx.m(), s, nbv, &var); }).out;
  EXPECT_EQ(out, "Affectation(0) de v12 a 1.\nClauses \351limin\351es 1024 (20 n), Clauses gard\351es 1 (1 n)\n");
  EXPECT_EQ(fx.take(r), (Family{{11}}));
  EXPECT_EQ(var, 11);
  fx.m().release(s);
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


// With a tiny memory bound the elimination step gets no diagram: the run ends
// with the manager's error code and status 1.
TEST(BoucleMemory, ExhaustedMemoryEndsTheRunWithOne) {
  option_init();
  const int n = 40;
  nbv = n;
  ddk::Config cfg;
  cfg.zddVars = 2 * n;
  cfg.cacheSlots = 1024;
  cfg.maxMemory = 1 << 20;
  manager = ddk::Manager::create(cfg);
  if (!manager) GTEST_SKIP() << "no manager within 1 MiB";
  init_clause_vide();
  nomvars.clear();
  for (int i = 0; i < n; i++) nomvars.push_back("v" + std::to_string(i + 1));
  init_vars();
  int status = -1;
  auto c = capture([&] {
    try {
      // Random clauses {+-1, a, b, c, d}: the resolvents on variable 1 outgrow the bound.
      std::mt19937 rng(7);
      NodeId s = manager->zero();
      manager->ref(s);
      for (int k = 0; k < 4000; k++) {
        NodeId c = held(manager->change(zbdd_clause_vide, k % 2));
        for (int j = 0; j < 4; j++) {
          int v = 1 + static_cast<int>(rng() % (n - 1));
          NodeId d = held(manager->change(c, 2 * v + rng() % 2));
          manager->release(c);
          c = d;
        }
        NodeId u = held(manager->unite(s, c));
        manager->release(c);
        manager->release(s);
        s = u;
      }
      coupe(s, 0);
    } catch (const RunExit& e) {
      status = e.status;
    }
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(c.err, "Internal Error(1).\n");
  EXPECT_EQ(c.out.substr(0, 2), "dp");  // the set was built; the step ran out
  manager.reset();
}

}  // namespace
}  // namespace vontra
