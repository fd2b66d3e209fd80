#include "solver/tautologies.h"

#include "zdd/Zdd.h"

namespace vontra {

using ddk::Hold;
using ddk::kNull;
using ddk::kZero;
using ddk::NodeId;

namespace {

class Tautologies {
 public:
  explicit Tautologies(ddk::Manager& m) : m_(m), tag_(m.registerTag("vontra.tautologies")) {}

  NodeId of(NodeId p) {
    if (m_.isConstant(p)) return kZero;
    NodeId r;
    if (m_.cache().lookup1(tag_, p, r)) return r;
    Hold h(m_);
    if (!node(h, p)) return kNull;
    m_.cache().insert1(tag_, p, h.get());
    return h.dropNoFree();
  }

 private:
  // p = v.H + L. Under a positive literal v, the clauses of H that hold the
  // negative one are all tautologies; the others are when their rest is.
  bool node(Hold& out, NodeId p) {
    const std::uint32_t v = m_.var(p);
    const NodeId hi = m_.hi(p);
    Hold t(m_), e(m_);
    if (v % 2 == 0 && !m_.isConstant(hi) && m_.var(hi) == v + 1) {
      Hold rest(m_);
      if (!rest.set(of(m_.lo(hi)))) return false;
      if (!t.set(m_.getNode(v + 1, m_.hi(hi), rest.get()))) return false;
      rest.dropNoFree();
    } else if (!t.set(of(hi))) {
      return false;
    }
    if (!e.set(of(m_.lo(p)))) return false;
    if (!out.set(m_.getNode(v, t.get(), e.get()))) return false;
    t.dropNoFree();
    e.dropNoFree();
    return true;
  }

  ddk::Manager& m_;
  ddk::Tag tag_;
};

}  // namespace

NodeId tautologies(ddk::Manager& m, NodeId s) {
  Tautologies t(m);
  return m.retryWhileReordered([&] { return t.of(s); });
}

}  // namespace vontra
