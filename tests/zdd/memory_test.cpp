// Reference counting, garbage collection, the computed table and the
// memory bound.
#include <gtest/gtest.h>

#include <random>

#include "tests/zdd/ZddModel.h"
#include "zdd/Manager.h"

using namespace ddk_test;
using ddk::Manager;
using ddk::NodeId;

namespace {
std::unique_ptr<Manager> managerWith(unsigned vars, std::size_t maxMemory = 0) {
  ddk::Config cfg;
  cfg.zddVars = vars;
  cfg.cacheSlots = 1024;
  cfg.uniqueSlots = 16;
  cfg.maxMemory = maxMemory;
  return Manager::create(cfg);
}
}  // namespace

TEST(ZddRefs, DeadNodesAreRevivedAndCollected) {
  // Plain chains; a node whose two children are one node, (0, u, u); two
  // parents sharing a child, (0, w, (1, w, 0)) with w = (2, base, 0).
  const Family cases[] = {{{0, 1}, {2, 3}, {4}}, {{0, 1}, {0}, {1}, {}}, {{0, 2}, {1, 2}}};
  for (const Family& f : cases) {
    auto m = managerWith(6);
    ASSERT_TRUE(m);
    const NodeId p = build(*m, f);
    m->collectGarbage();
    const std::size_t live = m->liveNodes();
    EXPECT_EQ(m->keys(), live);
    m->release(p);
    EXPECT_EQ(m->dead(), live);
    EXPECT_EQ(m->keys(), live) << "dead nodes stay until collection";
    // Revived from its id, as a cache hit hands it out: all its nodes come back.
    m->ref(p);
    EXPECT_EQ(m->dead(), 0u);
    EXPECT_EQ(m->debugCheck(), 0);
    m->release(p);
    EXPECT_EQ(m->dead(), live);
    // Found again through the unique table: same id, revived with its children.
    const auto before = m->stats().reclaimed;
    const NodeId q = build(*m, f);
    EXPECT_EQ(q, p);
    EXPECT_GE(m->stats().reclaimed - before, live);
    EXPECT_EQ(m->debugCheck(), 0);
    m->release(q);
    m->collectGarbage();
    EXPECT_EQ(m->dead(), 0u);
    EXPECT_EQ(m->keys(), 0u);
    EXPECT_EQ(m->checkKeys(), 0);
    EXPECT_EQ(m->countReferencedNodes(), 0u);
  }
}

TEST(ZddRefs, FloatingNodesReleaseTheirChildrenAtCollection) {
  auto m = managerWith(4);
  ASSERT_TRUE(m);
  const NodeId a = build(*m, {{1, 2}});
  const NodeId floating = m->getNode(0, a, ddk::kZero);  // never referenced
  m->release(a);
  EXPECT_EQ(m->refCount(a), 1u) << "held by the floating node";
  m->collectGarbage();
  EXPECT_EQ(m->keys(), 0u);
  EXPECT_EQ(m->debugCheck(), 0);
  (void)floating;
}

// Collections between swaps and between releases on many levels: the kept
// families keep their members and are found again under their ids (the
// unique-table chains are rebuilt right), every dead node goes, and results
// computed afterwards hold no freed node.
TEST(ZddRefs, CollectionsKeepLiveFamiliesFindableOnManyLevels) {
  const unsigned vars = 40;
  auto m = managerWith(vars);
  ASSERT_TRUE(m);
  std::mt19937 rng(5);
  std::vector<Family> kept;
  std::vector<NodeId> ids;
  for (int round = 0; round < 12; ++round) {
    for (int k = 0; k < 30; ++k) {
      Family f = randomFamily(rng, vars, 12);
      const NodeId p = build(*m, f);
      if (rng() % 3 == 0) {
        m->release(p);  // dead, or floating through its children
      } else {
        kept.push_back(std::move(f));
        ids.push_back(p);
      }
    }
    // A floating node left by a bare getNode dies at the collection.
    (void)m->getNode(rng() % vars, ddk::kBase, ddk::kZero);
    if (round % 3 == 1) {
      ASSERT_TRUE(m->swapAdjacent(rng() % (vars - 1)));
    }
    m->collectGarbage();
    EXPECT_EQ(m->dead(), 0u);
    EXPECT_EQ(m->checkKeys(), 0);
    EXPECT_EQ(m->debugCheck(), 0);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      ASSERT_EQ(members(*m, ids[i]), kept[i]) << "round " << round;
      const NodeId again = build(*m, kept[i]);
      EXPECT_EQ(again, ids[i]);
      m->release(again);
    }
    // Drop half of the kept families.
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (rng() % 2) continue;
      m->release(ids[i]);
      ids[i] = ids.back();
      kept[i] = kept.back();
      ids.pop_back();
      kept.pop_back();
    }
  }
  for (NodeId p : ids) m->release(p);
  m->collectGarbage();
  EXPECT_EQ(m->keys(), 0u);
  EXPECT_EQ(m->countReferencedNodes(), 0u);
}

// ZDD and BDD levels share indices: a collection rebuilds the tables of the
// kind that had dead nodes at an index, and leaves the other kind's table at
// that index as it is.
TEST(ZddRefs, CollectionTellsZddAndBddLevelsOfOneIndexApart) {
  for (const bool bddDies : {false, true}) {
    SCOPED_TRACE(bddDies ? "dead BDD nodes" : "dead ZDD nodes");
    ddk::Config cfg;
    cfg.bddVars = 3;
    cfg.zddVars = 3;
    cfg.uniqueSlots = 8;
    auto m = Manager::create(cfg);
    ASSERT_TRUE(m);
    // Live nodes of both kinds at index 1 (and 0, 2 below and above).
    const NodeId f = m->bddAnd(m->bddVar(1), m->bddVar(2));
    m->ref(f);
    const NodeId z = m->getNode(1, m->getNode(2, ddk::kBase, ddk::kZero), ddk::kBase);
    m->ref(z);
    // One kind gets a dead node at index 1.
    const NodeId doomed = bddDies ? m->bddOr(m->bddVar(1), m->bddVar(2)) : m->getNode(1, ddk::kBase, ddk::kZero);
    m->ref(doomed);
    m->release(doomed);
    ASSERT_EQ(bddDies ? m->bddDead() : m->dead(), 1u);
    m->collectGarbage();
    EXPECT_EQ(m->dead() + m->bddDead(), 0u);
    EXPECT_EQ(m->debugCheck(), 0);
    // Both live nodes are found again, not made anew.
    EXPECT_EQ(m->bddAnd(m->bddVar(1), m->bddVar(2)), f);
    EXPECT_EQ(m->getNode(1, m->getNode(2, ddk::kBase, ddk::kZero), ddk::kBase), z);
    m->release(f);
    m->release(z);
    m->collectGarbage();
    EXPECT_EQ(m->countReferencedNodes(), 0u);
  }
}

TEST(ZddCache, HitInvalidateAndNoStaleAfterCollection) {
  auto m = managerWith(6);
  ASSERT_TRUE(m);
  ddk::ComputedTable& c = m->cache();
  const ddk::Tag t1 = m->registerTag("test.one"), t2 = m->registerTag("test.two");
  EXPECT_NE(t1, t2);
  EXPECT_EQ(m->registerTag("test.one"), t1);
  const NodeId a = build(*m, {{0}, {1}}), b = build(*m, {{2, 3}});
  NodeId r = ddk::kNull;
  c.insert2(t1, a, b, b);
  c.insert1(t2, a, a);
  c.insert3(t1, a, b, a, a);
  ASSERT_TRUE(c.lookup2(t1, a, b, r));
  EXPECT_EQ(r, b);
  EXPECT_FALSE(c.lookup2(t2, a, b, r)) << "tags keep entries apart";
  ASSERT_TRUE(c.lookup3(t1, a, b, a, r));
  c.invalidate(t1);
  EXPECT_FALSE(c.lookup2(t1, a, b, r));
  EXPECT_FALSE(c.lookup3(t1, a, b, a, r));
  ASSERT_TRUE(c.lookup1(t2, a, r)) << "other tags survive";
  EXPECT_EQ(r, a);
  // An entry whose result is collected must never come back, even when the
  // id is reused by another node.
  const NodeId tmp = build(*m, {{4, 5}});
  c.insert2(t1, a, b, tmp);
  m->release(tmp);
  m->collectGarbage();
  const NodeId other = build(*m, {{0, 5}, {3}});
  EXPECT_FALSE(c.lookup2(t1, a, b, r) && r == other);
  EXPECT_FALSE(c.lookup2(t1, a, b, r));
  c.insert2(t1, a, b, b);
  c.flush();
  EXPECT_FALSE(c.lookup2(t1, a, b, r));
  for (NodeId x : {a, b, other}) m->release(x);
}

// The table follows the node count, and resizing it (entries kept or
// dropped) never changes a result.
TEST(ZddCache, SizeFollowsTheNodesAndResizingKeepsResultsExact) {
  const unsigned vars = 12;
  auto m = managerWith(vars);
  ASSERT_TRUE(m);
  ddk::ComputedTable& c = m->cache();
  std::mt19937 rng(99);
  const std::size_t start = c.slots();
  std::vector<NodeId> held;
  for (int i = 0; i < 300; ++i) held.push_back(build(*m, randomFamily(rng, vars, 40)));
  EXPECT_GE(c.slots(), 2 * m->keys()) << "grown with the nodes";
  EXPECT_GT(c.slots(), start);
  for (int round = 0; round < 40; ++round) {
    const Family fa = randomFamily(rng, vars, 20), fb = randomFamily(rng, vars, 20);
    const NodeId a = build(*m, fa), b = build(*m, fb);
    Family want = fa;
    want.insert(fb.begin(), fb.end());
    for (int rep = 0; rep < 3; ++rep) {
      // Between repeats the table changes size, so hits come from moved entries.
      const NodeId u = m->unite(a, b);
      ASSERT_NE(u, ddk::kNull);
      m->ref(u);
      EXPECT_EQ(members(*m, u), want);
      m->release(u);
      ASSERT_TRUE(c.resize(std::size_t(64) << (rng() % 12)));
      if (rep == 1) m->collectGarbage();
    }
    m->release(a);
    m->release(b);
  }
  for (NodeId h : held) m->release(h);
  m->collectGarbage();
  EXPECT_EQ(m->keys(), 0u);
  EXPECT_LE(c.slots(), start) << "shrunk with the nodes";
  EXPECT_EQ(m->debugCheck(), 0);
}

TEST(ZddMemory, TinyBoundGivesNoResultAndErrorOne) {
  // About two node pages: far too small for the universe product below.
  auto m = managerWith(40, 800 * 1024);
  ASSERT_TRUE(m);
  std::mt19937 rng(7);
  NodeId acc = ddk::kZero;
  NodeId failed = 0;
  for (int i = 0; i < 200000 && failed != ddk::kNull; ++i) {
    Member s;
    for (unsigned v = 0; v < 40; ++v)
      if (rng() % 2) s.insert(v);
    const NodeId one = build(*m, {s});
    if (one == ddk::kNull) {
      failed = ddk::kNull;
      break;
    }
    const NodeId u = m->unite(acc, one);
    m->release(one);
    if (u == ddk::kNull) {
      failed = ddk::kNull;
      break;
    }
    m->ref(u);
    m->release(acc);
    acc = u;
  }
  EXPECT_EQ(failed, ddk::kNull);
  EXPECT_EQ(m->errorCode(), ddk::kMemoryOut);
  EXPECT_LE(m->memoryInUse(), m->maxMemory());
  m->release(acc);
  EXPECT_EQ(m->checkKeys(), 0);
  EXPECT_EQ(m->debugCheck(), 0);
  EXPECT_EQ(m->countReferencedNodes(), 0u);
  m->collectGarbage();
  EXPECT_EQ(m->keys(), 0u);
}

TEST(ZddMemory, CreationFailsBelowTheInitialTables) {
  ddk::Config cfg;
  cfg.zddVars = 10;
  cfg.maxMemory = 1000;
  EXPECT_EQ(Manager::create(cfg), nullptr);
}

TEST(ZddMemory, ReorderingNearTheBoundKeepsEveryFamily) {
  // Fill the pool close to the bound, then sift: swaps that cannot get
  // nodes stop the reordering, never a family.
  auto m = managerWith(24, 900 * 1024);
  ASSERT_TRUE(m);
  for (unsigned p = 0; p < 12; ++p) m->makeGroup(2 * p, 2, ddk::GroupKind::Fixed);
  std::mt19937 rng(99);
  std::vector<std::pair<NodeId, Family>> held;
  for (int i = 0; i < 20000; ++i) {
    Family f = randomFamily(rng, 24, 6);
    const NodeId r = build(*m, f);
    if (r == ddk::kNull) break;
    held.push_back({r, f});
  }
  ASSERT_FALSE(held.empty());
  m->clearErrorCode();
  for (auto method : {ddk::ReorderMethod::Sift, ddk::ReorderMethod::Random, ddk::ReorderMethod::SiftConverge}) {
    const int rc = m->reorder(method, 0);
    EXPECT_TRUE(rc == 0 || rc == 1);
    for (const auto& [r, f] : held) ASSERT_EQ(members(*m, r), f);
    EXPECT_EQ(m->debugCheck(), 0);
    EXPECT_LE(m->memoryInUse(), m->maxMemory());
  }
  for (const auto& [r, f] : held) m->release(r);
  EXPECT_EQ(m->countReferencedNodes(), 0u);
}
