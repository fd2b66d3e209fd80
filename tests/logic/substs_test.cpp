/*
 * Checks substitutions, which map a variable in a scope to a term in a scope, and the tables that
 * rename variables. Substitutions behave as values: bind, remove and append return a result and
 * leave their inputs unchanged, and same() tells whether the very same map came back. Renaming
 * tables are the opposite, since copies share one mutable table. Tests that read several bindings
 * at once sort them or avoid relying on the map's order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "logic/substs_fixture.h"

using namespace substs_fixture;
using Bindings = std::vector<std::string>;

TEST(Substs, GetVarFollowsBindingsInTheirScopes) {
  t x = X(0);
  t y = X(1);
  // An unbound variable comes back with the scope it was asked in.
  EXPECT_EQ(S::get_var(S::empty, x, 3), S::scoped(x, 3));
  S::t s = S::bind(S::empty, x, 0, y, 0);
  EXPECT_EQ(S::get_var(s, x, 0), S::scoped(y, 0));
  EXPECT_EQ(S::get_var(s, x, 1), S::scoped(x, 1));
  // A chain across scopes ends at a non-variable image.
  S::t s2 = S::bind(S::bind(S::empty, x, 0, y, 1), y, 1, c("a"), 2);
  // The walk goes from x[0] to y[1] to a[2], and the result carries the scope of the last image,
  // not the one asked for.
  EXPECT_EQ(S::get_var(s2, x, 0), S::scoped(c("a"), 2));
  // A term that is not a variable comes back unchanged.
  EXPECT_EQ(S::get_var(s2, c("a"), 0), S::scoped(c("a"), 0));
}

TEST(Substs, BindKeepsConsistentBindingsAndRefusesOthers) {
  t x = X(0);
  S::t s = S::bind(S::empty, x, 0, c("a"), 0);
  // Repeating a binding must hand back the same map, not an equal copy.
  EXPECT_TRUE(S::bind(s, x, 0, c("a"), 0).same(s));
  // Binding an unbound variable to itself changes nothing.
  EXPECT_TRUE(S::bind(s, X(1), 0, X(1), 0).same(s));
  // The message names the refused image first and the one already bound second.
  EXPECT_EQ(thrown([&] { S::bind(s, x, 0, c("b"), 0); }),
            "Invalid_argument(\"Subst.bind: inconsistent binding for X0:$i[0]: b[0] and a[0]\")");
  // The same image in another scope is another binding.
  EXPECT_EQ(thrown([&] { S::bind(s, x, 0, c("a"), 1); }).substr(0, 38), "Invalid_argument(\"Subst.bind: inconsis");
  // A non-variable given as the variable is reported the same way.
  EXPECT_EQ(thrown([&] { S::bind(s, c("a"), 0, c("b"), 1); }),
            "Invalid_argument(\"Subst.bind: inconsistent binding for a[0]: b[1] and a[0]\")");
  // Kinds must agree.
  EXPECT_EQ(thrown([&] { S::bind(S::empty, x, 0, i(), 0); }), "TavrinSubsts.KindError");
}

TEST(Substs, BindingIsMadeOnTheEndOfTheChain) {
  t x = X(0);
  t y = X(1);
  // x already leads to y, so the second bind lands on y. Afterwards x still maps to y and y maps
  // to a.
  S::t s = S::bind(S::bind(S::empty, x, 0, y, 0), x, 0, c("a"), 0);
  EXPECT_EQ(S::lookup(s, y, 0), S::scoped(c("a"), 0));
  // lookup takes a single step, unlike get_var, which would go on to a.
  EXPECT_EQ(S::lookup(s, x, 0), S::scoped(y, 0));
  // Older versions are unchanged.
  S::t s1 = S::bind(S::empty, x, 0, y, 0);
  // Extending s1 yields a new version; s1 must still have y unbound.
  S::t s2 = S::bind(s1, y, 0, c("b"), 0);
  EXPECT_FALSE(S::mem(s1, y, 0));
  EXPECT_TRUE(S::mem(s2, y, 0));
}

TEST(Substs, LookupAndMem) {
  t x = X(0);
  S::t s = S::bind(S::empty, x, 0, c("a"), 1);
  EXPECT_EQ(S::lookup(s, x, 0), S::scoped(c("a"), 1));
  EXPECT_TRUE(S::mem(s, x, 0));
  EXPECT_FALSE(S::mem(s, x, 1));
  EXPECT_FALSE(S::mem(S::empty, x, 0));
  struct Miss {
    t v;
    S::scope sc;
    S::t subst;
  };
  // The four misses are an empty substitution, the right variable in the wrong scope, a term that
  // is no variable, and a variable that was never bound.
  for (const Miss& m : std::vector<Miss>{{x, 0, S::empty}, {x, 1, s}, {c("a"), 0, s}, {X(2), 0, s}}) {
    EXPECT_EQ(thrown([&] { S::lookup(m.subst, m.v, m.sc); }), "Not_found");
  }
}

TEST(Substs, RemovingEveryBindingLeavesAnEmptyMap) {
  t x = X(0);
  EXPECT_TRUE(S::is_empty(S::empty));
  EXPECT_TRUE(S::remove(S::empty, x, 0).same(S::empty));
  S::t s = S::bind(S::empty, x, 0, c("a"), 0);
  EXPECT_FALSE(S::is_empty(s));
  // The scope is part of the key, so removing x in scope 1 finds nothing and returns the same map.
  EXPECT_TRUE(S::remove(s, x, 1).same(s));
  S::t r = S::remove(s, x, 0);
  EXPECT_TRUE(S::is_empty(r));
  // A map emptied by removal is a different object from S::empty, so emptiness has to be tested
  // with is_empty and not with same().
  EXPECT_FALSE(r.same(S::empty));
  EXPECT_EQ(S::to_string(r), "{}");
  EXPECT_EQ(S::to_string(s), "{X0[0] → a[0]}");
  EXPECT_EQ(S::to_string(S::empty), "{}");
}

TEST(Substs, IsRenaming) {
  t x = X(0);
  t y = X(1);
  t z = X(2);
  struct Case {
    std::vector<S::binding> l;
    bool renaming;
  };
  // A renaming needs variable images that differ from each other, and the scope counts in that.
  // z[0] and z[1] are distinct images, while z[0] used twice is not allowed.
  std::vector<Case> cases = {
      {{}, true},
      {{{x, 0, z, 0}, {y, 0, z, 1}}, true},
      {{{x, 0, z, 0}, {y, 0, z, 0}}, false},
      {{{x, 0, c("a"), 0}}, false},
      {{{x, 0, z, 0}, {x, 1, y, 0}}, true},
  };
  for (const Case& k : cases) EXPECT_EQ(S::is_renaming(S::of_list(k.l)), k.renaming) << k.l.size();
  // A rigid variable image does not count as a variable.
  t r = tavrin::ScopedTerm::rigid_var(F::kind, i(), 0);
  EXPECT_FALSE(S::is_renaming(S::bind(S::empty, x, 0, r, 0)));
}

TEST(Substs, AppendUnitesOrReportsConflicts) {
  t x = X(0);
  t y = X(1);
  S::t sx = S::bind(S::empty, x, 0, c("a"), 0);
  S::t sy = S::bind(S::empty, y, 0, c("b"), 1);
  // With one side empty the other side is returned as the same object.
  EXPECT_TRUE(S::append(S::empty, sx).same(sx));
  EXPECT_TRUE(S::append(sx, S::empty).same(sx));
  EXPECT_EQ(bindings(S::append(sx, sy)), (Bindings{"X0[0]=a[0]", "X1[0]=b[1]"}));
  EXPECT_EQ(bindings(S::append(sx, sx)), (Bindings{"X0[0]=a[0]"}));
  S::t sx2 = S::bind(S::empty, x, 0, c("b"), 0);
  // Both sides bind x[0], to a and to b, so no union exists. The message gives the first
  // argument's image before the second's.
  EXPECT_EQ(thrown([&] { S::append(sx, sx2); }),
            "Invalid_argument(\"Subst.bind: inconsistent binding for X0:$i[0]: a[0] and b[0]\")");
}

TEST(Substs, SequencesListsAndPrinting) {
  t x = X(0);
  t y = X(1);
  t fy = f("f", {y, X(2)});
  std::vector<S::binding> l = {{x, 0, fy, 1}, {y, 2, c("a"), 0}};
  S::t s = S::of_list(l);
  std::vector<S::binding> seq = tavrin::seq_to_vector(S::to_seq(s));
  std::vector<S::binding> lst = S::to_list(s);
  ASSERT_EQ(seq.size(), 2u);
  // to_list gives the bindings in the reverse order of to_seq.
  EXPECT_EQ(lst, (std::vector<S::binding>(seq.rbegin(), seq.rend())));
  EXPECT_TRUE(S::of_seq(S::to_seq(s)).map()->size() == 2);
  EXPECT_EQ(bindings(S::of_seq(tavrin::seq_of_vector(l))), bindings(s));
  // An empty list added to s returns s itself.
  EXPECT_TRUE(S::of_list({}, s).same(s));

  std::set<S::scoped> dom;
  S::domain(s)([&](const S::scoped& v) { dom.insert(v); });
  EXPECT_EQ(dom, (std::set<S::scoped>{{x, 0}, {y, 2}}));
  std::set<S::scoped> cod;
  S::codomain(s)([&](const S::scoped& v) { cod.insert(v); });
  EXPECT_EQ(cod, (std::set<S::scoped>{{fy, 1}, {c("a"), 0}}));
  // The variables of each image, in the image's scope.
  EXPECT_EQ(tavrin::seq_to_vector(S::introduced(s)), (std::vector<S::scoped>{{y, 1}, {X(2), 1}}));

  // Each binding adds its image scope plus one, so scopes 1 and 0 give 2 + 1 = 3 in either order.
  int n = S::fold(s, 0, [](int acc, t, S::scope, t, S::scope su) { return acc + static_cast<int>(su) + 1; });
  EXPECT_EQ(n, 3);

  // Printing follows to_list, each term by its kind.
  std::string first = std::get<0>(lst[0]) == x ? "X0[0] → f X1 X2[1]" : "X1[2] → a[0]";
  // Takes the binding that first did not, so the expected text holds whichever way round the map
  // lists them.
  std::string second = std::get<0>(lst[0]) == x ? "X1[2] → a[0]" : "X0[0] → f X1 X2[1]";
  EXPECT_EQ(S::to_string(s), "{" + first + ", " + second + "}");
  t ty_var = T::var(0);
  EXPECT_EQ(S::to_string(S::bind(S::empty, ty_var, 0, int_(), 0)), "{A0[0] → $int[0]}");
}

TEST(SubstsRenaming, TablesNumberNewKeysInOrder) {
  S::Renaming::t r = S::Renaming::create();
  t x = X(5);
  t y = X(7);
  EXPECT_EQ(S::Renaming::rename_var(r, x, 0), X(0));
  EXPECT_EQ(S::Renaming::rename_var(r, y, 0), X(1));
  EXPECT_EQ(S::Renaming::rename_var(r, x, 0), X(0));
  // The key is the variable together with its scope. X5 and X7 in scope 0 took 0 and 1, so X5 in
  // scope 1 is new and gets 2.
  EXPECT_EQ(S::Renaming::rename_var(r, x, 1), X(2));
  // A copy shares the table.
  S::Renaming::t r2 = r;
  EXPECT_EQ(S::Renaming::rename_var(r2, y, 1), X(3));
  S::Renaming::clear(r);
  // Clearing through r also empties what r2 sees, so numbering starts again at 0.
  EXPECT_EQ(S::Renaming::rename_var(r2, y, 0), X(0));
  // Rigid variables stay rigid; none keeps every variable.
  t rv = tavrin::ScopedTerm::rigid_var(F::kind, i(), 9);
  // Rigid and plain variables share the numbering: y took 0 after the clear, so this one gets 1.
  EXPECT_EQ(S::Renaming::rename_var(r, rv, 0), tavrin::ScopedTerm::rigid_var(F::kind, i(), 1));
  EXPECT_EQ(S::Renaming::rename_var(S::Renaming::none(), x, 0), x);
  S::Renaming::clear(S::Renaming::none());
}

TEST(SubstsRenaming, FreshConstantsShareTheFreshVariableCounter) {
  namespace ST = tavrin::ScopedTerm;
  t k1 = F::const_(i(), Sym::Base::fresh_symbol());
  // Without a table nothing is remembered, so the same constant yields a different variable on
  // each call.
  t v1 = S::Renaming::rename_fresh_const(S::Renaming::none(), k1);
  t v2 = S::Renaming::rename_fresh_const(S::Renaming::none(), k1);
  t v3 = ST::fresh_var(F::kind, i());
  EXPECT_TRUE(ST::is_var(v1));
  EXPECT_LT(v1.index(), 0);
  // Fresh indices are negative and count down by one. The exact differences checked here hold only
  // while nothing else draws a fresh variable between these calls.
  EXPECT_EQ(v2.index(), v1.index() - 1);
  EXPECT_EQ(v3.index(), v2.index() - 1);
  EXPECT_EQ(ST::ty_exn(v1), i());
  // A table keeps one variable per fresh connective and type, counted as an entry.
  S::Renaming::t r = S::Renaming::create();
  t w = S::Renaming::rename_fresh_const(r, k1);
  EXPECT_EQ(S::Renaming::rename_fresh_const(r, k1), w);
  // The second request for k1 was answered from the table, so only one index was used since v3.
  EXPECT_EQ(w.index(), v3.index() - 1);
  // The entry for k1 already counts as number 0, so the first ordinary variable gets 1.
  EXPECT_EQ(S::Renaming::rename_var(r, X(4), 0), X(1));
}
