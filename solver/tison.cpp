#include "solver/tison.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "solver/boucle.h"
#include "solver/manip.h"
#include "solver/progress.h"

namespace vontra {

namespace {

int nodes(Manager& m, NodeId s) { return static_cast<int>(m.dagSize(s)); }

// The literals of a one-clause set, root first.
std::vector<std::uint32_t> literals(Manager& m, NodeId c) {
  std::vector<std::uint32_t> lits;
  for (NodeId x = c; !m.isConstant(x); x = m.hi(x)) lits.push_back(m.var(x));
  return lits;
}

}  // namespace

Zdd coupe_tison(Run& run, NodeId s, int v) {
  Manager& m = run.m();
  const std::uint32_t p = 2 * v, n = 2 * v + 1;
  Zdd with_p = run.own(m.subset1(s, p));
  Zdd pos = run.own(m.subset0(with_p.id(), n));
  with_p = Zdd();
  Zdd with_n = run.own(m.subset1(s, n));
  Zdd neg = run.own(m.subset0(with_n.id(), p));
  with_n = Zdd();
  std::printf("p");
  std::printf(" v%d | %7gC+ (%dn) / %7gC- (%dn) ", v + 1, m.count(pos.id()), nodes(m, pos.id()), m.count(neg.id()),
              nodes(m, neg.id()));
  flush_progress();
  Zdd r = run.own(zdd_myproduct(m, pos.id(), neg.id()));
  std::printf("| %7gC (%dn) ", m.count(r.id()), nodes(m, r.id()));
  pos = Zdd();
  neg = Zdd();
  std::printf("a");
  flush_progress();
  // The whole set stays: only resolvents that subsume its clauses remove them.
  return run.own(zdd_myunion(m, s, r.id()));
}

Zdd next_from_set(Manager& m, NodeId s, Zdd& rest) {
  std::vector<std::uint32_t> path = m.isConstant(s) ? std::vector<std::uint32_t>{} : literals(m, s);
  Zdd c(m, m.base());
  for (auto it = path.rbegin(); it != path.rend(); ++it) c = own(m, m.getNode(*it, c.id(), m.zero()));
  rest = own(m, m.minus(s, c.id()));
  return c;
}

// Resolution on the literals of c one after the other (Kean and Tsiknis):
// on l, the clauses derived from c that hold l and are still in the set meet
// the clauses of n that hold the complement of l and are still in the set.
Zdd ajoute_clause_tison(Manager& m, NodeId c, NodeId n, bool progress) {
  auto piece = [progress](const char* text) {
    if (!progress) return;
    std::printf("%s", text);
    flush_progress();
  };
  const std::vector<std::uint32_t> lits = literals(m, c);
  if (progress) std::printf(" %dd PI", static_cast<int>(lits.size()) + 1);
  std::vector<Zdd> complements;  // per literal: the clauses of n with its complement
  for (std::uint32_t l : lits) {
    Zdd without = own(m, m.subset1(n, l ^ 1));
    complements.push_back(own(m, m.change(without.id(), l ^ 1)));
  }
  Zdd sigma(m, c), current(m, n);
  for (std::size_t i = 0; i < lits.size(); i++) {
    const std::uint32_t l = lits[i];
    piece("+");
    Zdd sigma_l1 = own(m, m.subset1(sigma.id(), l));
    Zdd sigma_l = own(m, m.change(sigma_l1.id(), l));
    sigma_l1 = Zdd();
    Zdd kept = own(m, m.intersect(sigma_l.id(), current.id()));
    sigma_l = Zdd();
    Zdd kept_l = own(m, m.subset1(kept.id(), l));
    kept = Zdd();
    Zdd c_l = own(m, m.subset1(c, l));
    Zdd pos = own(m, m.unite(kept_l.id(), c_l.id()));
    kept_l = Zdd();
    c_l = Zdd();
    piece("-");
    Zdd live = own(m, m.intersect(complements[i].id(), current.id()));
    Zdd neg = own(m, m.subset1(live.id(), l ^ 1));
    live = Zdd();
    piece("p");
    Zdd res = own(m, zdd_myproduct(m, neg.id(), pos.id()));
    neg = Zdd();
    pos = Zdd();
    sigma = own(m, zdd_myunion(m, res.id(), sigma.id()));
    current = own(m, zdd_myunion(m, res.id(), current.id()));
    piece(".");
  }
  return own(m, zdd_myunion(m, c, current.id()));
}

Zdd ipia(Run& run, Zdd s) {
  Manager& m = run.m();
  Zdd pi(m, m.zero());
  for (int i = 1; s.id() != m.zero(); i++) {
    Zdd rest;
    Zdd c = next_from_set(m, s.id(), rest);
    s = std::move(rest);
    pi = ajoute_clause_tison(m, c.id(), pi.id());
    std::printf(", %d, PIs: %0.f C ( %d n), remains: %0.f C ( %d n)\n", i, m.count(pi.id()), nodes(m, pi.id()),
                m.count(s.id()), nodes(m, s.id()));
    flush_progress();
    fait_le_reordonnancement(m);
  }
  return pi;
}

}  // namespace vontra
