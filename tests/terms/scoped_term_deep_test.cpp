// Every walk over terms 10^4 levels deep, on the default stack.
#include <gtest/gtest.h>

#include "terms/scoped_term_fixture.h"
#include "src/terms/DBEnv.h"
#include "src/terms/Position.h"

using namespace scoped_fixture;
namespace DB = ST::DB;
namespace P = tavrin::Position;

namespace {

constexpr int kDepth = 10000;

// s(s(...s(leaf)...)), n applications.
t chain(t leaf, int n) {
  t u = leaf;
  for (int i = 0; i < n; ++i) u = f("s", {u});
  return u;
}

// n binders around body.
t binders(t body, int n) {
  t u = body;
  for (int i = 0; i < n; ++i) u = all(u);
  return u;
}

// The position of the leaf of chain(_, n).
P::t leaf_pos(int n) {
  P::t p = P::stop;
  for (int i = 0; i < n; ++i) p = P::arg(0, p);
  return p;
}

}  // namespace

TEST(ScopedTermDeep, DeBruijnWalks) {
  t a = c("a");
  // The bottom index refers to the binder directly above the root.
  t loose = binders(f("p", {b(kDepth)}), kDepth);
  EXPECT_FALSE(DB::closed(loose));
  EXPECT_TRUE(DB::closed(all(loose)));
  EXPECT_TRUE(DB::contains(loose, 0));
  EXPECT_FALSE(DB::contains(loose, 1));
  t up = DB::shift(1, loose);
  EXPECT_EQ(up, binders(f("p", {b(kDepth + 1)}), kDepth));
  EXPECT_EQ(DB::unshift(1, up), loose);
  EXPECT_EQ(DB::eval(tavrin::DBEnv::singleton(a), loose), binders(f("p", {a}), kDepth));
  EXPECT_EQ(tavrin::seq_to_vector(DB::open_vars(loose)), std::vector<t>{b(0)});
  t vx = x(0);
  EXPECT_EQ(DB::replace(chain(vx, kDepth), vx), chain(b(0), kDepth));
  EXPECT_EQ(ST::close_vars(K, iota(), forall_sym(), chain(vx, kDepth)), all(chain(b(0), kDepth)));
  // A deep chain of types.
  t ty = ST::bvar(ST::Kind::Type, ST::tType(), 0);
  for (int i = 0; i < kDepth; ++i) ty = ST::app(ST::Kind::Type, ST::tType(), tcon("list"), {ty});
  EXPECT_FALSE(DB::closed(ST::var(K, ty, 0)));
  EXPECT_TRUE(DB::contains(ST::var(K, ty, 0), 0));
}

TEST(ScopedTermDeep, Traversals) {
  t vx = x(0);
  t a = c("a");
  t deep = chain(vx, kDepth);
  EXPECT_EQ(tavrin::seq_to_vector(ST::Seq::vars(deep)), std::vector<t>{vx});
  std::int64_t n = 0;
  ST::Seq::subterms(deep)([&](const t&) { ++n; });
  EXPECT_EQ(n, 2 * kDepth + 1);
  EXPECT_EQ(ST::size(deep), 2 * kDepth + 1);
  EXPECT_EQ(ST::depth(deep), kDepth);
  EXPECT_EQ(ST::size(binders(a, kDepth)), kDepth + 1);
  EXPECT_EQ(ST::depth(binders(a, kDepth)), kDepth);
  EXPECT_EQ(ST::Pos::at(deep, leaf_pos(kDepth)), vx);
  EXPECT_EQ(ST::Pos::replace(deep, leaf_pos(kDepth), a), chain(a, kDepth));
  EXPECT_EQ(ST::replace(deep, vx, a), chain(a, kDepth));
  // Every position reported is a list as long as its path, so this fold is quadratic
  // in depth: a shallower chain keeps the test quick.
  constexpr int kPosDepth = 1000;
  std::int64_t positions = ST::all_positions(chain(vx, kPosDepth), std::int64_t{0},
                                             [](std::int64_t k, t, const P::t&) { return k + 1; }, true);
  EXPECT_EQ(positions, 2 * kPosDepth + 1);
  t heads = vx;
  for (int i = 0; i < kDepth; ++i) heads = ST::at(K, iota(), heads, a);
  EXPECT_EQ(ST::head(heads), std::nullopt);
  std::string text = ST::to_string(deep);
  EXPECT_EQ(text.substr(0, 6), "s (s (");
  EXPECT_EQ(text.size(), 4 * static_cast<std::size_t>(kDepth) + 2);
  std::string btext = ST::to_string(binders(a, kDepth));
  EXPECT_NE(btext.find("Y9999:i. a"), std::string::npos);
}
