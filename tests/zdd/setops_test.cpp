// Set semantics of the ZDD operations against the naive model.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "tests/zdd/ZddModel.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

using namespace ddk_test;
using ddk::Manager;
using ddk::NodeId;

namespace {

constexpr unsigned kVars = 8;

std::unique_ptr<Manager> smallManager() {
  ddk::Config cfg;
  cfg.zddVars = kVars;
  cfg.cacheSlots = 1024;
  return Manager::create(cfg);
}

Family modelUnion(const Family& a, const Family& b) {
  Family r = a;
  r.insert(b.begin(), b.end());
  return r;
}
Family modelMinus(const Family& a, const Family& b) {
  Family r;
  for (const Member& s : a)
    if (!b.count(s)) r.insert(s);
  return r;
}
Family modelIntersect(const Family& a, const Family& b) {
  Family r;
  for (const Member& s : a)
    if (b.count(s)) r.insert(s);
  return r;
}
Family modelSubset1(const Family& a, std::uint32_t v) {
  Family r;
  for (Member s : a)
    if (s.erase(v)) r.insert(s);
  return r;
}
Family modelSubset0(const Family& a, std::uint32_t v) {
  Family r;
  for (const Member& s : a)
    if (!s.count(v)) r.insert(s);
  return r;
}
Family modelChange(const Family& a, std::uint32_t v) {
  Family r;
  for (Member s : a) {
    if (!s.erase(v)) s.insert(v);
    r.insert(s);
  }
  return r;
}

// The result must denote the model family and be the very node built for it.
void expectFamily(Manager& m, NodeId got, const Family& want, const char* what) {
  ASSERT_NE(got, ddk::kNull) << what;
  m.ref(got);
  EXPECT_EQ(members(m, got), want) << what;
  const NodeId canon = build(m, want);
  EXPECT_EQ(got, canon) << what << ": equal families must be the same node";
  EXPECT_EQ(m.count(got), static_cast<double>(want.size())) << what;
  m.release(canon);
  m.release(got);
}

}  // namespace

TEST(ZddSetOps, AgreeWithModelOnRandomFamilies) {
  auto m = smallManager();
  ASSERT_TRUE(m);
  std::mt19937 rng(12345);
  // Shuffle the order once in a while so operations run under other orders.
  for (int round = 0; round < 60; ++round) {
    if (round % 20 == 10) {
      std::vector<unsigned> order(kVars);
      for (unsigned i = 0; i < kVars; ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), rng);
      ASSERT_EQ(m->shuffle(order), 1);
    }
    const Family fa = randomFamily(rng, kVars, 12), fb = randomFamily(rng, kVars, 12);
    const NodeId a = build(*m, fa), b = build(*m, fb);
    ASSERT_EQ(members(*m, a), fa);
    expectFamily(*m, m->unite(a, b), modelUnion(fa, fb), "union");
    expectFamily(*m, m->minus(a, b), modelMinus(fa, fb), "difference");
    expectFamily(*m, m->minus(b, a), modelMinus(fb, fa), "difference reversed");
    expectFamily(*m, m->intersect(a, b), modelIntersect(fa, fb), "intersection");
    for (std::uint32_t v = 0; v < kVars; ++v) {
      expectFamily(*m, m->subset1(a, v), modelSubset1(fa, v), "subset1");
      expectFamily(*m, m->subset0(a, v), modelSubset0(fa, v), "subset0");
      expectFamily(*m, m->change(a, v), modelChange(fa, v), "change");
    }
    m->release(a);
    m->release(b);
  }
  EXPECT_EQ(m->debugCheck(), 0);
  EXPECT_EQ(m->countReferencedNodes(), 0u);
}

// splitBy against the model for every ordered pair of variables, adjacent
// or not, under shuffled orders; a collection right after leaves the parts
// whole and its memo holds nothing once it returns.
TEST(ZddSetOps, SplitByTwoVariablesAgreesWithModel) {
  ddk::Config cfg;
  cfg.zddVars = kVars;
  cfg.cacheSlots = 1024;
  auto m = Manager::create(cfg);
  ASSERT_TRUE(m);
  std::mt19937 rng(777);
  for (int round = 0; round < 30; ++round) {
    if (round % 10 == 5) {
      std::vector<unsigned> order(kVars);
      for (unsigned i = 0; i < kVars; ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), rng);
      ASSERT_EQ(m->shuffle(order), 1);
    }
    const Family fa = randomFamily(rng, kVars, 30);
    const NodeId a = build(*m, fa);
    for (std::uint32_t x = 0; x < kVars; ++x) {
      for (std::uint32_t y = 0; y < kVars; ++y) {
        if (x == y) continue;
        const auto parts = m->splitBy(a, x, y);
        ASSERT_TRUE(parts);
        m->ref(parts->none);
        m->ref(parts->onlyA);
        m->ref(parts->onlyB);
        m->collectGarbage();  // nothing that the parts need may go
        expectFamily(*m, parts->none, modelSubset0(modelSubset0(fa, x), y), "none");
        expectFamily(*m, parts->onlyA, modelSubset0(modelSubset1(fa, x), y), "only a");
        expectFamily(*m, parts->onlyB, modelSubset0(modelSubset1(fa, y), x), "only b");
        for (NodeId r : {parts->none, parts->onlyA, parts->onlyB}) m->release(r);
      }
    }
    m->release(a);
  }
  EXPECT_FALSE(m->splitBy(ddk::kBase, 0, 0)) << "the two variables must differ";
  EXPECT_FALSE(m->splitBy(ddk::kBase, 0, kVars));
  m->collectGarbage();
  EXPECT_EQ(m->keys(), 0u) << "the walk's memo holds nothing afterwards";
  EXPECT_EQ(m->debugCheck(), 0);
}

// Two families that share long else-chains and differ near their ends, or
// in the middle, as a set and its successor do: both differences against the
// model, twice, the second time from what the first left in the cache.
TEST(ZddSetOps, DifferencesAlongSharedElseChains) {
  ddk::Config cfg;
  cfg.zddVars = 200;
  cfg.cacheSlots = 1024;
  auto m = Manager::create(cfg);
  ASSERT_TRUE(m);
  std::mt19937 rng(99);
  for (int round = 0; round < 12; ++round) {
    Family common;
    for (std::uint32_t v = 0; v + 2 < 200; v += 2) {
      Member s{v, v + 1};
      if (rng() % 3 == 0) s.insert(v + 2);
      common.insert(s);
    }
    Family fa = common, fb = common;
    const std::uint32_t at = round % 2 ? 190 : 40 + 10 * round;
    for (int k = 0; k < 3; ++k) {
      fa.insert(Member{at + static_cast<std::uint32_t>(rng() % 9)});
      fb.insert(Member{at + static_cast<std::uint32_t>(rng() % 9), 199});
    }
    fb.erase(*std::next(fb.begin(), static_cast<long>(rng() % fb.size())));
    const NodeId a = build(*m, fa), b = build(*m, fb);
    for (int rep = 0; rep < 2; ++rep) {
      expectFamily(*m, m->minus(a, b), modelMinus(fa, fb), "a - b");
      expectFamily(*m, m->minus(b, a), modelMinus(fb, fa), "b - a");
    }
    m->release(a);
    m->release(b);
  }
  EXPECT_EQ(m->countReferencedNodes(), 0u);
}

// deepBelow against the members' deepest variable, while families come and
// go (collections hand their ids to new nodes) and shuffles move the levels.
TEST(ZddCounts, DeepestLevelFollowsNewNodesReusedIdsAndSwaps) {
  auto m = smallManager();
  ASSERT_TRUE(m);
  std::mt19937 rng(4242);
  auto expected = [&](const Family& f) {
    std::uint32_t d = 0;
    for (const Member& s : f)
      for (std::uint32_t v : s) d = std::max(d, m->levelOf(v) + 1);
    return d;
  };
  EXPECT_EQ(m->deepBelow(ddk::kZero), 0u);
  EXPECT_EQ(m->deepBelow(ddk::kBase), 0u);
  std::vector<std::pair<NodeId, Family>> held;
  for (int round = 0; round < 60; ++round) {
    if (round % 15 == 7) {
      std::vector<unsigned> order(kVars);
      for (unsigned i = 0; i < kVars; ++i) order[i] = i;
      std::shuffle(order.begin(), order.end(), rng);
      ASSERT_EQ(m->shuffle(order), 1);
    }
    // Drop some families, collect, and build new ones on the freed ids.
    while (held.size() > 4) {
      m->release(held.front().first);
      held.erase(held.begin());
    }
    if (round % 3 == 0) m->collectGarbage();
    for (int k = 0; k < 3; ++k) {
      Family f = randomFamily(rng, kVars, 12);
      // Often only the upper variables, so that the family ends above the rest.
      if (rng() % 2) {
        Family upper;
        for (Member s : f) {
          std::erase_if(s, [&](std::uint32_t v) { return m->levelOf(v) >= kVars / 2; });
          upper.insert(s);
        }
        f = upper;
      }
      held.emplace_back(build(*m, f), f);
    }
    for (const auto& [n, f] : held) {
      EXPECT_EQ(m->deepBelow(n), expected(f));
      // Every sub-diagram too: a then-child and the else-child.
      if (!m->isConstant(n)) {
        Family t = members(*m, m->hi(n)), e = members(*m, m->lo(n));
        EXPECT_EQ(m->deepBelow(m->hi(n)), expected(t));
        EXPECT_EQ(m->deepBelow(m->lo(n)), expected(e));
      }
    }
  }
  for (const auto& h : held) m->release(h.first);
  EXPECT_EQ(m->countReferencedNodes(), 0u);
}

TEST(ZddSetOps, TerminalsAndSpecialFamilies) {
  auto m = smallManager();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->count(m->zero()), 0);
  EXPECT_EQ(m->count(m->base()), 1);
  EXPECT_EQ(m->unite(m->zero(), m->base()), m->base());
  EXPECT_EQ(m->minus(m->base(), m->base()), m->zero());
  EXPECT_EQ(m->intersect(m->base(), m->zero()), m->zero());
  EXPECT_EQ(m->getNode(3, m->zero(), m->base()), m->base()) << "reduction rule";
  // universe(l): all subsets of the variables at levels >= l.
  EXPECT_EQ(m->count(m->universe(0)), 256);
  EXPECT_EQ(m->count(m->universe(5)), 8);
  EXPECT_EQ(m->universe(kVars), m->base());
  // ithVar(i): all subsets containing i.
  const NodeId x2 = m->ithVar(2);
  ASSERT_NE(x2, ddk::kNull);
  m->ref(x2);
  EXPECT_EQ(m->count(x2), 128);
  EXPECT_EQ(m->subset0(x2, 2), m->zero());
  m->release(x2);
  // Bad variable indices give no result rather than a crash.
  EXPECT_EQ(m->subset1(m->base(), kVars), ddk::kNull);
  EXPECT_EQ(m->ithVar(kVars), ddk::kNull);
  EXPECT_EQ(m->getNode(0, ddk::kNull, m->base()), ddk::kNull) << "no result passes through";
  EXPECT_EQ(m->unite(ddk::kNull, m->base()), ddk::kNull);
  EXPECT_EQ(m->count(ddk::kNull), -1);
}

TEST(ZddCounts, SizesAndSupport) {
  auto m = smallManager();
  ASSERT_TRUE(m);
  // {0 1}, {1 2}, {}:  nodes 0 -> 1 -> base, 1 -> 2 -> base, with else sides.
  const Family f = {{0, 1}, {1, 2}, {}};
  const NodeId p = build(*m, f);
  EXPECT_EQ(m->count(p), 3);
  const std::size_t internal = m->dagSize(p);
  EXPECT_GT(internal, 0u);
  EXPECT_EQ(m->dagSizeWithConstants(p), internal + 2);
  EXPECT_EQ(m->dagSize(m->base()), 0u);
  EXPECT_EQ(m->dagSizeWithConstants(m->base()), 1u);
  // Shared nodes count once, terminals included.
  const NodeId withChild[] = {p, m->hi(p)};
  EXPECT_EQ(m->sharingSize(withChild), m->dagSizeWithConstants(p));
  const NodeId terminals[] = {m->base(), m->zero(), m->base()};
  EXPECT_EQ(m->sharingSize(terminals), 2u);
  auto sup = m->support(p);
  ASSERT_TRUE(sup);
  EXPECT_EQ(*sup, (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(m->support(m->base())->empty());
  m->release(p);
}

TEST(ZddPrint, MembersOneLinePerMember) {
  auto m = smallManager();
  ASSERT_TRUE(m);
  const NodeId p = build(*m, {{0, 3}, {}, {5}});
  char buf[256] = {};
  std::FILE* out = fmemopen(buf, sizeof buf, "w");
  m->printMembers(p, out);
  std::fclose(out);
  EXPECT_STREQ(buf, "{0 3}\n{5}\n{}\n");
  m->release(p);
}

TEST(ZddHandles, ZddAndHoldManageReferences) {
  auto m = smallManager();
  ASSERT_TRUE(m);
  const NodeId raw = build(*m, {{1}, {2}});
  {
    ddk::Zdd a(*m, raw);
    ddk::Zdd b = a;
    EXPECT_EQ(m->refCount(raw), 3u);
    ddk::Hold h(*m);
    EXPECT_TRUE(h.set(raw));
    EXPECT_FALSE(h.set(ddk::kNull));
    EXPECT_EQ(m->refCount(raw), 4u);
  }
  EXPECT_EQ(m->refCount(raw), 1u);
  m->release(raw);
  EXPECT_EQ(m->countReferencedNodes(), 0u);
}

TEST(ZddPrint, DotDumpNamesNodesAndEdges) {
  auto m = smallManager();
  ASSERT_TRUE(m);
  const NodeId p = build(*m, {{0, 3}, {3}});
  char buf[4096] = {};
  std::FILE* out = fmemopen(buf, sizeof buf, "w");
  const NodeId roots[] = {p};
  m->dumpDot(roots, {"a", "b", "c", "d"}, {"S"}, out);
  std::fclose(out);
  const std::string text = buf;
  EXPECT_EQ(text.rfind("digraph", 0), 0u);
  EXPECT_NE(text.find("\" d \""), std::string::npos) << "variable names used";
  EXPECT_NE(text.find("\"S\" ->"), std::string::npos) << "root named";
  std::size_t edges = 0;
  for (std::size_t at = 0; (at = text.find("\" -> \"", at)) != std::string::npos; ++at) ++edges;
  // Two arcs per internal node, one root arc and the level chain a, d, constants.
  EXPECT_EQ(edges, 2 * m->dagSize(p) + 1 + 2);
  m->release(p);
}
