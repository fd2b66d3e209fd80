// A small notation for formula tests: first-order terms over $i and $o, and short
// names for the formula constructors.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "src/terms/FOTerm.h"
#include "src/logic/Formula.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace formula_fixture {

namespace F = tavrin::Formula::FO;
namespace B = tavrin::Formula::FO::Base;
namespace FT = tavrin::FOTerm;
namespace Ty = tavrin::Type;
using tavrin::Formula::form;
using tavrin::Formula::term;

inline Ty::t i() { return Ty::TPTP::i(); }
inline Ty::t o() { return Ty::TPTP::o(); }

inline term cst(const std::string& name, Ty::t ty = i()) { return FT::const_(ty, tavrin::Symbol::of_string(name)); }
// A propositional constant, an atom of type $o.
inline term prop(const std::string& name) { return cst(name, o()); }
inline term var(std::int64_t n, Ty::t ty = i()) { return FT::var(ty, n); }
inline term bvar(std::int64_t n, Ty::t ty = i()) { return FT::bvar(ty, n); }

// name applied to args of type $i, with result type ret.
inline term app(const std::string& name, const std::vector<term>& args, Ty::t ret = i()) {
  std::vector<Ty::t> tys(args.size(), i());
  const term head = cst(name, Ty::arrow_list(tys, ret));
  return FT::app(head, args);
}
// A predicate applied to args of type $i.
inline form pred(const std::string& name, const std::vector<term>& args) { return app(name, args, o()); }

}  // namespace formula_fixture

namespace tavrin::ScopedTerm {
// Failure messages show formulas and terms in debug form.
inline void PrintTo(const t& x, std::ostream* os) {
  if (x.empty()) {
    *os << "<empty>";
  } else if (Formula::FO::of_term(x)) {
    *os << Formula::FO::to_string(x);
  } else {
    *os << to_string(x);
  }
}
}  // namespace tavrin::ScopedTerm
