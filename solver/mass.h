// Mass resolution: the prime implicates of a clause set, each clause added to
// the prime implicates found so far by one resolution against the whole set.
#pragma once

#include <string>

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

// Aids that nothing calls. The one-clause set of the literals: the
// empty-clause set with each literal's diagram variable toggled, in list
// order (a literal given twice is toggled back).
Zdd zdd_fromclause2(Run& run, const liste& literals);
// Reads the DIMACS file and sets up the run's manager for it (sizes, the
// empty-clause set, names, groups) between "CUDD manager initialization..."
// and "Done.\n"; builds no clause set. Status 1 on a bad file.
void massive_bis(Run& run, const std::string& path);
// The earlier step of mass resolution: the empty family when an operand is
// a terminal. It has no combination step: other operands raise
// std::logic_error.
Zdd massres_aux_old(Manager& m, NodeId a, NodeId b);

}  // namespace vontra
