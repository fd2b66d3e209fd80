// A small notation for first-order term tests: constants, variables and function
// applications over the built-in types, and a few polymorphic symbols.
#pragma once

#include <string>
#include <vector>

#include "src/terms/FOTerm.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "support/thrown.h"

namespace fo_fixture {

namespace F = tavrin::FOTerm;
namespace T = tavrin::Type;
namespace Sym = tavrin::Symbol;
using F::t;

inline T::t i() { return T::TPTP::i(); }
inline T::t o() { return T::TPTP::o(); }
inline T::t int_() { return T::TPTP::int_(); }
inline T::t tcon(const std::string& name) { return T::const_(Sym::of_string(name)); }

inline Sym::t sym(const std::string& name) { return Sym::of_string(name); }
inline t c(const std::string& name, T::t ty = T::TPTP::i()) { return F::const_(ty, sym(name)); }
inline t X(std::int64_t n, T::t ty = T::TPTP::i()) { return F::var(ty, n); }

// name applied to args, of type (types of args) > res; the arguments are built first.
inline t f(const std::string& name, const std::vector<t>& args, T::t res = T::TPTP::i()) {
  std::vector<T::t> tys;
  for (t a : args) tys.push_back(F::ty(a));
  T::t fty = T::arrow_list(tys, res);
  t head = F::const_(fty, sym(name));
  return F::app(head, args);
}

// list(A) for a type A.
inline T::t list(T::t a) { return T::app(sym("list"), {a}); }
// nil: !>[A]: list(A); cons: !>[A]: A > list(A) > list(A).
inline t nil() {
  T::t a = T::var(0);
  T::t body = list(a);
  return F::const_(T::forall({a}, body), sym("nil"));
}
inline t cons() {
  T::t a = T::var(0);
  T::t la = list(a);
  T::t body = T::arrow_list({a, la}, la);
  return F::const_(T::forall({a}, body), sym("cons"));
}

using test_support::thrown;

}  // namespace fo_fixture
