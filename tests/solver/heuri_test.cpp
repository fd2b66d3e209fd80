#include "solver/heuri.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "model.h"
#include "solver/comptage.h"
#include "solver/global.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Family;
using vontra_test::SolverFixture;

int choose(Run& run, int h, const Zdd& s, std::vector<double>& score, std::string* out = nullptr) {
  int v = -2;
  std::string o = capture([&] { v = heuristique(h, run, score, s.id()); }).out;
  if (out) *out = o;
  return v;
}

// a, b, c are the variables 1, 2, 3.
TEST(Heuri, DefaultScoresAndTies) {
  for (const std::vector<int>& order : {std::vector<int>{}, std::vector<int>{2, 0, 1}}) {
    SolverFixture fx(3, order);
    Zdd s = fx.build({{1, 2}, {-1, 2}, {1, 3}, {-1, 3}});
    std::vector<double> score(4);
    std::string out;
    EXPECT_EQ(choose(fx.run, 1, s, score, &out), 1);
    EXPECT_EQ(out, "h");
    EXPECT_EQ(score[0], 0);
    EXPECT_EQ(score[1], -2);
    EXPECT_EQ(score[2], -2);
    EXPECT_EQ(choose(fx.run, 12, s, score), 1);  // n+ n-: 4, 0, 0
    EXPECT_EQ(score[0], 4);
    EXPECT_EQ(choose(fx.run, 2, s, score), 0);   // maximum of the same score
    EXPECT_EQ(choose(fx.run, 7, s, score), 0);
    EXPECT_EQ(choose(fx.run, 11, s, score), 0);  // no formula: all 0
    EXPECT_EQ(choose(fx.run, 6, s, score), 1);   // dag products: a 2*2-4, b 0-2-0, c 0-2-0
    fx.run.tabvars[1] = 0;
    EXPECT_EQ(choose(fx.run, 1, s, score), 2);
    fx.run.tabvars[0] = 2;
    fx.run.tabvars[2] = 0;
    EXPECT_EQ(choose(fx.run, 1, s, score), -1);  // none marked: the sentinel ends the scan
  }
}

TEST(Heuri, NotANumberScoreIsNeverReplaced) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1}, {2, 3}, {-2, 3}});  // variable 1's positive part is the empty clause alone
  std::vector<double> score(4);
  EXPECT_EQ(choose(fx.run, 4, s, score), 0);
  EXPECT_TRUE(std::isnan(score[0]));
  fx.run.tabvars[0] = 0;
  EXPECT_EQ(choose(fx.run, 4, s, score), 1);
}

TEST(Heuri, PigeonHeuristicsUseTheHoleCount) {
  SolverFixture fx(6);
  Zdd s = fx.build({{1, 2}});
  std::vector<double> score(7);
  nbpigeons = 3;
  nbtrous = 2;
  choose(fx.run, 8, s, score);
  EXPECT_EQ(score[0], 1 * 3 + 0 + 1);  // q 0, r 0
  EXPECT_EQ(score[5], 2 * 3 + 2 + 1);  // q 2, r 1
  choose(fx.run, 9, s, score);
  EXPECT_EQ(score[1], 2);              // q 0, r 1, m 0
  EXPECT_EQ(score[4], 1 + 3 * 0 + 3 + 0 + 0);  // q 2, r 0, m 0: (1) + (q+1) + (H-2)
}

// The loop's chooser against the full scan, step by step until none is left.
TEST(Heuri, LoopChoicesFollowTheFullScan) {
  for (int h : {7, 8, 9, 1}) {
    SolverFixture fx(6);
    Zdd s = fx.build({{1, 2}, {-2, 3}, {4, -5, 6}});
    nbpigeons = 3;
    nbtrous = 2;
    fx.run.tabvars[3] = 2;  // not to be eliminated
    std::vector<double> score(7);
    Choix choix(h, fx.run);
    for (int step = 0;; step++) {
      int expected = choose(fx.run, h, s, score);
      int got = -2;
      std::string out = capture([&] { got = choix.next(score, s.id()); }).out;
      EXPECT_EQ(out, "h");
      ASSERT_EQ(got, expected) << "heuristic " << h << " step " << step;
      if (got < 0) break;
      fx.run.tabvars[got] = 0;
    }
  }
}

// Heuristic 20 keeps the first of the lowest of one getrand(2 nbv) per marked
// variable: the chooser's draws follow that law exactly (computed here over
// all values), and a run of steps returns every marked variable once.
TEST(Heuri, RandomChoicesFollowTheScansLaw) {
  for (int n : {3, 5}) {
    SolverFixture fx(n);
    Zdd s = fx.build({{1, 2}});
    fx.run.tabvars[1] = 2;
    std::vector<int> marked;
    for (int i = 0; i < n; i++)
      if (fx.run.tabvars[i] == 1) marked.push_back(i);
    const long long max = 2LL * n;
    std::vector<double> weight(max + 1);  // P(getrand(max) == k)
    for (long long k = 1; k <= max; k++) {
      auto first = [&](long long v) { return ((v - 1) * 2147483648LL + max - 1) / max; };
      weight[k] = static_cast<double>(first(k + 1) - first(k)) / 2147483648.0;
    }
    std::vector<double> law(n, 0.0);
    std::vector<long long> value(marked.size(), 1);
    for (;;) {  // every assignment of values to the marked variables
      double p = 1;
      std::size_t best = 0;
      for (std::size_t i = 0; i < marked.size(); i++) {
        p *= weight[value[i]];
        if (value[i] < value[best]) best = i;
      }
      law[marked[best]] += p;
      std::size_t i = 0;
      while (i < value.size() && value[i] == max) value[i++] = 1;
      if (i == value.size()) break;
      value[i]++;
    }
    std::srand(12345);
    Choix choix(20, fx.run);
    std::vector<double> score(n + 1);
    const int draws = 200000;
    std::vector<int> seen(n, 0);
    capture([&] {
      for (int d = 0; d < draws; d++) seen[choix.next(score, s.id())]++;
    });
    for (int v = 0; v < n; v++) {
      double sigma = std::sqrt(law[v] * (1 - law[v]) / draws);
      EXPECT_NEAR(seen[v] / static_cast<double>(draws), law[v], 5 * sigma + 1e-9) << "n " << n << " variable " << v;
    }
    std::vector<int> returned;
    for (int v; capture([&] { v = choix.next(score, s.id()); }), v >= 0;) {
      returned.push_back(v);
      fx.run.tabvars[v] = 0;
    }
    std::sort(returned.begin(), returned.end());
    EXPECT_EQ(returned, marked);
  }
}

TEST(Heuri, LiteralCounts) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}, {3}});
  EXPECT_EQ(compteLitt(fx.run, s.id()), 3);
  EXPECT_EQ(compteLitt(fx.run, fx.m().base()), 0);
  EXPECT_EQ(compteLitt(fx.run, fx.m().zero()), 0);
}

// Counts kept from step to step belong to their manager.
TEST(Heuri, CountsOfANewManagerStartAfresh) {
  for (int k = 0; k < 2; k++) {
    SolverFixture fx(3);
    Zdd s = k == 0 ? fx.build({{1, 2}, {3}}) : fx.build({{1, 2}, {-3}, {-1, 2, 3}});
    EXPECT_EQ(compteLitt(fx.run, s.id()), k == 0 ? 3 : 6);
    EXPECT_EQ(compteClauses(fx.run, s.id()), k == 0 ? 2 : 3);
  }
}

TEST(Heuri, BranchingLiteralNeedsAThousandfoldImbalance) {
  SolverFixture fx(12);
  Zdd s = fx.build(vontra_test::imbalanced_family());
  EXPECT_EQ(cout_choix(fx.m(), s.id(), 11), 6);  // log(1024 / 1)
  EXPECT_EQ(cout_choix(fx.m(), s.id(), 10), 0);
  EXPECT_EQ(passage_en_DPL(fx.m(), fx.run.tabvars, s.id(), fx.run.nbv), 11);
}

// {1 2}, {-1 3}: four nodes, two clauses.
TEST(Heuri, MeasuresThatTheLoopDoesNotCall) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}, {-1, 3}});
  EXPECT_EQ(complexite_litteral(fx.m(), s.id(), 1), 50000);
  EXPECT_EQ(complexite_litteral(fx.m(), s.id(), -2), 0);  // no clause holds -2
  EXPECT_EQ(complexite_litteral(fx.m(), fx.m().zero(), 1), 100000);
  EXPECT_EQ(compression_ratio(fx.m(), s.id()), 20000);
  EXPECT_EQ(nb_nouveaux_noeuds(fx.m(), s.id(), 0), -3);
}

TEST(Heuri, RandomNumbersStayInRange) {
  init_heuri_rand();
  for (int i = 0; i < 1000; i++) {
    int r = getrand(6);
    EXPECT_GE(r, 1);
    EXPECT_LE(r, 6);
  }
}

}  // namespace
}  // namespace vontra
