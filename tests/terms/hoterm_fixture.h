// A small notation for higher-order term tests: typed constants and variables over the
// built-in types, curried application and a polymorphic predicate.
#pragma once

#include <string>
#include <vector>

#include "terms/foterm_fixture.h"
#include "src/terms/HOTerm.h"

namespace ho_fixture {

namespace H = tavrin::HOTerm;
namespace T = tavrin::Type;
namespace ST = tavrin::ScopedTerm;
using fo_fixture::i;
using fo_fixture::int_;
using fo_fixture::o;
using fo_fixture::sym;
using fo_fixture::tcon;
using fo_fixture::thrown;
using H::t;

inline t c(const std::string& name, T::t ty = T::TPTP::i()) { return H::const_(ty, sym(name)); }
inline t X(std::int64_t n, T::t ty = T::TPTP::i()) { return H::var(ty, n); }
// A constant of type a1 → ... → an → res.
inline t fn(const std::string& name, std::vector<T::t> args, T::t res = T::TPTP::i()) {
  T::t ty = T::arrow_list(args, res);
  return c(name, ty);
}
// name applied to args, of type (types of args) → res; the arguments are built first.
inline t f(const std::string& name, const std::vector<t>& args, T::t res = T::TPTP::i()) {
  std::vector<T::t> tys;
  for (t a : args) tys.push_back(H::ty(a));
  t head = fn(name, tys, res);
  return H::at_list(head, args);
}
// p: ∀α. α → $o.
inline t poly_p() {
  T::t a = T::var(0);
  T::t body = T::arrow(a, T::TPTP::o());
  return c("p", T::forall({a}, body));
}

}  // namespace ho_fixture
