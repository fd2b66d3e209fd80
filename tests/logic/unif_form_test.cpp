/*
 * Checks when two formulas are the same up to renaming of variables. Each test builds a pair of
 * formulas, runs the solution sequence of `U::Form::variant` and compares the collected bindings,
 * in order, with the expected ones. The two formulas are put in scopes 0 and 1, so one variable
 * used in both counts as two, and a binding reads as variable[scope]=image[scope]. An empty outer
 * list means no solution; a failed pairing does not throw out of the sequence.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "logic/substs_fixture.h"
#include "src/logic/Formula.h"
#include "src/logic/Unif.h"

using namespace substs_fixture;
namespace U = tavrin::Unif;
namespace Fm = tavrin::Formula::FO;
namespace B = tavrin::Formula::FO::Base;
using Sols = std::vector<std::vector<std::string>>;

namespace {

// Keeps solutions in the order they are handed over, so a comparison with a Sols value also checks
// the search order.
Sols all(const tavrin::Seq<S::t>& seq) {
  Sols out;
  seq([&](const S::t& s) { out.push_back(bindings(s)); });
  return out;
}

Fm::t p(t x) { return B::atom(f("p", {x}, o())); }
Fm::t q(t x) { return B::atom(f("q", {x}, o())); }
Fm::t r(t x) { return B::atom(f("r", {x}, o())); }

}  // namespace

TEST(UnifForm, OperandsMatchInAnyOrder) {
  t x = X(0);
  t y = X(1);
  t z = X(2);
  t w = X(3);
  // p(x) can pair with p(w) alone and q(y) with q(z) alone, so the swapped order still gives
  // exactly one solution.
  Fm::t pq = B::and_({p(x), q(y)});
  Fm::t qp = B::and_({q(z), p(w)});
  EXPECT_EQ(all(U::Form::variant(pq, 0, qp, 1)), (Sols{{"X0[0]=X3[1]", "X1[0]=X2[1]"}}));
  // Operand lists are compared after flattening.
  Fm::t nested = B::and_({B::and_({p(x), q(x)}), r(x)});
  Fm::t flat_other = B::and_({r(y), B::and_({q(y), p(y)})});
  EXPECT_EQ(all(U::Form::variant(nested, 0, flat_other, 1)), (Sols{{"X0[0]=X1[1]"}}));
  // Two operands against three after flattening: no pairing uses up both lists.
  EXPECT_EQ(all(U::Form::variant(B::and_({p(x), q(x)}), 0, nested, 1)), Sols{});
  // The first side's operands take the second's in turn, depth first.
  Fm::t pp2 = B::or_({p(x), p(y)});
  // p(x) first takes p(z), which leaves p(w) for p(y); then p(x) takes p(w) and p(y) gets p(z).
  Fm::t pp3 = B::or_({p(z), p(w)});
  EXPECT_EQ(all(U::Form::variant(pp2, 0, pp3, 1)),
            (Sols{{"X0[0]=X2[1]", "X1[0]=X3[1]"}, {"X0[0]=X3[1]", "X1[0]=X2[1]"}}));
  Fm::t p3a = B::or_({p(x), p(y), p(z)});
  Fm::t p3b = B::or_({p(c("a")), p(c("b")), p(c("c"))});
  // The counts agree, but a renaming maps variables to variables, so no pairing with constants
  // holds.
  EXPECT_EQ(all(U::Form::variant(p3a, 0, p3b, 1)), Sols{});
  EXPECT_FALSE(U::Form::are_variant(p(x), p(c("a"))));
}

TEST(UnifForm, EquationsTryBothOrientationsDirectFirst) {
  t x = X(0);
  t y = X(1);
  t z = X(2);
  t w = X(3);
  t a = c("a");
  // The direct orientation sets the constant a against a variable and fails; the swapped one pairs
  // a with a and x with x.
  EXPECT_EQ(all(U::Form::variant(B::eq(a, x), 0, B::eq(x, a), 1)), (Sols{{"X0[0]=X0[1]"}}));
  EXPECT_EQ(all(U::Form::variant(B::eq(x, y), 0, B::eq(z, w), 1)),
            (Sols{{"X0[0]=X2[1]", "X1[0]=X3[1]"}, {"X0[0]=X3[1]", "X1[0]=X2[1]"}}));
  EXPECT_EQ(all(U::Form::variant(B::neq(x, a), 0, B::neq(a, y), 1)), (Sols{{"X0[0]=X1[1]"}}));
  // The sign belongs to the formula: an equation and a disequation have no solution even with
  // equal sides.
  EXPECT_EQ(all(U::Form::variant(B::eq(x, a), 0, B::neq(x, a), 1)), Sols{});
}

TEST(UnifForm, ConnectivesAndQuantifiers) {
  t x = X(0);
  t y = X(1);
  t v = X(7);
  EXPECT_TRUE(U::Form::are_variant(B::forall({v}, p(v)), B::forall({y}, p(y))));
  EXPECT_FALSE(U::Form::are_variant(B::forall({v}, p(v)), B::exists({v}, p(v))));
  // The quantified v leaves no trace in the solution; the free x and y do, once the operands are
  // paired across their different order.
  EXPECT_EQ(all(U::Form::variant(B::forall({v}, B::or_({p(v), q(x)})), 0, B::forall({v}, B::or_({q(y), p(v)})), 1)),
            (Sols{{"X0[0]=X1[1]"}}));
  EXPECT_EQ(all(U::Form::variant(B::imply(p(x), q(x)), 0, B::imply(p(y), q(y)), 1)), (Sols{{"X0[0]=X1[1]"}}));
  // The left sides send X0 to X1, so the right sides would then need X1 to equal a.
  EXPECT_FALSE(U::Form::are_variant(B::imply(p(x), q(x)), B::imply(p(y), q(c("a")))));
  EXPECT_FALSE(U::Form::are_variant(B::equiv(p(x), q(x)), B::imply(p(x), q(x))));
  EXPECT_TRUE(U::Form::are_variant(B::not_(p(x)), B::not_(p(y))));
  EXPECT_TRUE(U::Form::are_variant(B::true_(), B::true_()));
  EXPECT_FALSE(U::Form::are_variant(B::true_(), B::false_()));
  // A formula against itself: the initial substitution once, whatever the scopes.
  S::t s0 = S::bind(S::empty, X(9), 5, c("a"), 5);
  Fm::t g = B::and_({p(x), q(y)});
  std::vector<S::t> self = tavrin::seq_to_vector(U::Form::variant(g, 0, g, 1, s0));
  // Treated as two separate formulas, scopes 0 and 1 would give bindings such as X0[0]=X0[1]; here
  // nothing is added to s0.
  ASSERT_EQ(self.size(), 1u);
  EXPECT_TRUE(self[0].same(s0));
}

TEST(UnifForm, ConsumerFailuresAreAbsorbedOthersPassThrough) {
  t x = X(0);
  t y = X(1);
  tavrin::Seq<S::t> seq = U::Form::variant(B::eq(x, y), 0, B::eq(y, x), 1);
  // Both orientations succeed: the direct one crosses x and y, the swapped one maps each variable
  // to itself in the other scope.
  int calls = 0;
  // A Fail from the consumer ends only its own orientation: both are still tried.
  seq([&](const S::t&) {
    ++calls;
    throw U::Fail();
  });
  EXPECT_EQ(calls, 2);
  calls = 0;
  // An exception other than Fail leaves the sequence at once, so the second orientation is not
  // reached.
  EXPECT_THROW(seq([&](const S::t&) {
    ++calls;
    throw std::runtime_error("stop");
  }),
               std::runtime_error);
  EXPECT_EQ(calls, 1);
  // The first solution is the direct orientation.
  std::optional<S::t> first = U::res_head(seq);
  ASSERT_TRUE(first);
  EXPECT_EQ(bindings(*first), (std::vector<std::string>{"X0[0]=X1[1]", "X1[0]=X0[1]"}));
}
