#include "solver/negation.h"

#include <cstdint>
#include <cstdio>

#include "solver/divers.h"
#include "solver/manip.h"
#include "solver/progress.h"
#include "solver/state.h"
#include "zdd/Zdd.h"

namespace vontra {

using ddk::Hold;
using ddk::kBase;
using ddk::kNull;
using ddk::kZero;

namespace {

// Both negations share this context: the manager and one memo tag. Every
// partial result is held as soon as it exists; kNull unwinds through the
// holders, which release what they hold.
class Negation {
 public:
  Negation(Manager& m, const char* tag) : m_(m), tag_(m.registerTag(tag)) {}

  // By the split into SA, SB and SC at the root's variable.
  NodeId split(NodeId s) {
    if (s == kZero) return kBase;
    if (s == kBase) return kZero;
    NodeId r;
    if (m_.cache().lookup1(tag_, s, r)) return r;
    Hold h(m_);
    if (!split_node(h, s)) return kNull;
    m_.cache().insert1(tag_, s, h.get());
    return h.dropNoFree();
  }

  // By the children of the root, and of its else child when that holds the
  // root's other literal.
  NodeId by_node(NodeId s) {
    if (m_.isConstant(s)) return s == kZero ? kBase : kZero;
    NodeId r;
    if (m_.cache().lookup1(tag_, s, r)) return r;
    Hold h(m_);
    if (!by_node_body(h, s)) return kNull;
    m_.cache().insert1(tag_, s, h.get());
    return h.dropNoFree();
  }

 private:
  // u together with the unit clause {v}; the empty family u gives the unit.
  bool with_unit(Hold& out, NodeId u, std::uint32_t v) {
    Hold unit(m_);
    if (!unit.set(m_.getNode(v, kBase, kZero))) return false;
    if (u == kZero) return out.set(unit.get());
    return out.set(zdd_myunion(m_, u, unit.get()));
  }
  // The resolvent product, the empty family when either side is empty.
  bool product(Hold& out, NodeId a, NodeId b) {
    if (a == kZero || b == kZero) return out.set(kZero);
    return out.set(zdd_myproduct(m_, a, b));
  }

  bool split_node(Hold& out, NodeId s) {
    const std::uint32_t p = m_.var(s) & ~1u, n = p + 1;
    // not-SB, then not-SC, then (x and not SB) or not SC.
    Hold sb(m_), nb(m_);
    if (!sb.set(m_.subset1(s, n)) || !nb.set(split(sb.get()))) return false;
    sb.reset();
    Hold without_p(m_), sc(m_), nc(m_);
    if (!without_p.set(m_.subset0(s, p)) || !sc.set(m_.subset0(without_p.get(), n))) return false;
    without_p.reset();
    if (!nc.set(split(sc.get()))) return false;
    sc.reset();
    Hold u1(m_), p1(m_);
    if (!with_unit(u1, nb.get(), p)) return false;
    nb.reset();
    if (!product(p1, u1.get(), nc.get())) return false;
    nc.reset();
    u1.reset();
    // Then (not x and not SA) or all of that.
    Hold sa(m_), na(m_), u2(m_);
    if (!sa.set(m_.subset1(s, p)) || !na.set(split(sa.get()))) return false;
    sa.reset();
    if (!with_unit(u2, na.get(), n)) return false;
    na.reset();
    return product(out, u2.get(), p1.get());
  }

  // (not T united with {w}) x not E, where T is the part with the literal
  // complementary to w and E the part without the variable.
  bool half(Hold& out, NodeId t, std::uint32_t w, NodeId e) {
    Hold nt(m_), u(m_), ne(m_);
    if (!nt.set(by_node(t)) || !u.set(zdd_myunion(m_, nt.get(), unit(w)))) return false;
    nt.reset();
    if (!ne.set(by_node(e))) return false;
    return out.set(zdd_myproduct(m_, u.get(), ne.get()));
  }
  // The unit clause {w}, held until the next call.
  NodeId unit(std::uint32_t w) {
    unit_.reset();
    return unit_.set(m_.getNode(w, kBase, kZero)) ? unit_.get() : kNull;
  }

  bool by_node_body(Hold& out, NodeId s) {
    const std::uint32_t v = m_.var(s);
    const NodeId lo = m_.lo(s);
    if (v % 2 == 0 && !m_.isConstant(lo) && m_.var(lo) == v + 1) {
      Hold first(m_), nhi(m_), u(m_);
      if (!half(first, m_.hi(lo), v, m_.lo(lo))) return false;
      if (!nhi.set(by_node(m_.hi(s))) || !u.set(zdd_myunion(m_, nhi.get(), unit(v + 1)))) return false;
      return out.set(zdd_myproduct(m_, first.get(), u.get()));
    }
    // A root on x- pairs with {x+}; a root on x+ alone with {x-}.
    return half(out, m_.hi(s), v % 2 ? v - 1 : v + 1, lo);
  }

  Manager& m_;
  ddk::Tag tag_;
  Hold unit_{m_};
};

}  // namespace

NodeId negate(Manager& m, NodeId s) {
  Negation n(m, "vontra.negate");
  return n.split(s);
}

NodeId zdd_NegateCNF(Manager& m, NodeId s) {
  Negation n(m, "vontra.negate");
  return m.retryWhileReordered([&] { return n.split(s); });
}

NodeId negate_aux(Manager& m, NodeId s) {
  Negation n(m, "vontra.negate_aux");
  return n.by_node(s);
}

NodeId PU_aux(Manager& m, NodeId s) {
  Negation n(m, "vontra.PU_aux");
  return n.by_node(s);
}

NodeId zdd_PU(Manager& m, NodeId s, NodeId) {
  Negation n(m, "vontra.PU_aux");
  return m.retryWhileReordered([&] { return n.by_node(s); });
}

}  // namespace vontra

namespace vontra {

Zdd sature_binaire(Run& run, NodeId s) {
  Manager& m = run.m();
  Zdd b = binaryClauses(m, s);
  if (!b) internal_error(&m);
  std::printf("| Bin %.0fC %dN  ", m.count(b.id()), static_cast<int>(m.dagSize(b.id())));
  flush_progress();
  b = run.own(negate(m, b.id()));
  std::printf("(Neg)");
  flush_progress();
  b = run.own(negate(m, b.id()));
  std::printf("%.0fC %dN  ", m.count(b.id()), static_cast<int>(m.dagSize(b.id())));
  flush_progress();
  return run.own(zdd_myunion(m, b.id(), s));
}

}  // namespace vontra
