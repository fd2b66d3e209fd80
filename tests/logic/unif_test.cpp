/*
 * Checks the unification family that returns one substitution or throws `U::Fail`: unification,
 * matching, renaming, equality and the occurs check, mostly through tables of term pairs. Each
 * term comes with a scope, and a variable in scope 0 differs from the same variable in scope 1
 * until a binding joins them. Substitutions are persistent values, so a call leaves the one it was
 * given unchanged, and the tests check this where it matters. The arrow-spine functions are held
 * against unifying the whole arrow type, which serves as their reference.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "logic/substs_fixture.h"
#include "src/terms/ScopedTerm.h"
#include "src/logic/Unif.h"
#include "src/terms/UtilProfile.h"

using namespace substs_fixture;
namespace ST = tavrin::ScopedTerm;
namespace U = tavrin::Unif;
using Bindings = std::vector<std::string>;

namespace {

// The bindings of the solution, or "Fail".
template <class F>
Bindings solve(F f) {
  // The call is passed as a function so that it runs inside this try block. Any exception other
  // than `U::Fail` goes on to the test framework and fails the test.
  try {
    return bindings(f());
  } catch (const U::Fail&) {
    return {"Fail"};
  }
}

t rigid(std::int64_t n) { return ST::rigid_var(F::kind, i(), n); }
// A head variable applied to arguments, without type checking.
t happ(t head, std::vector<t> args) { return ST::app(F::kind, i(), head, args); }

// One table row: a in scope sa against b in scope sb. An empty expect means success without
// bindings; failure is written as the single entry "Fail".
struct Case {
  const char* name;
  t a;
  S::scope sa;
  t b;
  S::scope sb;
  Bindings expect;
};

}  // namespace

TEST(UnifUnary, Unification) {
  t x = X(0);
  t y = X(1);
  t a = c("a");
  t fx = f("f", {x});
  // g1 takes one argument and g2 two, so their applications have the same type but can't be
  // compared argument by argument.
  t g1 = X(5, T::arrow(i(), i()));
  t g2 = X(6, T::arrow_list({i(), i()}, i()));
  // In the row on argument order, X0[0] is bound to a[1] first; then y in scope 0 meets x in scope
  // 1, which is not the X0 just bound, so X1[0]=X0[1] is added. The row on types pairs a variable
  // of another type with a and fails although a variable is otherwise free to be bound.
  std::vector<Case> cases = {
      {"same variable, two scopes", x, 0, x, 1, {"X0[0]=X0[1]"}},
      {"same term, one scope", fx, 0, fx, 0, {}},
      {"occurs check in one scope", x, 0, fx, 0, {"Fail"}},
      {"no occurs check across scopes", x, 0, fx, 1, {"X0[0]=f X0[1]"}},
      {"left variable bound to right one", x, 0, y, 0, {"X0[0]=X1[0]"}},
      {"right variable bound to a term", f("f", {a}), 0, y, 1, {"X1[1]=f a[0]"}},
      {"distinct ground terms", a, 0, c("b"), 0, {"Fail"}},
      {"types first", X(2, int_()), 0, a, 0, {"Fail"}},
      {"argument counts differ", happ(g1, {a}), 0, happ(g2, {a, a}), 1, {"Fail"}},
      {"arguments left to right", f("f", {x, y}), 0, f("f", {a, x}), 1, {"X0[0]=a[1]", "X1[0]=X0[1]"}},
      {"ground terms under any scopes", f("f", {a}), 0, f("f", {a}), 1, {}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(solve([&] { return U::Unary::unification(k.a, k.sa, k.b, k.sb); }), k.expect) << k.name;
  }
  // The initial substitution is returned itself when nothing is added.
  S::t s0 = S::bind(S::empty, y, 3, a, 3);
  // Compared with `same` rather than by bindings: the caller gets its own substitution back.
  EXPECT_TRUE(U::Unary::unification(fx, 0, fx, 0, s0).same(s0));
  // A failure after some bindings leaves the caller's substitution as it was.
  EXPECT_EQ(solve([&] { return U::Unary::unification(f("f", {x, a}), 0, f("f", {a, c("b")}), 1, s0); }),
            Bindings{"Fail"});
  // This time the second arguments agree, so the result grows by X0 while s0 keeps its single
  // binding.
  S::t grown = U::Unary::unification(f("f", {x, a}), 0, f("f", {a, a}), 1, s0);
  EXPECT_EQ(bindings(s0), Bindings{"X1[3]=a[3]"});
  EXPECT_EQ(bindings(grown), (Bindings{"X0[0]=a[1]", "X1[3]=a[3]"}));
  // Bindings are followed, and errors of bind pass through.
  EXPECT_EQ(solve([&] { return U::Unary::unification(x, 0, a, 0, S::bind(S::empty, x, 0, y, 0)); }),
            (Bindings{"X0[0]=X1[0]", "X1[0]=a[0]"}));
  // True although x occurs in f(x): the two terms are taken as standing in different scopes, where
  // the occurs check does not apply.
  EXPECT_TRUE(U::Unary::are_unifiable(x, fx));
  EXPECT_FALSE(U::Unary::are_unifiable(a, c("b")));
  EXPECT_TRUE(U::Ty::are_unifiable(T::var(0), int_()));
}

TEST(UnifUnary, BoundVariablesAndRigidVariables) {
  t x = X(0);
  t a = c("a");
  t b0 = F::bvar(i(), 0);
  // The left side has no environment; on the right, index 0 stands for a.
  U::Envs right{U::env{}, tavrin::DBEnv::singleton(a)};
  // A variable is never bound to a loose index, even one the environment defines.
  EXPECT_EQ(solve([&] { return U::Unary::unification(x, 0, b0, 1, S::empty, right); }), Bindings{"Fail"});
  EXPECT_EQ(solve([&] { return U::Unary::matching(x, 0, b0, 1, S::empty, right); }), Bindings{"Fail"});
  // With the last argument true, matching accepts the loose index itself as the image. It is
  // printed as Y-1, so the environment's value a was not put in its place.
  EXPECT_EQ(solve([&] { return U::Unary::matching(x, 0, b0, 1, S::empty, right, true); }), Bindings{"X0[0]=Y-1[1]"});
  // An environment value stands for the index.
  EXPECT_EQ(solve([&] { return U::Unary::unification(a, 0, b0, 1, S::empty, right); }), Bindings{});
  // Without an environment, two loose indices agree when their numbers do, even under different
  // scopes.
  EXPECT_EQ(solve([&] { return U::Unary::unification(b0, 0, F::bvar(i(), 0), 1); }), Bindings{});
  EXPECT_EQ(solve([&] { return U::Unary::unification(b0, 0, F::bvar(i(), 1), 1); }), Bindings{"Fail"});

  t r = rigid(0);
  // A rigid variable agrees with itself in one scope, but across scopes it is neither equal nor
  // bound.
  EXPECT_EQ(solve([&] { return U::Unary::unification(r, 0, r, 0); }), Bindings{});
  EXPECT_EQ(solve([&] { return U::Unary::unification(r, 0, r, 1); }), Bindings{"Fail"});
  // Whichever side it stands on, the plain variable is the one that gets bound.
  EXPECT_EQ(solve([&] { return U::Unary::unification(x, 0, r, 1); }), Bindings{"X0[0]=Z0[1]"});
  EXPECT_EQ(solve([&] { return U::Unary::unification(r, 0, x, 1); }), Bindings{"X0[1]=Z0[0]"});
  // Multisets only meet themselves.
  t m = ST::multiset(F::kind, i(), {x, a});
  // There is no search for a pairing here: m contains a variable, so under two scopes it is no
  // longer the same term and fails.
  EXPECT_EQ(solve([&] { return U::Unary::unification(m, 0, m, 0); }), Bindings{});
  EXPECT_EQ(solve([&] { return U::Unary::unification(m, 0, m, 1); }), Bindings{"Fail"});
}

TEST(UnifUnary, Matching) {
  t x = X(0);
  t y = X(1);
  t a = c("a");
  // The left term is the pattern, and its variables are the ones that may be bound. In the row
  // with one scope, y belongs to the term, and since x shares its scope no binding is made. In the
  // last row X0 is bound to a by the first argument, so the second would need a to equal b.
  std::vector<Case> cases = {
      {"term side variable", a, 0, y, 1, {"Fail"}},
      {"one scope", x, 0, y, 0, {"Fail"}},
      {"pattern variable", f("f", {x}), 0, f("f", {a}), 1, {"X0[0]=a[1]"}},
      {"occurs check", x, 0, f("f", {x}), 0, {"Fail"}},
      {"repeated pattern variable", f("f", {x, x}), 0, f("f", {a, c("b")}), 1, {"Fail"}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(solve([&] { return U::Unary::matching(k.a, k.sa, k.b, k.sb); }), k.expect) << k.name;
  }
  EXPECT_TRUE(U::Unary::matches(f("f", {x}), f("f", {x})));
  // Binding x would make the terms equal, but it stands on the term side.
  EXPECT_FALSE(U::Unary::matches(a, x));

  // In one scope, neither the term's variables nor the protected ones are bound.
  EXPECT_EQ(solve([&] { return U::Unary::matching_same_scope(0, x, f("f", {x})); }), Bindings{"Fail"});
  // x does not occur in g(y), so it may be bound even though both terms share scope 0.
  EXPECT_EQ(solve([&] { return U::Unary::matching_same_scope(0, f("g", {x}), f("g", {y})); }),
            Bindings{"X0[0]=X1[0]"});
  // Protected variables are handed over as a sequence; with x among them the match that just
  // succeeded must fail.
  tavrin::Seq<t> prot = tavrin::seq_of_vector(std::vector<t>{x});
  EXPECT_EQ(solve([&] { return U::Unary::matching_same_scope(0, f("g", {x}), f("g", {y}), S::empty, {}, prot); }),
            Bindings{"Fail"});
  // Equal scopes make this act like the call for one scope, so protecting x blocks the match.
  EXPECT_EQ(solve([&] { return U::Unary::matching_adapt_scope(f("g", {x}), 2, f("g", {y}), 2, S::empty, {}, prot); }),
            Bindings{"Fail"});
  // With different scopes the protected variable of the same name does not stop X0[0] from being
  // bound.
  EXPECT_EQ(solve([&] { return U::Unary::matching_adapt_scope(f("g", {x}), 0, f("g", {y}), 1, S::empty, {}, prot); }),
            Bindings{"X0[0]=X1[1]"});
}

TEST(UnifUnary, Variant) {
  t x = X(0);
  t y = X(1);
  t z = X(2);
  // Variables are bound on the left side alone, so the relation has a direction. X0 and X1 may
  // both go to X2, but the other way round z is bound to x and then meets y, which is a different
  // variable. In one scope nothing is bound, and a term is a variant of itself alone.
  std::vector<Case> cases = {
      {"collapsing renaming", f("f", {x, y}), 0, f("f", {z, z}), 1, {"X0[0]=X2[1]", "X1[0]=X2[1]"}},
      {"variable against a term", f("f", {z, z}), 0, f("f", {x, c("a")}), 1, {"Fail"}},
      {"no unification", f("f", {z, z}), 0, f("f", {x, y}), 1, {"Fail"}},
      {"one scope, two terms", x, 0, y, 0, {"Fail"}},
      {"one scope, one term", f("f", {x}), 4, f("f", {x}), 4, {}},
      {"same index", x, 0, x, 1, {"X0[0]=X0[1]"}},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(solve([&] { return U::Unary::variant(k.a, k.sa, k.b, k.sb); }), k.expect) << k.name;
  }
  EXPECT_TRUE(U::Unary::are_variant(f("f", {x}), f("f", {y})));
  EXPECT_FALSE(U::Unary::are_variant(f("f", {x}), f("f", {c("a")})));
}

TEST(UnifUnary, RecordsBindRestsThroughOneFreshRow) {
  t rty = T::const_(Sym::of_string("rec"));
  // An empty rest makes a closed record, which can't take further fields.
  auto rec = [&](std::vector<ST::Field> fs, std::optional<t> rest) { return ST::record(F::kind, rty, fs, rest); };
  t x = X(0);
  t r = X(1, rty);
  t r1 = X(2, rty);
  t r2 = X(3, rty);
  t one = c("1");
  t two = c("2");
  // The left record lacks b, so its rest r takes that field and ends closed, as the right record
  // does.
  EXPECT_EQ(solve([&] { return U::Unary::unification(rec({{"a", x}}, r), 0, rec({{"a", one}, {"b", two}}, {}), 1); }),
            (Bindings{"X0[0]=1[1]", "X1:rec[0]=" + ST::to_string(rec({{"b", two}}, {})) + "[1]"}));
  // The left record is closed and has no rest to take b.
  EXPECT_EQ(solve([&] { return U::Unary::unification(rec({{"a", one}}, {}), 0, rec({{"a", one}, {"b", two}}, {}), 1); }),
            Bindings{"Fail"});
  // r2 could take b, but nothing on the left can take a: each side needs a rest for the fields it
  // lacks.
  EXPECT_EQ(solve([&] { return U::Unary::unification(rec({{"b", two}}, {}), 0, rec({{"a", one}}, r2), 1); }),
            Bindings{"Fail"});
  // Now each side lacks one field and has a rest for it: r1 takes b, r2 takes a, and both end in
  // the same new row.
  S::t s = U::Unary::unification(rec({{"a", one}}, r1), 0, rec({{"b", two}}, r2), 1);
  auto [img1, sc1] = S::lookup(s, r1, 0);
  auto [img2, sc2] = S::lookup(s, r2, 1);
  // An image carries the scope of the side its fields came from: r1 lies in scope 0, but its field
  // b comes from scope 1, and the reverse holds for r2.
  EXPECT_EQ(sc1, 1);
  EXPECT_EQ(sc2, 0);
  ASSERT_TRUE(ST::is_record(img1) && ST::is_record(img2));
  ASSERT_TRUE(img1.rest() && img2.rest());
  t row = *img1.rest();
  EXPECT_EQ(*img2.rest(), row);
  // The row is a constant and not a variable, so it means the same in both images although their
  // scopes differ.
  EXPECT_TRUE(ST::is_const(row) && Sym::connective(row.symbol()) == Sym::Connective::Fresh);
  EXPECT_EQ(img1, rec({{"b", two}}, row));
  EXPECT_EQ(img2, rec({{"a", one}}, row));
  // Each call makes its own row constant.
  S::t s2 = U::Unary::unification(rec({{"a", one}}, r1), 0, rec({{"b", two}}, r2), 1);
  // With a shared row constant, the rests of unrelated records would count as equal.
  EXPECT_NE(*S::lookup(s2, r1, 0).first.rest(), row);
}

TEST(UnifUnary, EqualityModuloASubstitution) {
  t x = X(0);
  t a = c("a");
  // An access to field a of a record that has this field; equality does not evaluate it.
  t get = ST::record_get(F::kind, i(), ST::record(F::kind, i(), {{"a", a}}, {}), "a");
  struct EqCase {
    const char* name;
    S::t s;
    t a;
    S::scope sa;
    t b;
    S::scope sb;
    bool expect;
  };
  // Equality binds nothing; it follows the bindings already in s. So x in two scopes is unequal
  // until a binding joins them, and X0[0] bound to a[1] makes f(x) equal f(a) even in scope 5,
  // since a has no variables. Record accesses and multisets are answered with false even against
  // themselves.
  std::vector<EqCase> cases = {
      {"record access", S::empty, get, 0, get, 0, false},
      {"variable in two scopes", S::empty, x, 0, x, 1, false},
      {"variable in one scope", S::empty, x, 0, x, 0, true},
      {"scopes joined by a binding", S::bind(S::empty, x, 0, x, 1), x, 0, x, 1, true},
      {"bindings followed", S::bind(S::empty, x, 0, a, 1), f("f", {x}), 0, f("f", {a}), 5, true},
      {"different symbols", S::empty, f("f", {a}), 0, f("g", {a}), 0, false},
      {"multiset", S::empty, ST::multiset(F::kind, i(), {a}), 0, ST::multiset(F::kind, i(), {a}), 0, false},
  };
  for (const EqCase& k : cases) EXPECT_EQ(U::Unary::eq(k.s, k.a, k.sa, k.b, k.sb), k.expect) << k.name;
  U::Envs envs{tavrin::DBEnv::singleton(a), U::env{}};
  // Index 0 on the left is looked up in the left environment and gives a.
  EXPECT_TRUE(U::Unary::eq(S::empty, F::bvar(i(), 0), 0, a, 1, envs));
}

TEST(UnifUnary, OccursCheckFollowsBindingsAndEnvironments) {
  t x = X(0);
  t y = X(1);
  // y in scope 1 leads to f(x) in scope 0, so the search in g(y) ends at X0[0]. Looking for X0[1]
  // finds nothing, since the scope must agree as well.
  S::t s = S::bind(S::empty, y, 1, f("f", {x}), 0);
  EXPECT_TRUE(U::occurs_check(U::env{}, s, x, 0, f("g", {y}), 1));
  EXPECT_FALSE(U::occurs_check(U::env{}, s, x, 1, f("g", {y}), 1));
  // Index 0 leads to x here; with an empty environment the same loose index leads nowhere and the
  // answer is false.
  U::env e = tavrin::DBEnv::singleton(x);
  EXPECT_TRUE(U::occurs_check(e, S::empty, x, 0, f("g", {F::bvar(i(), 0)}), 0));
  EXPECT_FALSE(U::occurs_check(U::env{}, S::empty, x, 0, f("g", {F::bvar(i(), 0)}), 0));
  // The type is searched too.
  EXPECT_TRUE(U::occurs_check(U::env{}, S::empty, T::var(0), 0, X(3, T::var(0)), 0));
}

namespace {

// Two unifications (one failing) and one failing matching with profiling on, then
// exit so that the exit table shows the calls counted.
void profile_and_exit() {
  // Set in the child process that the exit test starts, so the other tests run without profiling.
  tavrin::Util::enable_profiling = true;
  U::Unary::unification(X(0), 0, c("a"), 0);
  try {
    U::Unary::unification(c("a"), 0, c("b"), 0);
  } catch (const U::Fail&) {
  }
  try {
    U::Unary::matching(c("a"), 0, c("b"), 0);
  } catch (const U::Fail&) {
  }
  // Flushing first sends text already buffered to the old standard output. After that, descriptor
  // 1 is pointed at standard error, because an exit test matches its pattern against standard
  // error alone. `std::exit` is needed since it runs the exit handlers.
  std::fflush(stdout);
  dup2(2, 1);
  std::exit(0);
}

}  // namespace

TEST(UnifUnary, ProfilersCountFailedCalls) {
  // A call that ends in an exception is counted too: one matching that fails, and two unifications
  // of which one fails.
  EXPECT_EXIT(profile_and_exit(), testing::ExitedWithCode(0), "% matching +1 .*% unify +2 ");
}

// The spine steps answer exactly when unifying the whole arrow with a fresh result
// variable would bind that variable to a non-variable, with the same other bindings.
TEST(UnifUnary, ArrowSpineAgreesWithUnifyingTheWholeArrow) {
  const T::t a = T::var(0), b = T::var(1), k = T::var(2);
  // k is a plain variable by itself; its arrow can be seen only by following this binding.
  const S::t bound_k = S::bind(S::empty, k, 0, T::arrow(i(), o()), 0);
  struct Spine {
    const char* name;
    T::t fun;
    std::vector<T::t> args;
    S::t subst;
    const char* result;  // nullptr: no answer
  };
  // Applying i → i → b to one argument leaves i → b, which is no variable, so there is an answer,
  // printed with A1 for b. With a → b the rest is b itself and the call declines, although
  // unifying the whole arrow would succeed.
  const std::vector<Spine> cases = {
      {"ground", T::arrow_list({i(), i()}, o()), {i(), i()}, S::empty, "$o"},
      {"binds an argument", T::arrow(a, o()), {i()}, S::empty, "$o"},
      {"open result", T::arrow(i(), T::arrow(i(), b)), {i()}, S::empty, "$i → A1"},
      {"through a binding", k, {i()}, bound_k, "$o"},
      {"variable result", T::arrow(a, b), {i()}, S::empty, nullptr},
      {"argument clash", T::arrow(i(), o()), {int_()}, S::empty, nullptr},
      {"variable spine", a, {i()}, S::empty, nullptr},
      {"too few arrows", T::arrow(i(), o()), {i(), i()}, S::empty, nullptr},
  };
  for (const Spine& sp : cases) {
    const auto got = U::Unary::unification_arrow(sp.fun, sp.args, ST::tType(), sp.subst);
    if (sp.result == nullptr) {
      EXPECT_FALSE(got.has_value()) << sp.name;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << sp.name;
    EXPECT_EQ(T::to_string(got->second), sp.result) << sp.name;
    // The reference unifies the function type with args → r, so r ends up bound to the result
    // type.
    const T::t r = T::fresh_var();
    const S::t whole = U::Unary::unification(sp.fun, 0, T::arrow_list(sp.args, r), 0, sp.subst);
    EXPECT_EQ(S::get_var(whole, r, 0).first, got->second) << sp.name;
    // r exists in the reference alone, so its binding is taken out before the other bindings are
    // compared.
    EXPECT_EQ(bindings(S::remove(whole, r, 0)), bindings(got->first)) << sp.name;
  }
}

// The in-place form answers as the spine steps do, with the fresh result bound as the
// whole unification binds it; a declined call leaves the substitution as it was, and
// the version the caller kept from before never changes.
TEST(UnifUnary, ArrowSpineIntoAgreesAndSparesOlderVersions) {
  const T::t a = T::var(0), b = T::var(1), k = T::var(2), m = T::var(3), n = T::var(4);
  const S::t bound_k = S::bind(S::empty, k, 0, T::arrow(i(), o()), 0);
  const S::t bound_a = S::bind(S::empty, a, 0, i(), 0);
  // a → m → n: the argument's type reaches the parameter's through a chain.
  const S::t chained = S::bind(S::bind(S::empty, a, 0, m, 0), m, 0, n, 0);
  // Here a row says just whether an answer is due; the answer itself is checked against the whole
  // unification.
  struct Spine {
    const char* name;
    T::t fun;
    std::vector<T::t> args;
    S::t subst;
    bool answers;
  };
  // A variable result is answered here, unlike before, because the call is given a way to make a
  // fresh variable. In the chain rows, a leads through m to n, so an argument n or m already
  // agrees with the parameter a.
  const std::vector<Spine> cases = {
      {"ground", T::arrow_list({i(), i()}, o()), {i(), i()}, S::empty, true},
      {"binds an argument", T::arrow(a, o()), {i()}, S::empty, true},
      {"open result", T::arrow(i(), T::arrow(i(), b)), {i()}, S::empty, true},
      {"through a binding", k, {i()}, bound_k, true},
      {"variable result", T::arrow(a, b), {i()}, S::empty, true},
      {"agreeing argument, variable result", T::arrow(a, b), {i()}, bound_a, true},
      {"agreeing through a chain", T::arrow(a, b), {n}, chained, true},
      {"agreeing through a chain, ground result", T::arrow(a, o()), {m}, chained, true},
      {"argument clash", T::arrow(i(), o()), {int_()}, S::empty, false},
      {"clash after an agreeing argument", T::arrow_list({i(), i()}, o()), {i(), int_()}, S::empty, false},
      {"variable spine", a, {i()}, S::empty, false},
      {"too few arrows", T::arrow(i(), o()), {i(), i()}, S::empty, false},
  };
  // One variable serves all rows: each starts again from its own substitution, so no binding of r
  // carries over.
  const T::t r = T::fresh_var();
  for (const Spine& sp : cases) {
    // Taken as strings before the call, so that a change made in place to shared data would show.
    const Bindings before = bindings(sp.subst);
    int made = 0;
    auto make = [&] {
      ++made;
      return r;
    };
    tavrin::FunctionRef<T::t()> fresh(make);
    // Starts as the same version as sp.subst; the call may move this one forward but must not
    // touch the other.
    S::t into = sp.subst;
    const auto got = U::Unary::unification_arrow_into(sp.fun, sp.args, ST::tType(), into, &fresh);
    EXPECT_EQ(bindings(sp.subst), before) << sp.name;
    ASSERT_EQ(got.has_value(), sp.answers) << sp.name;
    if (!sp.answers) {
      // In the row that clashes after an agreeing argument the first step succeeds, yet into must
      // still be the version it started as, and no fresh variable may have been asked for.
      EXPECT_TRUE(into.same(sp.subst)) << sp.name;
      EXPECT_EQ(made, 0) << sp.name;
      continue;
    }
    // Against the whole unification with r as the result.
    const S::t whole = U::Unary::unification(sp.fun, 0, T::arrow_list(sp.args, r), 0, sp.subst);
    // The answer may be r or the result type itself; looking it up gives the same type and scope
    // as looking up r in the reference.
    EXPECT_EQ(S::get_var(into, *got, 0), S::get_var(whole, r, 0)) << sp.name;
    // If r was asked for, it is bound in into as well and the bindings compare directly. Otherwise
    // r appears in the reference alone and is removed first. More than one request fails the test.
    if (made == 1) {
      EXPECT_EQ(*got, r) << sp.name;
      EXPECT_EQ(bindings(into), bindings(whole)) << sp.name;
    } else {
      EXPECT_EQ(made, 0) << sp.name;
      EXPECT_EQ(bindings(into), bindings(S::remove(whole, r, 0))) << sp.name;
    }
    // The copying form gives the same answer.
    int made_copy = 0;
    auto make_copy = [&] {
      ++made_copy;
      return r;
    };
    tavrin::FunctionRef<T::t()> fresh_copy(make_copy);
    // Given the same fresh function, the copying form must agree on the result, the bindings and
    // the number of variables made, and it also answers where the result is a variable.
    const auto copy = U::Unary::unification_arrow(sp.fun, sp.args, ST::tType(), sp.subst, &fresh_copy);
    ASSERT_TRUE(copy.has_value()) << sp.name;
    EXPECT_EQ(copy->second, *got) << sp.name;
    EXPECT_EQ(bindings(copy->first), bindings(into)) << sp.name;
    EXPECT_EQ(made_copy, made) << sp.name;
  }
}
