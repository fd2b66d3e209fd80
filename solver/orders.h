// Complete variable orders imposed in one move. Each keeps every variable's
// two diagram variables side by side, the positive one first, and brings the
// group tree up to date afterwards.
#pragma once

#include "solver/state.h"
#include "zdd/Manager.h"

namespace vontra {

// The pigeon-hole order: all pigeons of hole 1, then of hole 2, ..., where
// pigeon p (from 0) in hole h (from 1) is variable p*H + h - 1 (from 0). Fills
// in the pigeon count (floor(sqrt(nbv)) + 1) and the hole count (pigeons - 1)
// when they are 0. Variables that the counts do not cover follow in input
// order, with a warning on standard error. Returns 1, or 0 when the manager
// refuses the order.
int Reorder_ForHole(Run& run);

// Smallest literal frequency first (frequency: the clauses holding the
// diagram variable; ties to the lowest diagram variable).
int Reorder_ByFreqMax(ddk::Manager& m, NodeId s);
// Smallest sum of a variable's two literal frequencies first (ties to the lowest).
int Reorder_ByFreqMoy(ddk::Manager& m, NodeId s);
// The first n as by Reorder_ByFreqMoy, the rest in their current order. n
// below 1 keeps the current order; above the variable count it is that count.
int Reorder_ByNFreq(ddk::Manager& m, NodeId s, int n);
// Every diagram variable draws a random number modulo n from the manager's
// generator; the first n positions go to the smallest sums of a variable's two
// draws, the rest keep their current order. n as for Reorder_ByNFreq.
int Reorder_Alea(ddk::Manager& m, int n);

}  // namespace vontra
