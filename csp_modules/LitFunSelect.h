// Scanning of "select" terms for array and index constants, the one variable of a
// literal list, and small literal measures.
//
// Constant accumulators are vectors kept newest last: a constant "put in front" is
// appended. The callers sort and deduplicate them, so only their contents matter.
#pragma once

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "csp_modules/LitFun.h"

namespace tavrin::LitFun {

// For a positive equation between two "select" terms, the constants of the left and
// then of the right side added to acc; any other literal adds nothing.
void find_arrays_in_select(std::vector<term>& acc, const t& lit);
// For each "select" side of a positive equation (left first), which must hold
// exactly two constants (else Failure "LitFun.find_indices_in_select : unexpected
// literal"): the one beside an array constant, the first argument when both are.
void find_indices_in_select(const std::vector<term>& arrays, std::vector<term>& acc, const t& lit);
// The constant pairs that find_indices_in_select reads, for a scan made before
// the array constants are known: for each "select" side of a positive equation
// (left first), its two constants in reading order appended to acc. False (acc
// unchanged from that side on) where find_indices_in_select fails.
bool select_constant_pairs(std::vector<std::pair<term, term>>& acc, const t& lit);
// The index that find_indices_in_select takes from one such pair: the second
// constant when it is an array, else the first when that is one, else none.
std::optional<term> index_of_pair(const std::pair<term, term>& p, const std::function<bool(term)>& is_array);
// The single variable of the literals' sides. Otherwise prints "nb of variables: N"
// on standard output and raises Failure "Unexpected number of variables found in
// input"; false or true raise InvalidArgument.
term find_var(const lits& l);

// 0 for false and true, else the greater depth of the two sides.
int depth(const t& lit);
int fold_depth(int acc, const t& lit);
// (positive literals, disequations); false and true count as positive.
std::pair<int, int> add_to_sgn(std::pair<int, int> acc, const t& lit);
std::pair<int, int> pos_neg_nb(const lits& l);

namespace detail {
// The constants of u (depth 0, not variables) appended in reading order; a
// repeated constant is appended each time.
void get_cst(std::vector<term>& acc, term u);
}  // namespace detail

}  // namespace tavrin::LitFun
