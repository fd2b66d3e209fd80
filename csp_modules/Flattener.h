// Flattening of ground clause lists with fresh constants.
#pragma once

#include "csp_modules/ClauseFun.h"
#include "src/terms/Signature.h"

namespace tavrin::Flattener {

// Each clause's output in clause order; the constants are drawn from the last
// clause to the first, so the last clause gets the lowest numbers. Unit positive
// clauses keep their top application; other clauses become one unit clause per
// definition, then the clause over constants.
ClauseFun::clauses flatten(const ClauseFun::clauses& cs, const Signature::t& sig);

// The definitions as unit clauses, then the flattened clause (literals reversed);
// the empty clause stays; the tautology raises Failure.
ClauseFun::clauses strict_flatten(const ClauseFun::t& c, const Signature::t& sig);

}  // namespace tavrin::Flattener
