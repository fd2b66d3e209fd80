/*
 * Treats a constrained clause as a pair of ordinary clauses, cl for the literals and cs for the
 * constraint. The editing functions leave their argument alone and return a new pair, changing one
 * side and copying the other. The comparisons work on lengths only and return a negative, zero or
 * positive difference, so two different clauses can compare as equal; ordered_equal looks at the
 * contents instead.
 */
#include "constrained/ConsClause.h"

#include <cstdio>

namespace ConsClause {

namespace {

int len(const Clause::t& c) { return Clause::clause_length(c); }

}  // namespace

const cClause& new_empty_cClause() {
  static const cClause empty{Clause::empty_clause(), Clause::empty_clause()};
  return empty;
}

cClause new_consfree_cClause(const Clause::t& c) { return {c, Clause::empty_clause()}; }

cClause new_cClause(const Clause::t& cl, const Clause::t& cs) { return {cl, cs}; }

cClause add_lit(const Clause::literal& l, const cClause& cc) { return {Clause::add_lit(l, cc.cl), cc.cs}; }

cClause add_cons(const Clause::literal& l, const cClause& cc) { return {cc.cl, Clause::add_lit(l, cc.cs)}; }

cClause rm_lit_from_cClause(const cClause& cc, const Clause::literal& l) {
  return {Clause::rm_lit_from_clause(cc.cl, l), cc.cs};
}

void print_cClause(const cClause& cc) {
  std::fputs("clause: ", stdout);
  Clause::print_clause(cc.cl);
  std::fputs("||constraint: ", stdout);
  Clause::print_clause(cc.cs);
}

int compare_length_sum(const cClause& a, const cClause& b) {
  const int total_a = len(a.cl) + len(a.cs);
  const int total_b = len(b.cl) + len(b.cs);
  return total_a - total_b;
}

// On equal sums the shorter constraint comes first. With lengths cl 3, cs 1 against cl 2, cs 2
// both sums are 4, so the result is 1 - 2 = -1; compare_length_sum_nocl_first gives 3 - 2 = 1 for
// the same pair.
int compare_length_sum_nocs_first(const cClause& a, const cClause& b) {
  const int c = compare_length_sum(a, b);
  return c != 0 ? c : compare_cons_length(a, b);
}

int compare_length_sum_nocl_first(const cClause& a, const cClause& b) {
  const int c = compare_length_sum(a, b);
  return c != 0 ? c : compare_cl_length(a, b);
}

int compare_cons_length(const cClause& a, const cClause& b) { return len(a.cs) - len(b.cs); }

int compare_cl_length(const cClause& a, const cClause& b) { return len(a.cl) - len(b.cl); }

int compare_lex_cl_cs_length(const cClause& a, const cClause& b) {
  const int c = compare_cl_length(a, b);
  return c != 0 ? c : compare_cons_length(a, b);
}

int compare_lex_cs_cl_length(const cClause& a, const cClause& b) {
  const int c = compare_cons_length(a, b);
  return c != 0 ? c : compare_cl_length(a, b);
}

bool cons_length_is_leq(int n, const cClause& cc) { return len(cc.cs) <= n; }

bool cons_cover_init_formula(const NclausalTree::tree& tr, const cClause& cc) {
  return NclausalTree::entails(cc.cs, tr);
}

bool ordered_equal(const cClause& a, const cClause& b) {
  const int on_cl = Clause::compare_ordered(a.cl, b.cl);
  const int on_cs = Clause::compare_ordered(a.cs, b.cs);
  return on_cl == 0 && on_cs == 0;
}

// Drops every element equal to cc on both sides, not just the first, and keeps the order of the
// rest.
cClauses lst_rm_cClause(const cClause& cc, const cClauses& l) {
  cClauses out;
  for (const cClause& x : l)
    if (!ordered_equal(x, cc)) out.push_back(x);
  return out;
}

cClause rev_cClause(const cClause& cc) {
  // Only a clause held as a literal list can be reversed; any other form is returned unchanged.
  // The constraint keeps its order in both cases.
  const auto* ls = std::get_if<Clause::Literals>(&cc.cl);
  if (ls == nullptr) return cc;
  return {Clause::Literals{{ls->lits.rbegin(), ls->lits.rend()}}, cc.cs};
}

}  // namespace ConsClause
