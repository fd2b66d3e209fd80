/*
 * Checks the unification family that yields a sequence of solutions, needed because the elements
 * of multisets can be paired in several ways. Solutions are collected in search order as sorted
 * binding strings. An empty sequence means failure, while one empty entry means success without
 * bindings. Where the input offers no choice, the results are held against the single-result
 * family, whose `U::Fail` corresponds to an empty sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logic/substs_fixture.h"
#include "src/terms/ScopedTerm.h"
#include "src/logic/Unif.h"

using namespace substs_fixture;
namespace ST = tavrin::ScopedTerm;
namespace U = tavrin::Unif;
using Bindings = std::vector<std::string>;

namespace {

// Every solution of the sequence, each as its sorted bindings.
std::vector<Bindings> all(const tavrin::Seq<S::t>& seq) {
  std::vector<Bindings> out;
  seq([&](const S::t& s) { out.push_back(bindings(s)); });
  return out;
}

t ms(std::vector<t> elems) { return ST::multiset(F::kind, i(), elems); }
t rigid(std::int64_t n) { return ST::rigid_var(F::kind, i(), n); }

}  // namespace

// Each right element in turn picks a left one, and this fixes the order of the solutions. With a,
// b, c against x, y, z, once x has taken c the skipped elements wait as b, a, so y tries b before
// a. In the nested case the second argument needs x to be b, which leaves one of the two pairings.
TEST(UnifNary, MultisetsYieldEveryPairingDepthFirst) {
  t a = c("a");
  t b = c("b");
  t cc = c("c");
  t x = X(0);
  t y = X(1);
  t z = X(2);
  EXPECT_EQ(all(U::Nary::unification(ms({a, b}), 0, ms({x, y}), 1)),
            (std::vector<Bindings>{{"X0[1]=a[0]", "X1[1]=b[0]"}, {"X0[1]=b[0]", "X1[1]=a[0]"}}));
  // The left elements tried before a choice come back first, most recent first.
  EXPECT_EQ(all(U::Nary::unification(ms({a, b, cc}), 0, ms({x, y, z}), 1)),
            (std::vector<Bindings>{{"X0[1]=a[0]", "X1[1]=b[0]", "X2[1]=c[0]"},
                                   {"X0[1]=a[0]", "X1[1]=c[0]", "X2[1]=b[0]"},
                                   {"X0[1]=b[0]", "X1[1]=a[0]", "X2[1]=c[0]"},
                                   {"X0[1]=b[0]", "X1[1]=c[0]", "X2[1]=a[0]"},
                                   {"X0[1]=c[0]", "X1[1]=b[0]", "X2[1]=a[0]"},
                                   {"X0[1]=c[0]", "X1[1]=a[0]", "X2[1]=b[0]"}}));
  // Duplicates are kept; sizes must agree.
  EXPECT_EQ(all(U::Nary::unification(ms({a, a}), 0, ms({x, y}), 1)),
            (std::vector<Bindings>{{"X0[1]=a[0]", "X1[1]=a[0]"}, {"X0[1]=a[0]", "X1[1]=a[0]"}}));
  // Two elements against one: no pairing uses up both sides.
  EXPECT_TRUE(all(U::Nary::unification(ms({a, b}), 0, ms({x}), 1)).empty());
  // Two empty multisets agree without a binding, which is one empty solution and not an empty
  // sequence.
  EXPECT_EQ(all(U::Nary::unification(ms({}), 0, ms({}), 1)), (std::vector<Bindings>{{}}));
  // Multisets nested in applications.
  EXPECT_EQ(all(U::Nary::matching(f("f", {ms({x, y}), x}), 0, f("f", {ms({a, b}), b}), 1)),
            (std::vector<Bindings>{{"X0[0]=b[1]", "X1[0]=a[1]"}}));
}

TEST(UnifNary, RigidVariablesAndVariants) {
  t x = X(0);
  t y = X(1);
  t r = rigid(0);
  t q = rigid(1);
  using Sols = std::vector<Bindings>;
  // In this family a plain variable and a rigid one do not unify, whichever side they are on;
  // `U::Unary::unification` does bind the plain one.
  EXPECT_EQ(all(U::Nary::unification(x, 0, r, 1)), Sols{});
  EXPECT_EQ(all(U::Nary::unification(r, 0, x, 1)), Sols{});
  // Different rigid variables can be bound to each other across scopes. Within one scope the same
  // one agrees with itself and two different ones fail.
  EXPECT_EQ(all(U::Nary::unification(r, 0, q, 1)), (Sols{{"Z0[0]=Z1[1]"}}));
  EXPECT_EQ(all(U::Nary::unification(r, 0, r, 0)), (Sols{{}}));
  EXPECT_EQ(all(U::Nary::unification(r, 0, q, 0)), Sols{});
  EXPECT_EQ(all(U::Nary::variant(x, 0, y, 1)), (Sols{{"X0[0]=X1[1]"}}));
  // Renaming works across scopes; in one scope two different variables stay different.
  EXPECT_EQ(all(U::Nary::variant(x, 0, y, 0)), Sols{});
  EXPECT_EQ(all(U::Nary::variant(x, 0, c("a"), 1)), Sols{});
  // One good pairing is enough: x with x and y with y, despite the swapped order.
  EXPECT_TRUE(U::Nary::are_variant(ms({x, y}), ms({y, x})));
  EXPECT_FALSE(U::Nary::are_variant(ms({x, y}), ms({y, c("a")})));
}

TEST(UnifNary, WithoutChoicesTheSolutionIsTheSingleResultOne) {
  t x = X(0);
  t y = X(1);
  t a = c("a");
  struct Case {
    t a;
    t b;
  };
  // None of these pairs contains a multiset, so each has at most one solution. In the last one,
  // unification binds x to y and then y to a, while matching may not bind y and fails.
  std::vector<Case> cases = {
      {f("f", {x, y}), f("f", {a, x})}, {x, f("f", {x})}, {f("g", {x}), f("g", {a})},
      {a, c("b")},                      {x, y},           {f("f", {x, x}), f("f", {y, a})},
  };
  for (const Case& k : cases) {
    // Stays empty when the single-result call throws, which is just what a failed sequence
    // collects.
    std::vector<Bindings> expect;
    try {
      expect.push_back(bindings(U::Unary::unification(k.a, 0, k.b, 1)));
    } catch (const U::Fail&) {
    }
    // Unification is checked through `U::HO` and matching through `U::Nary`, so the loop covers
    // both entry points.
    EXPECT_EQ(all(U::HO::unification(k.a, 0, k.b, 1)), expect) << F::to_string(k.a) << " " << F::to_string(k.b);
    std::vector<Bindings> expect_m;
    try {
      expect_m.push_back(bindings(U::Unary::matching(k.a, 0, k.b, 1)));
    } catch (const U::Fail&) {
    }
    EXPECT_EQ(all(U::Nary::matching(k.a, 0, k.b, 1)), expect_m) << F::to_string(k.a) << " " << F::to_string(k.b);
  }
  // Records unify through one fresh row, as in the single-result family.
  t rty = T::const_(Sym::of_string("rec"));
  t r1 = X(2, rty);
  t r2 = X(3, rty);
  t la = ST::record(F::kind, rty, {{"a", a}}, r1);
  t rb = ST::record(F::kind, rty, {{"b", c("b")}}, r2);
  std::vector<S::t> sols = tavrin::seq_to_vector(U::Nary::unification(la, 0, rb, 1));
  ASSERT_EQ(sols.size(), 1u);
  // The row is made during the call and can't be written down beforehand. It is read from the
  // image of r1, which is field b plus the row, and must then appear in the image of r2 behind
  // field a.
  t row = *S::lookup(sols[0], r1, 0).first.rest();
  EXPECT_EQ(S::lookup(sols[0], r2, 1).first, ST::record(F::kind, rty, {{"a", a}}, row));
}

TEST(UnifNary, SequencesAreLazyAndRerunnable) {
  t x = X(0);
  t a = c("a");
  // Building never fails; the failure shows only as an empty run.
  tavrin::Seq<S::t> none = U::Nary::unification(a, 0, c("b"), 0);
  EXPECT_FALSE(U::res_head(none).has_value());
  std::optional<S::t> first = U::res_head(U::Nary::unification(x, 0, a, 1));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(bindings(*first), (Bindings{"X0[0]=a[1]"}));
  // Each run recomputes; the consumer's exceptions stop the enumeration.
  tavrin::Seq<S::t> two = U::Nary::unification(ms({a, c("b")}), 0, ms({x, X(1)}), 1);
  // Two full runs of one sequence object give two solutions each: a run uses nothing up.
  EXPECT_EQ(all(two).size(), 2u);
  EXPECT_EQ(all(two).size(), 2u);
  int seen = 0;
  // The exception comes out of the first of the two solutions, so seen stays at 1.
  EXPECT_THROW(two([&](const S::t&) {
    ++seen;
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_EQ(seen, 1);
  EXPECT_TRUE(U::Nary::are_unifiable(x, a));
  // Matching has a direction: variables on the left may be bound, those on the right may not.
  EXPECT_TRUE(U::Nary::matches(x, a));
  EXPECT_FALSE(U::Nary::matches(a, x));
}
