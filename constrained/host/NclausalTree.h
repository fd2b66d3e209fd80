// The host program's clause tree, as ConsClause calls it. Only declarations: the
// host defines the tree and the entailment test.
#pragma once

#include "constrained/host/Clause.h"

namespace NclausalTree {

// Opaque: only the host knows its layout.
struct tree;

// Whether the clauses of the tree entail c.
bool entails(const Clause::t& c, const tree& tr);

}  // namespace NclausalTree
