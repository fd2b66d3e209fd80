// Resolution with filtering functions: an elimination step that resolves on
// a variable but keeps the parent clauses, and uses functions of the deleted
// variables (tabvars entry 0) either to choose the clauses that take part in
// resolution (the style without dead clauses, -filter other than 1) or to
// move clauses out of the working set for good (the style with dead clauses).
#pragma once

#include <cstdint>

#include "solver/state.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

// "Directional Resolution", "Max Function", "Bounded Size", "Horn Clauses"
// for the filters 1 to 4.
const char* filtering_name(int num);
// "SF-Resolution Enable. Filtering Function is %s.\n".
void print_filtering_name(int num);

// Starts a step on the 0-based variable var: a fresh step key, and every
// filter's memo hidden, since the filters read the deleted set that the last
// step changed. Within a step the filters share their memos.
void sf_begin_step(Run& run, int var);
// Drops the step key.
void sf_end_step(Run& run);

// The filters. Each keeps the clauses of p that its comment names, reading
// the deleted set when it runs, and returns them unreferenced (kNull when
// memory ran out). A literal counts as deleted when its variable is.
NodeId without_deleted_var(Run& run, NodeId p);        // no deleted literal
NodeId AtLeastOneAlive(Run& run, NodeId p);            // an alive literal
NodeId AtLeastOneDeleted(Run& run, NodeId p);          // a deleted literal
NodeId only_with_deleted(Run& run, NodeId p);          // deleted literals only (the empty clause too)
NodeId AtMostOneAlive(Run& run, NodeId p);             // at most one alive literal
NodeId AtLeastOneNegativeDeleted(Run& run, NodeId p);  // a negative deleted literal
NodeId AtLeastTwoNegativeDeleted(Run& run, NodeId p);  // two of them
// At least maxdepth - depth deleted literals (p itself once depth >= maxdepth).
NodeId AtLeastkDeleted(Run& run, NodeId p, int depth, int maxdepth);
// For the literal x of diagram variable zvar_var, whose one-literal family is
// zvar: the clauses with x, x removed, left with no deleted literal.
NodeId filter_DR(Run& run, NodeId p, NodeId zvar, std::uint32_t zvar_var);
// The same, left with at least one alive literal.
NodeId filter_max(Run& run, NodeId p, NodeId zvar, std::uint32_t zvar_var);
// One side of a step without dead clauses: filter 1 (filter_DR) or 2
// (filter_max) for the literal of diagram variable lit; kNull for the others.
NodeId filter_bucket(Run& run, NodeId p, std::uint32_t lit, int num);

// One step on the 0-based variable var with filter num; s stays the
// caller's. Without dead clauses the filtered sides are resolved and the
// resolvents join s. With dead clauses every clause of var takes part, var is
// marked deleted, and the clauses that the filter picks move from the set to
// run.dead_clauses.
Zdd sf_resolution(Run& run, NodeId s, int var, int num);
Zdd sf_res_WithDeadClauses(Run& run, NodeId s, int var, int num);
// The step of the loop under -SFRes: one of the two by -filter, with sfres.
Zdd sf_step(Run& run, NodeId s, int var);

// Whether the loop's table and the report show the dead clauses.
bool sf_dead_style();
// s joined with the dead clauses under -SFRes (a missing set counts as
// empty), else s: the set that trace files show.
Zdd with_dead_clauses(Run& run, NodeId s);

// Option checks before the input is read: -SFRes and -minSFRes in 0..4.
void check_sf_options();
// After reading: the -sfdepth bound of filter 3, its keys, and the empty dead set.
void sf_setup(Run& run);

// The verdict of the report under dead clauses: 20 when the living or the
// dead set is the family {empty clause}; for an empty living set 10 when the
// filters that killed clauses keep the verdict of the plain elimination;
// otherwise 0.
int sf_verdict(const Run& run, NodeId s);

}  // namespace vontra
