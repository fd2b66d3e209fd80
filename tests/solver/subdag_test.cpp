#include "solver/subdag.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "model.h"
#include "solver/negation.h"
#include "solver/state.h"

namespace vontra {
namespace {

using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

// {{0, 1}, {0, 2}, ..., {0, m}, {z}} in the input order, variables from 1:
// the root x0 has the then-child G, the else chain {{1}, ..., {m}} of m
// nodes (m + 2 with the terminals), and the else-child {{z}}, z = m + 1, in
// a group of its own, so that the root merges both groups.
Family chain_beside_unit(int m) {
  Family f;
  for (int v = 2; v <= m + 1; v++) f.insert({1, v});
  f.insert({m + 2});
  return f;
}

// Level lists: records pushed at their level's head, arcs in counted (a
// T = E pair twice).
TEST(SubDag, LevelLists) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}, {1, 3}, {2}});  // +v1 (A, A'), A = +v2 (one, C), A' = +v2 (one, zero), C = +v3
  const SubGGraph g = zdd_ToSubGList(fx.m(), s.id(), 3);
  ASSERT_EQ(g.heads.size(), 6u);
  ASSERT_EQ(g.records.size(), fx.m().dagSize(s.id()));
  std::size_t listed = 0;
  for (std::size_t level = 0; level < g.heads.size(); level++) {
    for (int r = g.heads[level]; r >= 0; r = g.records[r].next) {
      const SubGList& rec = g.records[r];
      listed++;
      EXPECT_EQ(fx.m().level(rec.node), level);
      EXPECT_EQ(rec.nbNodes, static_cast<int>(fx.m().dagSizeWithConstants(rec.node)));
      int arcs = 0;
      for (const SubGList& other : g.records) arcs += (other.E == r) + (other.T == r);
      EXPECT_EQ(rec.nbFatUnexp, arcs);
      for (auto [child, field] : {std::pair{fx.m().lo(rec.node), rec.E}, std::pair{fx.m().hi(rec.node), rec.T}}) {
        if (child == ddk::kZero) {
          EXPECT_EQ(field, kSubGZero);
        } else if (child == ddk::kBase) {
          EXPECT_EQ(field, kSubGOne);
        } else {
          ASSERT_GE(field, 0);
          EXPECT_EQ(g.records[field].node, child);
        }
      }
    }
  }
  EXPECT_EQ(listed, g.records.size());
  // The root is made first: the last of level 0's list is record 0.
  EXPECT_EQ(g.records[g.heads[0]].node, s.id());
  EXPECT_EQ(g.heads[0], 0);
  EXPECT_TRUE(zdd_ToSubGList(fx.m(), fx.m().base(), 3).records.empty());
}

TEST(SubDag, Proposals) {
  {
    // Two single nodes merged at the root: the deeper one is examined first
    // and the other, of the same size, does not replace it.
    SolverFixture fx(3);
    Zdd s = fx.build({{1, 2}, {3}});
    EXPECT_EQ(fx.read(zdd_TryFindSubG(fx.m(), s.id(), 3)), (Family{{3}}));
  }
  {
    // A chain (at most one internal child per node) never merges.
    SolverFixture fx(4);
    Zdd a = fx.build({{1}, {2}, {3}, {4}});
    EXPECT_EQ(zdd_TryFindSubG(fx.m(), a.id(), 4), fx.m().zero());
    Zdd b = fx.build({{1, 2, 3, 4}});
    EXPECT_EQ(zdd_TryFindSubG(fx.m(), b.id(), 4), fx.m().zero());
    EXPECT_EQ(zdd_TryFindSubG(fx.m(), fx.m().base(), 4), fx.m().zero());
  }
  // A sub-diagram of 99 nodes with the terminals can be proposed, one of 100
  // never: then its largest member under the limit is.
  for (int m : {97, 98}) {
    SolverFixture fx(m + 2);
    Zdd s = fx.build(chain_beside_unit(m));
    const NodeId g = fx.m().hi(s.id());
    ASSERT_EQ(fx.m().dagSizeWithConstants(g), static_cast<std::size_t>(m + 2));
    const NodeId proposed = zdd_TryFindSubG(fx.m(), s.id(), m + 2);
    EXPECT_EQ(proposed, m == 97 ? g : fx.m().lo(g)) << m;
    EXPECT_EQ(fx.m().dagSizeWithConstants(proposed), 99u);
  }
}

// On random sets: the proposal is a node of the set (or the zero terminal)
// under the limit, also from lists whose sizes stop at a bound.
TEST(SubDag, RandomProposals) {
  std::mt19937 rng(17);
  int proposed = 0;
  for (int round = 0; round < 200; round++) {
    const int n = 2 + static_cast<int>(rng() % 6);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 14, 4));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    const int limit = 3 + static_cast<int>(rng() % 20);
    SubGGraph graph = zdd_ToSubGList(fx.m(), s.id(), n);
    // Lists whose sizes stop at a bound give the same proposal.
    const int bound = limit + static_cast<int>(rng() % 3);
    SubGGraph bounded = zdd_ToSubGList(fx.m(), s.id(), n, bound);
    ASSERT_EQ(bounded.records.size(), graph.records.size());
    for (std::size_t i = 0; i < graph.records.size(); i++)
      EXPECT_EQ(bounded.records[i].nbNodes, std::min(graph.records[i].nbNodes, bound));
    const NodeId p = findSubG(fx.m(), graph, limit);
    EXPECT_EQ(findSubG(fx.m(), bounded, limit), p) << "round " << round;
    if (p == fx.m().zero()) continue;
    proposed++;
    bool member = false;
    for (const SubGList& r : graph.records) member = member || r.node == p;
    EXPECT_TRUE(member) << "round " << round;
    EXPECT_LT(fx.m().dagSizeWithConstants(p), static_cast<std::size_t>(limit)) << "round " << round;
  }
  EXPECT_GT(proposed, 20);
}

// The family of p read path by path, with q's paths continued by r's clauses.
void replaced_paths(ddk::Manager& m, NodeId p, NodeId q, const Family& r, Clause& path, Family& out) {
  if (p == q) {
    for (const Clause& c : r) {
      Clause d = path;
      d.insert(c.begin(), c.end());
      out.insert(d);
    }
    return;
  }
  if (p == ddk::kZero) return;
  if (p == ddk::kBase) {
    out.insert(path);
    return;
  }
  const unsigned v = m.var(p);
  const int lit = v % 2 == 0 ? static_cast<int>(v / 2 + 1) : -static_cast<int>(v / 2 + 1);
  path.insert(lit);
  replaced_paths(m, m.hi(p), q, r, path, out);
  path.erase(lit);
  replaced_paths(m, m.lo(p), q, r, path, out);
}

TEST(SubDag, Replacement) {
  SolverFixture fx(4);
  // {{2, 3}} under two fathers: +v1's then-child and -v1's then-child.
  Zdd p = fx.build({{1, 2, 3}, {-1, 2, 3}, {4}});
  Zdd q = fx.build({{2, 3}});
  Zdd r = fx.build({{3}, {4}});
  EXPECT_EQ(fx.take(zdd_ReplaceSubDag(fx.m(), p.id(), q.id(), r.id())),
            (Family{{1, 3}, {1, 4}, {-1, 3}, {-1, 4}, {4}}));
  // A node that does not occur gives p itself; p itself gives r.
  Zdd absent = fx.build({{2, -3}});
  EXPECT_EQ(zdd_ReplaceSubDag(fx.m(), p.id(), absent.id(), r.id()), p.id());
  EXPECT_EQ(zdd_ReplaceSubDag(fx.m(), q.id(), q.id(), r.id()), r.id());
  EXPECT_EQ(zdd_ReplaceSubDag(fx.m(), p.id(), fx.m().zero(), r.id()), p.id());
  EXPECT_EQ(zdd_ReplaceSubDag(fx.m(), fx.m().zero(), q.id(), r.id()), fx.m().zero());
  // Replacing by the empty family drops the paths through q.
  EXPECT_EQ(fx.take(zdd_ReplaceSubDag(fx.m(), p.id(), q.id(), fx.m().zero())), (Family{{4}}));
  // A replacement whose top lies above q's would break the order.
  Zdd high = fx.build({{1}});
  EXPECT_THROW(zdd_ReplaceSubDag(fx.m(), p.id(), q.id(), high.id()), std::invalid_argument);
  EXPECT_THROW(zdd_ReplaceSubDag(fx.m(), p.id(), fx.m().base(), q.id()), std::invalid_argument);

  std::mt19937 rng(23);
  for (int round = 0; round < 200; round++) {
    const int n = 2 + static_cast<int>(rng() % 5);
    SolverFixture rx(n, vontra_test::random_order(rng, n));
    Zdd s = rx.build(vontra_test::random_family(rng, n, 12, 4));
    if (rx.m().isConstant(s.id())) continue;
    // q: a node of s reached by a random walk; r: a random set below q's top.
    NodeId node = s.id();
    while (!rx.m().isConstant(node) && rng() % 3 != 0) {
      const NodeId next = rng() % 2 ? rx.m().hi(node) : rx.m().lo(node);
      if (rx.m().isConstant(next)) break;
      node = next;
    }
    Zdd qq(rx.m(), node);
    Family rf;
    for (const Clause& c : vontra_test::random_family(rng, n, 4, 3)) {
      bool below = true;
      for (int l : c) below = below && rx.m().levelOf(vontra_test::diagram_var(l)) >= rx.m().level(node);
      if (below) rf.insert(c);
    }
    Zdd rr = rx.build(rf);
    Family expected;
    Clause path;
    replaced_paths(rx.m(), s.id(), qq.id(), rf, path, expected);
    EXPECT_EQ(rx.take(zdd_ReplaceSubDag(rx.m(), s.id(), qq.id(), rr.id())), expected) << "round " << round;
  }
}

// The experiment the loop runs: a proposed node replaced by its double
// negation keeps the truth table of the set.
TEST(SubDag, DoubleNegationKeepsTheTruthTable) {
  std::mt19937 rng(29);
  int changed = 0;
  for (int round = 0; round < 400; round++) {
    const int n = 3 + static_cast<int>(rng() % 4);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, n, 24, 3));
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = fx.build(f);
    const NodeId g = zdd_TryFindSubG(fx.m(), s.id(), n);
    if (g == fx.m().zero()) continue;
    Zdd held(fx.m(), g);
    Zdd once = fx.run.own(zdd_NegateCNF(fx.m(), g));
    Zdd twice = fx.run.own(zdd_NegateCNF(fx.m(), once.id()));
    if (twice.id() == g) continue;
    changed++;
    ASSERT_GE(fx.m().level(twice.id()), fx.m().level(g)) << "round " << round;
    Zdd r = fx.run.own(zdd_ReplaceSubDag(fx.m(), s.id(), g, twice.id()));
    EXPECT_EQ(vontra_test::models(fx.read(r), n), vontra_test::models(f, n)) << "round " << round;
  }
  EXPECT_GT(changed, 10) << changed;
}

}  // namespace
}  // namespace vontra
