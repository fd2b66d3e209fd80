// Precedences and comparison tables for the term ordering tests.
#pragma once

#include <string>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Precedence.h"
#include "src/terms/Symbol.h"
#include "terms/foterm_fixture.h"

namespace ord_fixture {

namespace C = tavrin::Comparison;
namespace P = tavrin::Precedence;
namespace S = tavrin::Symbol;
using fo_fixture::t;

// The named symbols, greatest first, with the default weight 4; symbols added
// later are placed by the symbol order.
inline P::t prec(const std::vector<std::string>& names) {
  std::vector<S::t> syms;
  for (const auto& n : names) syms.push_back(S::of_string(n));
  return P::create(std::nullopt, {P::Constr::of_list(syms), P::Constr::alpha}, syms);
}

struct Case {
  const char* what;
  t a;
  t b;
  C::t expected;
};

inline std::string show(C::t c) { return C::to_string(c); }

}  // namespace ord_fixture
