// Flattening of literals with fresh constants: every nested application is named by
// a fresh constant ("a" for a term headed by "store", "e" otherwise) through a
// defining equation `subterm = constant`, never oriented.
//
// Lists of definitions are returned in definition order: for a strictly flattened
// term the equation defining the final constant comes first, then the equations of
// the earlier passes, latest pass first, each pass in reverse pre-order.
#pragma once

#include <utility>
#include <vector>

#include "csp_modules/LitFun.h"
#include "src/terms/Signature.h"

namespace tavrin::LitFun {

// Each literal of l replaced by the unit clauses it flattens to, in order: the
// flattened literal first, then its definitions. A literal that is not a positive
// equation raises Failure "positive equational literal expected".
lits flatten_unit_pos(const t& lit, const Signature::t& sig);

// The flattened clause of the literals, last literal first, after one one-literal
// list per definition (those of the first literal first), followed by acc.
std::vector<lits> strict_flatten_lit_list(const lits& l, const lits& acc, const Signature::t& sig);

namespace detail {

// "a" for a term headed by "store", "e" otherwise.
const char* fresh_prefix(term u);
// Every equation's left side replaced by its right side in turn; anything but a
// positive equation raises Failure "LitFun.replace_all: unexpected pattern".
term replace_all(term u, const lits& eqs);
// The pre-order fold step: a subterm of depth 1 gets a fresh constant, its
// definition appended to defs (kept newest last).
void flatten_depth1_subterm(const Signature::t& sig, lits& defs, term u);
// The term as one constant (a term of depth 0 stays), and its definitions followed
// by acc.
std::pair<term, lits> strict_flatten_term(term u, const lits& acc, const Signature::t& sig);
// The term reduced to depth at most 1, and the definitions of its arguments.
std::pair<term, lits> flatten_term(term u, const Signature::t& sig);
// The literal between the constants of its sides, and one one-literal list per
// definition (left side first); false and true stay.
std::pair<t, std::vector<lits>> strict_flatten_lit(const t& lit, const Signature::t& sig);

}  // namespace detail

}  // namespace tavrin::LitFun
