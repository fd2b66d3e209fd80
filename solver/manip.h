// Clause-set algebra on diagrams. Every operation returns an unreferenced
// result, or kNull when memory ran out; the caller references it at once.
// Operands free of tautologies and subsumed clauses give results free of them.
// The operations follow Chatalic and Simon, "Multi-resolution on compressed sets of clauses" (ICTAI 2000).
#pragma once

#include "zdd/Manager.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// Union without subsumed clauses.
NodeId zdd_myunion(Manager& m, NodeId p, NodeId q);
// The same for operands both free of subsumed clauses, the case of an
// elimination step; it need not rebuild an operand's untouched part to
// compare the other operand with it.
NodeId zdd_myunion_free(Manager& m, NodeId p, NodeId q);
// The clauses of p that no clause of q subsumes (q subsumption-free).
NodeId zdd_mydiff(Manager& m, NodeId p, NodeId q);
// Every union of a clause of p and one of q holding no complementary pair,
// subsumed ones removed.
NodeId zdd_myproduct(Manager& m, NodeId p, NodeId q);
// Whether s holds neither a tautology nor a subsumed clause.
bool zdd_is_minimal(Manager& m, NodeId s);
// Whether s holds no clause subsumed by another of its clauses.
bool zdd_is_free(Manager& m, NodeId s);
// The same product, faster on operands that hold neither a tautology nor a
// subsumed clause (the halves of an elimination step); on others it is
// zdd_myproduct. With `minimal` the caller vouches for both operands, which
// are then not checked.
NodeId zdd_resolvents(Manager& m, NodeId p, NodeId q, bool minimal = false);
// p without its subsumed clauses.
NodeId zdd_Nosub(Manager& m, NodeId p);
// Sub-families holding the empty clause, or two complementary unit clauses,
// collapse to the empty clause; prints "$" and "#" when they do.
NodeId simplifie_contradiction(Manager& m, NodeId p);
// The load-time tautologies: always the empty family.
NodeId recupere_tauto(Manager& m, NodeId p);
// The contradiction filter without its empty-clause rule.
NodeId recupere_tauto_aux(Manager& m, NodeId p);
// Its argument unchanged.
NodeId filtre_tautologie(Manager& m, NodeId p);
// p with every edge into its sub-diagram q led to the empty clause instead.
NodeId zdd_DeleteSubTree(Manager& m, NodeId p, NodeId q);

}  // namespace vontra
