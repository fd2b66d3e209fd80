/*
 * Conditions a clause set on values for the leading positions of the diagram order and looks for
 * values that leave few clauses. Affectation does the conditioning; Meilleur_flip compares the
 * clause counts one flip away, and Local_Search repeats that, with random flips at local minima.
 * Ajout_Connaissance turns a good result into a clause, while Boucle_affect tries assignments in
 * turn and runs main_boucle on the conditioned set. Assignments are indexed by position, not by
 * variable number: position i covers levels 2i and 2i+1, positive literal first, so a reordering
 * changes what an assignment means.
 */
#include "solver/localsearch.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "solver/boucle.h"
#include "solver/manip.h"

namespace vontra {

namespace {

// Positions beyond the variables, or beyond the assignment, are not assignable.
int clamp_positions(const Run& run, int n) { return std::max(0, std::min(n, run.nbv)); }
int clamp_positions(const Run& run, int n, const Assignment& affect) {
  return std::min(clamp_positions(run, n), static_cast<int>(affect.size()));
}

double clauses(Run& run, NodeId s) {
  const double c = run.m().count(s);
  if (c < 0) internal_error(run.manager.get());
  return c;
}

// The 0-based variable at position i.
int variable_at(Run& run, int i) { return static_cast<int>(run.m().varAt(2 * i) / 2); }

// " v3" or " ~v3" per position, after "Affectation : ".
void print_assignment(Run& run, const Assignment& affect, int n) {
  std::printf("Affectation : ");
  for (int i = 0; i < n; i++) std::printf(affect[i] ? " v%d" : " ~v%d", variable_at(run, i) + 1);
  std::printf("\n");
}

// A local search from random values of the first n positions; the set
// conditioned on its result goes to `out`.
Assignment random_search(Run& run, NodeId s, int n, Zdd& out) {
  Assignment affect(n);
  for (int i = 0; i < n; i++) affect[i] = run.m().random() % 2;
  Local_Search(run, s, affect, n);
  out = Affectation(run, s, affect, n);
  return affect;
}

void check_manager(Run& run) {
  std::fflush(stdout);
  run.m().checkKeys(stdout);
  run.m().debugCheck(stdout);
}

// Tries values for the first k positions, which must be 0 on entry and are 0 again on a normal
// return. Position k-1 is tried at 1 only if 0 gave the family {empty clause}, so position 0
// varies fastest: for n = 2 the order is 00, 10, 01, 11. Any other result ends the search; the
// worst case runs main_boucle 2^n times.
Zdd aux_Boucle_affect(Run& run, NodeId s, Assignment& affect, int n, int k) {
  if (k == 0) {
    std::vector<int> spare = run.tabvars;
    std::printf("[");
    for (int i = 0; i < n; i++) std::printf("%d", affect[i]);
    std::printf("]\n");
    Zdd t = Affectation(run, s, affect, n);
    std::printf("Check affectation :\n");
    check_manager(run);
    // The loop marks its eliminated variables in the spare table.
    std::swap(run.tabvars, spare);
    Zdd r;
    try {
      r = main_boucle(run, std::move(t), 5);
    } catch (...) {
      // Until this swap the caller's marks are held in spare, so they must go back before the
      // exception leaves.
      std::swap(run.tabvars, spare);
      throw;
    }
    std::swap(run.tabvars, spare);
    std::printf("Check main_boucle :\n");
    check_manager(run);
    return r;
  }
  Zdd r = aux_Boucle_affect(run, s, affect, n, k - 1);
  if (r.id() == run.zbdd_clause_vide.id()) {
    std::printf("************");
    affect[k - 1] = 1;
    r = aux_Boucle_affect(run, s, affect, n, k - 1);
    affect[k - 1] = 0;
  }
  return r;
}

Zdd base_walk(Run& run, NodeId s, const Assignment& affect, int n) {
  Manager& m = run.m();
  const std::uint32_t bound = 2 * static_cast<std::uint32_t>(clamp_positions(run, n, affect));
  NodeId p = s;
  while (!m.isConstant(p) && m.level(p) < bound) {
    std::printf("%lx\n", static_cast<unsigned long>(p));
    const bool negative = m.var(p) % 2 == 1;
    const bool value = affect[m.level(p) / 2] != 0;
    // A positive literal is false at value 0, a negative one at value 1. A false literal follows
    // hi, leaving behind the clauses without it; a true one follows lo, past the clauses it
    // satisfies.
    const bool literal_false = negative == value;
    p = literal_false ? m.hi(p) : m.lo(p);
  }
  std::printf("%lx\n", static_cast<unsigned long>(p));
  return Zdd(m, p);
}

}  // namespace

// For example, {v1 v2}, {~v1 v3} and {v3} with v1 = 1: the first clause goes, the second shortens
// to {v3} and the union merges it with the third. A clause whose literals are all false becomes
// the empty clause, which still counts as one.
Zdd Affectation(Run& run, NodeId s, const Assignment& affect, int n) {
  Manager& m = run.m();
  n = clamp_positions(run, n, affect);
  Zdd r(m, s);
  for (int i = 0; i < n; i++) {
    const std::uint32_t p = m.varAt(2 * i), q = p + 1;
    // The true literal's clauses go; the false literal leaves its clauses.
    const std::uint32_t yes = affect[i] ? p : q, no = affect[i] ? q : p;
    Zdd rest = run.own(m.subset0(r.id(), yes));
    Zdd without = run.own(m.subset0(rest.id(), no));
    Zdd shortened = run.own(m.subset1(rest.id(), no));
    rest = Zdd();
    r = run.own(zdd_myunion(m, without.id(), shortened.id()));
  }
  return r;
}

// Entry i is the set conditioned with position i alone flipped; the second negation restores
// affect before the next entry.
std::vector<Zdd> Voisinage_Affect(Run& run, NodeId s, Assignment& affect, int n) {
  n = clamp_positions(run, n, affect);
  std::vector<Zdd> around;
  around.reserve(n);
  for (int i = 0; i < n; i++) {
    affect[i] = !affect[i];
    around.push_back(Affectation(run, s, affect, n));
    affect[i] = !affect[i];
  }
  return around;
}

// The strict comparison keeps the lowest position among equally good flips, and -1 comes back when
// no flip lowers the count.
int Meilleur_flip(Run& run, NodeId s, Assignment& affect, int n) {
  n = clamp_positions(run, n, affect);
  double best = clauses(run, Affectation(run, s, affect, n).id());
  int where = -1, ties = 1;
  std::vector<Zdd> around = Voisinage_Affect(run, s, affect, n);
  for (int i = 0; i < n; i++) {
    const double c = clauses(run, around[i].id());
    if (c == best) {
      ties++;
    } else if (c < best) {
      best = c;
      where = i;
    }
  }
  return ties == n ? -1 : where;
}

void Local_Search(Run& run, NodeId s, Assignment& affect, int n) {
  n = clamp_positions(run, n, affect);
  if (n == 0) return;  // nothing to flip
  Assignment best = affect;
  double best_value = clauses(run, Affectation(run, s, affect, n).id());
  int minima = 0;
  // This ends because a flip chosen by Meilleur_flip strictly lowers the count, so there can be
  // only finitely many between two minima. The random flips may raise it, hence the separate copy
  // of the best assignment.
  while (minima < 16) {
    int flip = Meilleur_flip(run, s, affect, n);
    if (flip == -1) {
      minima++;
      flip = run.m().random() % n;
    }
    affect[flip] = !affect[flip];
    const double c = clauses(run, Affectation(run, s, affect, n).id());
    if (c < best_value) {
      best_value = c;
      best = affect;
    }
  }
  std::copy(best.begin(), best.begin() + n, affect.begin());
}

Zdd essai_affect(Run& run, NodeId s) {
  const Assignment affect = {0, 1, 0, 1, 0, 1, 0, 1};
  return Affectation(run, s, affect, 2);
}

Zdd essai_affect_local(Run& run, NodeId s) {
  const int n = clamp_positions(run, 6);
  Zdd r;
  const Assignment affect = random_search(run, s, n, r);
  if (clauses(run, r.id()) < 2) print_assignment(run, affect, n);
  return r;
}

// The clause negates the assignment found: v1 = 1, v2 = 0 gives {~v1 v2}. When two or more clauses
// remain after conditioning, the result is the empty family.
Zdd Ajout_Connaissance(Run& run, NodeId s, const std::vector<int>& tabvars) {
  Manager& m = run.m();
  const int n = clamp_positions(run, 4);
  Zdd conditioned;
  const Assignment affect = random_search(run, s, n, conditioned);
  if (clauses(run, conditioned.id()) >= 2) return Zdd(m, m.zero());
  print_assignment(run, affect, n);
  std::printf("_ ");
  for (int i = 0; i < n; i++) std::printf(affect[i] ? " -%d" : " %d", variable_at(run, i) + 1);
  std::printf("\n");
  Zdd clause = run.zbdd_clause_vide;
  for (int i = 0; i < n; i++) {
    const int v = variable_at(run, i);
    if (static_cast<std::size_t>(v) < tabvars.size() && tabvars[v]) {
      const std::uint32_t p = m.varAt(2 * i);
      clause = run.own(m.change(clause.id(), affect[i] ? p + 1 : p));
    } else {
      std::printf("Variable morte...");
    }
    if (clause.id() == run.zbdd_clause_vide.id()) clause = Zdd(m, m.zero());
  }
  return clause;
}

Zdd Boucle_affect(Run& run, NodeId s, int n) {
  n = clamp_positions(run, n);
  Assignment affect(n, 0);
  return aux_Boucle_affect(run, s, affect, n, n);
}

Zdd Base_Independante(Run& run, NodeId s, int n) {
  Manager& m = run.m();
  const std::uint32_t bound = 2 * static_cast<std::uint32_t>(clamp_positions(run, n));
  // Taking lo at each level above the bound keeps just the clauses with no literal in the first n
  // positions.
  NodeId p = s;
  while (!m.isConstant(p) && m.level(p) < bound) p = m.lo(p);
  return Zdd(m, p);
}

Zdd Base_Affect(Run& run, NodeId s, const Assignment& affect, int n) { return base_walk(run, s, affect, n); }

Zdd Base_DesAffect(Run& run, NodeId s, const Assignment& affect, int n) { return base_walk(run, s, affect, n); }

}  // namespace vontra
