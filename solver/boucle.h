// Variable elimination by resolution on the whole clause set, and the loop
// that repeats it with its progress table and reordering.
#pragma once

#include <string>
#include <vector>

#include "zdd/Manager.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// Eliminates the 0-based variable v from s (whose reference stays with the
// caller); returns the new set, referenced.
NodeId coupe(NodeId s, int v);

// Eliminates, one per step, the variables that the heuristic chooses among
// those marked 1 in tabvars, printing one row per step. Takes over the
// reference of s and returns the final set, referenced.
NodeId main_boucle(Manager& m, NodeId s, std::vector<int>& tabvars, int nbv, int heuristic);

// A trace file of s, unless it holds more than 1000000 clauses.
void report_trace(Manager& m, NodeId s);

// Reorders once the live nodes reach the manager's threshold.
void fait_le_reordonnancement(Manager& m);

// Reorders with every method until the node count stops changing.
void Big_Reorder(Manager& m, int nbv);

// One assignment step of a search: sets the literal that passage_en_DPL
// chooses and returns the simplified set (unreferenced); the 0-based
// variable goes to *var.
NodeId execute_DPL(Manager& m, NodeId s, int count, int* var);

}  // namespace vontra
