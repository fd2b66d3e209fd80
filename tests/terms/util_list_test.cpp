/*
 * Checks the list, array, string and composition helpers of tavrin::Util against small literal
 * inputs whose results can be worked out by hand. Most tests compare a returned value with a table
 * row or a literal; the others record callback arguments to pin down evaluation order, or collect
 * exception texts. Several helpers return their results in reverse, so the expected lists fix the
 * order as well as the contents. Failures fall into two groups: exceptions compared by their
 * printed text, and broken preconditions that raise AssertFailure. The tests share no mutable
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/UtilList.h"

namespace U = tavrin::Util;
using VI = std::vector<int>;
using VS = std::vector<std::string>;

namespace {
// Comparing twice instead of subtracting cannot overflow, and it yields exactly -1, 0 or 1, which
// the expected values in Comparisons rely on.
int cmp_int(const int& a, const int& b) { return (a > b) - (a < b); }
bool eq_int(const int& a, const int& b) { return a == b; }

// Turns a raised tavrin::Exception into its printed text, so that errors can sit in a table. A
// call that returns normally gives "no error", which matches no expected text; an exception of
// another type escapes and fails the test.
template <class F>
std::string error_text(F f) {
  try {
    f();
  } catch (const tavrin::Exception& e) {
    return e.printed();
  }
  return "no error";
}
}  // namespace

TEST(UtilList, Comparisons) {
  struct Case {
    VI a, b;
    int want;
  } cases[] = {
      {{}, {}, 0}, {{}, {1}, -1}, {{1}, {}, 1}, {{1, 2}, {1}, 1}, {{1, 2}, {1, 3}, -1}, {{2}, {1, 9}, 1},
  };
  // The first differing element decides before length does: {2} against {1, 9} gives 1 although it
  // is shorter. Length matters only when one list is a prefix of the other.
  for (const auto& c : cases) {
    EXPECT_EQ(U::lexicograph(cmp_int, c.a, c.b), c.want);
    EXPECT_EQ(U::opposite_order([](const VI& x, const VI& y) { return U::lexicograph(cmp_int, x, y); }, c.a, c.b),
              -c.want);
  }
  // The first non-zero value comes back unchanged: -3 is not reduced to -1, and the later 2 is
  // ignored.
  EXPECT_EQ(U::lexicograph_combine({0, 0, -3, 2}), -3);
  EXPECT_EQ(U::lexicograph_combine({0, 0}), 0);
  // Plain negation of INT_MIN overflows int, so the reversed order has to give INT_MAX here.
  EXPECT_EQ(U::opposite_order([](int, int) { return INT_MIN; }, 0, 0), INT_MAX);
}

TEST(UtilList, IndexedAccessAndErrors) {
  VI l = {10, 20, 30};
  EXPECT_EQ(U::list_get(l, 2), 30);
  EXPECT_EQ(U::list_set(l, 1, 99), (VI{10, 99, 30}));
  EXPECT_EQ(U::list_remove(l, 0), (VI{20, 30}));
  // Setting and removing return new lists; the source keeps its three elements.
  EXPECT_EQ(l, (VI{10, 20, 30}));
  // The lambdas run while the array is being initialised, so every text is collected before the
  // loop compares any. Index -1 on an empty list reports the same error as an index that is too
  // high, while on a non-empty list it is a Failure. In the first str_sub row "ab" runs out after
  // two matching characters, which raises instead of returning false.
  struct Case {
    std::string got, want;
  } cases[] = {
      {error_text([&] { U::list_get(l, 3); }), "Not_found"},
      {error_text([&] { U::list_get(VI{}, -1); }), "Not_found"},
      {error_text([&] { U::list_get(l, -1); }), "Failure(\"error in list_get\")"},
      {error_text([&] { U::list_set(l, 3, 0); }), "Invalid_argument(\"index too high\")"},
      {error_text([&] { U::list_set(VI{}, -1, 0); }), "Invalid_argument(\"index too high\")"},
      {error_text([&] { U::list_set(l, -1, 0); }), "Failure(\"error in list_set\")"},
      {error_text([&] { U::list_remove(l, 5); }), "Invalid_argument(\"index too high\")"},
      {error_text([&] { U::list_remove(l, -2); }), "Failure(\"error in list_remove\")"},
      {error_text([&] { U::array_forall2(eq_int, VI{1}, VI{1, 2}); }), "Invalid_argument(\"array_forall2\")"},
      {error_text([&] { U::str_sub("abc", 0, "ab", 0); }), "Invalid_argument(\"index out of bounds\")"},
      {error_text([&] { U::str_sub("abc", -1, "abc", 0); }), "Invalid_argument(\"index out of bounds\")"},
      {error_text([&] { U::str_sub("abc", 0, "abc", -1); }), "Invalid_argument(\"index out of bounds\")"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(UtilList, PreconditionsAreAssertions) {
  VI l = {1};
  // A negative count is refused only when there are elements left: the same -1 on an empty list
  // returns an empty list.
  EXPECT_THROW(U::list_take(-1, l), tavrin::AssertFailure);
  EXPECT_THROW(U::list_drop(-1, l), tavrin::AssertFailure);
  EXPECT_TRUE(U::list_take(-1, VI{}).empty());
  EXPECT_TRUE(U::list_drop(-1, VI{}).empty());
  EXPECT_THROW(U::list_range(3, 2), tavrin::AssertFailure);
  EXPECT_THROW(U::times(-1, [] { return 0; }), tavrin::AssertFailure);
  EXPECT_THROW(U::str_split("", "abc"), tavrin::AssertFailure);
  EXPECT_THROW(U::str_repeat("ab", -1), tavrin::AssertFailure);
  EXPECT_THROW(U::str_repeat("", 2), tavrin::AssertFailure);
  EXPECT_THROW(U::str_find("a", "abc", -1), tavrin::AssertFailure);
}

TEST(UtilList, SetOperationsAndOrders) {
  // The last occurrence of a value is the one kept, so {1, 2, 1} becomes {2, 1} and not {1, 2}.
  EXPECT_EQ(U::list_uniq(eq_int, VI{1, 2, 1}), (VI{2, 1}));
  EXPECT_EQ(U::list_uniq(eq_int, VI{3, 3, 4, 3}), (VI{4, 3}));
  EXPECT_EQ(U::list_union(eq_int, VI{1, 2}, VI{2, 3}), (VI{1, 2, 3}));
  EXPECT_EQ(U::list_inter(eq_int, VI{1, 2}, VI{2, 3}), (VI{2}));
  EXPECT_TRUE(U::list_subset(eq_int, VI{2, 1}, VI{1, 2, 3}));
  EXPECT_FALSE(U::list_subset(eq_int, VI{4}, VI{1}));
  EXPECT_TRUE(U::list_mem(eq_int, 2, VI{1, 2}));
  // The inputs ascend but the merged list descends. Equal elements collapse to one, whether they
  // meet across the lists, as the 2 in {1, 2} and {2, 3}, or repeat inside one, as in {2, 2, 3}.
  struct Merge {
    VI a, b, want;
  } merges[] = {
      {{1, 3, 5}, {2, 4}, {5, 4, 3, 2, 1}},
      {{1, 2}, {2, 3}, {3, 2, 1}},
      {{2}, {2, 2, 3}, {3, 2}},
      {{}, {1, 2}, {2, 1}},
      {{1, 2}, {}, {2, 1}},
  };
  for (const auto& m : merges) EXPECT_EQ(U::list_merge(cmp_int, m.a, m.b), m.want);
  using P = std::pair<int, char>;
  // The product starts with the pair of last elements, the reverse of the order in which
  // list_fold_product visits its pairs.
  EXPECT_EQ(U::list_product(VI{1, 2}, std::vector<char>{'a', 'b'}),
            (std::vector<P>{{2, 'b'}, {2, 'a'}, {1, 'b'}, {1, 'a'}}));
  using PI = std::pair<int, int>;
  // Each pair takes an earlier element with a later one, so three elements give three pairs and a
  // single element gives none.
  EXPECT_EQ(U::list_diagonal(VI{1, 2, 3}), (std::vector<PI>{{2, 3}, {1, 3}, {1, 2}}));
  EXPECT_TRUE(U::list_diagonal(VI{1}).empty());
  // The first list drives the outer loop. Each step writes x * 10 + y, so 1 with 3 appears as 13
  // and the text shows the visiting order.
  EXPECT_EQ(U::list_fold_product(VI{1, 2}, VI{3, 4}, std::string(),
                                 [](std::string acc, int x, int y) { return acc + std::to_string(x * 10 + y) + " "; }),
            "13 14 23 24 ");
  // The remaining elements come back reversed. Index -1 matches no position, so nothing is dropped
  // and {a, b} becomes {b, a}.
  EXPECT_EQ(U::array_except_idx(std::vector<char>{'a', 'b', 'c'}, 1), (std::vector<char>{'c', 'a'}));
  EXPECT_EQ(U::array_except_idx(std::vector<char>{'a', 'b'}, -1), (std::vector<char>{'b', 'a'}));
}

TEST(UtilList, SplitTakeDropRange) {
  VI l = {1, 2, 3};
  struct Case {
    std::int64_t n;
    VI pre, rest;
  } cases[] = {{0, {}, {1, 2, 3}}, {2, {1, 2}, {3}}, {3, {1, 2, 3}, {}}, {7, {1, 2, 3}, {}}, {-1, {1, 2, 3}, {}}};
  for (const auto& c : cases) {
    auto [pre, rest] = U::list_split_at(c.n, l);
    EXPECT_EQ(pre, c.pre) << c.n;
    EXPECT_EQ(rest, c.rest) << c.n;
    // Splitting accepts -1 and puts the whole list in the first part, but take and drop would
    // raise AssertFailure for it on this non-empty list.
    if (c.n >= 0) {
      EXPECT_EQ(U::list_take(c.n, l), c.pre);
      EXPECT_EQ(U::list_drop(c.n, l), c.rest);
    }
  }
  // The upper bound is excluded, so equal bounds give an empty range.
  EXPECT_EQ(U::list_range(-1, 2), (std::vector<std::int64_t>{-1, 0, 1}));
  EXPECT_TRUE(U::list_range(4, 4).empty());
}

TEST(UtilList, CallbackOrders) {
  std::vector<std::int64_t> calls;
  VS mapped = U::list_mapi(VS{"a", "b", "c"}, [&](std::int64_t i, const std::string& x) {
    calls.push_back(i);
    return x + std::to_string(i);
  });
  EXPECT_EQ(mapped, (VS{"a0", "b1", "c2"}));
  // The callback runs from the last index to the first, although the mapped list keeps the input
  // order. A callback with side effects depends on this.
  EXPECT_EQ(calls, (std::vector<std::int64_t>{2, 1, 0}));

  int counter = 0;
  // The counter hands out 0, 1, 2, and the value of the first call ends up last in the result.
  EXPECT_EQ(U::times(3, [&] { return counter++; }), (VI{2, 1, 0}));

  calls.clear();
  U::list_iteri(VS{"x", "y"}, [&](std::int64_t i, const std::string&) { calls.push_back(i); });
  EXPECT_EQ(calls, (std::vector<std::int64_t>{0, 1}));
  EXPECT_EQ(U::list_foldi([](std::string acc, std::int64_t i, int x) { return acc + std::to_string(i) + ":" +
                                                                              std::to_string(x) + " "; },
                          std::string(), VI{7, 8}),
            "0:7 1:8 ");
  // The index weighs each element: 0*5 + 1*6 + 2*7 = 20.
  EXPECT_EQ(U::array_foldi([](int acc, std::int64_t i, int x) { return acc + static_cast<int>(i) * x; }, 0, VI{5, 6, 7}),
            20);

  VI seen;
  // Records the argument before deciding, so seen also lists the odd values that are dropped from
  // the result.
  auto half = [&](const int& x) -> std::optional<int> {
    seen.push_back(x);
    if (x % 2 == 0) return x / 2;
    return std::nullopt;
  };
  EXPECT_EQ(U::list_fmap(half, VI{4, 1, 8, 3}), (VI{2, 4}));
  EXPECT_EQ(seen, (VI{4, 1, 8, 3}));
  EXPECT_TRUE(U::list_fmap(half, VI{1, 3}).empty());
  // Parentheses select the constructor that makes x copies of x; braces would build a two-element
  // list. The 0 therefore contributes nothing.
  EXPECT_EQ(U::list_flatmap([](const int& x) { return VI(static_cast<size_t>(x), x); }, VI{2, 0, 1}), (VI{2, 2, 1}));
  EXPECT_TRUE(U::list_flatmap([](const int& x) { return VI{x}; }, VI{}).empty());

  auto found = U::list_find([](const int& x) { return x > 1; }, VI{1, 5, 9});
  ASSERT_TRUE(found.has_value());
  // The result pairs the position with the element. The search stops at 5, at index 1, although 9
  // would match too.
  EXPECT_EQ(*found, (std::pair<std::int64_t, int>{1, 5}));
  EXPECT_FALSE(U::list_find([](const int& x) { return x > 9; }, VI{1}).has_value());
  EXPECT_EQ(U::list_pos(VS{"p", "q"}), (std::vector<std::pair<std::string, std::int64_t>>{{"p", 0}, {"q", 1}}));

  seen.clear();
  auto pos = [&](const int& x) {
    seen.push_back(x);
    return x > 0;
  };
  EXPECT_FALSE(U::array_forall(pos, VI{1, -1, 2}));
  EXPECT_TRUE(U::array_exists(pos, VI{-1, 3, 4}));
  // Both searches stop early: the first at -1 without reaching 2, the second at 3 without reaching
  // 4.
  EXPECT_EQ(seen, (VI{1, -1, -1, 3}));
  EXPECT_TRUE(U::array_forall(pos, VI{}));
  EXPECT_TRUE(U::array_forall2(eq_int, VI{1, 2}, VI{1, 2}));
  EXPECT_FALSE(U::array_forall2(eq_int, VI{1, 2}, VI{1, 3}));
}

TEST(UtilList, ShuffleIsAPermutation) {
  // The values must be distinct, because a repeated value could make the position check below fail
  // even though its element had moved.
  VI a = {1, 2, 3, 4, 5, 6, 7, 8};
  VI b = a;
  U::array_shuffle(b);
  // j is drawn below i, so no element stays in place.
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NE(a[i], b[i]);
  // The original is ascending, so sorting the shuffled copy gives it back only if no element was
  // lost or repeated.
  std::sort(b.begin(), b.end());
  EXPECT_EQ(a, b);
  VI s = U::list_shuffle(a);
  std::sort(s.begin(), s.end());
  EXPECT_EQ(s, a);
  EXPECT_EQ(U::list_shuffle(VI{}), VI{});
}

TEST(UtilList, Strings) {
  // Empty fields are kept, so n separators give n + 1 fields and an empty string gives one.
  // Matches do not overlap: "aa" takes the first two characters of "aaa" and leaves "a".
  struct Split {
    const char* sep;
    const char* s;
    VS want;
  } splits[] = {
      {",", "a,,b", {"a", "", "b"}}, {",", "a,", {"a", ""}}, {",", "", {""}},
      {",", ",a", {"", "a"}},        {"::", "x::y:z", {"x", "y:z"}}, {"aa", "aaa", {"", "a"}},
  };
  for (const auto& c : splits) EXPECT_EQ(U::str_split(c.sep, c.s), c.want) << c.s;
  // A start equal to the length is allowed and finds nothing, as in the second row. Positions
  // count from the beginning of the string, so searching "abab" from 1 gives 2.
  struct Find {
    const char* sub;
    const char* s;
    std::int64_t start, want;
  } finds[] = {
      {"b", "ab", 0, 1}, {"b", "ab", 2, -1}, {"ab", "abab", 1, 2}, {"", "ab", 0, 0}, {"abc", "ab", 0, -1}, {"x", "ab", 0, -1},
  };
  for (const auto& c : finds) EXPECT_EQ(U::str_find(c.sub, c.s, c.start), c.want) << c.sub << " " << c.s;
  // Everything from the first offset to the end of the first string must match the second string
  // at its own offset: "bc" against "abcd" from 1.
  EXPECT_TRUE(U::str_sub("bc", 0, "abcd", 1));
  EXPECT_FALSE(U::str_sub("xc", 0, "abc", 1));
  EXPECT_TRUE(U::str_sub("abc", 1, "bc", 0));
  EXPECT_EQ(U::str_repeat("ab", 3), "ababab");
  EXPECT_EQ(U::str_repeat("ab", 0), "");
  EXPECT_TRUE(U::str_prefix("ab", "abc"));
  EXPECT_TRUE(U::str_prefix("", "abc"));
  // A prefix longer than the string is simply false, whereas str_sub raises when its second string
  // runs out.
  EXPECT_FALSE(U::str_prefix("abcd", "abc"));
  EXPECT_FALSE(U::str_prefix("b", "abc"));
}

TEST(UtilList, Composition) {
  // The two functions do not commute, so the order shows: then gives (3 + 1) * 2 = 8, after gives
  // 3 * 2 + 1 = 7.
  auto inc = [](int x) { return x + 1; };
  auto dbl = [](int x) { return x * 2; };
  EXPECT_EQ(U::Infix::apply(3, inc), 4);
  EXPECT_EQ(U::Infix::then(inc, dbl)(3), 8);
  EXPECT_EQ(U::Infix::after(inc, dbl)(3), 7);
}
