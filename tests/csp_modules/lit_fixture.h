// Literals for the preprocessor's tests: the term order over named symbols and a
// short notation for equations and literal lists.
#pragma once

#include <string>
#include <vector>

#include "terms/foterm_fixture.h"
#include "csp_modules/LitFun.h"
#include "src/logic/Precedence.h"
#include "src/terms/UtilPrint.h"

namespace lit_fixture {

using namespace fo_fixture;
namespace L = tavrin::LitFun;
namespace P = tavrin::Precedence;

// Installs the Knuth-Bendix ordering over the named symbols, greatest first.
inline void order(const std::vector<std::string>& names) {
  std::vector<tavrin::Symbol::t> syms;
  for (const auto& n : names) syms.push_back(sym(n));
  L::kbo_init({P::Constr::of_list(syms), P::Constr::alpha}, syms);
}

// An equation and a disequation, sides as given.
inline L::t E(t a, t b) { return L::eq_lit(a, b); }
inline L::t N(t a, t b) { return L::neq_lit(a, b); }
inline L::t tt() { return L::true_(); }
inline L::t ff() { return L::false_(); }

// The debug texts of the literals, separated by ", ".
inline std::string show(const L::lits& l) {
  std::string out;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) out += ", ";
    L::pp(out, l[i]);
  }
  return out;
}
inline std::string show(const L::t& l) { return show(L::lits{l}); }

}  // namespace lit_fixture
