/*
 * Compares the persistent hash map with std::map across a branching history of versions, once with
 * well-spread hashes and once with heavy collisions. Each new version starts from a randomly
 * chosen older one, and all are checked at the end, so an update that leaks into an older version
 * is noticed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "src/terms/PHash.h"

namespace {

struct Id {
  // The multiplier is odd, so distinct keys keep distinct 64-bit hashes.
  std::uint64_t operator()(int k) const { return static_cast<std::uint64_t>(k) * 0x9e3779b97f4a7c15ULL; }
};
// Only four distinct hashes: most keys collide in all 64 bits.
struct Clash {
  // Keys equal modulo 4 collide, such as 1, 5 and 9, and the four hashes differ only in bits 60
  // and 61.
  std::uint64_t operator()(int k) const { return static_cast<std::uint64_t>(k & 3) << 60; }
};
struct Eq {
  bool operator()(int a, int b) const { return a == b; }
};

template <class M>
std::map<int, int> contents(const M& m) {
  std::map<int, int> out;
  m.iter([&](int k, int v) { out[k] = v; });
  return out;
}

// Random adds (copying and in place) and removes against std::map, every older
// version checked at the end.
template <class H>
void differential(unsigned seed) {
  using M = tavrin::PHash<int, int, H, Eq>;
  std::mt19937 rng(seed);
  std::vector<std::pair<M, std::map<int, int>>> versions{{M(), {}}};
  for (int step = 0; step < 3000; ++step) {
    // Copies the pair instead of referring to it, because the emplace_back calls below may move
    // the vector's elements.
    auto [m, ref] = versions[rng() % versions.size()];
    int k = static_cast<int>(rng() % 200);
    if (rng() % 3 == 0) {
      M r = m.remove(k);
      // Removing an absent key must return the very same map, not an equal copy.
      EXPECT_EQ(r.same(m), ref.count(k) == 0);
      ref.erase(k);
      versions.emplace_back(r, ref);
    } else {
      int v = static_cast<int>(rng() % 1000);
      ref[k] = v;
      M r = m.add(k, v);
      // A second binding into the unshared new version changes it in place.
      if (rng() % 2 == 0) {
        int k2 = static_cast<int>(rng() % 200);
        ref[k2] = v + 1;
        r = std::move(r).add(k2, v + 1);
      }
      versions.emplace_back(std::move(r), ref);
    }
  }
  for (const auto& [m, ref] : versions) {
    ASSERT_EQ(m.size(), ref.size());
    ASSERT_EQ(contents(m), ref);
    // Keys are drawn from 0 to 199, so this covers every key that can be present as well as the
    // absent ones.
    for (int k = 0; k < 200; ++k) {
      const int* v = m.find(k);
      ASSERT_EQ(v != nullptr, ref.count(k) == 1);
      if (v != nullptr) {
        ASSERT_EQ(*v, ref.at(k));
      }
    }
  }
}

}  // namespace

TEST(PHash, MatchesAnOrderedMapAcrossVersions) {
  differential<Id>(1);
  differential<Clash>(2);
}

TEST(PHash, RemovingEveryKeyEmptiesTheMap) {
  tavrin::PHash<int, int, Clash, Eq> m;
  for (int k = 0; k < 50; ++k) m = m.add(k, k);
  for (int k = 0; k < 50; ++k) m = m.remove(k);
  EXPECT_TRUE(m.empty());
  EXPECT_EQ(m.find(3), nullptr);
  EXPECT_EQ(contents(m.add(3, 4)), (std::map<int, int>{{3, 4}}));
}
