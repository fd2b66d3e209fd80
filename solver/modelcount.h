// Model counting: every clause of a DIMACS file becomes a BDD, their
// conjunction is the formula, and its models are counted exactly; the BDD is
// then carried over to a ZDD, which checks the conversion and the references.
#pragma once

#include <gmpxx.h>

#include <string>
#include <vector>

#include "solver/state.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

// The disjunction of the literals of a clause given by sign per 0-based
// variable (0: absent), in increasing variable order from false.
// Unreferenced; kNull when memory ran out.
NodeId bdd_fromclause(ddk::Manager& m, const std::vector<int>& clause, int nbv);

// Reads the file with the main reader's checks, makes the run's manager with
// nbv BDD and 2 nbv ZDD variables, and returns the conjunction of the clauses.
Zdd lit_cnf_shannon(Run& run, const std::string& path);

// The exact number of assignments of the n BDD variables that satisfy f.
mpz_class count_models(ddk::Manager& m, NodeId f, unsigned n);
// The double nearest to x (ties to even); infinity beyond the largest double.
double nearest_double(const mpz_class& x);

// The mode of -MC: reads, counts, converts, and checks that no reference is
// left. Returns the exit status.
int essayemadrecoudert(Run& run, const std::string& path);

}  // namespace vontra
