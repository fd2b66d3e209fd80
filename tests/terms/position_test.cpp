/*
 * Tests paths into terms and the builders that assemble them. A position lists its steps from the
 * root down and ends in ε, while a builder grows at the deep end: the outermost builder call gives
 * the last step. Most checks compare printed paths, which show the order of the steps directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/terms/Position.h"

namespace P = tavrin::Position;
namespace B = tavrin::Position::Build;

TEST(Position, Printing) {
  struct Case {
    P::t pos;
    const char* want;
  } cases[] = {
      {P::stop, "ε"},
      {P::arg(0, P::right(P::stop)), "0.→.ε"},
      {P::type_(P::left(P::head(P::stop))), "τ.←.@.ε"},
      {P::record_field("x", P::record_rest(P::stop)), "{x}.{|}.ε"},
      {P::arg(-3, P::stop), "-3.ε"},
  };
  for (const auto& c : cases) EXPECT_EQ(P::to_string(c.pos), c.want);
  tavrin::Buffer b = "at ";
  tavrin::Formatter f(b);
  P::fmt(f, P::left(P::stop));
  EXPECT_EQ(b, "at ←.ε");
}

TEST(Position, CompareOrdersStructurally) {
  // Each list is strictly increasing.
  std::vector<P::t> order = {
      P::stop,
      P::type_(P::arg(5, P::stop)),
      P::left(P::stop),
      P::left(P::type_(P::stop)),
      P::right(P::stop),
      P::record_field("a", P::stop),
      P::record_field("a", P::head(P::stop)),
      P::record_field("ab", P::stop),
      P::record_rest(P::stop),
      P::head(P::stop),
      P::arg(-1, P::stop),
      P::arg(0, P::stop),
      P::arg(0, P::left(P::stop)),
  };
  for (size_t i = 0; i < order.size(); ++i) {
    for (size_t j = 0; j < order.size(); ++j) {
      // compare must return exactly -1, 0 or 1. The kind of the first step decides first, then its
      // name or index, then the rest: τ.5 comes before ← whatever follows, and {a}.@ comes before
      // {ab}.
      int want = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(P::compare(order[i], order[j]), want) << i << " " << j;
      EXPECT_EQ(P::eq(order[i], order[j]), i == j);
    }
  }
  P::t a = P::arg(2, P::record_field("f", P::stop));
  P::t b = P::arg(2, P::record_field("f", P::stop));
  EXPECT_TRUE(P::eq(a, b));
  EXPECT_EQ(P::hash(a), P::hash(b));
}

TEST(Position, RevOppAppend) {
  P::t p = P::left(P::arg(1, P::record_field("r", P::stop)));
  EXPECT_EQ(P::to_string(P::rev(p)), "{r}.1.←.ε");
  EXPECT_TRUE(P::eq(P::rev(P::rev(p)), p));
  EXPECT_TRUE(P::rev(P::stop).is_stop());

  // Only the first step is flipped: ←.→ becomes →.→, with the second step untouched.
  EXPECT_EQ(P::to_string(P::opp(P::left(P::right(P::stop)))), "→.→.ε");
  EXPECT_EQ(P::to_string(P::opp(P::right(P::left(P::stop)))), "←.←.ε");
  // A path that does not begin with left or right is returned equal, even when such a step follows
  // later.
  for (const P::t& q : {P::stop, P::type_(P::left(P::stop)), P::arg(0, P::right(P::stop))})
    EXPECT_TRUE(P::eq(P::opp(q), q));

  P::t q = P::head(P::stop);
  EXPECT_EQ(P::to_string(P::append(p, q)), "←.1.{r}.@.ε");
  EXPECT_TRUE(P::eq(P::append(P::stop, p), p));
  EXPECT_TRUE(P::eq(P::append(p, P::stop), p));
  // The end of the result is q's own list of steps, shared and not copied.
  EXPECT_TRUE(P::append(P::right(P::stop), q).rest().steps().same(q.steps()));
}

TEST(Position, ViewAccessors) {
  P::t p = P::record_field("g", P::arg(7, P::stop));
  EXPECT_EQ(p.kind(), P::Kind::RecordField);
  EXPECT_EQ(p.name(), "g");
  EXPECT_EQ(p.rest().kind(), P::Kind::Arg);
  EXPECT_EQ(p.rest().index(), 7);
  EXPECT_TRUE(p.rest().rest().is_stop());
}

TEST(PositionBuild, DenotesStepsFromRootDownwards) {
  P::t p = P::left(P::stop);
  P::t q = P::arg(3, P::stop);
  // Denotes 1.{f}: the inner call comes first on the path.
  B::t inner = B::record_field("f", B::arg(1, B::empty));
  struct Case {
    B::t b;
    const char* want;
  } cases[] = {
      {B::empty, "ε"},
      {B::arg(2, B::empty), "2.ε"},
      {B::left(B::arg(2, B::empty)), "2.←.ε"},
      {B::of_pos(p), "←.ε"},
      {B::head(B::of_pos(p)), "←.@.ε"},
      {B::suffix(B::of_pos(p), q), "←.3.ε"},
      {B::right(B::suffix(B::type_(B::empty), q)), "τ.3.→.ε"},
      {B::prefix(p, inner), "←.1.{f}.ε"},
      {B::head(B::prefix(p, inner)), "←.1.{f}.@.ε"},
      {B::record_rest(B::prefix(q, B::prefix(p, B::right(B::empty)))), "3.←.→.{|}.ε"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(P::to_string(B::to_pos(c.b)), c.want);
    tavrin::Buffer buf;
    B::pp(buf, c.b);
    EXPECT_EQ(buf, c.want);
  }
  // Builders are persistent: extending one leaves it intact.
  B::t base = B::arg(0, B::empty);
  B::t l = B::left(base);
  B::t r = B::right(base);
  EXPECT_EQ(P::to_string(B::to_pos(l)), "0.←.ε");
  EXPECT_EQ(P::to_string(B::to_pos(r)), "0.→.ε");
  EXPECT_EQ(P::to_string(B::to_pos(base)), "0.ε");
  // _apply puts the builder's steps in front of the given position, so 0 comes before @.
  EXPECT_EQ(P::to_string(B::_apply(P::head(P::stop), base)), "0.@.ε");
}

TEST(Position, LongPathsUseConstantStack) {
  P::t p;
  B::t b;
  // A function that recursed once per step could exhaust the stack at this length, so reversing,
  // comparing, printing and building must all loop.
  for (int i = 0; i < 200000; ++i) {
    p = P::arg(i % 3, p);
    b = B::right(b);
  }
  P::t r = P::rev(p);
  EXPECT_EQ(P::compare(P::rev(r), p), 0);
  // Reversal keeps the same steps in another order, so both texts have equal length.
  EXPECT_EQ(P::to_string(p).size(), P::to_string(r).size());
  EXPECT_EQ(B::to_pos(b).kind(), P::Kind::Right);
}
