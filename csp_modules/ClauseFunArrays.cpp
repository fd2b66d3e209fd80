#include "csp_modules/ClauseFunArrays.h"

#include <algorithm>

#include "csp_modules/LitFunFlatten.h"
#include "csp_modules/LitFunSelect.h"
#include "src/terms/Exn.h"

namespace tavrin::ClauseFun {

clauses flatten_unit_pos(const t& c, const Signature::t& sig) {
  if (is_trivial(c)) return {c};
  const LitFun::lits& l = get_litlist(c);
  if (l.size() != 1) throw InvalidArgument("ClauseFun.flatten_unit_pos: Expected unit input clause");
  clauses out;
  for (const LitFun::t& lit : LitFun::flatten_unit_pos(l.front(), sig)) out.push_back(Literals{{lit}});
  return out;
}

bool has_cst(const t& c) {
  if (is_trivial(c)) return true;
  const LitFun::lits& l = get_litlist(c);
  return std::any_of(l.begin(), l.end(), [](const LitFun::t& lit) { return LitFun::has_cst(lit); });
}

void find_arrays_in_select(std::vector<FOTerm::t>& acc, const t& c) {
  if (is_trivial(c)) return;
  for (const LitFun::t& lit : get_litlist(c)) LitFun::find_arrays_in_select(acc, lit);
}

void find_indices_in_select(const std::vector<FOTerm::t>& arrays, std::vector<FOTerm::t>& acc, const t& c) {
  if (is_trivial(c)) return;
  for (const LitFun::t& lit : get_litlist(c)) LitFun::find_indices_in_select(arrays, acc, lit);
}

namespace detail {

void instanciate_one_with_one(const t& c, clauses& acc, FOTerm::t index) {
  if (is_trivial(c)) throw InvalidArgument("Unexpected clause");
  const LitFun::lits& l = get_litlist(c);
  FOTerm::t v = LitFun::find_var(l);
  acc.push_back(Literals{LitFun::replace_in_all_terms(l, v, index)});
}

void instanciate_one_with_all(const std::vector<FOTerm::t>& indices, clauses& acc, const t& c) {
  for (FOTerm::t i : indices) instanciate_one_with_one(c, acc, i);
}

}  // namespace detail

clauses instanciate_all_with_all(const clauses& cs, const std::vector<FOTerm::t>& indices) {
  clauses acc;
  for (const t& c : cs) detail::instanciate_one_with_all(indices, acc, c);
  std::reverse(acc.begin(), acc.end());
  return acc;
}

}  // namespace tavrin::ClauseFun
