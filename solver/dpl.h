// Davis-Putnam-Logemann-Loveland search that finishes a run on the clause set
// left by the elimination loop. The diagram is copied once into per-level
// lists of node records; every change of the partial assignment recounts two
// weighted passes over them (paths top-down, remaining clauses bottom-up),
// from which conflicts, unit clauses, pure literals and branching scores come.
#pragma once

#include "solver/state.h"

namespace vontra {

// Searches s (the caller's; nothing is released) in the manager's current
// order, prints the verdict and the model, writes "resultat.cnf" when s is
// satisfiable, and ends the run with status 10 or 20 (1 when the diagram
// breaks an invariant of the search, such as the base family as else-child).
[[noreturn]] void essai_listeDPL(Run& run, NodeId s);

}  // namespace vontra
