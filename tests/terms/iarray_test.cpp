/*
 * Exercises the immutable array helpers: building, copying updates, traversal with a callback, and
 * bounds errors. Results are turned back into vectors for comparison. Where call order or the
 * number of calls matters, the callbacks log their arguments through a captured variable.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/IArray.h"

namespace {

namespace IA = tavrin::IArray;
using V = std::vector<int>;

IA::t<int> arr(V v) { return IA::of_list(v); }

TEST(IArray, BuildersAndCopies) {
  const auto a = arr({1, 2, 3});
  EXPECT_EQ(IA::to_list(IA::set(a, 1, 9)), (V{1, 9, 3}));
  // set returned a changed copy, so the original must still hold 2 at index 1.
  EXPECT_EQ(IA::to_list(a), (V{1, 2, 3}));
  struct Case {
    IA::t<int> got;
    V want;
  } cases[] = {
      {IA::append(IA::empty<int>(), IA::empty<int>()), {}},
      {IA::append(arr({1}), arr({2, 3})), {1, 2, 3}},
      {IA::singleton(4), {4}},
      {IA::doubleton(4, 5), {4, 5}},
      {IA::make(3, 7), {7, 7, 7}},
      {IA::make(0, 7), {}},
      {IA::map([](int x) { return x * 10; }, a), {10, 20, 30}},
      {IA::mapi([](int i, int x) { return i - x; }, a), {-1, -1, -1}},
      {IA::of_seq(IA::to_seq(a)), {1, 2, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(IA::to_list(c.got), c.want);
  EXPECT_EQ(IA::length(a), 3);
  EXPECT_EQ(IA::get(a, 2), 3);
}

TEST(IArray, AdoptsStorageByMove) {
  std::vector<std::string> v = {"a", "b"};
  // The buffer address is taken before the move. Finding the first element at the same address
  // afterwards shows that the storage was taken over, not copied.
  const std::string* data = v.data();
  auto a = IA::of_array_unsafe(std::move(v));
  EXPECT_EQ(&IA::get(a, 0), data);
  EXPECT_TRUE(v.empty());
}

TEST(IArray, TraversalOrder) {
  std::vector<int> seen;
  auto a = IA::init(4, [&](int i) { return seen.push_back(i), i * i; });
  EXPECT_EQ(seen, (V{0, 1, 2, 3}));
  EXPECT_EQ(IA::to_list(a), (V{0, 1, 4, 9}));
  EXPECT_EQ(IA::length(IA::init(0, [&](int i) { return seen.push_back(i), i; })), 0);
  // Still four entries: an array of length 0 never calls the function.
  EXPECT_EQ(seen.size(), 4u);

  EXPECT_EQ(IA::foldi([](int acc, int i, int x) { return acc + i * x; }, 0, arr({5, 6})), 6);
  EXPECT_EQ(IA::fold([](std::string acc, int x) { return acc + std::to_string(x); }, std::string(">"), arr({1, 2})),
            ">12");
  seen.clear();
  IA::iteri([&](int i, int x) { seen.push_back(i * 100 + x); }, arr({7, 8}));
  IA::iter([&](int x) { seen.push_back(x); }, arr({9}));
  // The index is scaled by 100: 0 * 100 + 7 = 7 and 1 * 100 + 8 = 108; then iter adds the 9.
  EXPECT_EQ(seen, (V{7, 108, 9}));
}

TEST(IArray, ForAllAndExistsStopEarly) {
  std::vector<int> tested;
  EXPECT_TRUE(IA::exists([&](int x) { return tested.push_back(x), x > 1; }, arr({1, 2, 3})));
  // 3 is never tested, because 2 already decides the answer.
  EXPECT_EQ(tested, (V{1, 2}));
  tested.clear();
  EXPECT_FALSE(IA::for_all([&](int x) { return tested.push_back(x), x < 2; }, arr({1, 2, 3})));
  EXPECT_EQ(tested, (V{1, 2}));
  EXPECT_TRUE(IA::for_all([](int) { return false; }, IA::empty<int>()));
  EXPECT_FALSE(IA::exists([](int) { return true; }, IA::empty<int>()));
}

TEST(IArray, Errors) {
  const auto a = arr({1, 2, 3});
  // The two indices just outside the valid range 0 to 2.
  for (int i : {-1, 3}) {
    EXPECT_THROW(IA::get(a, i), tavrin::InvalidArgument);
    EXPECT_THROW(IA::set(a, i, 0), tavrin::InvalidArgument);
  }
  try {
    IA::get(IA::empty<int>(), 0);
    FAIL();
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_EQ(e.text(), "index out of bounds");
  }
  EXPECT_THROW(IA::make(-1, 0), tavrin::InvalidArgument);
  int calls = 0;
  EXPECT_THROW(IA::init(-2, [&](int i) { return ++calls, i; }), tavrin::InvalidArgument);
  // For a negative length the function is still called once before the exception, so its side
  // effects happen.
  EXPECT_EQ(calls, 1);
}

}  // namespace
