#include "solver/tautologies.h"

#include <cstdint>

#include "zdd/Zdd.h"

namespace vontra {

using ddk::Hold;
using ddk::kNull;
using ddk::kZero;

namespace {

class Tautologies {
 public:
  explicit Tautologies(Manager& m) : m_(m), tag_(m.registerTag("vontra.tautologies")) {}

  NodeId run(NodeId s) {
    if (m_.isConstant(s)) return kZero;
    NodeId r;
    if (m_.cache().lookup1(tag_, s, r)) return r;
    Hold h(m_);
    if (!body(h, s)) return kNull;
    m_.cache().insert1(tag_, s, h.get());
    return h.dropNoFree();
  }

 private:
  bool body(Hold& out, NodeId s) {
    const std::uint32_t v = m_.var(s);
    const NodeId hi = m_.hi(s);
    Hold t(m_), e(m_);
    if (!t.set(run(hi))) return false;
    // Below x+, the clauses that go on through x- hold both literals.
    if (v % 2 == 0 && !m_.isConstant(hi) && m_.var(hi) == v + 1) {
      Hold both(m_), u(m_);
      if (!both.set(m_.getNode(v + 1, m_.hi(hi), kZero)) || !u.set(m_.unite(both.get(), t.get()))) return false;
      t.set(u.get());
    }
    if (!e.set(run(m_.lo(s)))) return false;
    if (!out.set(m_.getNode(v, t.get(), e.get()))) return false;
    t.dropNoFree();
    e.dropNoFree();
    return true;
  }

  Manager& m_;
  ddk::Tag tag_;
};

}  // namespace

NodeId tautologies(Manager& m, NodeId s) {
  Tautologies t(m);
  return m.retryWhileReordered([&] { return t.run(s); });
}

}  // namespace vontra
