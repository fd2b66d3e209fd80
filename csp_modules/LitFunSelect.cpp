/*
 * Scans literal lists for the constants of "select" terms, for their single variable, and for
 * depth and sign counts. Only positive equations whose two sides are both non-variables are
 * searched for constants. Indices can be found in one pass when the array constants are known, or
 * in two: constant pairs are recorded first and index_of_pair resolves them later. The two routes
 * must apply the same tests in the same order to agree.
 */
#include "csp_modules/LitFunSelect.h"

#include <algorithm>
#include <cstdio>

#include "src/terms/Exn.h"

namespace tavrin::LitFun {

namespace detail {

void get_cst(std::vector<term>& acc, term u) {
  acc = FOTerm::all_positions(u, std::move(acc), [](std::vector<term> a, term s, const Position::t&) {
    if (FOTerm::depth(s) == 0 && !FOTerm::is_var(s)) a.push_back(s);
    return a;
  });
}

}  // namespace detail

namespace {

// Callers go through headed_pos_eq first, so a variable, which has no head symbol, does not get
// here.
bool is_select(term u) { return Symbol::to_string(FOTerm::head_exn(u)) == "select"; }

// The positive equation of lit when both sides have a head symbol.
const equation* headed_pos_eq(const t& lit) {
  const equation* e = as_equation(lit);
  if (e == nullptr || e->negative) return nullptr;
  // One variable side discards the whole equation, even if the other side is a "select" term.
  if (FOTerm::is_var(e->lhs) || FOTerm::is_var(e->rhs)) return nullptr;
  return e;
}

bool mem(const std::vector<term>& l, term u) { return std::find(l.begin(), l.end(), u) != l.end(); }

}  // namespace

// Both sides must be "select" terms. Variables are skipped by get_cst, so select(a, x) = select(b,
// x) with x a variable appends b and then a.
void find_arrays_in_select(std::vector<term>& acc, const t& lit) {
  const equation* e = headed_pos_eq(lit);
  if (e == nullptr || !is_select(e->lhs) || !is_select(e->rhs)) return;
  // Newest last: the right side's constants end up behind the left side's.
  std::vector<term> cl, cr;
  detail::get_cst(cl, e->lhs);
  detail::get_cst(cr, e->rhs);
  acc.insert(acc.end(), cr.begin(), cr.end());
  acc.insert(acc.end(), cl.begin(), cl.end());
}

// With arrays {a}, select(a, i) gives cs = [a, i]; i is no array but a is, so i is appended. If
// neither constant is an array the side adds nothing.
void find_indices_in_select(const std::vector<term>& arrays, std::vector<term>& acc, const t& lit) {
  const equation* e = headed_pos_eq(lit);
  if (e == nullptr) return;
  for (term side : {e->lhs, e->rhs}) {
    if (!is_select(side)) continue;
    std::vector<term> cs;
    detail::get_cst(cs, side);
    if (cs.size() != 2) throw Failure("LitFun.find_indices_in_select : unexpected literal");
    term c1 = cs[1], c2 = cs[0];  // c1 is the later one in reading order
    if (mem(arrays, c1))
      acc.push_back(c2);
    else if (mem(arrays, c2))
      acc.push_back(c1);
  }
}

bool select_constant_pairs(std::vector<std::pair<term, term>>& acc, const t& lit) {
  const equation* e = headed_pos_eq(lit);
  if (e == nullptr) return true;
  for (term side : {e->lhs, e->rhs}) {
    if (!is_select(side)) continue;
    std::vector<term> cs;
    detail::get_cst(cs, side);
    // The left side's pair may already be in acc when the right side fails here.
    if (cs.size() != 2) return false;
    acc.emplace_back(cs[0], cs[1]);
  }
  return true;
}

// The second constant is tested first, as in find_indices_in_select; swapping the tests would
// change the result when both are arrays.
std::optional<term> index_of_pair(const std::pair<term, term>& p, const std::function<bool(term)>& is_array) {
  if (is_array(p.second)) return p.first;
  if (is_array(p.first)) return p.second;
  return std::nullopt;
}

term find_var(const lits& l) {
  std::vector<term> vars;
  for (const t& lit : l) {
    const equation* e = as_equation(lit);
    if (e == nullptr) throw InvalidArgument("Non-equational literal do not have a right-hand term.");
    for (term side : {e->rhs, e->lhs})
      FOTerm::Seq::vars(side)([&vars](term v) { vars.push_back(v); });
  }
  // Sorting by id brings repeated variables together, which unique needs to reduce them to one.
  std::sort(vars.begin(), vars.end(), [](term a, term b) { return a.id() < b.id(); });
  vars.erase(std::unique(vars.begin(), vars.end()), vars.end());
  // No variable at all is as much a failure as several.
  if (vars.size() == 1) return vars.front();
  std::printf("nb of variables: %i\n", static_cast<int>(vars.size()));
  std::fflush(stdout);
  throw Failure("Unexpected number of variables found in input");
}

int depth(const t& lit) {
  const equation* e = as_equation(lit);
  if (e == nullptr) return 0;
  return static_cast<int>(std::max(FOTerm::depth(e->lhs), FOTerm::depth(e->rhs)));
}

// Fold step: started from 0 over a list, it yields the greatest literal depth.
int fold_depth(int acc, const t& lit) { return std::max(acc, depth(lit)); }

std::pair<int, int> add_to_sgn(std::pair<int, int> acc, const t& lit) {
  if (is_neg(lit)) return {acc.first, acc.second + 1};
  return {acc.first + 1, acc.second};
}

// For [a != b, c = d, true] the result is {2, 1}.
std::pair<int, int> pos_neg_nb(const lits& l) {
  std::pair<int, int> acc{0, 0};
  for (const t& lit : l) acc = add_to_sgn(acc, lit);
  return acc;
}

}  // namespace tavrin::LitFun
