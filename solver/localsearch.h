// Assignments of the first variables of the current order: the clause set
// conditioned on them, a local search over such assignments (one flip at a
// time towards fewer remaining clauses, random flips at local minima), and a
// search that tries both values of each variable and runs the elimination
// loop on what remains. Nothing in the solver calls these.
//
// An assignment holds one integer per position of the order: entry i, when
// non-zero, makes the variable at position i (the variable of the diagram
// variable at level 2i) true, and false when zero. Only the first n positions
// are assigned; n is clamped to the number of variables. A conflict shows as
// the family holding only the empty clause.
#pragma once

#include <vector>

#include "solver/state.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

using Assignment = std::vector<int>;

// The clauses of s left after assigning the first n positions.
Zdd Affectation(Run& run, NodeId s, const Assignment& affect, int n);
// The conditioned sets of the n one-flip neighbours of the assignment, in
// position order.
std::vector<Zdd> Voisinage_Affect(Run& run, NodeId s, Assignment& affect, int n);
// The position whose flip leaves strictly fewer clauses than the assignment
// itself (the first such best one), or -1: also when every neighbour but one
// ties with the best value met.
int Meilleur_flip(Run& run, NodeId s, Assignment& affect, int n);
// Rewrites the assignment with the best one met over 16 local minima, each
// left by a random flip drawn from the manager's generator.
void Local_Search(Run& run, NodeId s, Assignment& affect, int n);
// s with its first two positions false, then true.
Zdd essai_affect(Run& run, NodeId s);
// s conditioned on the result of a local search from random values of the
// first six positions; prints "Affectation : " and the literals when fewer
// than two clauses are left.
Zdd essai_affect_local(Run& run, NodeId s);
// The same search on four positions: when it leaves fewer than two clauses,
// the clause that excludes its assignment (over the variables that tabvars
// still marks), else the empty family.
Zdd Ajout_Connaissance(Run& run, NodeId s, const std::vector<int>& tabvars);
// The elimination loop (heuristic 5, on a copy of the run's tabvars) under
// the assignments of the first n positions, in counting order with the first
// position changing fastest: the result of the first one that does not end
// in a conflict, or of the last one tried.
Zdd Boucle_affect(Run& run, NodeId s, int n);
// The sub-diagram reached by else edges above level 2n: the clauses holding
// no literal of the first n positions.
Zdd Base_Independante(Run& run, NodeId s, int n);
// From the root, while above level 2n, prints the node ("%lx\n") and follows
// its then edge when its literal is false under the assignment, its else edge
// otherwise; prints and returns the node reached.
Zdd Base_Affect(Run& run, NodeId s, const Assignment& affect, int n);
Zdd Base_DesAffect(Run& run, NodeId s, const Assignment& affect, int n);

}  // namespace vontra
