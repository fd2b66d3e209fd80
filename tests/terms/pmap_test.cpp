/*
 * Tests the persistent ordered map against std::map: lookup, iteration both ways, size and bulk
 * building from sorted bindings. Old versions must keep their contents when new ones are made from
 * them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "src/terms/PMap.h"

namespace {
using M = tavrin::PMap<int, int, std::less<int>>;

std::vector<std::pair<int, int>> items(const M& m) {
  std::vector<std::pair<int, int>> out;
  m.iter([&](int k, int v) { out.emplace_back(k, v); });
  return out;
}
std::vector<std::pair<int, int>> items(const std::map<int, int>& m) { return {m.begin(), m.end()}; }
}  // namespace

// Every version agrees with a copied std::map after random additions and replacements.
TEST(PMap, VersionsAgreeWithAModel) {
  std::mt19937 rng(7);
  std::vector<M> versions{M()};
  std::vector<std::map<int, int>> models{{}};
  for (int step = 0; step < 2000; ++step) {
    int k = static_cast<int>(rng() % 500);
    int v = static_cast<int>(rng() % 100);
    // Every version extends the one before it, so versions[n] holds the result of the first n
    // steps and pairs with models[n].
    versions.push_back(versions.back().add(k, v));
    models.push_back(models.back());
    models.back()[k] = v;
  }
  for (size_t n = 0; n < versions.size(); n += 97) {
    EXPECT_EQ(items(versions[n]), items(models[n])) << n;
    EXPECT_EQ(versions[n].size(), models[n].size());
    // Keys are below 500, so 1000 is always absent; the others may or may not be there.
    for (int k : {0, 13, 250, 499, 1000}) {
      const int* got = versions[n].find(k);
      auto it = models[n].find(k);
      ASSERT_EQ(got != nullptr, it != models[n].end());
      if (got != nullptr) {
        EXPECT_EQ(*got, it->second);
      }
    }
  }
  std::vector<int> rev;
  versions.back().iter_rev([&](int k, int) { rev.push_back(k); });
  std::vector<int> fwd;
  for (const auto& kv : models.back()) fwd.push_back(kv.first);
  EXPECT_EQ(rev, std::vector<int>(fwd.rbegin(), fwd.rend()));
}

TEST(PMap, SortedInsertionsStayShallowAndIdentityIsByRoot) {
  M m;
  // Ascending keys would turn an unbalanced search tree into a chain 200000 nodes long, so this
  // needs rebalancing.
  for (int k = 0; k < 200000; ++k) m = m.add(k, k);
  EXPECT_EQ(m.size(), 200000u);
  EXPECT_EQ(*m.find(123456), 123456);
  M copy = m;
  EXPECT_TRUE(copy.same(m));
  // Adding a binding that is already present still makes a new root, so same is false although the
  // contents are equal.
  EXPECT_FALSE(m.add(1, 1).same(m));
  EXPECT_TRUE(M().same(M()));
}

// A map built at once from sorted bindings holds them all and agrees with the model
// after further additions and replacements.
TEST(PMap, BuiltFromSortedBindingsAgreesWithAdditions) {
  // The sizes include the empty map, full binary trees (1, 3, 7) and sizes one past a full tree
  // (2, 8).
  for (int n : {0, 1, 2, 3, 7, 8, 100, 4097}) {
    std::vector<std::pair<int, int>> l;
    std::map<int, int> model;
    for (int k = 0; k < n; ++k) {
      // Multiples of 3 ascend, as of_sorted needs, and leave gaps for later insertions.
      l.emplace_back(3 * k, k);
      model[3 * k] = k;
    }
    M m = M::of_sorted(l);
    EXPECT_EQ(m.size(), static_cast<size_t>(n));
    EXPECT_EQ(items(m), items(model)) << n;
    std::mt19937 rng(static_cast<unsigned>(n));
    for (int step = 0; step < 300; ++step) {
      // Reaches up to 3n + 9, past the largest key 3(n - 1), so additions replace, fill gaps and
      // extend the end. The + 10 also keeps the modulus above zero when n is 0.
      const int k = static_cast<int>(rng() % static_cast<unsigned>(3 * n + 10));
      m = m.add(k, -step);
      model[k] = -step;
    }
    EXPECT_EQ(items(m), items(model)) << n;
    for (const auto& [k, v] : model) ASSERT_EQ(*m.find(k), v) << n << " " << k;
  }
  // A million bindings, then more added past the end.
  std::vector<std::pair<int, int>> big;
  for (int k = 0; k < 1000000; ++k) big.emplace_back(k, k);
  M m = M::of_sorted(big);
  for (int k = 1000000; k < 1000100; ++k) m = m.add(k, k);
  EXPECT_EQ(m.size(), 1000100u);
  EXPECT_EQ(*m.find(999999), 999999);
  EXPECT_EQ(*m.find(1000099), 1000099);
}
