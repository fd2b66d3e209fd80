/*
 * Checks the memoizing caches by counting how often the wrapped function really runs, since a hit
 * and a recomputation return the same value. Integer keys that hash to themselves let the tests
 * choose which keys collide, and the expected counts follow from tracing which entries survive.
 * Most one-key tests go through a shared driver that also checks each returned square, while the
 * two-key and recursive tests count calls in their own lambdas. Further tests cover exceptions,
 * clearing and invalid sizes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "src/terms/Cache.h"
#include "src/terms/Exn.h"

namespace {

namespace C = tavrin::Cache;

// Integer keys hashed by identity, so slots are predictable.
struct IntOps {
  using t = int64_t;
  static bool equal(const t& a, const t& b) { return a == b; }
  // Keeps the sign, so a negative key gives a negative hash; the {-3, -3} case below needs such a
  // key to be stored and found again.
  static int64_t hash(const t& a) { return a; }
};

// Counts the calls of a squaring function.
struct Counter {
  int calls = 0;
  int64_t operator()(const int64_t& x) {
    ++calls;
    return x * x;
  }
};

// Runs keys through a one-key cache and returns how many times f ran.
template <class Cache>
int calls_for(Cache& c, const std::vector<int64_t>& keys) {
  Counter f;
  // std::ref makes the cache call this very counter; a copy would take the increments and leave
  // f.calls at 0. The value is checked on hits too, so an entry returned for the wrong key fails
  // here.
  for (int64_t k : keys) EXPECT_EQ(c.with_cache(std::ref(f), k), k * k);
  // The counter is local, so the result covers this run only, while the cache keeps its entries
  // between runs. ClearForgetsEverything relies on that.
  return f.calls;
}

TEST(Cache, CombineHashWrapsIntoLow62Bits) {
  // 2^62 - 1, the largest 62-bit value. It is -1 modulo 2^62, which is why the third case wants
  // 2^62 - 65600.
  const int64_t top = 0x3FFFFFFFFFFFFFFF;
  struct Case {
    int64_t h1, h2, want;
  } cases[] = {
      {1, 2, 65601},
      {0, 0, 0},
      {top, top, (int64_t{1} << 62) - 65600},  // 65600 * (2^62 - 1) mod 2^62
  };
  for (const auto& c : cases) {
    EXPECT_EQ(C::combine_hash(c.h1, c.h2), c.want);
    EXPECT_GE(C::combine_hash(c.h1, c.h2), 0);
  }
}

// How often f runs for a run of keys through a fresh cache of each kind.
template <class Cache>
int fresh(int size, const std::vector<int64_t>& keys) {
  auto cache = Cache::create(size);
  return calls_for(cache, keys);
}

TEST(Cache, OneKeyKindsKeepWhatTheyShould) {
  // Each instantiation decays to a pointer of the same type, which lets one table hold different
  // cache kinds.
  const auto replacing4 = fresh<C::Replacing<IntOps, int64_t>>;
  const auto linear = fresh<C::Linear<IntOps, int64_t>>;
  const auto lru = fresh<C::LRU<IntOps, int64_t>>;
  struct Case {
    int (*kind)(int, const std::vector<int64_t>&);
    int size;
    std::vector<int64_t> keys;
    int calls;
  } cases[] = {
      {replacing4, 4, {1, 1}, 1},
      {replacing4, 4, {1, 5, 1}, 3},  // 1 and 5 share slot 1 of 4
      {replacing4, 4, {1, 2, 1, 2}, 2},
      {replacing4, 4, {-3, -3}, 1},
      {linear, 2, {1, 2, 3, 3, 2}, 3},
      {linear, 2, {1, 2, 3, 1}, 4},     // 1 fell out of the last slot
      {linear, 2, {1, 2, 1, 3, 1}, 4},  // the hit on 1 left it in slot 1, so 3 dropped it
      {linear, 2, {1, 2, 1, 3, 2}, 3},
      {lru, 2, {1, 2, 1, 3, 2}, 3},  // the hit on 1 did not refresh it: 3 evicted 1
      {lru, 2, {1, 2, 1, 3, 1}, 4},
      {lru, 2, {1, 2, 3, 4, 3, 4}, 4},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(c.kind(c.size, c.keys), c.calls) << "case " << i;
  }
}

// The arguments (1, 2) combine to 65601, and 65601 mod 4096 = 65, the slot that (0, 65) also
// takes.
TEST(Cache, Replacing2SlotIsCombinedHashModSize) {
  auto cache = C::Replacing2<IntOps, IntOps, int64_t>::create(4096);
  int calls = 0;
  auto f = [&](const int64_t& x, const int64_t& y) {
    ++calls;
    return x * 10 + y;
  };
  EXPECT_EQ(cache.with_cache(f, 1, 2), 12);
  EXPECT_EQ(cache.with_cache(f, 2, 1), 21);  // another slot
  EXPECT_EQ(cache.with_cache(f, 1, 2), 12);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(cache.with_cache(f, 0, 65), 65);  // slot 65 as (1, 2): overwrites it
  EXPECT_EQ(cache.with_cache(f, 1, 2), 12);
  EXPECT_EQ(calls, 4);
  // Still a hit: the overwriting touched only slot 65, so the count stays at 4.
  EXPECT_EQ(cache.with_cache(f, 2, 1), 21);
  EXPECT_EQ(calls, 4);
}

TEST(Cache, Linear2ComparesBothKeys) {
  // Three entries hold all three pairs, so the fourth lookup must be a hit. The pairs share a
  // first key or swap their keys, and subtraction gives swapped keys different results (-1 and 1).
  auto cache = C::Linear2<IntOps, IntOps, int64_t>::create(3);
  int calls = 0;
  auto f = [&](const int64_t& x, const int64_t& y) {
    ++calls;
    return x - y;
  };
  EXPECT_EQ(cache.with_cache(f, 1, 2), -1);
  EXPECT_EQ(cache.with_cache(f, 1, 3), -2);
  EXPECT_EQ(cache.with_cache(f, 2, 1), 1);
  EXPECT_EQ(cache.with_cache(f, 1, 2), -1);
  EXPECT_EQ(calls, 3);
}

TEST(Cache, DummyAlwaysComputes) {
  auto cache = C::Dummy<IntOps, int64_t>::create(10);
  // Equal keys in a row would be hits in any cache that stores, so three calls show that nothing
  // is kept.
  EXPECT_EQ(calls_for(cache, {1, 1, 1}), 3);
  auto cache2 = C::Dummy2<IntOps, IntOps, int64_t>::create(10);
  int calls = 0;
  auto f = [&](const int64_t& x, const int64_t& y) { return ++calls, x + y; };
  cache2.with_cache(f, 1, 1);
  cache2.with_cache(f, 1, 1);
  EXPECT_EQ(calls, 2);
}

// Fibonacci through with_cache_rec: one call of f per key when every key fits.
template <class Cache>
void check_fib(Cache cache) {
  int calls = 0;
  auto fib = [&](const std::function<int64_t(const int64_t&)>& self, const int64_t& n) -> int64_t {
    ++calls;
    return n < 2 ? n : self(n - 1) + self(n - 2);
  };
  EXPECT_EQ(cache.with_cache_rec(fib, 40), 102334155);
  // Keys 0 to 40 are computed once each. With 64 places none is evicted, and under the identity
  // hash none shares a slot.
  EXPECT_EQ(calls, 41);
  EXPECT_EQ(cache.with_cache_rec(fib, 40), 102334155);
  // The outer call is looked up as well, so asking for 40 again adds no call.
  EXPECT_EQ(calls, 41);
}

TEST(Cache, WithCacheRecAnswersThroughTheCache) {
  check_fib(C::Linear<IntOps, int64_t>::create(64));
  check_fib(C::Replacing<IntOps, int64_t>::create(64));
  check_fib(C::LRU<IntOps, int64_t>::create(64));

  auto c2 = C::Replacing2<IntOps, IntOps, int64_t>::create(4096);
  int calls = 0;
  // Binomial coefficients: C(n, k) = C(n-1, k-1) + C(n-1, k).
  auto binom = [&](const std::function<int64_t(const int64_t&, const int64_t&)>& self, const int64_t& n,
                   const int64_t& k) -> int64_t {
    ++calls;
    return (k == 0 || k == n) ? 1 : self(n - 1, k - 1) + self(n - 1, k);
  };
  EXPECT_EQ(c2.with_cache_rec(binom, 30, 15), 155117520);
  // n lies in 0..30 and k in 0..15, so there are at most 31 * 16 distinct pairs; a higher count
  // would mean some pair was recomputed.
  EXPECT_LE(calls, 31 * 16);
}

// f raising stores nothing: the next call computes again.
template <class Cache>
void check_raise_stores_nothing(Cache cache) {
  int calls = 0;
  auto bad = [&](const int64_t&) -> int64_t {
    ++calls;
    throw std::runtime_error("no");
  };
  auto good = [&](const int64_t& x) -> int64_t {
    ++calls;
    return x;
  };
  EXPECT_THROW(cache.with_cache(bad, 7), std::runtime_error);
  // Uses the key that just failed: an entry left behind by the throw would answer without running
  // good, and calls would stay at 1.
  EXPECT_EQ(cache.with_cache(good, 7), 7);
  EXPECT_EQ(calls, 2);
}

TEST(Cache, ExceptionFromFStoresNothing) {
  check_raise_stores_nothing(C::Linear<IntOps, int64_t>::create(2));
  check_raise_stores_nothing(C::Replacing<IntOps, int64_t>::create(2));
  check_raise_stores_nothing(C::LRU<IntOps, int64_t>::create(2));
}

TEST(Cache, ClearForgetsEverything) {
  auto lin = C::Linear<IntOps, int64_t>::create(4);
  auto rep = C::Replacing<IntOps, int64_t>::create(4);
  auto lru = C::LRU<IntOps, int64_t>::create(2);
  EXPECT_EQ(calls_for(lin, {1, 2}), 2);
  EXPECT_EQ(calls_for(rep, {1, 2}), 2);
  EXPECT_EQ(calls_for(lru, {1, 2}), 2);
  lin.clear();
  rep.clear();
  lru.clear();
  // Without the clear, 1 and 2 would still be hits and the count would be 0.
  EXPECT_EQ(calls_for(lin, {1, 2, 1}), 2);
  EXPECT_EQ(calls_for(rep, {1, 2, 1}), 2);
  EXPECT_EQ(calls_for(lru, {1, 2, 3, 2}), 3);  // still bounded to two entries
}

TEST(Cache, BadSizes) {
  auto rep = C::Replacing<IntOps, int64_t>::create(0);
  Counter f;
  // Creating a table of size 0 succeeds; the error comes at the first lookup, before f runs, as
  // the zero count below confirms.
  EXPECT_THROW(rep.with_cache(std::ref(f), 1), tavrin::DivisionByZero);
  auto rep2 = C::Replacing2<IntOps, IntOps, int64_t>::create(0);
  EXPECT_THROW(rep2.with_cache([](const int64_t& x, const int64_t&) { return x; }, 1, 2), tavrin::DivisionByZero);
  EXPECT_EQ(f.calls, 0);
  // The list kinds reject size 0 already in create. The extra parentheses keep the macro from
  // splitting its argument at the template's comma.
  EXPECT_THROW((C::Linear<IntOps, int64_t>::create(0)), tavrin::AssertFailure);
  EXPECT_THROW((C::Linear2<IntOps, IntOps, int64_t>::create(0)), tavrin::AssertFailure);
  EXPECT_THROW((C::LRU<IntOps, int64_t>::create(0)), tavrin::AssertFailure);
  EXPECT_THROW((C::Replacing<IntOps, int64_t>::create(-1)), tavrin::InvalidArgument);
}

}  // namespace
