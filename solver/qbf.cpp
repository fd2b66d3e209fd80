/*
 * The solver walks the stored quantifier blocks in list order, passing the clause set from one
 * step to the next. An existential block gets universal reduction and then the elimination loop; a
 * universal block has its literals struck from the clauses. Both reductions are memoised
 * recursions in one class, where a failed step unwinds as kNull through the holders, and their
 * entry functions rerun them when the manager has reordered.
 */
#include "solver/qbf.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "solver/boucle.h"
#include "solver/comptage.h"
#include "solver/divers.h"
#include "solver/global.h"
#include "solver/manip.h"
#include "solver/progress.h"

namespace vontra {

using ddk::Hold;
using ddk::kBase;
using ddk::kNull;

// Leaves the enclosing bool function when the holder cannot take the result; the other holders
// then release their nodes on the way out.
#define VONTRA_QBF_SET(h, expr) \
  if (!(h).set(expr)) return false

namespace {

// The two recursions share the manager and their cache tags.
class Reduction {
 public:
  Reduction(ddk::Manager& m, const std::vector<int>* types)
      : m_(m), types_(types), tlast_(m.registerTag("vontra.lastforall")), tforall_(m.registerTag("vontra.forall")) {}

  // The memo key is the node alone, although the result also depends on the variable types; these
  // must therefore stay the same while cached results are in use.
  NodeId last_forall(NodeId p) {
    if (m_.isConstant(p)) return p;
    NodeId r;
    if (m_.cache().lookup1(tlast_, p, r)) return r;
    Hold h(m_);
    if (!last_forall_node(h, p)) return kNull;
    m_.cache().insert1(tlast_, p, h.get());
    return h.dropNoFree();
  }

  NodeId forall(NodeId u, NodeId s) {
    // With no literal left to remove, or no clause left to shorten, s is already the result.
    if (m_.isConstant(u) || m_.isConstant(s)) return s;
    NodeId r;
    if (m_.cache().lookup2(tforall_, u, s, r)) return r;
    Hold h(m_);
    if (!forall_node(h, u, s)) return kNull;
    m_.cache().insert2(tforall_, u, s, h.get());
    return h.dropNoFree();
  }

 private:
  // Diagram variables 6 and 7 both map to entry 4, as entries are numbered from 1. types_ is null
  // for forallSimplify, so only the last_forall recursion may call this.
  bool universal(std::uint32_t var) const {
    std::size_t k = var / 2 + 1;
    return k < types_->size() && (*types_)[k] == 1;
  }

  // node(v, D(t, e), e): the clauses with the literal that no clause without
  // it subsumes.
  bool rebuild(Hold& out, std::uint32_t v, Hold& t, Hold& e) {
    Hold d(m_);
    VONTRA_QBF_SET(d, zdd_mydiff(m_, t.get(), e.get()));
    t.reset();
    VONTRA_QBF_SET(out, m_.getNode(v, d.get(), e.get()));
    // The new node is already held by out at this point, so its children can give up their own
    // holders.
    d.dropNoFree();
    e.dropNoFree();
    return true;
  }

  // Children come first, so removal climbs a clause: in {e1, u2, u3} with u2 and u3 universal, u3
  // turns into the base family, u2 then sees that as its then-child and goes too, leaving {e1}.
  bool last_forall_node(Hold& out, NodeId p) {
    Hold t(m_), e(m_);
    VONTRA_QBF_SET(t, last_forall(m_.hi(p)));
    VONTRA_QBF_SET(e, last_forall(m_.lo(p)));
    if (t.get() == kBase && universal(m_.var(p))) {
      // The shortened clause is the empty one, which subsumes the rest.
      std::printf("#");
      flush_progress();
      return out.set(kBase);
    }
    return rebuild(out, m_.var(p), t, e);
  }

  // Three cases by level: a literal of u above the root of s is skipped, a shared one is removed
  // by uniting both children, and a literal found only in s is kept. With u = {y, not y}, the
  // clauses {x, y} and {x, not y} both shrink to {x}.
  bool forall_node(Hold& out, NodeId u, NodeId s) {
    const std::uint32_t lu = m_.level(u), ls = m_.level(s);
    if (lu < ls) return out.set(forall(m_.hi(u), s));
    Hold t(m_), e(m_);
    if (lu == ls) {
      VONTRA_QBF_SET(t, forall(m_.hi(u), m_.hi(s)));
      VONTRA_QBF_SET(e, forall(m_.hi(u), m_.lo(s)));
      return out.set(zdd_myunion(m_, t.get(), e.get()));
    }
    VONTRA_QBF_SET(t, forall(u, m_.hi(s)));
    VONTRA_QBF_SET(e, forall(u, m_.lo(s)));
    return rebuild(out, m_.var(s), t, e);
  }

  ddk::Manager& m_;
  const std::vector<int>* types_;
  ddk::Tag tlast_, tforall_;
};

int seconds() { return get_cpu_time() / 1000; }
int nodes(ddk::Manager& m, NodeId s) { return static_cast<int>(m.dagSize(s)); }

}  // namespace

void init_groups_qbf(Run& run) {
  ddk::Manager& m = run.m();
  for (const QbfBlock& b : run.qbfliste) {
    if (b.val.empty()) continue;
    auto [lo, hi] = std::minmax_element(b.val.begin(), b.val.end());
    // Block {3, 4, 5} gives start 4 and size 6. The group spans everything from the lowest to the
    // highest number, so the block's variables should be consecutive.
    m.makeGroup(2 * (*lo - 1), 2 * (*hi - *lo + 1), ddk::GroupKind::Soft);
  }
  // Universal reduction needs the diagram order to stay the prefix order.
  if (run.nbv > 0) m.makeGroup(0, 2 * run.nbv, ddk::GroupKind::Fixed);
}

void qbf_start_stats(const Run& run) {
  std::printf("QBF stats~: ");
  for (const QbfBlock& b : run.qbfliste)
    std::printf("%s(%d) ", b.quant == 1 ? "A" : b.quant == 2 ? "E" : "R", static_cast<int>(b.val.size()));
  std::printf("\n");
  flush_progress();
}

NodeId LastForAllDelete(Run& run, NodeId s) {
  Reduction r(run.m(), &run.qbfvartype);
  return run.m().retryWhileReordered([&] { return r.last_forall(s); });
}

NodeId forallSimplify(ddk::Manager& m, NodeId u, NodeId s) {
  Reduction r(m, nullptr);
  return m.retryWhileReordered([&] { return r.forall(u, s); });
}

Zdd zbdd_asListe(Run& run, const liste& vars) {
  ddk::Manager& m = run.m();
  Zdd u = run.zbdd_clause_vide;
  // Starting from the family of the empty clause, each change adds one literal to its only member;
  // variable 3 adds diagram variables 4 and 5. A variable listed twice would have its literals
  // toggled out again.
  for (int v : vars) {
    u = run.own(m.change(u.id(), 2 * (v - 1)));
    u = run.own(m.change(u.id(), 2 * (v - 1) + 1));
  }
  return u;
}

Zdd main_qbf(Run& run, Zdd s, int heuristic) {
  ddk::Manager& m = run.m();
  std::printf("QBF-Solving.\n");
  for (const QbfBlock& b : run.qbfliste) {
    std::printf("Next step: %s", b.quant == 1 ? "Universal" : b.quant == 2 ? "Existential" : "Random");
    std::printf("Quantifier (%d vars).\n ", static_cast<int>(b.val.size()));
    flush_progress();
    if (b.quant == 2) {
      std::printf("Deleting Variables:\n");
      // The whole table is rewritten for each existential block, so no mark of an earlier block
      // survives; its entries count from 0 while the block's variables count from 1.
      for (int i = 0; i < run.nbv; i++) run.tabvars[i] = 2;
      for (int v : b.val) run.tabvars[v - 1] = 1;
      s = run.own(LastForAllDelete(run, s.id()));
      s = main_boucle(run, std::move(s), heuristic);
    } else if (b.quant == 1) {
      std::printf("Call to function Forall_simplify...\n");
      std::printf("FORALL: %4ds   | %7g C ", seconds(), m.count(s.id()));
      std::printf("| %7g L ( %d n) -> ", compteLitt(run, s.id()), nodes(m, s.id()));
      flush_progress();
      Zdd u = zbdd_asListe(run, b.val);
      s = run.own(forallSimplify(m, u.id(), s.id()));
      std::printf("%4ds  | %7g C ", seconds(), m.count(s.id()));
      std::printf("| %7g L ( %d n)\n", compteLitt(run, s.id()), nodes(m, s.id()));
      flush_progress();
    } else {
      std::printf("Not implemented!\n");
      flush_progress();
      terminate_run(1);
    }
  }
  std::printf("\n");
  flush_progress();
  return s;
}

}  // namespace vontra
