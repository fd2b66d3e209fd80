#include "solver/localsearch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model.h"
#include "solver/global.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::Clause;
using vontra_test::Family;
using vontra_test::SolverFixture;

// The DIMACS variable at each position of the fixture's order.
std::vector<int> position_vars(SolverFixture& fx) {
  std::vector<int> vars;
  for (int i = 0; i < fx.run.nbv; i++) vars.push_back(static_cast<int>(fx.m().varAt(2 * i) / 2) + 1);
  return vars;
}

// The naive conditioning: a clause with a true literal goes, false literals
// leave their clauses; subsumed clauses removed.
Family condition(const Family& f, const std::vector<int>& vars, const Assignment& a, int n) {
  Family r;
  for (const Clause& c : f) {
    Clause d = c;
    bool satisfied = false;
    for (int i = 0; i < n; i++) {
      const int t = a[i] ? vars[i] : -vars[i];
      if (d.count(t)) satisfied = true;
      d.erase(-t);
    }
    if (!satisfied) r.insert(d);
  }
  return vontra_test::minimal(r);
}

// The naive best flip, with the same tie rule.
int naive_best_flip(const Family& f, const std::vector<int>& vars, Assignment a, int n) {
  double best = static_cast<double>(condition(f, vars, a, n).size());
  int where = -1, ties = 1;
  for (int i = 0; i < n; i++) {
    a[i] = !a[i];
    const double c = static_cast<double>(condition(f, vars, a, n).size());
    a[i] = !a[i];
    if (c == best) {
      ties++;
    } else if (c < best) {
      best = c;
      where = i;
    }
  }
  return ties == n ? -1 : where;
}

Assignment random_assignment(std::mt19937& rng, int n) {
  Assignment a(n);
  for (int& x : a) x = static_cast<int>(rng() % 2);
  return a;
}

// {{a, b}, {-a, c}} with a true leaves {{c}}, with a false {{b}}; {{a}} with a
// false is a conflict, the family of the empty clause.
TEST(LocalSearch, ConditioningFixedCases) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}, {-1, 3}});
  EXPECT_EQ(fx.read(Affectation(fx.run, s.id(), {1}, 1)), (Family{{3}}));
  EXPECT_EQ(fx.read(Affectation(fx.run, s.id(), {0}, 1)), (Family{{2}}));
  EXPECT_EQ(fx.read(Affectation(fx.run, s.id(), {0}, 0)), fx.read(s));
  Zdd unit = fx.build({{1}});
  Zdd conflict = Affectation(fx.run, unit.id(), {0}, 1);
  EXPECT_EQ(conflict.id(), fx.run.zbdd_clause_vide.id());
  // More positions than variables, or than entries, assign only those there are.
  EXPECT_EQ(fx.read(Affectation(fx.run, s.id(), {1, 1, 1, 1, 1}, 9)), Family{});
  EXPECT_EQ(fx.read(Affectation(fx.run, s.id(), {1}, 3)), (Family{{3}}));
}

// Random sets in random orders: conditioning, the neighbourhood and the best
// flip against the naive model.
TEST(LocalSearch, RandomSetsAgainstTheModel) {
  std::mt19937 rng(2041);
  for (int round = 0; round < 200; round++) {
    const int nbv = 1 + static_cast<int>(rng() % 6);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, nbv, 12, 4));
    SolverFixture fx(nbv, vontra_test::random_order(rng, nbv));
    const std::vector<int> vars = position_vars(fx);
    Zdd s = fx.build(f);
    const int n = 1 + static_cast<int>(rng() % nbv);
    Assignment a = random_assignment(rng, nbv);
    EXPECT_EQ(fx.read(Affectation(fx.run, s.id(), a, n)), condition(f, vars, a, n)) << "round " << round;
    const Assignment before = a;
    std::vector<Zdd> around = Voisinage_Affect(fx.run, s.id(), a, n);
    EXPECT_EQ(a, before);
    ASSERT_EQ(around.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; i++) {
      Assignment b = a;
      b[i] = !b[i];
      EXPECT_EQ(fx.read(around[i]), condition(f, vars, b, n)) << "round " << round << " flip " << i;
    }
    EXPECT_EQ(Meilleur_flip(fx.run, s.id(), a, n), naive_best_flip(f, vars, a, n)) << "round " << round;
  }
}

// No flip that lowers the count gives -1; a lowering flip is found; when all
// neighbours but one tie with the assignment, -1 as well.
TEST(LocalSearch, BestFlipCases) {
  SolverFixture fx(3);
  Zdd s = fx.build({{1, 2}, {-1, 3}, {2, 3}});
  Assignment a = {1, 1, 1};  // everything satisfied
  EXPECT_EQ(Meilleur_flip(fx.run, s.id(), a, 3), -1);
  // {1, 2} is a conflict; flipping v1 or v2 satisfies everything: the first wins.
  Assignment b = {0, 0, 1};
  EXPECT_EQ(Meilleur_flip(fx.run, s.id(), b, 3), 0);
  // Nothing left; flipping v3 ties, the other flips make conflicts.
  Assignment c3 = {0, 1, 0};
  EXPECT_EQ(Meilleur_flip(fx.run, s.id(), c3, 3), -1);
  // {-1, 3} is a conflict; flipping v1 or v2 ties, flipping v3 satisfies
  // everything, but with the two ties the counter reaches 3: -1 all the same.
  Assignment d = {1, 0, 0};
  EXPECT_EQ(Meilleur_flip(fx.run, s.id(), d, 3), -1);
  // {-1, 3} is a conflict; flipping v1 clears it first, flipping v3 then
  // ties with that best value.
  Assignment e = {1, 1, 0};
  EXPECT_EQ(Meilleur_flip(fx.run, s.id(), e, 3), 0);
  // One position: its only neighbour always counts as the tie.
  Zdd u = fx.build({{1}});
  Assignment c = {0};
  EXPECT_EQ(Meilleur_flip(fx.run, u.id(), c, 1), -1);
}

// The search against a naive copy that draws the same random numbers: the
// same final assignment, and it never holds more clauses than the start.
TEST(LocalSearch, SearchFollowsTheNaiveCopy) {
  std::mt19937 rng(77);
  for (int round = 0; round < 60; round++) {
    const int nbv = 2 + static_cast<int>(rng() % 5);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, nbv, 14, 3));
    SolverFixture fx(nbv, vontra_test::random_order(rng, nbv));
    const std::vector<int> vars = position_vars(fx);
    Zdd s = fx.build(f);
    const int n = 1 + static_cast<int>(rng() % nbv);
    const Assignment start = random_assignment(rng, nbv);
    const std::int32_t seed = static_cast<std::int32_t>(rng() % 100000);

    Assignment a = start;
    fx.m().seedRandom(seed);
    Local_Search(fx.run, s.id(), a, n);

    fx.m().seedRandom(seed);
    Assignment b = start, best = start;
    std::size_t best_value = condition(f, vars, b, n).size();
    for (int minima = 0; minima < 16;) {
      int flip = naive_best_flip(f, vars, b, n);
      if (flip == -1) {
        minima++;
        flip = fx.m().random() % n;
      }
      b[flip] = !b[flip];
      if (condition(f, vars, b, n).size() < best_value) {
        best_value = condition(f, vars, b, n).size();
        best = b;
      }
    }
    EXPECT_EQ(a, best) << "round " << round;
    EXPECT_LE(condition(f, vars, a, n).size(), condition(f, vars, start, n).size());
  }
}

// The first two positions false, then true.
TEST(LocalSearch, FixedTrial) {
  SolverFixture fx(3, {2, 0, 1});
  const Family f = {{1, 2}, {-3, 2}, {3, -1, 2}, {-2, 1}};
  Zdd s = fx.build(f);
  EXPECT_EQ(fx.read(essai_affect(fx.run, s.id())), condition(f, position_vars(fx), {0, 1}, 2));
  // One variable: only the first position is assigned.
  SolverFixture one(1);
  Zdd u = one.build({{1}});
  EXPECT_EQ(essai_affect(one.run, u.id()).id(), one.run.zbdd_clause_vide.id());
}

// Reads the values printed after "Affectation : " (" v3" true, " ~v3" false).
std::vector<std::pair<int, bool>> printed_assignment(const std::string& out) {
  std::vector<std::pair<int, bool>> r;
  const std::size_t at = out.find("Affectation : ");
  if (at == std::string::npos) return r;
  std::istringstream line(out.substr(at + 14, out.find('\n', at) - at - 14));
  std::string w;
  while (line >> w) {
    const bool neg = w[0] == '~';
    r.push_back({std::atoi(w.c_str() + (neg ? 2 : 1)), !neg});
  }
  return r;
}

// The trial on six positions: the returned set is the conditioned one of the
// printed assignment, printed only when fewer than two clauses are left.
TEST(LocalSearch, LocalTrialPrintsNearModels) {
  std::mt19937 rng(5);
  int printed = 0;
  for (int round = 0; round < 40; round++) {
    const int nbv = 2 + static_cast<int>(rng() % 6);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, nbv, 8, 3));
    SolverFixture fx(nbv, vontra_test::random_order(rng, nbv));
    fx.m().seedRandom(round);
    Zdd s = fx.build(f);
    Family result;
    const vontra_test::Captured io =
        vontra_test::capture([&] { result = fx.read(essai_affect_local(fx.run, s.id())); });
    const auto shown = printed_assignment(io.out);
    if (shown.empty()) {
      EXPECT_GE(result.size(), 2u) << "round " << round;
      continue;
    }
    printed++;
    const std::vector<int> vars = position_vars(fx);
    const int n = std::min(6, nbv);
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(n)) << io.out;
    Assignment a(n);
    for (int i = 0; i < n; i++) {
      EXPECT_EQ(shown[i].first, vars[i]);
      a[i] = shown[i].second;
    }
    EXPECT_EQ(result, condition(f, vars, a, n)) << "round " << round;
    EXPECT_LT(result.size(), 2u);
  }
  EXPECT_GT(printed, 10);
}

// The learned clause excludes the printed assignment, over the variables that
// are still to be eliminated; a dead variable first gives the empty family.
TEST(LocalSearch, LearnedClause) {
  std::mt19937 rng(11);
  for (int round = 0; round < 40; round++) {
    const int nbv = 4 + static_cast<int>(rng() % 3);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, nbv, 6, 3));
    SolverFixture fx(nbv, vontra_test::random_order(rng, nbv));
    fx.m().seedRandom(round);
    const std::vector<int> vars = position_vars(fx);
    std::vector<int> tabvars(nbv + 1, 1);
    const bool first_dead = round % 4 == 0;
    if (round % 2 == 0) tabvars[vars[first_dead ? 0 : 2] - 1] = 0;
    Zdd s = fx.build(f);
    Family learned;
    const vontra_test::Captured io =
        vontra_test::capture([&] { learned = fx.read(Ajout_Connaissance(fx.run, s.id(), tabvars)); });
    const auto shown = printed_assignment(io.out);
    if (shown.empty()) {
      EXPECT_EQ(learned, Family{}) << "round " << round;
      EXPECT_EQ(io.out, "");
      continue;
    }
    Clause expected;
    std::string dimacs = "_ ";
    Assignment a(4);
    for (int i = 0; i < 4; i++) {
      a[i] = shown[i].second;
      dimacs += (a[i] ? " -" : " ") + std::to_string(vars[i]);
      if (tabvars[vars[i] - 1]) expected.insert(a[i] ? -vars[i] : vars[i]);
    }
    EXPECT_LT(condition(f, vars, a, 4).size(), 2u);
    EXPECT_NE(io.out.find(dimacs + "\n"), std::string::npos) << io.out;
    const bool dead = round % 2 == 0;
    EXPECT_EQ(io.out.find("Variable morte...") != std::string::npos, dead) << io.out;
    if (dead && first_dead) {
      EXPECT_EQ(learned, Family{}) << "round " << round;
    } else {
      EXPECT_EQ(learned, Family{expected}) << "round " << round;
    }
  }
  // Every assignment of the first four positions leaves two clauses.
  SolverFixture fx(6);
  Zdd s = fx.build({{5, 6}, {-5, 6}});
  std::vector<int> tabvars(7, 1);
  Family learned;
  const vontra_test::Captured io =
      vontra_test::capture([&] { learned = fx.read(Ajout_Connaissance(fx.run, s.id(), tabvars)); });
  EXPECT_EQ(learned, Family{});
  EXPECT_EQ(io.out, "");
}

// The assignments tried, in counting order with the first position changing
// fastest, up to the first under which the set is satisfiable; the loop's
// verdict of that one, or of the last one.
TEST(LocalSearch, BothValuesOfEachPosition) {
  option_init();
  std::mt19937 rng(404);
  for (int round = 0; round < 30; round++) {
    const int nbv = 2 + static_cast<int>(rng() % 4);
    Family f = vontra_test::minimal(vontra_test::random_family(rng, nbv, 3 * nbv, 3));
    SolverFixture fx(nbv, vontra_test::random_order(rng, nbv));
    const std::vector<int> vars = position_vars(fx);
    const int n = 1 + static_cast<int>(rng() % nbv);
    Zdd s = fx.build(f);
    const std::vector<int> tabvars = fx.run.tabvars;
    Zdd r;
    const vontra_test::Captured io = vontra_test::capture([&] { r = Boucle_affect(fx.run, s.id(), n); });
    EXPECT_EQ(fx.run.tabvars, tabvars);

    std::string expected;
    bool sat = false;
    int tried = 0;
    for (unsigned code = 0; code < (1u << n) && !sat; code++, tried++) {
      Assignment a(n);
      std::string line = "[";
      for (int i = 0; i < n; i++) {
        a[i] = (code >> i) & 1;
        line += static_cast<char>('0' + a[i]);
      }
      expected += line + "]\n";
      sat = !vontra_test::models(condition(f, vars, a, n), nbv).empty();
    }
    std::string shown;
    for (std::size_t at = io.out.find('['); at != std::string::npos; at = io.out.find('[', at + 1)) {
      const std::size_t end = io.out.find(']', at);
      if (io.out.compare(end + 1, 1, "\n") == 0 && io.out.find_first_not_of("01", at + 1) == end)
        shown += io.out.substr(at, end - at + 2);
    }
    EXPECT_EQ(shown, expected) << "round " << round;
    EXPECT_EQ(r.id(), sat ? fx.m().zero() : fx.run.zbdd_clause_vide.id()) << "round " << round;
    std::size_t checks = 0;
    for (std::size_t at = io.out.find("Check main_boucle :\n"); at != std::string::npos;
         at = io.out.find("Check main_boucle :\n", at + 1))
      checks++;
    EXPECT_EQ(checks, static_cast<std::size_t>(tried));
  }
}

// The members of g that hold literal l, l removed (with), or that lack it.
Family members(const Family& g, int l, bool with) {
  Family r;
  for (const Clause& c : g) {
    if (c.count(l) != (with ? 1u : 0u)) continue;
    Clause d = c;
    d.erase(l);
    r.insert(d);
  }
  return r;
}

// The else walk stops at the first node on or below level 2n, the clauses
// holding none of the first n positions' literals. The assignment walk, level
// by level down to 2n: where a remaining clause holds the level's literal, a
// false literal keeps those clauses (literal removed), a true one the others.
TEST(LocalSearch, DiagramWalks) {
  std::mt19937 rng(99);
  for (int round = 0; round < 100; round++) {
    const int nbv = 1 + static_cast<int>(rng() % 5);
    const Family f = vontra_test::minimal(vontra_test::random_family(rng, nbv, 10, 4));
    SolverFixture fx(nbv, vontra_test::random_order(rng, nbv));
    const std::vector<int> vars = position_vars(fx);
    const int n = static_cast<int>(rng() % (nbv + 1));
    const Assignment a = random_assignment(rng, nbv);
    Zdd s = fx.build(f);
    Family without = f, walked_model = f;
    for (int level = 0; level < 2 * n; level++) {
      const int lit = level % 2 == 0 ? vars[level / 2] : -vars[level / 2];
      without = members(without, lit, false);
      if (members(walked_model, lit, true).empty()) continue;
      const bool literal_false = (lit > 0) != (a[level / 2] != 0);
      walked_model = members(walked_model, lit, literal_false);
    }
    EXPECT_EQ(fx.read(Base_Independante(fx.run, s.id(), n)), without) << "round " << round;
    Zdd walked, again;
    const vontra_test::Captured io = vontra_test::capture([&] {
      walked = Base_Affect(fx.run, s.id(), a, n);
      again = Base_DesAffect(fx.run, s.id(), a, n);
    });
    EXPECT_EQ(fx.read(walked), walked_model) << "round " << round;
    EXPECT_EQ(walked.id(), again.id());
    // Both walks print the same ids, one a line, the node reached last.
    const std::string half = io.out.substr(0, io.out.size() / 2);
    EXPECT_EQ(half + half, io.out);
    char last[32];
    std::snprintf(last, sizeof last, "%lx\n", static_cast<unsigned long>(walked.id()));
    ASSERT_GE(half.size(), std::string(last).size());
    EXPECT_EQ(half.substr(half.size() - std::string(last).size()), last) << io.out;
  }
}

}  // namespace
}  // namespace vontra

namespace vontra {
namespace {

// Memory running out in the loop under an assignment ends the run with the
// manager's error code and status 1, the spare table given back.
TEST(LocalSearchMemory, ExhaustedMemoryEndsTheRunWithOne) {
  option_init();
  const int n = 40;
  const ddk::Config cfg = SolverFixture::tight_config(n);
  SolverFixture fx(cfg, n);
  if (!fx.run.manager) GTEST_SKIP() << "no manager within 1 MiB";
  int status = -1;
  bool built = false;
  const vontra_test::Captured c = vontra_test::capture([&] {
    try {
      const Zdd s = vontra_test::resolvents_outgrow_memory(fx, n);
      built = true;
      Zdd t = Boucle_affect(fx.run, s.id(), 1);
    } catch (const RunExit& e) {
      status = e.status;
    }
  });
  EXPECT_TRUE(built);
  EXPECT_EQ(status, 1) << c.out.substr(c.out.size() > 3000 ? c.out.size() - 3000 : 0);
  EXPECT_EQ(c.err, "Internal Error(1).\n");
  EXPECT_NE(c.out.find("[0]\nCheck affectation :\n"), std::string::npos);
  EXPECT_EQ(fx.run.tabvars, std::vector<int>(n + 1, 1));
}

}  // namespace
}  // namespace vontra
