// Negation of a clause set. Read as the conjunction of its clauses, S is
// turned into the prime implicates of not-S: each clause of the result is a
// prime implicant of S written as the clause of its complemented literals.
// Applied twice, the negation gives the prime implicates of S.
//
// Results are unreferenced (the caller references them at once), kNull when
// memory ran out.
#pragma once

#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// Splits on the root variable x, S = (x or SA) and (not x or SB) and SC, and
// builds not-S = (not x and not SA) or (x and not SB) or not SC from unions
// (conjunctions) and resolvent products (disjunctions).
NodeId negate(Manager& m, NodeId s);
// negate under the rerunning form.
NodeId zdd_NegateCNF(Manager& m, NodeId s);
// The same set computed node by node, each node's negation memoised.
NodeId negate_aux(Manager& m, NodeId s);
// negate_aux under a memo of its own.
NodeId PU_aux(Manager& m, NodeId s);
// PU_aux under the rerunning form; the second set is not read.
NodeId zdd_PU(Manager& m, NodeId s, NodeId unused);

}  // namespace vontra

namespace vontra {

struct Run;

// The binary saturation after an elimination step: the clauses of at most two
// literals that s implies (the double negation of its binary clauses) united
// with s, printing "| Bin %.0fC %dN  (Neg)%.0fC %dN  " with the binary
// clauses' counts before and after.
ddk::Zdd sature_binaire(Run& run, NodeId s);

}  // namespace vontra
