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
    versions.push_back(versions.back().add(k, v));
    models.push_back(models.back());
    models.back()[k] = v;
  }
  for (size_t n = 0; n < versions.size(); n += 97) {
    EXPECT_EQ(items(versions[n]), items(models[n])) << n;
    EXPECT_EQ(versions[n].size(), models[n].size());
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
  for (int k = 0; k < 200000; ++k) m = m.add(k, k);
  EXPECT_EQ(m.size(), 200000u);
  EXPECT_EQ(*m.find(123456), 123456);
  M copy = m;
  EXPECT_TRUE(copy.same(m));
  EXPECT_FALSE(m.add(1, 1).same(m));
  EXPECT_TRUE(M().same(M()));
}
