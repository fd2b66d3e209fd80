// Terms and literals for the flattening, instantiation and clause-file tests.
#pragma once

#include <string>
#include <vector>

#include "terms/foterm_fixture.h"
#include "csp_modules/ClauseFun.h"
#include "csp_modules/LitFun.h"

namespace arrays_fixture {

using namespace fo_fixture;
namespace L = tavrin::LitFun;
namespace C = tavrin::ClauseFun;

inline t select(t a, t i) { return f("select", {a, i}); }
inline t store(t a, t i, t v) { return f("store", {a, i, v}); }
inline L::t eql(t l, t r) { return L::eq_lit(l, r); }
inline L::t neq(t l, t r) { return L::neq_lit(l, r); }
inline C::t cl(L::lits l) { return C::Literals{std::move(l)}; }

inline std::vector<std::string> texts(const C::clauses& cs) {
  std::vector<std::string> out;
  for (const C::t& c : cs) out.push_back(C::to_tptp_string(c));
  return out;
}

// The number the next fresh name would carry.
inline long next_counter() { return std::stol(Sym::to_string(Sym::gensym("n")).substr(1)); }

}  // namespace arrays_fixture
