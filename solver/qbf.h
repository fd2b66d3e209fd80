// Quantified formulas in prenex form: the quantifier groups of the order,
// the prefix summary, universal reduction and the block-by-block solver.
//
// The variables are numbered in prefix order, outermost first, and the
// diagram keeps the input order (one fixed group spans all levels), so the
// last literal of a clause in the diagram is its innermost one.
#pragma once

#include "solver/state.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

// One soft group per non-empty block, then one fixed group over every level;
// the pair groups are made inside them afterwards.
void init_groups_qbf(Run& run);

// "QBF stats~: " and each block's letter and size, innermost first.
void qbf_start_stats(const Run& run);

// Solves the blocks from the innermost outwards: an existential block is
// eliminated by the loop, a universal one is removed from every clause. Ends
// the run with status 1 at a random block. Takes over s.
Zdd main_qbf(Run& run, Zdd s, int heuristic);

// Universal reduction: a universal literal that is the last of its clause in
// the diagram is removed ("#" per node where it happens). Unreferenced; kNull
// on memory out.
NodeId LastForAllDelete(Run& run, NodeId s);

// s with every literal of u's one member removed (u from zbdd_asListe; the
// block must be the innermost variables left in s). Unreferenced; kNull on
// memory out.
NodeId forallSimplify(ddk::Manager& m, NodeId u, NodeId s);

// The one-member family holding both literals of every listed variable (from
// 1).
Zdd zbdd_asListe(Run& run, const liste& vars);

}  // namespace vontra
