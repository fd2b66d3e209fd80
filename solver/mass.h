// Mass resolution: the prime implicates of a clause set, each clause added to
// the prime implicates found so far by one resolution against the whole set.
#pragma once

#include "solver/state.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// The prime implicates of s, one progress line per clause, then "Done.\n".
Zdd massive(Run& run, Zdd s);

// Prints c, n and the mass resolvents, and returns the prime implicates of
// n (prime implicates themselves) together with c.
Zdd ajoute_clause_massive(Run& run, NodeId c, NodeId n);

// The mass resolvents of the one clause c against the prime implicates n:
// the clauses whose subsumption-free union with c and n gives the prime
// implicates of both, neither c nor a clause of n among them. The empty
// family when either operand is a terminal.
Zdd massres(Manager& m, NodeId c, NodeId n);

// The clause printer's lines for s (zddPrintMetaSomme), built in one buffer.
void print_clause_set(Manager& m, NodeId s);

// The clause reached from the root along then-edges (the empty clause for a
// terminal), as a one-clause set.
Zdd next_from_set2(Manager& m, NodeId s);

// Every union of the one clause c with a clause of z that holds no
// complementary pair (subsumed unions may stay). Unreferenced; kNull when
// memory ran out.
NodeId distrib_one(Manager& m, NodeId c, NodeId z);

}  // namespace vontra
