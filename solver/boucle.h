// Variable elimination by resolution on the whole clause set, and the loop
// that repeats it with its progress table and reordering.
#pragma once

#include <string>
#include <vector>

#include "solver/state.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// What a caller knows of a set: `free`, it holds no subsumed clause;
// `minimal`, it holds no tautology either. An elimination step keeps both.
struct SetKnown {
  bool free = false;
  bool minimal = false;
};
// The checked knowledge of s.
SetKnown known_of(Manager& m, NodeId s);

// Eliminates the 0-based variable v from s (which stays the caller's); returns
// the new set. What `known` says of s lets the step skip work (the result then
// has the same properties).
Zdd coupe(Run& run, NodeId s, int v, SetKnown known = {});

// Eliminates, one per step, the variables that the heuristic chooses among
// those marked 1 in the run's tabvars, printing one row per step. Takes over
// s and returns the final set.
Zdd main_boucle(Run& run, Zdd s, int heuristic);

// A trace file of s, unless it holds more than 1000000 clauses.
void report_trace(Run& run, NodeId s);

// Reorders once the live nodes reach the manager's threshold.
void fait_le_reordonnancement(Manager& m);

// Reorders with every method until the node count stops changing.
void Big_Reorder(Manager& m, int nbv);

// One assignment step of a search: sets the literal that passage_en_DPL
// chooses and returns the simplified set; the 0-based variable goes to *var.
Zdd execute_DPL(Run& run, NodeId s, int count, int* var);

}  // namespace vontra
