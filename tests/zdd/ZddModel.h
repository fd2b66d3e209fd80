#pragma once
// Naive set-of-sets model of families, and conversions to and from diagrams.

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "zdd/Manager.h"

namespace ddk_test {

using Member = std::set<std::uint32_t>;
using Family = std::set<Member>;

// Random family over variables 0..nvars-1.
inline Family randomFamily(std::mt19937& rng, unsigned nvars, unsigned maxMembers) {
  Family f;
  const unsigned n = rng() % (maxMembers + 1);
  for (unsigned i = 0; i < n; ++i) {
    Member m;
    for (unsigned v = 0; v < nvars; ++v)
      if (rng() % 3 == 0) m.insert(v);
    f.insert(m);
  }
  return f;
}

// Builds a member bottom-up by level with getNode, then unites the members;
// the result is referenced (kNull when memory ran out).
inline ddk::NodeId build(ddk::Manager& m, const Family& f) {
  ddk::NodeId r = ddk::kZero;
  for (const Member& s : f) {
    std::vector<std::uint32_t> vars(s.begin(), s.end());
    std::sort(vars.begin(), vars.end(), [&](auto a, auto b) { return m.levelOf(a) > m.levelOf(b); });
    ddk::NodeId c = ddk::kBase;
    m.ref(c);
    for (std::uint32_t v : vars) {
      if (c == ddk::kNull) break;
      const ddk::NodeId n = m.getNode(v, c, ddk::kZero);
      m.ref(n);
      m.release(c);
      c = n;
    }
    const ddk::NodeId u = c == ddk::kNull ? ddk::kNull : m.unite(r, c);
    m.ref(u);
    m.release(c);
    m.release(r);
    r = u;
    if (r == ddk::kNull) return r;
  }
  return r;
}

inline void collect(const ddk::Manager& m, ddk::NodeId p, Member& path, Family& out) {
  if (p == ddk::kZero) return;
  if (p == ddk::kBase) {
    out.insert(path);
    return;
  }
  const std::uint32_t v = m.var(p);
  path.insert(v);
  collect(m, m.hi(p), path, out);
  path.erase(v);
  collect(m, m.lo(p), path, out);
}

inline Family members(const ddk::Manager& m, ddk::NodeId p) {
  Family out;
  Member path;
  collect(m, p, path, out);
  return out;
}

}  // namespace ddk_test
