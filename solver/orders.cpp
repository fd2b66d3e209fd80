/*
 * Each order starts as a list of 0-based variables, taken from the pigeon-hole grid, from clause
 * counts or from random draws. The list goes to impose, which extends it to a full permutation,
 * shuffles the diagram and updates the group tree. Scores are indexed by diagram variable, not by
 * level, and are complete before the shuffle moves anything.
 */
#include "solver/orders.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "solver/global.h"
#include "solver/lecture.h"
#include "solver/progress.h"

namespace vontra {

namespace {

// Applies the variable order `first` (0-based variables), followed by the
// variables it leaves out in their current level order.
int impose(ddk::Manager& m, const std::vector<int>& first) {
  const int nbv = static_cast<int>(m.zddVarCount() / 2);
  std::vector<char> taken(nbv, 0);
  std::vector<unsigned> perm;
  perm.reserve(2 * nbv);
  auto place = [&](int v) {
    taken[v] = 1;
    perm.push_back(2 * v);
    perm.push_back(2 * v + 1);
  };
  // Nothing here filters duplicates, so the list must hold distinct variables below nbv; a
  // repeated one would enter the permutation twice.
  for (int v : first) place(v);
  // The step of two relies on both literals of a variable sitting on levels l and l + 1; either of
  // them gives the same v after the division.
  for (unsigned l = 0; l < m.zddVarCount(); l += 2) {
    int v = static_cast<int>(m.varAt(l) / 2);
    if (!taken[v]) place(v);
  }
  int r = m.shuffle(perm);
  zddFixTree(m, m.groupRoot());
  return r;
}

// Entry i: the clauses of s that hold diagram variable i.
std::vector<double> frequencies(ddk::Manager& m, NodeId s) {
  std::vector<double> f(m.zddVarCount());
  for (unsigned i = 0; i < f.size(); i++) {
    Zdd sub = own(m, m.subset1(s, i));
    f[i] = m.count(sub.id());
  }
  return f;
}

// k variables by the smallest sum of their two entries (ties to the lowest).
std::vector<int> smallest_pairs(const std::vector<double>& w, int k) {
  const int nbv = static_cast<int>(w.size() / 2);
  std::vector<char> taken(nbv, 0);
  std::vector<int> order;
  // k must not exceed the variable count: once all are taken, best would stay -1 and index outside
  // the vectors. Callers pass the full count or a clamped one.
  for (int pos = 0; pos < k; pos++) {
    int best = -1;
    for (int v = 0; v < nbv; v++)
      if (!taken[v] && (best < 0 || w[2 * v] + w[2 * v + 1] < w[2 * best] + w[2 * best + 1])) best = v;
    taken[best] = 1;
    order.push_back(best);
  }
  return order;
}

int clamp_count(ddk::Manager& m, int n) {
  const int nbv = static_cast<int>(m.zddVarCount() / 2);
  return n < 1 ? 0 : n > nbv ? nbv : n;
}

int nodes(ddk::Manager& m, NodeId s) { return static_cast<int>(m.dagSize(s)); }

}  // namespace

int Reorder_ForHole(Run& run) {
  ddk::Manager& m = run.m();
  const int n = static_cast<int>(m.zddVarCount() / 2);
  // With 12 variables the root is 3.46, cut to 3, which gives 4 pigeons and then 3 holes.
  if (nbpigeons == 0) nbpigeons = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
  if (nbtrous == 0) nbtrous = nbpigeons - 1;
  std::printf("Reordering heuristic for %d pigeons and %d holes.\n", nbpigeons, nbtrous);
  flush_progress();
  if (static_cast<long long>(nbpigeons) * nbtrous != n) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "Warning: %d pigeons and %d holes do not make the %d variables; the variables they do not "
                 "cover keep the input order.\n",
                 nbpigeons, nbtrous, n);
  }
  std::vector<int> order;
  // With 4 pigeons and 3 holes, hole 1 lists variables 0, 3, 6, 9 and hole 2 lists 1, 4, 7, 10.
  // The 64-bit counters keep the product from overflowing, and positions beyond n are dropped.
  for (long long h = 1; h <= nbtrous; h++)
    for (long long p = 0; p < nbpigeons; p++) {
      long long v = p * nbtrous + h - 1;
      if (v < n) order.push_back(static_cast<int>(v));
    }
  return impose(m, order) ? 1 : 0;
}

int Reorder_ByFreqMax(ddk::Manager& m, NodeId s) {
  std::vector<double> f = frequencies(m, s);
  std::printf("Myreorder max : from %d to ...", nodes(m, s));
  flush_progress();
  std::vector<int> order;
  for (std::size_t pos = 0; pos < f.size() / 2; pos++) {
    // The search runs over single literals, so a variable ranks by its rarer one: counts (1, 9)
    // come before (3, 3) here, while the sums 10 and 6 put them the other way round in
    // Reorder_ByFreqMoy. The value -1 marks both entries of a placed variable.
    std::size_t best = f.size();
    for (std::size_t i = 0; i < f.size(); i++)
      if (f[i] >= 0 && (best == f.size() || f[i] < f[best])) best = i;
    int v = static_cast<int>(best / 2);
    f[2 * v] = f[2 * v + 1] = -1.0;
    order.push_back(v);
  }
  int r = impose(m, order);
  std::printf(" %d.\n", nodes(m, s));
  flush_progress();
  return r;
}

int Reorder_ByFreqMoy(ddk::Manager& m, NodeId s) {
  std::vector<double> f = frequencies(m, s);
  std::printf("Myreorder moy : from %d to ...", nodes(m, s));
  flush_progress();
  int r = impose(m, smallest_pairs(f, static_cast<int>(f.size() / 2)));
  std::printf(" %d.\n", nodes(m, s));
  flush_progress();
  return r;
}

int Reorder_ByNFreq(ddk::Manager& m, NodeId s, int n) {
  std::vector<double> f = frequencies(m, s);
  std::printf("Myreorder N(%d) : from %d to ...", n, nodes(m, s));
  flush_progress();
  int r = impose(m, smallest_pairs(f, clamp_count(m, n)));
  std::printf(" %d.\n", nodes(m, s));
  flush_progress();
  return r;
}

int Reorder_Alea(ddk::Manager& m, int n) {
  const int k = clamp_count(m, n);
  // This exit also keeps the modulo below from dividing by zero.
  if (k == 0) return impose(m, {});
  std::vector<double> draws(m.zddVarCount());
  for (double& d : draws) d = static_cast<double>(m.random() % k);
  return impose(m, smallest_pairs(draws, k));
}

}  // namespace vontra
