/*
 * Pins the hash mixing to fixed values and exercises the interning tables, the block allocator
 * beneath them and the flag generator. A traits type supplies equality, hash and tagging;
 * Hashcons::Make turns it into a table that returns the stored element for an equal key and
 * numbers new elements from 0. The typed tests run the same checks on the wide and the compact
 * slot layout. Tables keep pointers to items owned by the tests, so an item has to stay at its
 * address while its table is in use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "src/terms/Exn.h"
#include "src/terms/HashState.h"
#include "src/terms/Hashcons.h"
#include "src/terms/UtilFlag.h"

namespace {

namespace HS = tavrin::HashState;

TEST(HashState, CheckValues) {
  EXPECT_EQ(HS::init, 0xc6a4a7935bd1e995ULL);
  EXPECT_EQ(HS::finish(HS::mix_int(HS::init, 0)), 1740067258255157625);
  EXPECT_EQ(HS::finish(HS::mix_int(HS::init, 1)), 4278139003525548931);
  EXPECT_EQ(HS::finish(HS::mix_int(HS::init, 2)), 3376615508734673376);
  EXPECT_EQ(HS::finish(HS::mix_string(HS::init, "abc")), 3749682248364892129);
}

TEST(HashState, StringMixesBytesUnsignedWithoutLength) {
  // The byte 0xff mixes as 255. Read as a signed char it would mix as -1 and give another state.
  HS::t h = HS::mix_int(HS::mix_int(HS::init, 'a'), 0xff);
  EXPECT_EQ(HS::mix_string(HS::init, "a\xff"), h);
  // An empty string leaves the state as it was, and no length is mixed in, so the split of a text
  // into pieces leaves no trace: "ab" then "c" hashes like "abc".
  EXPECT_EQ(HS::mix_string(HS::init, ""), HS::init);
  EXPECT_EQ(HS::mix_string(HS::mix_string(HS::init, "ab"), "c"), HS::mix_string(HS::init, "abc"));
  // finish keeps 62 bits, so it is never negative even for a negative mixed value.
  EXPECT_GE(HS::finish(HS::mix_int(HS::init, -1)), 0);
  // With all 64 bits set the result still lies below 2 to the power 62.
  EXPECT_LT(HS::finish(~uint64_t{0}), int64_t{1} << 62);
}

// An element to be interned; id stays -1 until a table accepts the item and tags it.
struct Item {
  std::string key;
  int64_t id = -1;
};
// Equality and hash read only the key, so writing the id through tag cannot change where an item
// is found.
struct ItemTraits {
  using elt = Item;
  static bool equal(const Item& a, const Item& b) { return a.key == b.key; }
  static uint64_t hash(const Item& a) { return static_cast<uint64_t>(HS::finish(HS::mix_string(HS::init, a.key))); }
  static void tag(int64_t n, Item& a) { a.id = n; }
};
using Items = tavrin::Hashcons::Make<ItemTraits>;

TEST(Hashcons, NumbersInInsertionOrderAndSharesEqualElements) {
  Items::Table table;
  Item a{"a"}, b{"b"}, c{"c"}, a2{"a"};
  EXPECT_EQ(Items::hashcons(table, &a), &a);
  EXPECT_EQ(Items::hashcons(table, &b), &b);
  EXPECT_EQ(Items::hashcons(table, &c), &c);
  EXPECT_EQ((std::vector<int64_t>{a.id, b.id, c.id}), (std::vector<int64_t>{0, 1, 2}));
  // An equal key returns the element stored first, not the candidate.
  EXPECT_EQ(Items::hashcons(table, &a2), &a);
  EXPECT_EQ(a2.id, -1);  // the losing candidate is never tagged
  // This takes number 3 from the table's counter without storing an element, so the next insertion
  // gets 4.
  EXPECT_EQ(Items::fresh_unique_id(table), 3);
  Item d{"d"};
  Items::hashcons(table, &d);
  EXPECT_EQ(d.id, 4);  // gap left by fresh_unique_id
}

TEST(Hashcons, MemAndInternDoNotAllocateOnHit) {
  Items::Table table;
  Item x{"x"};
  // A membership test inserts nothing, as the entry count of 0 shows.
  EXPECT_FALSE(Items::mem(table, x));
  EXPECT_EQ(Items::stats(table).entries, 0);
  Items::hashcons(table, &x);
  EXPECT_TRUE(Items::mem(table, Item{"x"}));
  int made = 0;
  // The factory is for a miss only. Here the key is found, so made stays 0 and the new Item is not
  // allocated.
  Item* got = Items::intern(table, Item{"x"}, [&] { ++made; return new Item{"x"}; });
  EXPECT_EQ(got, &x);
  EXPECT_EQ(made, 0);
}

// Elements of the compact sets are known by the number of their insertion into any
// compact set (from 1).
std::vector<Item*>& registered() {
  // One list serves every Compact instantiation, so references keep rising across tables and
  // tests.
  static std::vector<Item*> items;
  return items;
}
template <class Base>
struct Compact : Base {
  // Appending first and returning the new size makes the first reference 1; deref subtracts 1 to
  // reach index 0. A second call for the same item would append it again under a new number.
  static uint32_t ref(const Item* x) {
    registered().push_back(const_cast<Item*>(x));
    return static_cast<uint32_t>(registered().size());
  }
  static Item* deref(uint32_t r) { return registered()[r - 1]; }
};

// Every key hashes to one of two values, so probes run through long chains of
// occupied slots, across the end of the slot array and through every growth.
struct CollidingTraits {
  using elt = Item;
  static bool equal(const Item& a, const Item& b) { return a.key == b.key; }
  // Only the parity of the key length counts: "a0" hashes to 0 and "aa1" to 1.
  static uint64_t hash(const Item& a) { return a.key.size() % 2; }
  static void tag(int64_t n, Item& a) { a.id = n; }
};

// Both set layouts: 16-byte slots, and 8-byte slots of tag and reference.
template <class Traits>
struct Sets {
  using Wide = tavrin::Hashcons::Make<Traits>;
  using Narrow = tavrin::Hashcons::Make<Compact<Traits>, tavrin::Hashcons::CompactInternSet<Compact<Traits>>>;
};
template <class T>
class HashconsSets : public ::testing::Test {};
// Pairs the two traits for one layout, so that a typed test picks spread or colliding hashes by
// name.
struct WideSets {
  using Spread = Sets<ItemTraits>::Wide;
  using Colliding = Sets<CollidingTraits>::Wide;
};
struct NarrowSets {
  using Spread = Sets<ItemTraits>::Narrow;
  using Colliding = Sets<CollidingTraits>::Narrow;
};
using SetKinds = ::testing::Types<WideSets, NarrowSets>;
TYPED_TEST_SUITE(HashconsSets, SetKinds);

TYPED_TEST(HashconsSets, TablesCountIndependentlyAndGrow) {
  using Set = typename TypeParam::Spread;
  typename Set::Table t1(4), t2(4);
  // Sized once up front: the table stores addresses of these elements, and a growing vector would
  // move them.
  std::vector<Item> items(20000);
  for (int k = 0; k < 20000; ++k) {
    items[k].key = std::to_string(k);
    EXPECT_EQ(Set::hashcons(t1, &items[k]), &items[k]);
  }
  EXPECT_EQ(items[19999].id, 19999);
  Item other{"0"};
  Set::hashcons(t2, &other);
  // Numbering belongs to the table, so t2 starts again at 0 after 20000 insertions into t1.
  EXPECT_EQ(other.id, 0);
  for (int k = 0; k < 20000; ++k) {
    Item probe{std::to_string(k)};
    EXPECT_EQ(Set::hashcons(t1, &probe), &items[k]) << k;
  }
  EXPECT_FALSE(Set::mem(t1, Item{"absent"}));
  tavrin::Hashcons::Stats s = Set::stats(t1);
  EXPECT_EQ(s.entries, 20000);
  EXPECT_EQ(s.sum_bucket_lengths, 20000);
  // Three quarters of 16384 slots is 12288, too few for 20000 entries; 32768 slots allow 24576.
  EXPECT_EQ(s.buckets, 32768);  // grown from 8 slots, at most three quarters full
  EXPECT_LE(s.smallest_bucket, s.median_bucket);
  EXPECT_LE(s.median_bucket, s.biggest_bucket);
  EXPECT_LE(s.biggest_bucket, 12);  // the homes spread
}

TYPED_TEST(HashconsSets, CollidingHashesStayDistinctAndFound) {
  using Colliding = typename TypeParam::Colliding;
  typename Colliding::Table table(8);
  std::vector<Item> items(300);
  int64_t odd = 0;
  for (int k = 0; k < 300; ++k) {
    // The trailing number keeps the keys distinct, while the varying run of letters changes the
    // length and so the parity: k = 0 gives "a0", k = 10 gives "aaaa10".
    items[k].key = std::string(static_cast<size_t>(k % 7 + 1), 'a') + std::to_string(k);
    odd += static_cast<int64_t>(items[k].key.size() % 2);
    EXPECT_EQ(Colliding::hashcons(table, &items[k]), &items[k]);
  }
  for (int k = 0; k < 300; ++k) {
    Item probe{items[k].key};
    EXPECT_EQ(Colliding::hashcons(table, &probe), &items[k]) << k;
    EXPECT_EQ(items[k].id, k);
  }
  EXPECT_FALSE(Colliding::mem(table, Item{"absent"}));
  tavrin::Hashcons::Stats s = Colliding::stats(table);
  EXPECT_EQ(s.entries, 300);
  EXPECT_EQ(s.sum_bucket_lengths, 300);
  EXPECT_EQ(s.smallest_bucket, 0);
  // At three quarters full, 300 entries need at least 400 slots. Only two of them are homes, so
  // the median home is empty.
  EXPECT_EQ(s.median_bucket, 0);
  EXPECT_EQ(s.biggest_bucket, std::max(odd, 300 - odd));  // two homes hold every entry
  EXPECT_LE(s.entries * 4, s.buckets * 3);
}

// Slot arrays and arena chunks, small and big (mapped apart on Linux): zeroed, aligned,
// writable to their last byte and given back.
TEST(Hashcons, BlocksAreZeroedAlignedAndWritableToTheirEnd) {
  namespace D = tavrin::Hashcons::detail;
  for (bool huge : {true, false}) {
    // The sizes cover a tiny block, one just under the threshold, one exactly on it and one above
    // it that is no whole number of big blocks.
    for (size_t n : {size_t{24}, D::kBigBlock - 8, D::kBigBlock, D::kBigBlock * 3 + 4096 + 8}) {
      auto* p = static_cast<unsigned char*>(D::acquire_zeroed(n, huge));
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << n;
      EXPECT_EQ(std::count(p, p + n, 0), static_cast<std::ptrdiff_t>(n)) << n;
      p[0] = 1;
      p[n - 1] = 1;
      // Release is given the same size that was acquired.
      D::release(p, n);
    }
  }
}

TEST(UtilFlag, SixtyTwoFlagsThenFailure) {
  using namespace tavrin::Util;
  Flag::gen g = Flag::create(), other = Flag::create();
  // Flag k is the single bit 1 << k, from 1 up to 1 << 61.
  for (int k = 0; k < 62; ++k) EXPECT_EQ(Flag::get_new(g), int64_t{1} << k);
  // The second round shows that a failed request leaves the generator exhausted.
  for (int round = 0; round < 2; ++round) {
    try {
      Flag::get_new(g);
      FAIL() << "63rd flag handed out";
    } catch (const tavrin::Failure& e) {
      EXPECT_EQ(e.printed(), "Failure(\"TavrinUtil.Flag.get_new: too many flags allocated\")");
    }
  }
  // Generators share no state: this one still starts at 1 after g has run out.
  EXPECT_EQ(Flag::get_new(other), 1);
  EXPECT_EQ(Flag::get_new(other), 2);
}

}  // namespace
