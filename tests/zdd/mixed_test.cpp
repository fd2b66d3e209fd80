// Operations, collections and reorderings interleaved on a pool of held
// families, each checked against its model after every step.
#include <gtest/gtest.h>

#include <random>

#include "tests/zdd/ZddModel.h"
#include "zdd/Manager.h"

using namespace ddk_test;
using ddk::Manager;
using ddk::NodeId;

// Runs 1500 random steps on a pool of pairs, each a diagram and the plain set family it must
// represent. A step adds a fresh family, applies a set operation to two entries, collects,
// reorders, swaps two levels or drops an entry. Each operation's result is compared with its model
// at once, while the whole pool is read back at the end. Every pool entry owns one reference,
// which is released when the entry leaves.
TEST(ZddMixed, RandomOperationsSurviveCollectionsAndReorderings) {
  constexpr unsigned kProps = 5;
  ddk::Config cfg;
  cfg.zddVars = 2 * kProps;
  cfg.cacheSlots = 64;  // tiny cache: many evictions
  cfg.uniqueSlots = 8;
  auto m = Manager::create(cfg);
  ASSERT_TRUE(m);
  for (unsigned p = 0; p < kProps; ++p) m->makeGroup(2 * p, 2, ddk::GroupKind::Fixed);
  std::mt19937 rng(2024);
  std::vector<std::pair<NodeId, Family>> pool;
  for (int step = 0; step < 1500; ++step) {
    const unsigned what = rng() % 12;
    if (pool.size() < 2 || what == 0) {
      Family f = randomFamily(rng, 2 * kProps, 10);
      pool.push_back({build(*m, f), f});
      continue;
    }
    // Both references may name the same entry. They stay valid through the switch, because cases
    // that change the pool leave the step at once.
    auto& [a, fa] = pool[rng() % pool.size()];
    auto& [b, fb] = pool[rng() % pool.size()];
    const std::uint32_t v = rng() % (2 * kProps);
    NodeId r = ddk::kNull;
    Family fr;
    switch (what) {
      case 1: r = m->unite(a, b); fr = fa; fr.insert(fb.begin(), fb.end()); break;
      case 2: r = m->minus(a, b); for (auto& s : fa) if (!fb.count(s)) fr.insert(s); break;
      case 3: r = m->intersect(a, b); for (auto& s : fa) if (fb.count(s)) fr.insert(s); break;
      // Members are copied because erase changes them: for v = 1, {{1, 2}, {3}} gives {{2}}.
      case 4: r = m->subset1(a, v); for (Member s : fa) if (s.erase(v)) fr.insert(s); break;
      case 5: r = m->subset0(a, v); for (auto& s : fa) if (!s.count(v)) fr.insert(s); break;
      // Toggles v in each member: for v = 1, {{1}, {2}} gives {{}, {1, 2}}.
      case 6: r = m->change(a, v); for (Member s : fa) { if (!s.erase(v)) s.insert(v); fr.insert(s); } break;
      case 7: m->collectGarbage(); continue;
      case 8: {
        const ddk::ReorderMethod methods[] = {ddk::ReorderMethod::Sift, ddk::ReorderMethod::Random,
                                              ddk::ReorderMethod::RandomPivot, ddk::ReorderMethod::SiftConverge};
        ASSERT_EQ(m->reorder(methods[rng() % 4], 0), 1);
        continue;
      }
      case 9: ASSERT_TRUE(m->swapAdjacent(rng() % (2 * kProps - 1))); continue;
      default:
        if (pool.size() > 3) {
          const std::size_t k = rng() % pool.size();
          m->release(pool[k].first);
          pool.erase(pool.begin() + static_cast<long>(k));
        }
        continue;
    }
    ASSERT_NE(r, ddk::kNull);
    m->ref(r);
    ASSERT_EQ(members(*m, r), fr) << "step " << step << " op " << what;
    pool.push_back({r, fr});
    if (pool.size() > 12) {
      m->release(pool.front().first);
      pool.erase(pool.begin());
    }
  }
  for (auto& [n, f] : pool) {
    EXPECT_EQ(members(*m, n), f);
    // Rebuilding under the current order must find the same node; build adds a reference, which is
    // given back below.
    const NodeId again = build(*m, f);
    EXPECT_EQ(again, n) << "canonical";
    m->release(again);
  }
  EXPECT_EQ(m->debugCheck(), 0);
  for (auto& [n, f] : pool) m->release(n);
  EXPECT_EQ(m->countReferencedNodes(), 0u);
  m->collectGarbage();
  EXPECT_EQ(m->keys(), 0u);
}
