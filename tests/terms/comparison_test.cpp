/*
 * Checks a four-valued comparison result: its text, integer and reversed forms, how two results
 * merge, and how comparators are chained. The first two tests look up expected values by position,
 * following one shared array of results. Later ones also count or log calls, because which
 * comparator runs is checked along with the answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"

namespace C = tavrin::Comparison;

namespace {
const C::t all[] = {C::Lt, C::Eq, C::Gt, C::Incomparable};
}

TEST(Comparison, TextTotalAndOpposite) {
  const char* texts[] = {"=<=", "===", "=>=", "=?="};
  // Eq and Incomparable both become 0, and 0 reads back as Eq, so a trip through integers loses
  // Incomparable.
  const int totals[] = {-1, 0, 1, 0};
  const C::t opps[] = {C::Gt, C::Eq, C::Lt, C::Incomparable};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(C::to_string(all[i]), texts[i]);
    EXPECT_EQ(C::to_total(all[i]), totals[i]);
    EXPECT_EQ(C::opp(all[i]), opps[i]);
    EXPECT_EQ(C::opp(C::opp(all[i])), all[i]);
  }
  EXPECT_EQ(C::of_total(42), C::Gt);
  EXPECT_EQ(C::of_total(-7), C::Lt);
  EXPECT_EQ(C::of_total(0), C::Eq);
  EXPECT_EQ(C::of_total(INT64_MIN), C::Lt);
}

TEST(Comparison, CombineTable) {
  // Row c1, column c2; X marks the contradiction.
  const char* table[4] = {"L..L", ".E.E", "..GG", "LEGI"};
  // Row "L..L" means Lt merged with Lt or Incomparable gives Lt, while Eq or Gt throws;
  // Incomparable leaves the other operand unchanged.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      char want = table[i][j];
      if (want == '.') {
        try {
          C::combine(all[i], all[j]);
          ADD_FAILURE() << i << "," << j;
        } catch (const tavrin::InvalidArgument& e) {
          EXPECT_EQ(std::string(e.text()), "inconsistent comparisons");
        }
      } else {
        C::t w = want == 'L' ? C::Lt : want == 'E' ? C::Eq : want == 'G' ? C::Gt : C::Incomparable;
        EXPECT_EQ(C::combine(all[i], all[j]), w) << i << "," << j;
      }
    }
  }
}

TEST(Comparison, LexicoFallsThroughOnlyOnIncomparable) {
  // Eq counts as decided here, unlike in then_cmp, where it hands over to the second comparator.
  EXPECT_EQ(C::lexico(C::Eq, C::Gt), C::Eq);
  EXPECT_EQ(C::lexico(C::Incomparable, C::Gt), C::Gt);
  EXPECT_EQ(C::lexico(C::Lt, C::Gt), C::Lt);
  EXPECT_EQ(C::Incomparable | C::Lt, C::Lt);
  EXPECT_EQ(C::Gt | C::Lt, C::Gt);
}

TEST(Comparison, ThenCmpCallsSecondOnlyOnEq) {
  int g_calls = 0;
  auto g = [&](int, int) {
    ++g_calls;
    return C::Lt;
  };
  // Integer division compares the tens: 25 and 13 give 2 - 1 = 1, so Gt; 15 and 13 give 0, so g
  // decides.
  auto by_first = [](int x, int y) { return C::of_total(x / 10 - y / 10); };
  auto f = C::then_cmp(by_first, g);
  EXPECT_EQ(f(25, 13), C::Gt);
  EXPECT_EQ(g_calls, 0);
  EXPECT_EQ(f(15, 13), C::Lt);
  EXPECT_EQ(g_calls, 1);
}

TEST(Comparison, ChainRunsNextLinkOnIncomparable) {
  std::vector<std::string> log;
  auto link = [&](std::string name, C::t res) {
    // name and res are copied because they die when link returns; log is held by reference and
    // must outlive the chain.
    return std::function<C::t(const int&, const int&)>([&log, name, res](const int&, const int&) {
      log.push_back(name);
      return res;
    });
  };
  auto chain = C::then_chain(link("a", C::Incomparable),
                             C::then_chain(link("b", C::Gt), C::last(link("c", C::Lt))));
  EXPECT_EQ(C::call(chain, 1, 2), C::Gt);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
  log.clear();
  auto all_undecided = C::then_chain(link("a", C::Incomparable), C::last(link("c", C::Incomparable)));
  EXPECT_EQ(C::call(all_undecided, 1, 2), C::Incomparable);
  EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
}

TEST(Comparison, Dominates) {
  // Each element of l2 needs a strictly greater one in l1: for {5, 1} against {4, 5}, 5 beats 4
  // but nothing beats 5.
  auto gt = [](int y, int x) { return C::of_total(y - x); };
  struct Case {
    std::vector<int> l1, l2;
    bool want;
  } cases[] = {
      {{}, {}, true},
      {{}, {1}, false},
      {{1}, {}, true},
      {{5, 1}, {4, 0}, true},
      {{5, 1}, {4, 5}, false},
      {{3}, {3}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(C::dominates(gt, c.l1, c.l2), c.want);
  // Stops at the first undominated element of l2.
  std::vector<int> seen;
  auto spy = [&](int y, int x) {
    seen.push_back(x);
    return C::of_total(y - x);
  };
  // 2 beats 1 but not 9, so 0 is never compared.
  EXPECT_FALSE(C::dominates(spy, std::vector<int>{2}, std::vector<int>{1, 9, 0}));
  EXPECT_EQ(seen, (std::vector<int>{1, 9}));
}
