#include "solver/mass.h"

#include <cstdint>
#include <cstdio>

#include "solver/boucle.h"
#include "solver/divers.h"
#include "solver/manip.h"
#include "solver/progress.h"
#include "solver/tison.h"

namespace vontra {

using ddk::Hold;
using ddk::kBase;
using ddk::kNull;
using ddk::kZero;

namespace {

int nodes(Manager& m, NodeId s) { return static_cast<int>(m.dagSize(s)); }

// The distribution of one clause over a set, memoised under its own tag.
class Distribution {
 public:
  explicit Distribution(Manager& m) : m_(m), tag_(m.registerTag("vontra.distrib_one")) {}

  NodeId run(NodeId c, NodeId z) {
    if (c == kZero || z == kZero) return kZero;
    if (z == kBase) return c;
    if (c == kBase) return z;
    NodeId r;
    if (m_.cache().lookup2(tag_, c, z, r)) return r;
    Hold h(m_);
    if (!body(h, c, z)) return kNull;
    m_.cache().insert2(tag_, c, z, h.get());
    return h.dropNoFree();
  }

 private:
  // The node (v, t, zero) with t held in `then`.
  bool single(Hold& out, std::uint32_t v, Hold& then) {
    if (!out.set(m_.getNode(v, then.get(), kZero))) return false;
    then.dropNoFree();
    return true;
  }
  // rest over a, united subsumption-free with rest over b.
  bool both(Hold& out, NodeId rest, NodeId a, NodeId b) {
    Hold x(m_), y(m_);
    if (!x.set(run(rest, a)) || !y.set(run(rest, b))) return false;
    return out.set(zdd_myunion(m_, x.get(), y.get()));
  }

  bool body(Hold& out, NodeId c, NodeId z) {
    const std::uint32_t vc = m_.var(c), vz = m_.var(z);
    const std::uint32_t lc = m_.level(c), lz = m_.level(z);
    const NodeId rest = m_.hi(c);
    const NodeId zlo = m_.lo(z);
    // z's clauses with its root's other literal and without the variable,
    // when z is rooted at x+.
    const bool z_pair = vz % 2 == 0 && !m_.isConstant(zlo) && m_.var(zlo) == vz + 1;
    Hold t(m_);
    if (lc / 2 == lz / 2) {
      if (vc % 2 == 1 && vz % 2 == 0) {
        // c holds x-, z's clauses with x+ would give tautologies.
        if (!(z_pair ? both(t, rest, m_.hi(zlo), m_.lo(zlo)) : t.set(run(rest, zlo)))) return false;
      } else if (vc % 2 == 0 && vz % 2 == 1) {
        if (!t.set(run(rest, zlo))) return false;  // c holds x+, z's clauses with x- dropped
      } else {
        // The same literal: with it, and without the variable.
        const NodeId without = z_pair ? m_.lo(zlo) : zlo;
        if (!both(t, rest, m_.hi(z), without)) return false;
      }
      return single(out, vc, t);
    }
    if (lc < lz) {
      if (!t.set(run(rest, z))) return false;
      return single(out, vc, t);
    }
    Hold e(m_);
    if (!t.set(run(c, m_.hi(z))) || !e.set(run(c, zlo))) return false;
    if (!out.set(m_.getNode(vz, t.get(), e.get()))) return false;
    t.dropNoFree();
    e.dropNoFree();
    return true;
  }

  Manager& m_;
  ddk::Tag tag_;
};

// The prime implicates of n and the clause c together that n does not hold
// (n its own prime implicates), by the top literal l of c = l + c' on its
// variable x. With f the function of n and n = l.Ns + ~l.No + N0, the
// prime implicates of f with l false are U(Ns, N0); its new ones
// R = fresh(c', U(Ns, N0)) keep l unless a clause of No subsumes them
// (they then follow from f with l true), and meet No in the resolvents on x:
//   fresh(c, n) = l.D(R, No) + D(R x No, N0).
// The six parts come from the children when x is n's top variable or lies
// above it; when n's top lies above x, one walk splits n.
class MassResolution {
 public:
  explicit MassResolution(Manager& m) : m_(m), tag_(m.registerTag("vontra.massres")) {}

  NodeId fresh(NodeId c, NodeId n) {
    if (n == kBase || c == kZero) return kZero;
    if (n == kZero || c == kBase) return c;
    NodeId r;
    if (m_.cache().lookup2(tag_, c, n, r)) return r;
    Hold h(m_);
    if (!body(h, c, n)) return kNull;
    m_.cache().insert2(tag_, c, n, h.get());
    return h.dropNoFree();
  }

 private:
  // n split at its root variable: with x+, with x-, without x.
  struct Parts {
    NodeId pos, neg, none;
  };
  Parts parts(NodeId n) const {
    const NodeId lo = m_.lo(n);
    if (m_.level(n) % 2 == 1) return {kZero, m_.hi(n), lo};
    if (!m_.isConstant(lo) && m_.level(lo) == m_.level(n) + 1) return {m_.hi(n), m_.hi(lo), m_.lo(lo)};
    return {m_.hi(n), kZero, lo};
  }

  // The new ones of the side where a literal is false, the part with it
  // being `with`: fresh(c, U(with, none)).
  bool side(Hold& out, NodeId c, NodeId with, NodeId none) {
    Hold p(m_);
    if (!p.set(zdd_myunion(m_, with, none))) return false;
    return out.set(fresh(c, p.get()));
  }

  bool body(Hold& out, NodeId c, NodeId n) {
    const std::uint32_t lc = m_.level(c), ln = m_.level(n), l = m_.var(c);
    // n's parts with l, with its complement, without x.
    Hold same(m_), other(m_), none(m_);
    const bool top = lc / 2 <= ln / 2;
    if (lc / 2 < ln / 2) {
      none.set(n);
    } else if (top) {
      const Parts pn = parts(n);
      same.set(lc % 2 == 0 ? pn.pos : pn.neg);
      other.set(lc % 2 == 0 ? pn.neg : pn.pos);
      none.set(pn.none);
    } else {
      const auto split = m_.splitBy(n, l, l ^ 1);
      if (!split) return false;
      same.set(split->onlyA);
      other.set(split->onlyB);
      none.set(split->none);
    }
    Hold r(m_), t(m_), e(m_);
    if (!side(r, m_.hi(c), same.get(), none.get())) return false;
    same.reset();
    if (other.get() == kZero || r.get() == kZero) {
      t.set(r.get());
      e.set(kZero);
    } else {
      Hold x(m_);
      if (!t.set(zdd_mydiff(m_, r.get(), other.get())) || !x.set(zdd_myproduct(m_, r.get(), other.get()))) return false;
      r.reset();
      if (!e.set(zdd_mydiff(m_, x.get(), none.get()))) return false;
    }
    if (top) return make(out, l, t, e);
    // Clauses with literals above x: l joins the first part by a walk.
    Hold tl(m_);
    if (!tl.set(m_.change(t.get(), l))) return false;
    return out.set(m_.unite(tl.get(), e.get()));
  }

  // Node (v, t, e) into `out`; the children's references pass to it.
  bool make(Hold& out, std::uint32_t v, Hold& t, Hold& e) {
    if (!out.set(m_.getNode(v, t.get(), e.get()))) return false;
    t.dropNoFree();
    e.dropNoFree();
    return true;
  }

  Manager& m_;
  ddk::Tag tag_;
};

}  // namespace

NodeId distrib_one(Manager& m, NodeId c, NodeId z) {
  Distribution d(m);
  return m.retryWhileReordered([&] { return d.run(c, z); });
}

Zdd massres(Manager& m, NodeId c, NodeId n) {
  if (m.isConstant(c) || m.isConstant(n)) return Zdd(m, m.zero());
  MassResolution mr(m);
  Zdd fresh = own(m, m.retryWhileReordered([&] { return mr.fresh(c, n); }));
  return own(m, m.minus(fresh.id(), c));
}

Zdd next_from_set2(Manager& m, NodeId s) {
  Zdd rest;
  Zdd c = next_from_set(m, s, rest);
  return c;
}

Zdd ajoute_clause_massive(Run& run, NodeId c, NodeId n) {
  Manager& m = run.m();
  std::printf("Massres de ");
  zddPrintMetaSomme(run, c);
  std::printf("Sur :\n");
  zddPrintMetaSomme(run, n);
  Zdd r = massres(m, c, n);
  std::printf("R\xE9sultat:\n");
  zddPrintMetaSomme(run, r.id());
  flush_progress();
  Zdd with_c = run.own(zdd_myunion(m, r.id(), c));
  return run.own(zdd_myunion(m, with_c.id(), n));
}

Zdd massive(Run& run, Zdd s) {
  Manager& m = run.m();
  Zdd pi(m, m.zero());
  Zdd c = next_from_set2(m, s.id());
  for (int i = 1; s.id() != m.zero(); i++) {
    s = run.own(m.minus(s.id(), c.id()));
    pi = ajoute_clause_massive(run, c.id(), pi.id());
    c = Zdd();
    std::printf("%d, PIs: %0.f C ( %d n), remains: %0.f C ( %d n)\n", i, m.count(pi.id()), nodes(m, pi.id()),
                m.count(s.id()), nodes(m, s.id()));
    flush_progress();
    fait_le_reordonnancement(m);
    c = next_from_set2(m, s.id());
  }
  std::printf("Done.\n");
  flush_progress();
  return pi;
}

}  // namespace vontra
