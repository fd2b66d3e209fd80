// The reach counter against full recounts while its root moves through random
// set operations, collections and reorderings.
#include "zdd/ReachCounter.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/zdd/ZddModel.h"
#include "zdd/Manager.h"

using namespace ddk_test;
using ddk::Manager;
using ddk::NodeId;
using ddk::ReachCounter;

namespace {

constexpr unsigned kVars = 10;

double totalSize(const Family& f) {
  double n = 0;
  for (const Member& s : f) n += static_cast<double>(s.size());
  return n;
}

void expectCounts(Manager& m, ReachCounter& rc, const char* what, int step) {
  const NodeId r = rc.root();
  if (r == ddk::kNull) return;
  ASSERT_EQ(rc.size(), m.dagSize(r)) << what << " at step " << step;
  ASSERT_EQ(rc.members(), m.count(r)) << what << " at step " << step;
  ASSERT_EQ(rc.totalSize(), totalSize(members(m, r))) << what << " at step " << step;
}

// A pool of held families; each step replaces one by an operation on two of
// them and moves the root to a pool member, now and then after a collection,
// a reordering or a single swap.
TEST(ReachCounter, MatchesFullRecountsThroughOperationsCollectionsAndReorderings) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    ddk::Config cfg;
    cfg.zddVars = kVars;
    cfg.cacheSlots = 256;
    auto m = Manager::create(cfg);
    std::mt19937 rng(seed);
    std::vector<NodeId> pool;
    for (int i = 0; i < 6; ++i) pool.push_back(build(*m, randomFamily(rng, kVars, 12)));
    {
      ReachCounter rc(*m);
      for (int step = 0; step < 400; ++step) {
        const NodeId a = pool[rng() % pool.size()], b = pool[rng() % pool.size()];
        const std::uint32_t v = rng() % kVars;
        NodeId r = ddk::kNull;
        switch (rng() % 6) {
          case 0: r = m->unite(a, b); break;
          case 1: r = m->minus(a, b); break;
          case 2: r = m->intersect(a, b); break;
          case 3: r = m->subset0(a, v); break;
          case 4: r = m->subset1(a, v); break;
          default: r = m->change(a, v); break;
        }
        ASSERT_NE(r, ddk::kNull);
        m->ref(r);
        const std::size_t k = rng() % pool.size();
        // Leaving nodes must still be counted down while the root moves off them.
        if (rng() % 2) rc.track(pool[k]);
        m->release(pool[k]);
        pool[k] = r;
        switch (rng() % 10) {
          case 0: m->collectGarbage(); break;
          case 1: ASSERT_EQ(m->reorder(ddk::ReorderMethod::Random, 0), 1); break;
          case 2: ASSERT_TRUE(m->swapAdjacent(rng() % (kVars - 1))); break;
          default: break;
        }
        expectCounts(*m, rc, "before the move", step);
        const unsigned pick = rng() % (pool.size() + 2);
        rc.track(pick < pool.size() ? pool[pick] : pick == pool.size() ? m->zero() : m->base());
        expectCounts(*m, rc, "after the move", step);
      }
    }
    for (NodeId p : pool) m->release(p);
    m->collectGarbage();
    EXPECT_EQ(m->countReferencedNodes(), 0u) << "the counter gave its reference back";
    EXPECT_EQ(m->keys(), 0u);
  }
}

// The tracked root survives its owner's release and a collection.
TEST(ReachCounter, HoldsItsRoot) {
  ddk::Config cfg;
  cfg.zddVars = kVars;
  auto m = Manager::create(cfg);
  std::mt19937 rng(7);
  const Family f = randomFamily(rng, kVars, 20);
  const NodeId r = build(*m, f);
  ReachCounter rc(*m);
  rc.track(r);
  m->release(r);
  m->collectGarbage();
  EXPECT_EQ(members(*m, rc.root()), f);
  expectCounts(*m, rc, "after the owner let go", 0);
  rc.track(ddk::kNull);
  EXPECT_EQ(rc.size(), 0u);
  m->collectGarbage();
  EXPECT_EQ(m->keys(), 0u);
}

}  // namespace
