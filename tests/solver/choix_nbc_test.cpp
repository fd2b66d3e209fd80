#include "solver/choix_nbc.h"

#include <gtest/gtest.h>

#include <random>

#include "model.h"
#include "solver/global.h"
#include "solver/heuri.h"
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
      if (run % 2) tabvars[static_cast<int>(rng() % n)] = 2;
      NodeId s = fx.build(random_clauses(rng, n, 12));
      ChoixNbc choix(h, tabvars, nbv);
      std::vector<double> full(n + 1), kept(n + 1);
      for (int step = 0;; step++) {
        int expected = -2, got = -2;
        capture([&] { expected = heuristique(h, m, tabvars, full, s, nbv); });
        const std::string out = capture([&] { got = choix.next(m, kept, s); }).out;
        EXPECT_EQ(out, "h");
        ASSERT_EQ(got, expected) << "heuristic " << h << " run " << run << " step " << step;
        for (int v = 0; v < n; v++) {
          if (tabvars[v] != 1) continue;
          EXPECT_EQ(kept[v], full[v]) << "variable " << v << " step " << step;
        }
        if (got < 0) break;
        tabvars[got] = 0;
        // The next set: some clauses out, some in.
        NodeId part = fx.build(random_clauses(rng, n, 4));
        NodeId next = m.minus(s, part);
        m.ref(next);
        m.release(part);
        NodeId more = fx.build(random_clauses(rng, n, 3));
        NodeId t = m.unite(next, more);
        m.ref(t);
        m.release(next);
        m.release(more);
        if (step % 4 != 3) choix.moved(m, s, t);  // else a move it does not see
        m.release(s);
        s = t;
        if (step % 3 == 1) capture([&] { m.reorder(ddk::ReorderMethod::Random, 0); });
      }
      m.release(s);
    }
  }
}

// Counts past exact integers in a double: the chooser counts the whole set
// each time, as heuristique does, and so agrees with it.
TEST(ChoixNbc, HugeCountsAreCountedInFull) {
  const int n = 60;
  SolverFixture fx(n);
  ddk::Manager& m = fx.m();
  // All clauses made of positive literals of variables 2..60, each with 1 or -1.
  NodeId all = m.base();
  m.ref(all);
  for (int v = n; v >= 2; v--) {
    NodeId with = m.getNode(2 * (v - 1), all, all);
    m.ref(with);
    m.release(all);
    all = with;
  }
  NodeId pos = m.getNode(0, all, ddk::kZero);
  m.ref(pos);
  NodeId s = m.getNode(1, all, pos);  // -1 with any, then +1 with any
  m.ref(s);
  m.release(pos);
  m.release(all);
  ASSERT_GT(m.count(s), 9007199254740992.0);
  ChoixNbc choix(1, tabvars, nbv);
  std::vector<double> full(n + 1), kept(n + 1);
  for (int step = 0; step < 3; step++) {
    int expected = -2, got = -2;
    capture([&] { expected = heuristique(1, m, tabvars, full, s, nbv); });
    capture([&] { got = choix.next(m, kept, s); });
    ASSERT_EQ(got, expected);
    EXPECT_EQ(kept[got], full[got]);
    tabvars[got] = 0;
    NodeId t = m.subset0(s, 2 * got);
    m.ref(t);
    choix.moved(m, s, t);
    m.release(s);
    s = t;
  }
  m.release(s);
}

}  // namespace
}  // namespace vontra
