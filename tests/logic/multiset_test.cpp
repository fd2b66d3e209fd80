/*
 * Checks the multiset template Make on small int elements: building, combining, comparing, finding
 * maximal elements and iterating. Counts are arbitrary-precision integers kept per distinct
 * element, and show renders a multiset as text such as {1: 2, 3: 1}, so that many expectations are
 * plain strings. Comparisons of single elements come in two kinds: the total order fixed by the
 * element type, which sorts the multiset, and a partial order passed to a call.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"
#include "src/logic/Multiset.h"

namespace {

namespace C = tavrin::Comparison;

struct IntElt {
  using t = int;
  static int compare(int a, int b) { return a < b ? -1 : a > b ? 1 : 0; }
};
struct RevElt {
  using t = int;
  static int compare(int a, int b) { return IntElt::compare(b, a); }
};
using M = tavrin::Multiset::Make<IntElt>;
using Ints = std::vector<int>;

// The difference serves as a three-way result; it cannot overflow for the small values used here.
C::t by_value(int x, int y) { return C::of_total(x - y); }
C::t all_incomparable(int, int) { return C::Incomparable; }
C::t all_equal(int, int) { return C::Eq; }

std::string show(const M::t& m) {
  tavrin::Buffer b;
  M::pp([](tavrin::Buffer& out, int x) { out += std::to_string(x); }, b, m);
  return b;
}

TEST(Multiset, ComparePartial) {
  using F = C::t (*)(int, int);
  struct Case {
    Ints l1, l2;
    F f;
    C::t want;
  } cases[] = {
      {{3}, {2, 2, 1}, by_value, C::Gt},
      {{2, 2}, {3}, by_value, C::Lt},
      {{1, 3}, {2, 2}, by_value, C::Gt},
      {{1, 2, 2}, {2, 1, 2}, by_value, C::Eq},
      {{}, {1}, by_value, C::Lt},
      {{1}, {}, by_value, C::Gt},
      {{1, 1}, {1}, by_value, C::Gt},
      {{1}, {2}, all_incomparable, C::Incomparable},
      {{4, 1}, {3, 2}, by_value, C::Gt},
      // Equal elements with different counts: the larger side keeps the difference.
      {{1, 2}, {3, 3}, all_equal, C::Eq},
      {{1}, {3, 3}, all_equal, C::Lt},
      {{1, 1, 1}, {3, 3}, all_equal, C::Gt},
      {{3, 3}, {1, 2}, all_equal, C::Eq},
  };
  // The multiset rule lets one greater element outweigh several smaller ones: {3} beats {2, 2, 1},
  // and 4 covers both 3 and 2. Under all_equal the number of copies decides, so {1} loses to {3,
  // 3} by 1 to 2.
  for (const auto& c : cases) {
    SCOPED_TRACE(show(M::of_list(c.l1)) + " vs " + show(M::of_list(c.l2)));
    EXPECT_EQ(M::compare_partial_l(c.f, c.l1, c.l2), c.want);
  }
}

TEST(Multiset, BuildersKeepSortedPositiveCounts) {
  M::t m = M::of_list({5, 1, 3, 1, 5, 5});
  EXPECT_EQ(show(m), "{1: 2, 3: 1, 5: 3}");
  // size counts distinct elements and cardinal counts copies, 2 + 1 + 3 = 6.
  EXPECT_EQ(M::size(m), 3);
  EXPECT_EQ(M::cardinal(m), 6);
  for (int x : {1, 3, 5}) EXPECT_TRUE(M::mem(m, x));
  for (int x : {0, 2, 6}) EXPECT_FALSE(M::mem(m, x));
  EXPECT_EQ(M::find(m, 5), 3);
  EXPECT_EQ(M::find(m, 4), 0);
  EXPECT_EQ(M::choose(m), 1);
  EXPECT_EQ(show(M::doubleton(2, 2)), "{2: 2}");
  // Adding zero copies must not leave an entry 4: 0 behind, since stored counts are positive.
  EXPECT_EQ(show(M::add_coeff(m, 4, 0)), show(m));
  EXPECT_EQ(show(M::of_list_coeffs({{2, 3}, {1, 1}, {2, 1}})), "{1: 1, 2: 4}");
  EXPECT_EQ(show(M::empty), "{}");
  EXPECT_THROW(M::choose(M::empty), tavrin::NotFound);
  EXPECT_THROW(M::add_coeff(m, 1, -1), tavrin::AssertFailure);

  mpz_class big("123456789012345678901234567890");
  M::t b = M::add_coeff(M::singleton(7), 7, big);
  // The count exceeds 64 bits, and the copy from singleton adds 1 to the last digit.
  EXPECT_EQ(show(b), "{7: 123456789012345678901234567891}");
  EXPECT_EQ(show(M::product(2, m)), "{1: 4, 3: 2, 5: 6}");
  EXPECT_TRUE(M::is_empty(M::product(0, m)));
  EXPECT_TRUE(M::is_empty(M::product(-3, m)));
}

TEST(Multiset, Combinations) {
  // As counts, a is {1: 2, 2: 1, 4: 1} and b is {1: 1, 2: 2, 3: 1}. Union takes the larger count,
  // intersection the smaller, and difference drops what falls to zero or below.
  M::t a = M::of_list({1, 1, 2, 4});
  M::t b = M::of_list({1, 2, 2, 3});
  struct Case {
    M::t got;
    std::string want;
  } cases[] = {
      {M::union_(a, b), "{1: 2, 2: 2, 3: 1, 4: 1}"},
      {M::intersection(a, b), "{1: 1, 2: 1}"},
      {M::sum(a, b), "{1: 3, 2: 3, 3: 1, 4: 1}"},
      {M::difference(a, b), "{1: 1, 4: 1}"},
      {M::difference(b, a), "{2: 1, 3: 1}"},
      {M::cancel(a, b).first, "{1: 1, 4: 1}"},
      {M::cancel(a, b).second, "{2: 1, 3: 1}"},
      {M::union_(a, M::empty), show(a)},
      {M::sum(M::empty, a), show(a)},
      {M::intersection(M::empty, a), "{}"},
      {M::intersection(a, M::empty), "{}"},
      {M::difference(M::empty, a), "{}"},
      {M::filter([](int x, const mpz_class& k) { return x > 1 || k > 1; }, a), show(a)},
      {M::filter([](int x, const mpz_class&) { return x != 1; }, a), "{2: 1, 4: 1}"},
      {M::map([](int x) { return x % 2; }, a), "{0: 2, 1: 2}"},
      {M::map_coeff([](int x, const mpz_class& k) { return mpz_class(k - x); }, a), "{1: 1}"},
      {M::filter_map(
           [](int x, const mpz_class& k) -> std::optional<M::Pair> {
             if (x == 2) return std::nullopt;
             return M::Pair(10 - x, k + 1);
           },
           a),
       "{6: 2, 9: 3}"},
      {M::flat_map([](int x) { return M::of_list({x, x, 0}); }, a), "{0: 1, 1: 2, 2: 2, 4: 2}"},
  };
  // In the flat_map row results merge by the larger count, not by adding: 0 comes from three
  // elements and still has count 1. In the map_coeff row, element 1 keeps 2 - 1 = 1, while element
  // 2 gets 1 - 2 = -1 and is dropped.
  for (const auto& c : cases) EXPECT_EQ(show(c.got), c.want);
  EXPECT_TRUE(M::eq(M::of_list({2, 1, 2}), M::of_list({1, 2, 2})));
  EXPECT_FALSE(M::eq(a, b));
  EXPECT_TRUE(M::for_all([](int x) { return x > 0; }, a));
  EXPECT_FALSE(M::exists([](int x) { return x > 4; }, a));
}

TEST(Multiset, TotalOrder) {
  struct Case {
    Ints l1, l2;
    int want;
  } cases[] = {
      {{}, {}, 0},        {{}, {1}, -1},        {{1}, {}, 1},       {{1, 1}, {1}, 1},
      {{1}, {1, 2}, -1},  {{2}, {1, 2}, -1},    {{1, 3}, {2, 3}, -1}, {{1, 2}, {2, 1}, 0},
      {{1, 2, 2}, {1, 1, 2}, 1},
  };
  for (const auto& c : cases) {
    // The expected signs follow from comparing the greatest elements first: {2} and {1, 2} agree
    // on 2, then the left has run out, so it is smaller.
    EXPECT_EQ(M::compare(M::of_list(c.l1), M::of_list(c.l2)), c.want) << show(M::of_list(c.l1)) << show(M::of_list(c.l2));
    EXPECT_EQ(M::compare(M::of_list(c.l2), M::of_list(c.l1)), -c.want);
  }
  using R = tavrin::Multiset::Make<RevElt>;
  EXPECT_EQ(R::compare(R::of_list({1}), R::of_list({1, 2})), -1);
}

TEST(Multiset, MaximalElements) {
  // Divisibility: 6 is above 2 and 3, 5 stands alone, 7 equals 7.
  auto divides = [](int x, int y) {
    // Must come first, because x % x is 0 and equal elements would otherwise come out as Gt.
    if (x == y) return C::Eq;
    if (x % y == 0) return C::Gt;
    if (y % x == 0) return C::Lt;
    return C::Incomparable;
  };
  M::t m = M::of_list({2, 3, 5, 6, 6, 7});
  std::vector<std::pair<int, std::string>> got;
  M::max_seq(divides, m, [&](int x, const mpz_class& k) { got.emplace_back(x, k.get_str()); });
  // Pins the order in which max_seq reports, 5, 7, 6, which is not ascending; max returns a
  // multiset and so is sorted again.
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{5, "1"}, {7, "1"}, {6, "2"}}));
  EXPECT_EQ(show(M::max(divides, m)), "{5: 1, 6: 2, 7: 1}");
  EXPECT_EQ(M::max_l(divides, {2, 3, 5, 6, 6, 7}), (Ints{6, 7, 5}));
  EXPECT_TRUE(M::is_max(divides, 6, m));
  EXPECT_FALSE(M::is_max(divides, 3, m));
  EXPECT_TRUE(M::max_l(divides, {}).empty());
}

TEST(Multiset, CopiesAndOverflow) {
  M::t m = M::of_list({2, 1, 2});
  Ints seen;
  M::iter([&](int x) { seen.push_back(x); }, m);
  EXPECT_EQ(seen, (Ints{1, 2, 2}));
  // Copies are folded one by one in ascending order: 1, then 12, then 122.
  EXPECT_EQ(M::fold([](int acc, int x) { return acc * 10 + x; }, 0, m), 122);
  EXPECT_EQ(tavrin::seq_to_vector(M::Seq::to_seq(m)), (Ints{1, 2, 2}));
  EXPECT_EQ(show(M::Seq::of_seq(m, tavrin::seq_of_vector(Ints{3, 1}))), "{1: 2, 2: 2, 3: 1}");
  auto coeffs = tavrin::seq_to_vector(M::Seq::to_coeffs(m));
  ASSERT_EQ(coeffs.size(), 2u);
  EXPECT_EQ(show(M::Seq::of_coeffs(M::empty, tavrin::seq_of_vector(coeffs))), show(m));
  EXPECT_EQ(M::fold_coeffs([](int acc, int x, const mpz_class& k) { return acc + x * static_cast<int>(k.get_si()); }, 0, m),
            5);

  M::t huge = M::add_coeff(M::singleton(1), 1, mpz_class("100000000000000000000000"));
  int calls = 0;
  EXPECT_THROW(M::iter([&](int) { ++calls; }, huge), tavrin::Multiset::Overflow);
  EXPECT_THROW(M::fold([](int a, int) { return a; }, 0, huge), tavrin::Multiset::Overflow);
  EXPECT_THROW(tavrin::seq_to_vector(M::Seq::to_seq(huge)), tavrin::Multiset::Overflow);
  // Overflow is raised before the first call, so the callback sees no partial walk.
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(M::cardinal(huge), mpz_class("100000000000000000000001"));
}

}  // namespace
