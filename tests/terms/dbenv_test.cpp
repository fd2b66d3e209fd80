/*
 * Checks a persistent environment of optional bindings, where slot 0 is the most recently pushed
 * one and older slots move outwards. Most tests build environments and compare them slot by slot
 * as text; others cover lookups, the exception raised for each misuse, and the sharing of cells
 * between an environment and those derived from it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "src/terms/DBEnv.h"
#include "src/terms/Exn.h"

namespace E = tavrin::DBEnv;
using Env = E::t<std::string>;

namespace {
// Slots as text, slot 0 first: "-" for an empty slot.
std::vector<std::string> slots(const Env& e) {
  std::vector<std::string> out;
  // An empty slot and a bound "-" would look alike, so test values avoid that string.
  for (std::int64_t i = 0; i < E::size(e); ++i) out.push_back(E::find(e, i).value_or("-"));
  return out;
}
using V = std::vector<std::string>;
}  // namespace

TEST(DBEnv, BuildersAndSlots) {
  // bindings counts filled slots only. In of_list the highest index fixes the size, so {2, "a"}
  // alone gives three slots and one binding; for a repeated index the later pair wins.
  struct Case {
    Env env;
    V want;
    std::int64_t bindings;
  } cases[] = {
      {E::empty<std::string>, {}, 0},
      {E::make<std::string>(3), {"-", "-", "-"}, 0},
      {E::singleton<std::string>("a"), {"a"}, 1},
      {E::push(E::push_none(E::singleton<std::string>("a")), std::string("b")), {"b", "-", "a"}, 2},
      {E::push_none_multiple(E::singleton<std::string>("a"), 2), {"-", "-", "a"}, 1},
      {E::pop(E::push(E::singleton<std::string>("a"), std::string("b"))), {"a"}, 1},
      {E::of_list<std::string>({}), {}, 0},
      {E::of_list<std::string>({{2, "a"}}), {"-", "-", "a"}, 1},
      {E::of_list<std::string>({{0, "a"}, {0, "b"}}), {"b"}, 1},
      {E::of_list<std::string>({{1, "x"}, {0, "y"}}), {"y", "x"}, 2},
      {E::set(E::make<std::string>(3), 1, std::string("m")), {"-", "m", "-"}, 1},
      {E::map([](const std::string& s) { return s + s; }, E::of_list<std::string>({{1, "x"}})), {"-", "xx"}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(slots(c.env), c.want);
    EXPECT_EQ(E::num_bindings(c.env), c.bindings);
    // Emptiness is about slots, not bindings: make(3) binds nothing and still is not empty.
    EXPECT_EQ(E::is_empty(c.env), c.want.empty());
  }
}

TEST(DBEnv, LookupsBeyondSizeOrOnEmptySlots) {
  Env e = E::push_none(E::singleton<std::string>("a"));
  EXPECT_EQ(E::size(e), 2);
  EXPECT_FALSE(E::mem(e, 0));
  EXPECT_FALSE(E::find(e, 0).has_value());
  EXPECT_TRUE(E::mem(e, 1));
  EXPECT_EQ(E::find_exn(e, 1), "a");
  // 0 is the empty slot, 2 the first index past the end and 100 far beyond it; find_exn reports
  // all three the same way.
  for (std::int64_t n : {0, 2, 100}) {
    if (n >= 2) {
      EXPECT_FALSE(E::mem(e, n));
      EXPECT_FALSE(E::find(e, n).has_value());
    }
    try {
      E::find_exn(e, n);
      ADD_FAILURE() << n;
    } catch (const tavrin::Failure& f) {
      EXPECT_EQ(std::string(f.text()), "TavrinDBEnv.find_exn");
    }
  }
}

TEST(DBEnv, Errors) {
  Env one = E::singleton<std::string>("v");
  Env none = E::pop(one);
  EXPECT_TRUE(E::is_empty(none));
  try {
    E::pop(none);
    ADD_FAILURE();
  } catch (const tavrin::InvalidArgument& e) {
    EXPECT_EQ(std::string(e.text()), "Env.pop: empty env");
  }
  // A single slot accepts only index 0; set does not grow the environment, so 1 fails too.
  for (std::int64_t n : {-1, 1, 5}) {
    try {
      E::set(one, n, std::string("x"));
      ADD_FAILURE() << n;
    } catch (const tavrin::InvalidArgument& e) {
      EXPECT_EQ(std::string(e.text()), "TavrinDBEnv.set");
    }
  }
  EXPECT_THROW(E::of_list<std::string>({{-1, "a"}}), tavrin::InvalidArgument);
  // A negative index is an error, whereas one past the end simply finds nothing.
  EXPECT_THROW(E::find(one, -1), tavrin::InvalidArgument);
  EXPECT_THROW(E::find_exn(one, -1), tavrin::InvalidArgument);
  EXPECT_THROW(E::mem(one, -1), tavrin::InvalidArgument);
  EXPECT_THROW(E::make<std::string>(-1), tavrin::AssertFailure);
}

TEST(DBEnv, PersistentAndShared) {
  Env base = E::of_list<std::string>({{0, "a"}, {1, "b"}, {2, "c"}});
  Env changed = E::set(base, 0, std::string("z"));
  Env pushed = E::push(base, std::string("p"));
  EXPECT_EQ(slots(base), (V{"a", "b", "c"}));
  EXPECT_EQ(slots(changed), (V{"z", "b", "c"}));
  // Changing slot 0 replaces the first cell only, and the rest stays shared with base.
  EXPECT_TRUE(changed.stack.tail().same(base.stack.tail()));
  EXPECT_TRUE(pushed.stack.tail().same(base.stack));
  EXPECT_EQ(slots(E::push_none_multiple(base, 0)), slots(base));
  // A negative count adds nothing and gives back the same stack.
  EXPECT_TRUE(E::push_none_multiple(base, -2).stack.same(base.stack));
}

TEST(DBEnv, MapVisitsFromSlotZeroOutwards) {
  std::vector<int> order;
  // Slot 1 is left out, so map must skip it and keep it empty in the result.
  auto e = E::of_list<int>({{0, 10}, {2, 30}, {3, 40}});
  auto m = E::map(
      [&](const int& x) {
        order.push_back(x);
        return std::to_string(x);
      },
      e);
  EXPECT_EQ(order, (std::vector<int>{10, 30, 40}));
  EXPECT_EQ(E::find_exn(m, 3), "40");
  EXPECT_FALSE(E::mem(m, 1));
}

TEST(DBEnv, DeepEnvironmentsDropWithoutRecursion) {
  auto e = E::make<int>(1000000);
  // The million cells stay linked under the new one until e is destroyed; freeing them with one
  // nested call per cell could exhaust the stack.
  e = E::push(e, 1);
  EXPECT_EQ(E::num_bindings(e), 1);
}
