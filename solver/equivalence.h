// Equivalence constraints read off the shape of a clause diagram: chains of
// literals tied by exclusive or, whose k literals make 2^(k-1) clauses, found
// as a forest whose root-to-leaf paths are the constraints. Beside the search,
// two experiments that nothing calls: the complement of a clause set, and the
// widest level of its diagram.
#pragma once

#include <cstdint>
#include <vector>

#include "solver/state.h"

namespace vontra {

// Prints "Trouvés : %d Equivalency clauses (%g CNF clauses)" for the forest
// found in s, writes it to "equivalence.dot" in the current directory and
// ends the run with status 0 (1 when the file cannot be written).
[[noreturn]] void rechercheEquivalences(Run& run, NodeId s);

// The walks of the search. Each advances the shallower of p and q (the one
// with the smaller level) along its else-chain; a constant ends it with 0.
// Equilibre stops with 1 at two nodes of one propositional variable, left in
// p and q; synchronise stops with 1 at one common node, put in *out.
int Equilibre(const ddk::Manager& m, NodeId& p, NodeId& q);
int synchronise(const ddk::Manager& m, NodeId p, NodeId q, NodeId* out);
// Walks as Equilibre, but at two nodes of one variable stops with 1 only when
// p is the negative and q the positive literal and both then-children are
// the one terminal; otherwise p advances.
int rechercheFin(const ddk::Manager& m, NodeId& p, NodeId& q);

// The complement experiment: the non-empty sets of literals that are not
// clauses of s, without subsumed ones, printed with their negation, their
// union with s and the negation of that union (sizes and counts).
void essai_extended(Run& run, NodeId s);
// counts[i] = the internal nodes of s labelled by diagram variable i, one
// entry per diagram variable of the manager. Returns 0.
int rempliTabLargeur(const ddk::Manager& m, NodeId s, std::vector<int>& counts);
// The first diagram variable (by index) with the most nodes in s, printed as
// "Largeur maximale : %d de %s.\n"; -1 (and no line) when s is a terminal.
int findLargeurMaxi(Run& run, NodeId s);
// The clauses of s holding its widest variable (that variable removed), their
// own widest variable and their negation, printed with sizes and counts.
// Returns 0.
int essai_simplifie(Run& run, NodeId s);
// For a terminal node: x. For an internal node not below `level` whose
// then-child sits at `level`: the node (its variable, then y, else x); whose
// else-child sits there: y. Otherwise, or when the node lies below `level`,
// kNull. The result is unreferenced; kNull also when x or y is kNull, does not
// lie below the node, or memory ran out.
NodeId recupHaut_aux(ddk::Manager& m, NodeId node, std::uint32_t level, NodeId x, NodeId y);

}  // namespace vontra
