#include "solver/choix_nbc.h"

#include <gtest/gtest.h>

#include <random>

#include "model.h"
#include "solver/global.h"
#include "solver/heuri.h"
#include "solver/state.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

Family random_clauses(std::mt19937& rng, int n, int count) {
  Family f;
  for (int k = 0; k < count; k++) {
    Clause c;
    const int len = 1 + static_cast<int>(rng() % 3);
    for (int j = 0; j < len; j++) c.insert((static_cast<int>(rng() % n) + 1) * (rng() % 2 ? 1 : -1));
    f.insert(c);
  }
  return f;
}

// Step after step the kept chooser gives heuristique's choice and scores
// while the set moves by clauses that enter and leave, the order changes
// under it, and now and then it is handed a set it did not see move.
TEST(ChoixNbc, FollowsTheFullScanAsTheSetMoves) {
  std::mt19937 rng(3);
  for (int h : {1, 12}) {
    for (int run = 0; run < 8; run++) {
      const int n = 7;
      SolverFixture fx(n);
      ddk::Manager& m = fx.m();
      std::vector<int>& tabvars = fx.run.tabvars;
      if (run % 2) tabvars[static_cast<int>(rng() % n)] = 2;
      Zdd s = fx.build(random_clauses(rng, n, 12));
      ChoixNbc choix(h, fx.run);
      std::vector<double> full(n + 1), kept(n + 1);
      for (int step = 0;; step++) {
        int expected = -2, got = -2;
        capture([&] { expected = heuristique(h, fx.run, full, s.id()); });
        const std::string out = capture([&] { got = choix.next(kept, s.id()); }).out;
        EXPECT_EQ(out, "h");
        ASSERT_EQ(got, expected) << "heuristic " << h << " run " << run << " step " << step;
        for (int v = 0; v < n; v++) {
          if (tabvars[v] != 1) continue;
          EXPECT_EQ(kept[v], full[v]) << "variable " << v << " step " << step;
        }
        if (got < 0) break;
        tabvars[got] = 0;
        // The next set: some clauses out, some in.
        const Zdd part = fx.build(random_clauses(rng, n, 4));
        const Zdd rest(m, m.minus(s.id(), part.id()));
        const Zdd more = fx.build(random_clauses(rng, n, 3));
        Zdd t(m, m.unite(rest.id(), more.id()));
        if (step % 4 != 3) choix.moved(s.id(), t.id());  // else a move it does not see
        s = std::move(t);
        if (step % 3 == 1) capture([&] { m.reorder(ddk::ReorderMethod::Random, 0); });
      }
    }
  }
}

// Counts past exact integers in a double: the chooser counts the whole set
// each time, as heuristique does, and so agrees with it.
TEST(ChoixNbc, HugeCountsAreCountedInFull) {
  const int n = 60;
  SolverFixture fx(n);
  ddk::Manager& m = fx.m();
  std::vector<int>& tabvars = fx.run.tabvars;
  // All clauses made of positive literals of variables 2..60, each with 1 or -1.
  Zdd all(m, m.base());
  for (int v = n; v >= 2; v--) all = Zdd(m, m.getNode(2 * (v - 1), all.id(), all.id()));
  const Zdd pos(m, m.getNode(0, all.id(), ddk::kZero));
  Zdd s(m, m.getNode(1, all.id(), pos.id()));  // -1 with any, then +1 with any
  ASSERT_GT(m.count(s.id()), 9007199254740992.0);
  ChoixNbc choix(1, fx.run);
  std::vector<double> full(n + 1), kept(n + 1);
  for (int step = 0; step < 3; step++) {
    int expected = -2, got = -2;
    capture([&] { expected = heuristique(1, fx.run, full, s.id()); });
    capture([&] { got = choix.next(kept, s.id()); });
    ASSERT_EQ(got, expected);
    EXPECT_EQ(kept[got], full[got]);
    tabvars[got] = 0;
    Zdd t(m, m.subset0(s.id(), 2 * got));
    choix.moved(s.id(), t.id());
    s = std::move(t);
  }
}

}  // namespace
}  // namespace vontra
