// The resolvent product of an elimination step (zdd_resolvents) against the
// set-of-sets model and against the case product zdd_myproduct.
#include <gtest/gtest.h>

#include <random>

#include "model.h"
#include "solver/boucle.h"
#include "solver/global.h"
#include "solver/manip.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::minimal;
using vontra_test::SolverFixture;

// A clause set over n variables whose clauses hold each variable with
// probability `density`, for sets with several literals of one variable.
Family dense_family(std::mt19937& rng, int n, int clauses, double density) {
  std::bernoulli_distribution in(density);
  Family f;
  for (int i = 0; i < clauses; i++) {
    Clause c;
    for (int v = 1; v <= n; v++)
      if (in(rng)) c.insert(rng() % 2 ? v : -v);
    f.insert(c);
  }
  return f;
}

// Sets without tautologies and subsumed clauses, small and sparse or larger
// and dense (so that both literals of a variable meet at one node), each
// pair in both orders and under random variable orders.
TEST(Resolvents, AgreeWithTheModelAndTheCaseProduct) {
  std::mt19937 rng(2024);
  for (int round = 0; round < 30; round++) {
    const int n = round % 2 ? 5 : 8;
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    auto& m = fx.m();
    for (int t = 0; t < 20; t++) {
      const Family fp = minimal(round % 2 ? vontra_test::random_family(rng, n, 8, 4) : dense_family(rng, n, 14, 0.45));
      const Family fq = minimal(round % 2 ? vontra_test::random_family(rng, n, 8, 4) : dense_family(rng, n, 14, 0.45));
      Zdd p = fx.build(fp), q = fx.build(fq);
      const Family expected = vontra_test::product(fp, fq);
      Zdd pq(m, zdd_resolvents(m, p.id(), q.id()));
      EXPECT_EQ(fx.read(pq), expected);
      EXPECT_EQ(zdd_resolvents(m, q.id(), p.id()), pq.id());
      EXPECT_EQ(zdd_myproduct(m, p.id(), q.id()), pq.id());
      // A set with itself, with the empty clause and with no clause.
      Zdd pp(m, zdd_resolvents(m, p.id(), p.id()));
      EXPECT_EQ(fx.read(pp), vontra_test::product(fp, fp));
      EXPECT_EQ(zdd_resolvents(m, p.id(), m.base()), p.id());
      EXPECT_EQ(zdd_resolvents(m, m.zero(), q.id()), m.zero());
    }
    EXPECT_EQ(m.checkKeys(stdout), 0);
  }
}

// Outside those sets (a clause subsumed by another, a clause holding x and
// -x) the result is the case product's, whatever it is there.
TEST(Resolvents, OtherSetsGetTheCaseProduct) {
  std::mt19937 rng(99);
  const int n = 5;
  int subsumed = 0, tautological = 0;
  for (int round = 0; round < 30; round++) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    auto& m = fx.m();
    for (int t = 0; t < 20; t++) {
      Family fp = dense_family(rng, n, 8, 0.5), fq = dense_family(rng, n, 8, 0.5);
      if (t % 2) {
        // Minimal sets, one of them with a tautology.
        const int v = 1 + static_cast<int>(rng() % n);
        Clause c = {v, -v};
        for (int w = 1; w <= n; w++)
          if (w != v && rng() % 3 == 0) c.insert(rng() % 2 ? w : -w);
        Family& f = rng() % 2 ? fp : fq;
        f.insert(c);
        fp = minimal(fp);
        fq = minimal(fq);
        tautological += f.count(c) > 0;
      } else {
        subsumed += fp != minimal(fp) || fq != minimal(fq);
      }
      Zdd p = fx.build(fp), q = fx.build(fq);
      Zdd expected(m, zdd_myproduct(m, p.id(), q.id()));
      EXPECT_EQ(zdd_resolvents(m, p.id(), q.id()), expected.id());
    }
  }
  EXPECT_GT(subsumed, 100);
  EXPECT_GT(tautological, 100);
}

TEST(Resolvents, MinimalSetsAreRecognised) {
  SolverFixture fx(4);
  auto& m = fx.m();
  struct Case {
    Family f;
    bool minimal;
  };
  const Case cases[] = {
      {{}, true},
      {{{}}, true},
      {{{1, 2}, {-1, 3}, {4}}, true},
      {{{1}, {1, 2}}, false},          // a subsumed clause
      {{{2, -3}, {-3, 2, 4}}, false},  // the same, deeper
      {{{1, -1, 2}}, false},           // a tautology
      {{{2}, {3, 4, -4}}, false},
  };
  for (const Case& c : cases) {
    Zdd s = fx.build(c.f);
    EXPECT_EQ(zdd_is_minimal(m, s.id()), c.minimal) << ::testing::PrintToString(c.f);
  }
}

// An elimination step vouched for gives the step that checks its operands,
// printed row included.
TEST(Resolvents, AStepOnAKnownMinimalSetIsTheCheckedStep) {
  option_init();
  std::mt19937 rng(31);
  const int n = 7;
  for (int round = 0; round < 20; round++) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    const Family f = minimal(dense_family(rng, n, 25, 0.4));
    Zdd s = fx.build(f);
    ASSERT_TRUE(zdd_is_minimal(fx.m(), s.id()));
    const int v = static_cast<int>(rng() % n);
    Zdd checked, vouched;
    const std::string a = vontra_test::capture([&] { checked = coupe(fx.run, s.id(), v); }).out;
    const std::string b = vontra_test::capture([&] { vouched = coupe(fx.run, s.id(), v, {true, true}); }).out;
    EXPECT_EQ(a, b);
    EXPECT_EQ(checked, vouched);
    EXPECT_TRUE(zdd_is_minimal(fx.m(), vouched.id()));
  }
}

// A step whose resolvents outgrow a small manager: no diagram, the memory
// error, and no reference left behind (the fixture checks).
TEST(Resolvents, RunningOutOfMemoryGivesNoDiagram) {
  const int n = 40;
  const ddk::Config cfg = SolverFixture::tight_config(n);
  SolverFixture fx(cfg, n);
  if (!fx.run.manager) GTEST_SKIP() << "no manager within 1 MiB";
  auto& m = fx.m();
  std::mt19937 rng(5);
  // Clauses over distinct variables with one literal each, made minimal.
  auto side = [&](int first) {
    Zdd s(m, m.zero());
    for (int k = 0; k < 600; k++) {
      Zdd c(m, m.base());
      for (int v = first; v < n; v += 2)
        if (rng() % 3 == 0) c = Zdd(m, m.change(c.id(), 2 * v + rng() % 2));
      s = Zdd(m, m.unite(s.id(), c.id()));
    }
    return Zdd(m, zdd_Nosub(m, s.id()));
  };
  Zdd p = side(0), q = side(1);
  ASSERT_TRUE(p.valid() && q.valid());
  EXPECT_EQ(zdd_resolvents(m, p.id(), q.id()), ddk::kNull);
  EXPECT_EQ(m.errorCode(), ddk::kMemoryOut);
}

}  // namespace
}  // namespace vontra
