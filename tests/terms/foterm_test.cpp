#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <variant>

#include "terms/foterm_fixture.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/UtilProfile.h"

using namespace fo_fixture;
namespace ST = tavrin::ScopedTerm;

TEST(FOTerm, ConstructorsShareAndComputeTypes) {
  t a = c("a");
  t fa = f("f", {a, c("b")});
  EXPECT_EQ(f("f", {a, c("b")}), fa);
  EXPECT_TRUE(F::eq(fa, f("f", {a, c("b")})));
  EXPECT_EQ(F::ty(fa), i());
  EXPECT_TRUE(F::is_term(fa));
  EXPECT_TRUE(ST::kind(fa) == F::kind);

  // An empty argument list is the head itself, with its own type.
  t g = c("g", T::arrow(i(), i()));
  EXPECT_EQ(F::app(g, {}), g);
  EXPECT_EQ(F::ty(F::app(g, {})), T::arrow(i(), i()));
  // A curried application is nested, not flattened.
  t h = c("h", T::arrow_list({i(), i()}, i()));
  t ha = F::app(h, {a});
  t hab = F::app(ha, {c("b")});
  EXPECT_EQ(hab.head(), ha);
  EXPECT_EQ(F::ty(hab), i());

  // The type of a type application is made before the node.
  std::int64_t before = ST::hashcons_stats().entries;
  t nil_int = F::tyapp(nil(), T::TPTP::rat());
  T::t ty = F::ty(nil_int);
  EXPECT_EQ(ty, list(T::TPTP::rat()));
  EXPECT_GE(ty.id(), before);
  EXPECT_LT(ty.id(), nil_int.id());

  // app_full applies the type arguments in order, then the arguments.
  t l = F::app_full(cons(), std::vector<T::t>{int_()}, std::vector<t>{X(1, int_()), F::tyapp(nil(), int_())});
  EXPECT_EQ(F::ty(l), list(int_()));
  EXPECT_EQ(l.head(), F::tyapp(cons(), int_()));
}

TEST(FOTerm, IllTypedAndMalformedInputsRaise) {
  t g = c("g", T::arrow(i(), i()));
  EXPECT_EQ(thrown([&] { F::app(g, {c("n", int_())}); }),
            "TavrinType.Error(\"TavrinType.apply: wrong argument type, expected $i but got $int\")");
  EXPECT_EQ(thrown([&] { F::app(c("a"), {c("b")}); }),
            "TavrinType.Error(\"TavrinType.apply: expected quantified or function type, but got $i\")");
  EXPECT_EQ(thrown([&] { F::tyapp(c("a"), int_()); }).substr(0, 16), "TavrinType.Error");
  EXPECT_THROW(F::var(i(), -1), tavrin::AssertFailure);
  EXPECT_THROW(F::bvar(i(), -1), tavrin::AssertFailure);

  // cast re-types variables only.
  EXPECT_EQ(F::cast(int_(), X(3)), X(3, int_()));
  EXPECT_EQ(F::cast(int_(), F::bvar(i(), 0)), F::bvar(int_(), 0));
  EXPECT_EQ(thrown([&] { F::cast(int_(), f("f", {c("a")})); }), "Invalid_argument(\"TavrinFOTerm.cast\")");

  // of_term checks the kind only.
  t fa = f("f", {c("a")});
  EXPECT_EQ(F::of_term_exn(fa), fa);
  EXPECT_EQ(F::of_term(fa), fa);
  EXPECT_EQ(F::of_term(i()), std::nullopt);
  EXPECT_EQ(thrown([&] { F::of_term_exn(i()); }), "Invalid_argument(\"Term.of_term_exn\")");
  t ho = ST::const_(ST::Kind::HOTerm, i(), sym("a"));
  EXPECT_EQ(thrown([&] { F::of_term_exn(ho); }), "Invalid_argument(\"Term.of_term_exn\")");
  EXPECT_FALSE(F::is_term(ho));
}

TEST(FOTerm, NodeTests) {
  t a = c("a");
  t fa = f("f", {a});
  t ta = F::tyapp(nil(), i());
  t b0 = F::bvar(i(), 0);
  struct Row {
    t u;
    bool var, bvar, cst, app, tyapp;
  };
  for (const Row& r : {Row{X(0), true, false, false, false, false}, Row{b0, false, true, false, false, false},
                       Row{a, false, false, true, true, false}, Row{fa, false, false, false, true, false},
                       Row{ta, false, false, false, false, true}}) {
    EXPECT_EQ(F::is_var(r.u), r.var);
    EXPECT_EQ(F::is_bvar(r.u), r.bvar);
    EXPECT_EQ(F::is_const(r.u), r.cst);
    EXPECT_EQ(F::is_app(r.u), r.app);
    EXPECT_EQ(F::is_tyapp(r.u), r.tyapp);
  }
}

TEST(FOTerm, ViewOpenAppAndClassicView) {
  t a = c("a");
  t fa = f("f", {a});
  EXPECT_EQ(std::get<F::Var>(F::view(X(4))).index, 4);
  EXPECT_EQ(std::get<F::BVar>(F::view(F::bvar(i(), 2))).index, 2);
  EXPECT_EQ(std::get<F::Const>(F::view(a)).symbol, sym("a"));
  F::App av = std::get<F::App>(F::view(fa));
  EXPECT_EQ(av.head, F::app(fa.head(), {}));
  ASSERT_EQ(av.args.size(), 1u);
  EXPECT_EQ(av.args[0], a);
  F::TyApp tv = std::get<F::TyApp>(F::view(F::tyapp(nil(), int_())));
  EXPECT_EQ(tv.fn, nil());
  EXPECT_EQ(tv.ty, int_());

  // p: !>[A, B]: A > $i, applied to $i then $int, then to [a].
  T::t va = T::var(0);
  T::t vb = T::var(1);
  T::t pbody = T::arrow(va, i());
  t p = c("p", T::forall({va, vb}, pbody));
  t p1 = F::tyapp(p, i());
  t p2 = F::tyapp(p1, int_());
  t pa = F::app(p2, {a});
  F::OpenApp op = F::open_app(pa);
  EXPECT_EQ(op.head, p);
  EXPECT_EQ(op.tyargs, (std::vector<T::t>{i(), int_()}));
  ASSERT_EQ(op.args.size(), 1u);
  EXPECT_EQ(op.args[0], a);
  F::OpenApp o2 = F::open_app(p2);
  EXPECT_EQ(o2.head, p);
  EXPECT_EQ(o2.tyargs, (std::vector<T::t>{i(), int_()}));
  EXPECT_TRUE(o2.args.empty());
  F::OpenApp oc = F::open_app(a);
  EXPECT_EQ(oc.head, a);
  EXPECT_TRUE(oc.tyargs.empty() && oc.args.empty());

  F::Classic::App ca = std::get<F::Classic::App>(F::Classic::view(pa));
  EXPECT_EQ(ca.symbol, sym("p"));
  EXPECT_EQ(ca.tyargs.size(), 2u);
  EXPECT_EQ(ca.args.size(), 1u);
  F::Classic::App cc = std::get<F::Classic::App>(F::Classic::view(a));
  EXPECT_EQ(cc.symbol, sym("a"));
  EXPECT_TRUE(cc.tyargs.empty() && cc.args.empty());
  EXPECT_EQ(std::get<F::Classic::Var>(F::Classic::view(X(2))).index, 2);
  EXPECT_EQ(std::get<F::Classic::BVar>(F::Classic::view(F::bvar(i(), 1))).index, 1);
  // An applied variable and an application headed by an application are not first-order.
  t xf = X(0, T::arrow(i(), i()));
  EXPECT_TRUE(std::holds_alternative<F::Classic::NonFO>(F::Classic::view(F::app(xf, {a}))));
  t h = c("h", T::arrow_list({i(), i()}, i()));
  t hab = F::app(F::app(h, {a}), {a});
  EXPECT_TRUE(std::holds_alternative<F::Classic::NonFO>(F::Classic::view(hab)));
}

TEST(FOTerm, SubtermSearchesHeadsAndArgumentsOnly) {
  t a = c("a");
  t fga = f("f", {f("g", {a})});
  EXPECT_TRUE(F::subterm(a, fga));
  EXPECT_TRUE(F::subterm(fga, fga));
  EXPECT_FALSE(F::subterm(c("b"), fga));
  // q: $i > !>[A]: A; the a inside q(a) lies under a type application's function part.
  T::t va = T::var(0);
  t q = c("q", T::arrow(i(), T::forall({va}, va)));
  t qa = F::app(q, {a});
  t qai = F::tyapp(qa, int_());
  EXPECT_EQ(F::ty(qai), int_());
  EXPECT_FALSE(F::subterm(a, qai));
  EXPECT_TRUE(F::subterm(qai, qai));
}

TEST(FOTerm, StartUpConstants) {
  EXPECT_EQ(F::ty(F::TPTP::true_()), o());
  EXPECT_EQ(F::TPTP::true_().symbol(), Sym::Base::true_);
  EXPECT_EQ(F::TPTP::false_().symbol(), Sym::Base::false_);
  // $true and $false are the first terms after the built-in types.
  EXPECT_EQ(F::TPTP::true_().id(), 6);
  EXPECT_EQ(F::TPTP::false_().id(), 7);

  namespace A = F::TPTP::Arith;
  namespace SA = Sym::TPTP::Arith;
  EXPECT_EQ(A::floor().symbol(), SA::floor());
  EXPECT_EQ(A::greatereq().symbol(), SA::greatereq());
  // Instantiated at $int, each constant has the type of its table row.
  struct Row {
    t k;
    T::t at_int;
  };
  T::t i2 = T::arrow(int_(), int_());
  for (const Row& r : {Row{A::floor(), i2}, Row{A::prec(), i2}, Row{A::uminus(), i2},
                       Row{A::sum(), T::arrow(int_(), i2)}, Row{A::remainder_e(), T::arrow(int_(), i2)},
                       Row{A::less(), T::arrow_list({int_(), int_()}, o())}}) {
    T::t ty = F::ty(r.k);
    if (T::is_forall(ty)) ty = T::apply(ty, int_());
    EXPECT_EQ(ty, r.at_int) << Sym::to_string(r.k.symbol());
  }
}

TEST(FOTerm, TermCachesAreKeyedByIdentity) {
  auto cache = F::TCache<int>::create(16);
  int calls = 0;
  auto sz = [&](t u) {
    ++calls;
    return static_cast<int>(F::size(u));
  };
  t u = f("f", {c("a"), c("b")});
  EXPECT_EQ(cache.with_cache(sz, u), 3);
  EXPECT_EQ(cache.with_cache(sz, f("f", {c("a"), c("b")})), 3);
  EXPECT_EQ(calls, 1);
  auto cache2 = F::T2Cache<bool>::create(16);
  EXPECT_TRUE(cache2.with_cache([](t a, t b) { return F::subterm(a, b); }, c("a"), u));
}

namespace {

struct NoAC {
  static bool is_ac(Sym::t) { return false; }
  static bool is_comm(Sym::t) { return false; }
};

// Builds two applications (one of them refused) and one AC normal form with
// profiling on, then exits so that the exit table, sent to standard error, shows
// the calls counted.
void profile_and_exit() {
  tavrin::Util::enable_profiling = true;
  F::app(c("g", T::arrow(i(), i())), {c("a")});
  try {
    F::app(c("g", T::arrow(i(), i())), {c("n", int_())});
  } catch (const T::Error&) {
  }
  F::AC<NoAC>::normal_form(c("a"));
  std::fflush(stdout);
  dup2(2, 1);
  std::exit(0);
}

}  // namespace

TEST(FOTerm, AppAndNormalFormRunInsideTheirProfilers) {
  // The refused application is not counted: it leaves the profiler entered.
  EXPECT_EXIT(profile_and_exit(), testing::ExitedWithCode(0), "% Term\\.mk_node +1 .*% ac_normal_form +1 ");
}
