// Prime implicates by Tison's method (resolvents added to the whole set, one
// variable after the other) and by the incremental method (each clause added
// to the prime implicates of the clauses taken before it).
#pragma once

#include "solver/state.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// Tison's step on the 0-based variable v: s (which stays the caller's)
// together with every resolvent on v, subsumption-free. The clauses holding v
// stay unless a resolvent subsumes them. Prints its row pieces.
Zdd coupe_tison(Run& run, NodeId s, int v);

// The clause reached from the root along then-edges (the empty clause for a
// terminal), as a one-clause set; `rest` receives s without it.
Zdd next_from_set(Manager& m, NodeId s, Zdd& rest);

// The prime implicates of n (prime implicates themselves) together with the
// one clause c, printing " %dd PI" and the pieces of each literal's round
// when `progress` is set.
Zdd ajoute_clause_tison(Manager& m, NodeId c, NodeId n, bool progress = true);

// The prime implicates of s, clause by clause, with one progress line each.
Zdd ipia(Run& run, Zdd s);

}  // namespace vontra
