/*
 * Tests partial orders that grow step by step: an order is created over a list of elements,
 * enriched by comparison functions that are asked about open pairs, and then queried for
 * relations, totality and a sorted listing. Enriching changes the order in place and keeps it
 * transitively closed, while extend and copy return new values. Small cases with one-letter
 * elements fix the rules one at a time. The last test runs long random sequences against
 * reference::Order and also compares which pairs were asked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"
#include "src/logic/PartialOrder.h"
#include "tests/logic/partial_order_reference.h"

namespace {

namespace C = tavrin::Comparison;

// Element operations handed to Make. The two must agree: strings that are equal under eq give the
// same hash.
struct StrElt {
  using t = std::string;
  static bool eq(const t& a, const t& b) { return a == b; }
  static std::size_t hash(const t& a) { return std::hash<std::string>()(a); }
};
using PO = tavrin::PartialOrder::Make<StrElt>;

struct IntElt {
  using t = int;
  static bool eq(int a, int b) { return a == b; }
  static std::size_t hash(int a) { return static_cast<std::size_t>(a); }
};
using IPO = tavrin::PartialOrder::Make<IntElt>;

using Strs = std::vector<std::string>;

// A comparison given as a list of facts "x>y" (and "x=y"); everything else incomparable.
std::function<C::t(const std::string&, const std::string&)> facts(Strs fs, Strs* asked = nullptr) {
  // Captures the facts by value, so the function can outlive the argument, but holds `asked` as a
  // plain pointer, so that list must outlive the function.
  return [fs, asked](const std::string& x, const std::string& y) {
    // Logged before the lookup, so a pair answered Incomparable is recorded too.
    if (asked) asked->push_back(x + "," + y);
    for (const auto& f : fs) {
      // Names are one character each, at positions 0 and 2. The first matching fact wins, and it
      // is read in both directions: with "c>a", the question (a, c) gives Lt.
      std::string a = f.substr(0, 1), op = f.substr(1, 1), b = f.substr(2, 1);
      if (op == "=" && ((a == x && b == y) || (a == y && b == x))) return C::Eq;
      if (op == ">" && a == x && b == y) return C::Gt;
      if (op == ">" && a == y && b == x) return C::Lt;
    }
    return C::Incomparable;
  };
}

TEST(PartialOrder, EmptyOrderIsTotal) {
  PO::t o = PO::create({});
  EXPECT_EQ(PO::size(o), 0);
  EXPECT_TRUE(PO::is_total(o));
  EXPECT_EQ(PO::is_total_details(o).tag, PO::Details::total);
  EXPECT_TRUE(PO::elements(o).empty());
  EXPECT_TRUE(PO::pairs(o).empty());
}

TEST(PartialOrder, RepeatedElementsCountOnceAtFirstPosition) {
  PO::t o = PO::create({"b", "a", "b", "c", "a"});
  EXPECT_EQ(PO::size(o), 3);
  EXPECT_EQ(*o.elements, (Strs{"b", "a", "c"}));

  // Extending by known elements keeps size and relations and clears the total flag.
  PO::enrich(o, facts({"a>b", "b>c"}));
  // The order is total at this point, so the lowered flag below comes from extend and not from a
  // missing relation.
  ASSERT_TRUE(PO::is_total(o));
  PO::t same = PO::extend(o, {"c", "a"});
  EXPECT_EQ(PO::size(same), 3);
  EXPECT_FALSE(same.total);
  EXPECT_EQ(PO::pairs(same), PO::pairs(o));

  // A repeated new element is counted once, and the new one is unrelated.
  PO::t more = PO::extend(o, {"d", "a", "d"});
  EXPECT_EQ(PO::size(more), 4);
  EXPECT_EQ(*more.elements, (Strs{"b", "a", "c", "d"}));
  // Not stated as a fact: a > c follows from a > b and b > c, and extend carries it over.
  EXPECT_EQ(PO::compare(more, "a", "c"), C::Gt);
  EXPECT_EQ(PO::compare(more, "d", "a"), C::Incomparable);
  EXPECT_EQ(PO::size(o), 3);
}

TEST(PartialOrder, EarlierDecisionsCloseLaterPairs) {
  PO::t o = PO::create({"a", "b", "c"});
  PO::enrich(o, facts({"a>b"}));
  Strs asked;
  // The fact b>c contradicts the closure. It does no harm because its pair is already settled when
  // the scan gets there.
  PO::enrich(o, facts({"c>a", "b>c"}, &asked));
  // (a, c) is asked first; c > a closes c > b, so (b, c) is never asked.
  EXPECT_EQ(asked, (Strs{"a,c"}));
  EXPECT_EQ(PO::compare(o, "c", "b"), C::Gt);
  EXPECT_EQ(PO::compare(o, "b", "c"), C::Lt);
  EXPECT_TRUE(PO::is_total(o));
  EXPECT_EQ(PO::elements(o), (Strs{"c", "a", "b"}));
  using P = std::pair<std::string, std::string>;
  // Found in scan order a>b, c>a, c>b; listed last found first.
  EXPECT_EQ(PO::pairs(o), (std::vector<P>{{"c", "b"}, {"c", "a"}, {"a", "b"}}));
}

// Pairs are scanned as (a,b), (a,c), (b,c), and the first one related both ways or not at all is
// reported. With "b=c" alone the answer is therefore the unordered (a,b), not the equal (b,c).
// With "a>b" and "b=c", closure also gives a > c, which leaves (b,c) as the first offender.
TEST(PartialOrder, TotalityDetailsNameFirstOffendingPair) {
  struct Case {
    Strs facts;
    PO::Details::Tag tag;
    std::string first, second;
  } cases[] = {
      {{"a>b", "b>c"}, PO::Details::total, "", ""},
      {{"a=b"}, PO::Details::eq, "a", "b"},
      {{"a>b", "b=c"}, PO::Details::eq, "b", "c"},
      {{"b=c"}, PO::Details::unordered, "a", "b"},
      {{"a>c"}, PO::Details::unordered, "a", "b"},
  };
  for (const auto& c : cases) {
    PO::t o = PO::create({"a", "b", "c"});
    PO::enrich(o, facts(c.facts));
    auto d = PO::is_total_details(o);
    SCOPED_TRACE(c.facts[0]);
    EXPECT_EQ(d.tag, c.tag);
    EXPECT_EQ(PO::is_total(o), c.tag == PO::Details::total);
    if (c.tag != PO::Details::total) {
      ASSERT_TRUE(d.pair.has_value());
      EXPECT_EQ(d.pair->first, c.first);
      EXPECT_EQ(d.pair->second, c.second);
      // A failed totality check must leave the flag down, otherwise later enriching could be cut
      // short.
      EXPECT_FALSE(o.total);
    }
  }
}

TEST(PartialOrder, TotalFlagFreezesTheOrder) {
  PO::t o = PO::create({"a", "b"});
  PO::enrich(o, facts({"a>b"}));
  ASSERT_TRUE(PO::is_total(o));
  PO::t c = PO::copy(o);
  // The pair is already decided as a > b, so the claim of equality has nothing left to answer.
  PO::enrich(o, facts({"b=a"}));
  EXPECT_EQ(PO::compare(o, "a", "b"), C::Gt);
  EXPECT_TRUE(c.total);
}

TEST(PartialOrder, CopyHasItsOwnMatrix) {
  // Enriching the copy must not show in the source. The element table may be common to both, since
  // copying adds no elements.
  PO::t o = PO::create({"a", "b", "c"});
  PO::t c = PO::copy(o);
  PO::enrich(c, facts({"a>b"}));
  EXPECT_EQ(PO::compare(c, "a", "b"), C::Gt);
  EXPECT_EQ(PO::compare(o, "a", "b"), C::Incomparable);
  EXPECT_EQ(o.table, c.table);
}

TEST(PartialOrder, CompleteTreatsZeroAsOpen) {
  IPO::t o = IPO::create({3, 1, 2});
  // Decides just 2 > 1, because 1 - 2 is negative; both pairs with 3 return 0 and stay open rather
  // than becoming equal. The second call then fills those two.
  IPO::complete(o, [](int x, int y) { return (x == 3 || y == 3) ? 0 : x - y; });
  EXPECT_FALSE(IPO::is_total(o));
  EXPECT_EQ(IPO::compare(o, 3, 1), C::Incomparable);
  IPO::complete(o, [](int x, int y) { return x - y; });
  EXPECT_TRUE(IPO::is_total(o));
  EXPECT_EQ(IPO::elements(o), (std::vector<int>{3, 2, 1}));
}

TEST(PartialOrder, ElementsKeepIndexOrderForOpenPairs) {
  PO::t o = PO::create({"a", "b", "c", "d"});
  PO::enrich(o, facts({"d>c"}));
  // d moves ahead of c and stops at b, with which it has no relation.
  EXPECT_EQ(PO::elements(o), (Strs{"a", "b", "d", "c"}));
}

TEST(PartialOrder, Failures) {
  PO::t o = PO::create({"a", "b", "c"});
  EXPECT_THROW(PO::compare(o, "a", "z"), tavrin::NotFound);
  EXPECT_THROW(PO::compare(o, "z", "a"), tavrin::NotFound);

  // A comparison that raises keeps the decisions made before it, closed.
  auto cmp = [](const std::string& x, const std::string& y) {
    // (a, b) is answered, then (a, c) throws before (b, c) is reached. The b > c answer would have
    // closed a > c, so that pair must still be open afterwards.
    if (x == "a" && y == "b") return C::Gt;
    if (x == "b" && y == "c") return C::Gt;
    throw tavrin::Failure("stop");
  };
  EXPECT_THROW(PO::enrich(o, cmp), tavrin::Failure);
  EXPECT_EQ(PO::compare(o, "a", "b"), C::Gt);
  EXPECT_EQ(PO::compare(o, "a", "c"), C::Incomparable);

  // Valid rows are 0 to 1 and valid columns 0 to 2, so the calls below try the first row past the
  // end, the first column past the end and a negative row.
  tavrin::PartialOrder::BoolMatrix m(2, 3);
  try {
    m.set(2, 0);
    FAIL();
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_EQ(e.text(), "index out of bounds");
  }
  EXPECT_THROW(m.get(0, 3), tavrin::InvalidArgument);
  EXPECT_THROW(m.get(-1, 0), tavrin::InvalidArgument);
}

// Random comparisons of several kinds: sparse random answers, ranks with ties
// (left open or made equal), and the index order, which completes any order.
std::function<C::t(int, int)> random_comparison(std::mt19937& rng, int n) {
  // Answers are drawn in advance into a shared table, so the order under test and the model get
  // the same reply for a pair, and asking consumes no random numbers.
  auto answers = std::make_shared<std::vector<C::t>>(static_cast<size_t>(n * n));
  unsigned kind = rng() % 4;
  unsigned density = rng() % 100;
  std::vector<int> rank(static_cast<size_t>(n));
  int ranks = 1 + static_cast<int>(rng() % 6);
  // Ranks run from 0 to at most 5. About one element in seven is shifted by -100, which makes it
  // negative whatever its rank was.
  for (auto& r : rank) r = static_cast<int>(rng() % static_cast<unsigned>(ranks)) - (rng() % 7 == 0 ? 100 : 0);
  for (int x = 0; x < n; ++x)
    for (int y = 0; y < n; ++y) {
      C::t& a = (*answers)[static_cast<size_t>(x * n + y)];
      int rx = rank[static_cast<size_t>(x)], ry = rank[static_cast<size_t>(y)];
      unsigned r = rng() % 1000;
      switch (kind) {
        case 0:
          // With density 50, r below 50 gives Gt, 50 to 99 Lt, 100 to 104 Eq, and the rest stay
          // open. (x, y) and (y, x) are drawn separately and may disagree.
          a = r < density ? C::Gt : r < 2 * density ? C::Lt : r < 2 * density + 5 ? C::Eq : C::Incomparable;
          break;
        case 1:  // unranked (negative) elements are open against all others
          a = rx < 0 || ry < 0 || rx == ry ? C::Incomparable : C::of_total(rx - ry);
          break;
        case 2:
          // Here the smaller rank is greater, the reverse of case 1, and about 2% of the tied
          // draws answer Eq.
          a = rx == ry && r < 20 ? C::Eq : rx == ry ? C::Incomparable : C::of_total(ry - rx);
          break;
        default:
          a = C::of_total(y - x);
      }
    }
  return [answers, n](int x, int y) { return (*answers)[static_cast<size_t>(x * n + y)]; };
}

TEST(PartialOrder, MatchesPlainModelOnRandomOrders) {
  // The fixed seed replays the same rounds, so a reported round number can be reproduced.
  std::mt19937 rng(12345);
  for (int round = 0; round < 400; ++round) {
    int n = 1 + static_cast<int>(rng() % 140);  // crosses two 64-bit word boundaries
    std::vector<int> elts(static_cast<size_t>(n));
    // Each element equals its index, so values passed to the comparison match the model's row and
    // column numbers.
    for (int k = 0; k < n; ++k) elts[static_cast<size_t>(k)] = k;
    IPO::t o = IPO::create(elts);
    reference::Order ref(n);
    std::vector<std::pair<int, int>> asked;
    int passes = 1 + static_cast<int>(rng() % 4);
    for (int pass = 0; pass < passes; ++pass) {
      auto cmp = random_comparison(rng, n);
      IPO::enrich(o, [&](int x, int y) {
        asked.emplace_back(x, y);
        return cmp(x, y);
      });
      ref.enrich(cmp);
      if (rng() % 3 == 0) o = IPO::extend(o, elts);  // same elements, relations carried over
    }
    // Same pairs in the same order: this catches a closure that settles a pair too late or too
    // early, even where the final matrix would agree.
    ASSERT_EQ(asked, ref.asked) << "round " << round;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) ASSERT_EQ(o.matrix.get(i, j), ref.get(i, j)) << n << " " << i << " " << j;
    ASSERT_EQ(IPO::pairs(o), ref.pairs());

    auto d = IPO::is_total_details(o);
    auto bad = ref.offending();
    ASSERT_EQ(d.tag == IPO::Details::total, !bad.has_value()) << "round " << round;
    if (bad) {
      ASSERT_EQ(d.tag == IPO::Details::eq, bad->second);
      ASSERT_EQ(*d.pair, bad->first);
    }
    ASSERT_EQ(IPO::elements(o), ref.elements()) << "round " << round;
    // is_total may raise the total flag, so the listing is compared again after it to show that
    // the flag does not change the result.
    ASSERT_EQ(IPO::is_total(o), !bad.has_value());
    ASSERT_EQ(IPO::elements(o), ref.elements()) << "round " << round;
  }
}

}  // namespace
