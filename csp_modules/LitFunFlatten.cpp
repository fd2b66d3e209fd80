#include "csp_modules/LitFunFlatten.h"

#include <algorithm>

#include "csp_modules/CstGen.h"
#include "src/terms/Exn.h"

namespace tavrin::LitFun {

namespace detail {

const char* fresh_prefix(term u) { return Symbol::to_string(FOTerm::head_exn(u)) == "store" ? "a" : "e"; }

term replace_all(term u, const lits& eqs) {
  for (const t& e : eqs) {
    const equation* q = as_equation(e);
    if (q == nullptr || q->negative) throw Failure("LitFun.replace_all: unexpected pattern");
    u = FOTerm::replace(u, q->lhs, q->rhs);
  }
  return u;
}

void flatten_depth1_subterm(const Signature::t& sig, lits& defs, term u) {
  if (FOTerm::depth(u) != 1) return;
  term c = CstGen::constant_gen(sig, fresh_prefix(u), FOTerm::ty(u));
  defs.push_back(eq_lit(u, c));
}

std::pair<term, lits> strict_flatten_term(term u, const lits& acc, const Signature::t& sig) {
  lits defs_rev(acc.rbegin(), acc.rend());
  while (FOTerm::depth(u) != 0) {
    // One pass: the depth-1 subterms in pre-order, each occurrence named anew.
    lits pass = FOTerm::all_positions(u, lits{}, [&sig](lits d, term s, const Position::t&) {
      flatten_depth1_subterm(sig, d, s);
      return d;
    });
    // Replacing in reverse visiting order leaves every occurrence named by the
    // constant of its last occurrence.
    lits pass_front_first(pass.rbegin(), pass.rend());
    u = replace_all(u, pass_front_first);
    defs_rev.insert(defs_rev.end(), pass.begin(), pass.end());
  }
  return {u, lits(defs_rev.rbegin(), defs_rev.rend())};
}

std::pair<term, lits> flatten_term(term u, const Signature::t& sig) {
  if (FOTerm::depth(u) <= 1) return {u, {}};
  auto [c, defs] = strict_flatten_term(u, {}, sig);
  if (defs.empty()) throw Failure("flatten_term: List should contain at least one element.");
  const equation* top = as_equation(defs.front());
  if (top == nullptr || top->negative) throw Failure("LitFun.flatten_term: partition failed or something");
  if (kbo_cmp(top->rhs, c) != 0) throw Failure("flatten_term: partition failed or something");
  term l = top->lhs;
  defs.erase(defs.begin());
  return {l, std::move(defs)};
}

std::pair<t, std::vector<lits>> strict_flatten_lit(const t& lit, const Signature::t& sig) {
  const equation* e = as_equation(lit);
  if (e == nullptr) return {lit, {}};
  auto [cl, dl] = strict_flatten_term(e->lhs, {}, sig);
  auto [cr, dr] = strict_flatten_term(e->rhs, {}, sig);
  std::vector<lits> defs;
  defs.reserve(dl.size() + dr.size());
  for (const t& d : dl) defs.push_back({d});
  for (const t& d : dr) defs.push_back({d});
  return {equation{e->negative, cl, cr}, std::move(defs)};
}

}  // namespace detail

lits flatten_unit_pos(const t& lit, const Signature::t& sig) {
  const equation* e = as_equation(lit);
  if (e == nullptr || e->negative) throw Failure("positive equational literal expected");
  const bool flat_l = FOTerm::depth(e->lhs) == 0;
  const bool flat_r = FOTerm::depth(e->rhs) == 0;
  lits out;
  if (flat_l && flat_r) {
    out.push_back(lit);
  } else if (flat_l) {
    auto [r, d] = detail::flatten_term(e->rhs, sig);
    out.push_back(eq_lit(e->lhs, r));
    out.insert(out.end(), d.begin(), d.end());
  } else if (flat_r) {
    auto [l, d] = detail::flatten_term(e->lhs, sig);
    out.push_back(eq_lit(l, e->rhs));
    out.insert(out.end(), d.begin(), d.end());
  } else {
    auto [l, dl] = detail::flatten_term(e->lhs, sig);
    auto [c, dr] = detail::strict_flatten_term(e->rhs, {}, sig);
    out.push_back(eq_lit(l, c));
    out.insert(out.end(), dl.begin(), dl.end());
    out.insert(out.end(), dr.begin(), dr.end());
  }
  return out;
}

std::vector<lits> strict_flatten_lit_list(const lits& l, const lits& acc, const Signature::t& sig) {
  std::vector<lits> out;
  lits flat;
  flat.reserve(l.size() + acc.size());
  for (const t& lit : l) {
    auto [f, defs] = detail::strict_flatten_lit(lit, sig);
    for (lits& d : defs) out.push_back(std::move(d));
    flat.push_back(std::move(f));
  }
  std::reverse(flat.begin(), flat.end());
  flat.insert(flat.end(), acc.begin(), acc.end());
  out.push_back(std::move(flat));
  return out;
}

}  // namespace tavrin::LitFun
