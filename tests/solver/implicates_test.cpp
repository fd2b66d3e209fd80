// Negation, Tison's step, the incremental and the mass methods, against
// prime implicates found by brute force over the 3^n partial assignments.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "implicates.h"
#include "model.h"
#include "solver/divers.h"
#include "solver/global.h"
#include "solver/lecture.h"
#include "solver/mass.h"
#include "solver/negation.h"
#include "solver/tautologies.h"
#include "solver/tison.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;
using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;
using vontra_test::pi_of;
using vontra_test::pi_of_negation;

// The diagram of f without its subsumed clauses, as the driver's
// preprocessing leaves it.
Zdd build_min(SolverFixture& fx, const Family& f) { return fx.build(vontra_test::minimal(f)); }

// Random tautology-free sets, unsatisfiable and empty ones among them.
std::vector<std::pair<int, Family>> random_sets() {
  std::mt19937 rng(19);
  std::vector<std::pair<int, Family>> sets = {{3, {}}, {3, {{}}}, {2, {{1}, {-1}}}, {4, {{1, 2}, {-1, 2}, {-2}}}};
  for (int k = 0; k < 60; k++) {
    int n = 1 + k % 10;
    sets.push_back({n, vontra_test::random_family(rng, n, 2 + n, 1 + k % 4)});
  }
  for (int k = 0; k < 4; k++) sets.push_back({12, vontra_test::random_family(rng, 12, 14, 4)});
  return sets;
}

TEST(Negation, Table) {
  struct Case {
    Family in, out;
  };
  const Case cases[] = {
      {{}, {{}}},
      {{{}}, {}},
      {{{1}}, {{-1}}},
      {{{1, 2}}, {{-1}, {-2}}},
      {{{1}, {2}}, {{-1, -2}}},
      {{{1}, {-1}}, {}},
      {{{1, 2}, {-1, 2}}, {{-2}}},
  };
  for (const Case& c : cases) {
    SolverFixture fx(3);
    Zdd s = fx.build(c.in);
    EXPECT_EQ(fx.take(negate(fx.m(), s.id())), c.out);
    EXPECT_EQ(fx.take(zdd_NegateCNF(fx.m(), s.id())), c.out);
    EXPECT_EQ(fx.take(negate_aux(fx.m(), s.id())), c.out);
    EXPECT_EQ(fx.take(zdd_PU(fx.m(), s.id(), fx.m().zero())), c.out);
  }
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}, {-1, 2}, {2, 3}});
  Zdd once(fx.m(), negate(fx.m(), s.id()));
  EXPECT_EQ(fx.take(negate(fx.m(), once.id())), (Family{{2}}));
}

// negate(S) is PI(not S), its double PI(S); the node-by-node forms agree,
// in the input order and in a random one.
TEST(Negation, AgreesWithBruteForce) {
  std::mt19937 rng(5);
  for (const auto& [n, f] : random_sets()) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = build_min(fx, f);
    Zdd once(fx.m(), negate(fx.m(), s.id()));
    EXPECT_EQ(fx.read(once), pi_of_negation(f, n));
    EXPECT_EQ(fx.take(negate(fx.m(), once.id())), pi_of(f, n));
    EXPECT_EQ(fx.take(negate_aux(fx.m(), s.id())), fx.read(once));
    EXPECT_EQ(fx.take(PU_aux(fx.m(), s.id())), fx.read(once));
    Zdd other = fx.build(f.empty() ? Family{{1}} : Family{});
    EXPECT_EQ(fx.take(zdd_PU(fx.m(), s.id(), other.id())), fx.read(once));
  }
}

// The clauses of a diagram's then-path, in level order.
TEST(Tison, NextFromSetTakesTheThenPath) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}, {3}});
  Zdd rest;
  Zdd c = next_from_set(fx.m(), s.id(), rest);
  EXPECT_EQ(fx.read(c), (Family{{1, 2}}));
  EXPECT_EQ(fx.read(rest), (Family{{3}}));
  for (NodeId t : {fx.m().zero(), fx.m().base()}) {
    c = next_from_set(fx.m(), t, rest);
    EXPECT_EQ(fx.read(c), (Family{{}}));
    EXPECT_EQ(fx.read(rest), Family{});
    EXPECT_EQ(fx.read(next_from_set2(fx.m(), t)), (Family{{}}));
  }
}

TEST(Tison, StepKeepsTheWholeSet) {
  struct Case {
    Family in, out;
  };
  const Case cases[] = {
      {{{1, 2}, {-1, 3}}, {{1, 2}, {-1, 3}, {2, 3}}},
      {{{1}, {-1}}, {{}}},
      {{{2, 3}}, {{2, 3}}},  // a variable in no clause changes nothing
      {{{1, 2}, {-1, 2}}, {{2}}},
  };
  for (const Case& c : cases) {
    SolverFixture fx(3);
    Zdd s = fx.build(c.in);
    vontra_test::Captured out = capture([&] { s = coupe_tison(fx.run, s.id(), 0); });
    EXPECT_EQ(fx.read(s), c.out);
    EXPECT_EQ(out.out.substr(0, 5), "p v1 ") << out.out;
  }
}

// Tison's steps over every variable, in a random order of variables and of steps.
TEST(Tison, AllStepsGivePrimeImplicates) {
  std::mt19937 rng(7);
  for (const auto& [nvars, f] : random_sets()) {
    const int n = nvars;  // a lambda below uses it: a structured binding cannot be captured here
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = build_min(fx, f);
    capture([&] {
      for (int v : vontra_test::random_order(rng, n)) s = coupe_tison(fx.run, s.id(), v);
    });
    EXPECT_EQ(fx.read(s), pi_of(f, n));
  }
}

TEST(Ipia, Table) {
  struct Case {
    Family in, out;
  };
  const Case cases[] = {
      {{}, {}},
      {{{}}, {{}}},
      {{{1, 2}, {-1, 2}}, {{2}}},
      {{{1, 2}, {-2, 3}}, {{1, 2}, {-2, 3}, {1, 3}}},
  };
  for (const Case& c : cases) {
    SolverFixture fx(3);
    Zdd s = fx.build(c.in);
    Zdd r;
    capture([&] { r = ipia(fx.run, std::move(s)); });
    EXPECT_EQ(fx.read(r), c.out);
  }
}

TEST(Ipia, ProgressLines) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}});
  Zdd r;
  EXPECT_EQ(capture([&] { r = ipia(fx.run, std::move(s)); }).out,
            " 3d PI+-p.+-p., 1, PIs: 1 C ( 2 n), remains: 0 C ( 0 n)\n");
  s = fx.build({{1, 2}, {-1, 3}});
  EXPECT_EQ(capture([&] { r = ipia(fx.run, std::move(s)); }).out,
            " 3d PI+-p.+-p., 1, PIs: 1 C ( 2 n), remains: 1 C ( 2 n)\n"
            " 3d PI+-p.+-p., 2, PIs: 3 C ( 5 n), remains: 0 C ( 0 n)\n");
  EXPECT_EQ(fx.read(r), (Family{{1, 2}, {-1, 3}, {2, 3}}));
}

TEST(Ipia, AgreesWithBruteForce) {
  std::mt19937 rng(11);
  for (const auto& [n, f] : random_sets()) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = build_min(fx, f);
    Zdd r;
    capture([&] { r = ipia(fx.run, std::move(s)); });
    EXPECT_EQ(fx.read(r), pi_of(f, n));
  }
}

TEST(Mass, Table) {
  struct Case {
    Family in, out;
  };
  const Case cases[] = {
      {{}, {}},
      {{{1, -3}}, {{1, -3}}},
      {{{}}, {{}}},
      {{{1, 2}, {-1, 2}}, {{2}}},
  };
  for (const Case& c : cases) {
    SolverFixture fx(3);
    Zdd s = fx.build(c.in);
    Zdd r;
    std::string out = capture([&] { r = massive(fx.run, std::move(s)); }).out;
    EXPECT_EQ(fx.read(r), c.out);
    EXPECT_EQ(out.substr(out.size() - 6), "Done.\n");
  }
}

TEST(Mass, ProgressLines) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}});
  Zdd r;
  EXPECT_EQ(capture([&] { r = massive(fx.run, std::move(s)); }).out,
            "Massres de  v1 v2\nSur :\nR\xE9sultat:\n1, PIs: 1 C ( 2 n), remains: 0 C ( 0 n)\nDone.\n");
  s = fx.build({{1, 2}, {-1, 3}});
  EXPECT_EQ(capture([&] { r = massive(fx.run, std::move(s)); }).out,
            "Massres de  v1 v2\nSur :\nR\xE9sultat:\n1, PIs: 1 C ( 2 n), remains: 1 C ( 2 n)\n"
            "Massres de  ~v1 v3\nSur :\n v1 v2\nR\xE9sultat:\n v2 v3\n2, PIs: 3 C ( 5 n), remains: 0 C ( 0 n)\n"
            "Done.\n");
}

TEST(Mass, AgreesWithBruteForce) {
  std::mt19937 rng(13);
  for (const auto& [n, f] : random_sets()) {
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Zdd s = build_min(fx, f);
    Zdd r;
    capture([&] { r = massive(fx.run, std::move(s)); });
    EXPECT_EQ(fx.read(r), pi_of(f, n));
  }
}

// The contract of one mass resolution: with N the prime implicates of a
// random set and c a random clause, U(U(R, c), N) = PI(N and c), R holding
// neither c nor a clause of N. Among the clauses: some that N implies, some
// that a resolvent subsumes, and sets without the complement of any
// literal of c.
TEST(Mass, OneResolutionGivesThePrimeImplicatesOfBoth) {
  std::mt19937 rng(31);
  for (int k = 0; k < 400; k++) {
    const int n = 1 + k % 9;
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Family f = vontra_test::random_family(rng, n, 2 + n, 1 + k % 4);
    if (k % 5 == 0) {  // negative literals only: nothing to resolve against a negative clause
      Family neg;
      for (const Clause& c : f) {
        Clause d;
        for (int l : c) d.insert(-std::abs(l));
        neg.insert(d);
      }
      f = neg;
    }
    Family one = vontra_test::random_family(rng, n, 1, 1 + k % 5);
    Clause c = one.empty() ? Clause{} : *one.begin();
    if (k % 5 == 0) {
      Clause d;
      for (int l : c) d.insert(-std::abs(l));
      c = d;
    }
    const Family pi = pi_of(f, n);
    Family both = f;
    both.insert(c);
    Zdd nz = fx.build(pi), cz = fx.build({c});
    Zdd r = massres(fx.m(), cz.id(), nz.id());
    const Family got = fx.read(r);
    Family all = pi;
    all.insert(c);
    all.insert(got.begin(), got.end());
    EXPECT_EQ(vontra_test::minimal(all), pi_of(both, n)) << k;
    EXPECT_FALSE(got.count(c)) << k;
    for (const Clause& g : got) EXPECT_FALSE(pi.count(g)) << k;
    // What the mode adds at each step.
    Zdd step;
    capture([&] { step = ajoute_clause_massive(fx.run, cz.id(), nz.id()); });
    EXPECT_EQ(fx.read(step), pi_of(both, n)) << k;
  }
}

// The families of the benchmark, whose prime implicates are known: the
// clause x1..xn with every pair {~xi, ~xj} (exactly one), the pairs alone
// (at most one), and the implications x1 -> x2 -> ... -> xn closed into a
// cycle, under -ipia and -mass.
TEST(Mass, KnownFamiliesAgreeWithIpia) {
  for (int n : {2, 3, 5, 8, 12}) {
    Family amo, exactly, cycle;
    Clause all;
    for (int i = 1; i <= n; i++) {
      all.insert(i);
      cycle.insert({-i, i % n + 1});
      for (int j = i + 1; j <= n; j++) amo.insert({-i, -j});
    }
    exactly = amo;
    exactly.insert(all);
    struct Case {
      const Family& f;
      std::size_t count;
    };
    const std::size_t pairs = static_cast<std::size_t>(n * (n - 1) / 2);
    for (const Case& c : {Case{amo, pairs}, Case{exactly, pairs + 1}, Case{cycle, n == 2 ? 2 : 2 * pairs}}) {
      SolverFixture fx(n);
      Zdd r1, r2;
      capture([&] {
        r1 = massive(fx.run, build_min(fx, c.f));
        r2 = ipia(fx.run, build_min(fx, c.f));
      });
      EXPECT_EQ(fx.read(r1), fx.read(r2)) << n;
      EXPECT_EQ(fx.read(r1).size(), c.count) << n;
      if (n <= 8) {
        EXPECT_EQ(fx.read(r1), pi_of(c.f, n)) << n;
      }
    }
  }
}

// The whole text of a massive run on f: the clause printer's text of every
// step, rebuilt step by step.
void expect_mass_text(SolverFixture& fx, const Family& f, int k) {
  std::string want;
  Zdd s = build_min(fx, f), pi(fx.m(), fx.m().zero());
  for (int i = 1; s.id() != fx.m().zero(); i++) {
    Zdd c = next_from_set2(fx.m(), s.id());
    s = Zdd(fx.m(), fx.m().minus(s.id(), c.id()));
    Zdd r = massres(fx.m(), c.id(), pi.id());
    want += "Massres de " + capture([&] { zddPrintMetaSomme(fx.run, c.id()); }).out + "Sur :\n" +
            capture([&] { zddPrintMetaSomme(fx.run, pi.id()); }).out + "R\xE9sultat:\n" +
            capture([&] { zddPrintMetaSomme(fx.run, r.id()); }).out;
    Zdd next;
    capture([&] { next = ajoute_clause_massive(fx.run, c.id(), pi.id()); });
    pi = next;
    char line[128];
    std::snprintf(line, sizeof line, "%d, PIs: %0.f C ( %d n), remains: %0.f C ( %d n)\n", i, fx.m().count(pi.id()),
                  static_cast<int>(fx.m().dagSize(pi.id())), fx.m().count(s.id()),
                  static_cast<int>(fx.m().dagSize(s.id())));
    want += line;
  }
  want += "Done.\n";
  Zdd r;
  EXPECT_EQ(capture([&] { r = massive(fx.run, build_min(fx, f)); }).out, want) << k;
}

// The mode's own printer writes what the clause printer writes, in every
// order (sorted or not), with optional literals (equal children) and sets
// that fill its buffer many times.
TEST(Mass, PrinterWritesTheClauseNotation) {
  std::mt19937 rng(37);
  for (int k = 0; k < 60; k++) {
    const int n = 1 + k % 8;
    SolverFixture fx(n, k % 2 ? vontra_test::random_order(rng, n) : std::vector<int>{});
    Family f = vontra_test::random_family(rng, n, 12, 4);
    if (k % 3 == 0) {  // a clause and its superset: a node with equal children
      Clause c = f.empty() ? Clause{1} : *f.begin();
      Clause d = c;
      d.insert(c.count(-n) ? -n : n);
      f.insert(c);
      f.insert(d);
    }
    Zdd s = fx.build(f);
    EXPECT_EQ(capture([&] { print_clause_set(fx.m(), s.id()); }).out,
              capture([&] { zddPrintMetaSomme(fx.run, s.id()); }).out)
        << k;
  }
  // The mode keeps one printer for the whole run: every step's text is the
  // clause printer's, rebuilt here step by step.
  for (int k = 0; k < 20; k++) {
    const int n = 3 + k % 6;
    SolverFixture fx(n, k % 2 ? vontra_test::random_order(rng, n) : std::vector<int>{});
    expect_mass_text(fx, vontra_test::random_family(rng, n, 3 + 2 * n, 3), k);
  }
  // Families whose sets keep most of their nodes from one step to the next
  // (the kept pieces are printed again) or renew them all.
  for (const int n : {6, 12}) {
    Family amo, exactly, chain, cycle;
    Clause all;
    for (int i = 1; i <= n; i++) {
      all.insert(i);
      for (int j = i + 1; j <= n; j++) amo.insert({-i, -j});
      if (i < n) chain.insert({-i, i + 1});
      cycle.insert({-i, i % n + 1});
    }
    exactly = amo;
    exactly.insert(all);
    int k = 0;
    for (const Family* f : {&amo, &exactly, &chain, &cycle}) {
      SolverFixture fx(n);
      expect_mass_text(fx, *f, 100 * n + k++);
    }
  }
  SolverFixture fx(12);
  Zdd base(fx.m(), fx.m().base()), zero(fx.m(), fx.m().zero());
  EXPECT_EQ(capture([&] { print_clause_set(fx.m(), base.id()); }).out, "()\n");
  EXPECT_EQ(capture([&] { print_clause_set(fx.m(), zero.id()); }).out, "");
  Family big;  // 4096 clauses, some 300 kB of text
  for (int signs = 0; signs < 4096; signs++) {
    Clause c;
    for (int v = 1; v <= 12; v++) c.insert(signs >> (v - 1) & 1 ? v : -v);
    big.insert(c);
  }
  Zdd s = fx.build(big);
  const std::string text = capture([&] { print_clause_set(fx.m(), s.id()); }).out;
  EXPECT_EQ(text, capture([&] { zddPrintMetaSomme(fx.run, s.id()); }).out);
  EXPECT_GT(text.size(), std::size_t{1} << 17);
}

// Against the naive set of unions.
TEST(Mass, DistributionOfOneClause) {
  {
    SolverFixture fx(3);
    Zdd c = fx.build({{1}}), z = fx.build({{-1, 2}, {3}});
    EXPECT_EQ(fx.take(distrib_one(fx.m(), c.id(), z.id())), (Family{{1, 3}}));
  }
  std::mt19937 rng(17);
  for (int k = 0; k < 80; k++) {
    int n = 1 + k % 6;
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Family c1 = vontra_test::random_family(rng, n, 1, n);
    Family z1 = vontra_test::random_family(rng, n, 8, 3);
    if (c1.empty()) c1.insert(Clause{});
    Family want;
    for (const Clause& x : z1) {
      Clause u = *c1.begin();
      u.insert(x.begin(), x.end());
      if (!vontra_test::tautology(u)) want.insert(u);
    }
    Zdd c = fx.build(c1), z = fx.build(z1);
    // Subsumed unions may stay: compare the minimal sets and the membership.
    Family got = fx.take(distrib_one(fx.m(), c.id(), z.id()));
    EXPECT_EQ(vontra_test::minimal(got), vontra_test::minimal(want));
    for (const Clause& g : got) EXPECT_TRUE(want.count(g));
  }
}

TEST(Tautologies, ClausesHoldingBothLiterals) {
  std::mt19937 rng(23);
  for (int k = 0; k < 60; k++) {
    int n = 1 + k % 6;
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    Family f;
    for (int i = 0; i < 6; i++) {
      Clause c;
      for (int v = 1; v <= n; v++) {
        unsigned r = rng() % 4;
        if (r == 1 || r == 3) c.insert(v);
        if (r == 2 || r == 3) c.insert(-v);
      }
      f.insert(c);
    }
    Family want;
    for (const Clause& c : f)
      if (vontra_test::tautology(c)) want.insert(c);
    Zdd s = fx.build(f);
    EXPECT_EQ(fx.take(tautologies(fx.m(), s.id())), want);
  }
}

}  // namespace
}  // namespace vontra

namespace vontra {
namespace {

// The brute force itself, on families whose prime implicates are known.
TEST(BruteForce, KnownPrimeImplicates) {
  EXPECT_EQ(pi_of({{1, 2}, {-2, 3}}, 3), (Family{{1, 2}, {-2, 3}, {1, 3}}));
  EXPECT_EQ(pi_of({{1}, {-1}}, 2), (Family{{}}));
  EXPECT_EQ(pi_of({}, 2), Family{});
  // A chain of implications x1 -> x2 -> ... -> x6: the pairs {-xi, xj}, i < j.
  Family chain;
  for (int i = 1; i < 6; i++) chain.insert({-i, i + 1});
  EXPECT_EQ(pi_of(chain, 6).size(), 15u);
  EXPECT_EQ(pi_of_negation({{1, 2}, {3, 4}}, 4), (Family{{-1, -3}, {-1, -4}, {-2, -3}, {-2, -4}}));
}

// Out of memory, a mode ends the run with status 1 and the manager's code.
TEST(Implicates, MemoryOutIsAnInternalError) {
  std::mt19937 rng(29);
  const int n = 40;
  ddk::Config cfg = SolverFixture::config(n);
  cfg.maxMemory = 1 << 20;
  Family f;
  for (int i = 0; i < 120; i++) {
    Clause c;
    while (c.size() < 3) {
      int v = 1 + static_cast<int>(rng() % n);
      if (!c.count(-v)) c.insert(rng() % 2 ? v : -v);
    }
    f.insert(c);
  }
  using Mode = std::function<void(vontra::Run&, Zdd)>;
  const Mode modes[] = {
      [](vontra::Run& run, Zdd s) { Zdd r = run.own(negate(run.m(), s.id())); },
      [](vontra::Run& run, Zdd s) { ipia(run, std::move(s)); },
      [](vontra::Run& run, Zdd s) { massive(run, std::move(s)); },
  };
  for (const Mode& mode : modes) {
    SolverFixture fx(cfg, n);
    ASSERT_TRUE(fx.run.manager);
    Zdd s = build_min(fx, f);
    int status = -1;
    vontra_test::Captured out = capture([&] {
      try {
        mode(fx.run, std::move(s));
      } catch (const RunExit& e) {
        status = e.status;
      }
    });
    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.err, "Internal Error(1).\n");
  }
}

// The uncalled aids of mass resolution: the toggling clause builder against
// the plain one, the manager set-up of the second entry, and the earlier
// step's terminal cases.
TEST(MassAids, ClauseBuilderSetUpAndEarlierStep) {
  std::mt19937 rng(61);
  for (int round = 0; round < 100; round++) {
    const int n = 1 + static_cast<int>(rng() % 6);
    SolverFixture fx(n, vontra_test::random_order(rng, n));
    liste lits;
    for (int v = 1; v <= n; v++)
      if (rng() % 2) lits.push_back(rng() % 2 ? v : -v);
    std::shuffle(lits.begin(), lits.end(), rng);
    Zdd c = zdd_fromclause2(fx.run, lits);
    EXPECT_EQ(c.id(), zdd_fromclause_good(fx.run, lits).id()) << round;
    liste twice = lits;
    if (!lits.empty()) twice.push_back(lits.front());
    Clause rest(lits.begin(), lits.end());
    if (!lits.empty()) rest.erase(lits.front());
    EXPECT_EQ(fx.read(zdd_fromclause2(fx.run, twice)), Family{rest}) << round;
  }
  {
    SolverFixture fx(2);
    Zdd s = fx.build({{1, 2}});
    EXPECT_EQ(massres_aux_old(fx.m(), fx.m().base(), s.id()).id(), fx.m().zero());
    EXPECT_EQ(massres_aux_old(fx.m(), s.id(), fx.m().zero()).id(), fx.m().zero());
    EXPECT_THROW(massres_aux_old(fx.m(), s.id(), s.id()), std::logic_error);
  }
  {
    SolverFixture fx;
    option_init();
    const std::string path = vontra_test::write_temp("bis.cnf", "p cnf 3 2\n1 -2 0\n3 0\n");
    const vontra_test::Captured io = capture([&] { massive_bis(fx.run, path); });
    ASSERT_TRUE(fx.run.manager);
    EXPECT_EQ(io.err, "");
    const std::string tail = "CUDD manager initialization...Done.\n";
    ASSERT_GE(io.out.size(), tail.size());
    EXPECT_EQ(io.out.substr(io.out.size() - tail.size()), tail) << io.out;
    EXPECT_EQ(fx.m().zddVarCount(), 6u);
    EXPECT_EQ(fx.run.nomvars, (std::vector<std::string>{"v1", "v2", "v3"}));
    EXPECT_EQ(fx.read(fx.run.zbdd_clause_vide), Family{{}});
  }
  {
    SolverFixture fx;
    option_init();
    const std::string path = vontra_test::write_temp("bad.cnf", "p cnf 1 1\n2 0\n");
    int status = 0;
    const vontra_test::Captured io = capture([&] {
      try {
        massive_bis(fx.run, path);
      } catch (const RunExit& e) {
        status = e.status;
      }
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(io.err.find("Error in " + path + ", line 2"), std::string::npos) << io.err;
  }
}

}  // namespace
}  // namespace vontra
