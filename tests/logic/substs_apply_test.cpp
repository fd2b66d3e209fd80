#include <gtest/gtest.h>

#include <vector>

#include "logic/substs_fixture.h"
#include "src/logic/Formula.h"
#include "src/terms/HOTerm.h"
#include "src/terms/ScopedTerm.h"

using namespace substs_fixture;
namespace ST = tavrin::ScopedTerm;

TEST(SubstsApply, GroundTermsComeBackAsTheSameObject) {
  t x = X(0);
  S::t s = S::bind(S::empty, x, 0, c("a"), 0);
  t g = f("f", {c("a"), f("g", {c("b")})});
  std::int64_t before = ST::hashcons_stats().entries;
  EXPECT_EQ(S::apply(s, S::Renaming::create(), g, 0), g);
  EXPECT_EQ(S::apply_no_renaming(s, g, 1), g);
  // A fresh-connective constant of a ground type is ground and left alone.
  t k = F::const_(i(), Sym::Base::fresh_symbol());
  EXPECT_EQ(S::apply_no_renaming(s, k, 0), k);
  EXPECT_EQ(ST::hashcons_stats().entries, before + 1);
}

TEST(SubstsApply, ImagesAreSubstitutedInTheirOwnScope) {
  t x = X(0);
  t y = X(1);
  S::t s = S::bind(S::bind(S::empty, x, 0, y, 1), y, 1, c("a"), 0);
  EXPECT_EQ(S::apply_no_renaming(s, x, 0), c("a"));
  EXPECT_EQ(S::apply_no_renaming(s, f("f", {x, y}), 0), f("f", {c("a"), y}));
  // Unbound variables keep their index without a table; their types are substituted.
  t xa = X(3, T::var(0));
  S::t st = S::bind(S::empty, T::var(0), 0, int_(), 0);
  EXPECT_EQ(S::apply_no_renaming(st, xa, 0), X(3, int_()));
  EXPECT_EQ(S::apply_no_renaming(st, xa, 1), xa);
}

TEST(SubstsApply, RenamingNumbersVariablesRightToLeft) {
  t x = X(0);
  t y = X(1);
  S::Renaming::t r = S::Renaming::create();
  // Y is met first: arguments go from the last to the first.
  EXPECT_EQ(S::apply(S::empty, r, f("f", {x, y}), 0), f("f", {X(1), X(0)}));
  EXPECT_EQ(S::apply(S::empty, r, f("g", {y}), 0), f("g", {X(0)}));
  // The same variable in another scope is another variable.
  EXPECT_EQ(S::apply(S::empty, r, f("g", {y}), 1), f("g", {X(2)}));
  // The type of a node comes before the node, and type variables share the numbering.
  S::Renaming::t r2 = S::Renaming::create();
  t xa = X(5, T::var(7));
  EXPECT_EQ(S::apply(S::empty, r2, xa, 0), X(1, T::var(0)));
}

TEST(SubstsApply, ChildrenAreRebuiltInTheWalkOrder) {
  // Multisets and symbol applications go right to left, application heads first.
  t iota = i();
  t x = X(0);
  t y = X(1);
  t ms = ST::multiset(F::kind, iota, {x, y});
  S::Renaming::t r = S::Renaming::create();
  t out = S::apply(S::empty, r, ms, 0);
  EXPECT_EQ(out, ST::multiset(F::kind, iota, {X(1), X(0)}));
  EXPECT_EQ(S::Renaming::rename_var(r, y, 0), X(0));

  t hd = X(2, T::arrow_list({iota, iota}, iota));
  t app = ST::app(F::kind, iota, hd, {x, y});
  S::Renaming::t r2 = S::Renaming::create();
  S::apply(S::empty, r2, app, 0);
  EXPECT_EQ(S::Renaming::rename_var(r2, hd, 0).index(), 0);
  EXPECT_EQ(S::Renaming::rename_var(r2, y, 0).index(), 1);
  EXPECT_EQ(S::Renaming::rename_var(r2, x, 0).index(), 2);

  // A record's rest comes before its fields; an update's value before its record.
  t rest = X(3);
  t rec = ST::record(F::kind, iota, {{"a", x}, {"b", y}}, rest);
  S::Renaming::t r3 = S::Renaming::create();
  S::apply(S::empty, r3, rec, 0);
  EXPECT_EQ(S::Renaming::rename_var(r3, rest, 0).index(), 0);
  EXPECT_EQ(S::Renaming::rename_var(r3, x, 0).index(), 1);
  t upd = ST::record_set(F::kind, iota, rest, "a", x);
  S::Renaming::t r4 = S::Renaming::create();
  S::apply(S::empty, r4, upd, 0);
  EXPECT_EQ(S::Renaming::rename_var(r4, x, 0).index(), 0);

  // Binders: the variable type, then the body; bound variables stay as they are.
  t body = f("f", {ST::bvar(F::kind, iota, 0), x});
  t lam = ST::bind(F::kind, iota, iota, Sym::Base::forall, body);
  S::t s = S::bind(S::empty, x, 0, c("a"), 0);
  t expect_body = f("f", {ST::bvar(F::kind, iota, 0), c("a")});
  EXPECT_EQ(S::apply_no_renaming(s, lam, 0), ST::bind(F::kind, iota, iota, Sym::Base::forall, expect_body));
}

TEST(SubstsApply, FreshConstantsInOpenTermsBecomeVariables) {
  // A fresh constant of a non-ground type keeps its own (unsubstituted) type.
  t k = F::const_(T::var(0), Sym::Base::fresh_symbol());
  S::t s = S::bind(S::empty, T::var(0), 0, int_(), 0);
  t v = S::apply_no_renaming(s, k, 0);
  EXPECT_TRUE(ST::is_var(v));
  EXPECT_LT(v.index(), 0);
  EXPECT_EQ(ST::ty_exn(v), T::var(0));
  t w = S::apply_no_renaming(s, k, 0);
  EXPECT_NE(w, v);
  // One table gives the constant one variable, whatever the scope.
  S::Renaming::t r = S::Renaming::create();
  t v1 = S::apply(s, r, k, 0);
  EXPECT_EQ(S::apply(s, r, k, 1), v1);
}

TEST(SubstsApply, TypedCopiesConvertTheResult) {
  S::t s = S::bind(S::empty, T::var(0), 0, int_(), 0);
  EXPECT_EQ(S::Ty::apply_no_renaming(s, T::var(0), 0), int_());
  EXPECT_EQ(S::Ty::apply(s, S::Renaming::create(), T::arrow(T::var(0), T::var(1)), 0), T::arrow(int_(), T::var(0)));
  t x = X(0);
  S::t sx = S::FO::bind(S::empty, x, 0, c("a"), 0);
  EXPECT_TRUE(S::FO::mem(sx, x, 0));
  EXPECT_EQ(S::FO::apply_no_renaming(sx, f("f", {x}), 0), f("f", {c("a")}));
  EXPECT_EQ(thrown([&] { S::FO::apply_no_renaming(s, T::var(0), 0); }), "Invalid_argument(\"Term.of_term_exn\")");
  EXPECT_EQ(thrown([&] { S::Ty::apply_no_renaming(sx, x, 0); }), "Invalid_argument(\"TavrinType.of_term_exn\")");
}

TEST(SubstsApply, FormulasAndHigherOrderTermsKeepTheirKind) {
  namespace B = tavrin::Formula::FO::Base;
  namespace H = tavrin::HOTerm;
  t x = X(0);
  t v = X(7);
  auto p = [](t u) { return B::atom(f("p", {u}, o())); };
  tavrin::Formula::FO::t g = B::forall({v}, B::and_({p(v), p(x)}));
  S::t s = S::Form::bind(S::empty, x, 1, c("a"), 1);
  EXPECT_TRUE(S::Form::mem(s, x, 1));
  EXPECT_EQ(S::Form::apply_no_renaming(s, g, 1), B::forall({v}, B::and_({p(v), p(c("a"))})));
  EXPECT_EQ(S::Form::apply_no_renaming(s, g, 0), g);
  S::Renaming::t r = S::Renaming::create();
  EXPECT_EQ(S::Form::apply(S::empty, r, g, 0), B::forall({v}, B::and_({p(v), p(X(0))})));

  H::t hx = H::var(T::arrow(i(), i()), 0);
  H::t ha = H::const_(i(), Sym::of_string("a"));
  H::t hf = H::const_(T::arrow(i(), i()), Sym::of_string("f"));
  S::t sh = S::HO::bind(S::empty, hx, 0, hf, 0);
  EXPECT_TRUE(S::HO::mem(sh, hx, 0));
  EXPECT_EQ(S::HO::apply_no_renaming(sh, H::at(hx, ha), 0), H::at(hf, ha));
  EXPECT_EQ(S::HO::apply(sh, S::Renaming::create(), H::at(hx, ha), 1), H::at(H::var(T::arrow(i(), i()), 0), ha));
  EXPECT_EQ(S::to_string(sh), "{X0:($i → $i)[0] → f[0]}");
  EXPECT_EQ(thrown([&] { S::HO::apply_no_renaming(s, x, 0); }), "Invalid_argument(\"of_term_exn\")");
}

// A long chain of variable bindings, as typing a deep term leaves behind, is followed
// to its end, and only in the scope it is bound in.
TEST(SubstsApply, LongVariableChainsAreFollowedToTheirEnd) {
  constexpr std::int64_t n = 300000;
  S::t s;
  for (std::int64_t k = 0; k < n; ++k) s = S::bind(std::move(s), T::var(k), 0, T::var(k + 1), 0);
  EXPECT_EQ(S::apply_no_renaming(s, T::var(0), 0), T::var(n));
  s = S::bind(std::move(s), T::var(n), 0, int_(), 0);
  EXPECT_EQ(S::apply_no_renaming(s, T::var(0), 0), int_());
  EXPECT_EQ(S::apply_no_renaming(s, T::arrow(T::var(1), T::var(n / 2)), 0), T::arrow(int_(), int_()));
  // A variable of the chain under another scope is not bound.
  EXPECT_EQ(S::apply_no_renaming(s, T::var(0), 1), T::var(0));
}
