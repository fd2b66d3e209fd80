// Experiments of the elimination loop that only code selects (the global
// `essai` at 2 or 3; -essai sets 1). Both act before a step.
//
// With 2, each step first tries the step on every variable still to be
// eliminated and keeps the one that leaves the smallest set; every 25th
// step also reorders thoroughly and stores the set.
//
// With 3, sub-diagrams of the set are replaced by their double negation
// (their prime implicates, an equivalent clause set) until the search
// proposes none or one that its double negation leaves unchanged.
#pragma once

#include <functional>
#include <string>

#include "solver/state.h"

namespace vontra {

// The name under which the set of `step` is stored in the current directory:
// "par32-1-c-hideal-%dcoupes.zbdd" with step + 975.
std::string essai_store_name(int step);
// Every 25th step: Big_Reorder, then the set stored under essai_store_name;
// a failed store is reported on standard error and the run goes on.
void essai_store(Run& run, NodeId s, int step);
// Tries the step (coupe) on every variable marked 1 whose two halves (the
// clauses with only its positive literal, with only its negative literal)
// are not both of 2000 nodes or more: "&-> ", the step's row pieces,
// ": (%d)" with the result's size, "*" when it is the best so far (smallest
// size, then greater clause count), "\n". Returns the best variable, or -1
// when none was tried; the set is left unchanged.
int essai_best_variable(Run& run, NodeId s);

// The sub-diagram search and the replacement that the double-negation
// experiment runs on. `propose` returns a node of the set (unreferenced),
// a terminal when it proposes none, or kNull when memory ran out;
// `replace` returns the set with every occurrence of a node replaced by
// another (unreferenced), or kNull when memory ran out.
struct SubDagSearch {
  std::function<NodeId(ddk::Manager& m, NodeId s, int nbv)> propose;
  std::function<NodeId(ddk::Manager& m, NodeId p, NodeId q, NodeId r)> replace;
};

// Repeats: G = a proposed sub-diagram (a terminal ends it); "(%d,%.0f)" with
// G's size and count and "(%d,%.0f)->" with the set's; N = the negation of
// G, "(first negation %d %.0f)"; R = the negation of N, "(%d,%.0f)" and
// "R"; when R is G, "(EGAUX)" ends it; otherwise the set becomes the set
// with G replaced by R, "(%d,%.0f)". Takes over s and returns the new set.
Zdd essai_double_negation(Run& run, Zdd s, const SubDagSearch& search);

}  // namespace vontra
