// Helpers for substitution and unification tests over first-order terms.
#pragma once

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "terms/foterm_fixture.h"
#include "src/logic/Substs.h"

namespace substs_fixture {

namespace S = tavrin::Substs;
using namespace fo_fixture;

// First-order terms and types by their own printers, other terms (rigid variables,
// records, multisets) by the debug one.
inline std::string str(t u) {
  namespace ST = tavrin::ScopedTerm;
  bool fo = F::is_term(u);
  ST::Seq::subterms(u)([&](const t& x) {
    ST::Node n = x.node();
    fo = fo && (n == ST::Node::Var || n == ST::Node::BVar || n == ST::Node::Const || n == ST::Node::App ||
                n == ST::Node::At);
  });
  if (fo) return F::to_string(u);
  if (T::is_type(u)) return T::to_string(u);
  return tavrin::ScopedTerm::to_string(u);
}

// The bindings of s as "X0[0]=a[1]", sorted, independent of the map's order.
inline std::vector<std::string> bindings(const S::t& s) {
  std::vector<std::string> out;
  S::iter(s, [&](t v, S::scope sv, t u, S::scope su) {
    out.push_back(str(v) + "[" + std::to_string(sv) + "]=" + str(u) + "[" + std::to_string(su) + "]");
  });
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace substs_fixture
