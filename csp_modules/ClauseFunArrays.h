// Clause-level flattening of unit clauses and the instantiation of one-variable
// clauses with the index constants read through "select".
#pragma once

#include <vector>

#include "csp_modules/ClauseFun.h"
#include "src/terms/Signature.h"

namespace tavrin::ClauseFun {

// The tautology stays; a one-literal clause becomes one unit clause per literal of
// LitFun::flatten_unit_pos; any other clause raises InvalidArgument.
clauses flatten_unit_pos(const t& c, const Signature::t& sig);

// True for the tautology, else whether some literal holds a constant.
bool has_cst(const t& c);
// LitFun::find_arrays_in_select over the literals (accumulator kept newest last).
void find_arrays_in_select(std::vector<FOTerm::t>& acc, const t& c);
// LitFun::find_indices_in_select over the literals.
void find_indices_in_select(const std::vector<FOTerm::t>& arrays, std::vector<FOTerm::t>& acc, const t& c);
// Every clause with every index in place of its one variable: the last clause's
// instances first, each clause's in reverse index order. Literals are kept as they
// are: nothing is removed, reoriented or simplified.
clauses instanciate_all_with_all(const clauses& cs, const std::vector<FOTerm::t>& indices);

namespace detail {
// The instance of c for the index appended to acc (kept newest last); the
// tautology raises InvalidArgument "Unexpected clause".
void instanciate_one_with_one(const t& c, clauses& acc, FOTerm::t index);
void instanciate_one_with_all(const std::vector<FOTerm::t>& indices, clauses& acc, const t& c);
}  // namespace detail

}  // namespace tavrin::ClauseFun
