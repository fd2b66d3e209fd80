#include "constrained/ConsClauseFun.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "csp_modules/LitFunSelect.h"
#include "src/terms/Exn.h"
#include "src/terms/UtilDebug.h"

namespace ConsClauseFun {

namespace CF = tavrin::ClauseFun;
namespace LF = tavrin::LitFun;

namespace {

int len(const CF::t& c) { return CF::clause_length(c); }

// Both parts compare 0; both comparisons are always made, the clause parts first.
bool ordered_equal(const cClause& a, const cClause& b) {
  const int on_cl = CF::compare_ordered(a.cl, b.cl);
  const int on_cs = CF::compare_ordered(a.cs, b.cs);
  return on_cl == 0 && on_cs == 0;
}

// The literals of the constraint part, which must not be the always-true clause.
const LF::lits& constraint_lits(const cClause& cc) {
  const auto* ls = std::get_if<CF::Literals>(&cc.cs);
  if (ls == nullptr) throw tavrin::Failure("Tautology unexpected in a constraint");
  return ls->lits;
}

}  // namespace

const cClause& new_empty_cClause() {
  static const cClause empty{CF::empty_clause(), CF::empty_clause()};
  return empty;
}

cClause new_consfree_cClause(const CF::t& c) { return {c, CF::empty_clause()}; }

bool is_empty(const cClause& cc) { return len(cc.cl) == 0 && len(cc.cs) == 0; }

std::string to_string(const cClause& cc) {
  const std::string cl = CF::to_string(cc.cl);
  const std::string cs = CF::to_string(cc.cs);
  return "[cl: " + cl + "; cons: " + cs + "]";
}

int compare_lex_cl_cs_length(const cClause& a, const cClause& b) {
  const int c = compare_only_cl_length(a, b);
  return c != 0 ? c : len(a.cs) - len(b.cs);
}

int compare_only_cl_length(const cClause& a, const cClause& b) { return len(a.cl) - len(b.cl); }

int compare_lex_cs_cl_length(const cClause& a, const cClause& b) {
  const int c = len(a.cs) - len(b.cs);
  return c != 0 ? c : compare_only_cl_length(a, b);
}

cClauses lst_rm_cClause(const cClause& cc, const cClauses& l) {
  cClauses out;
  for (const cClause& x : l)
    if (!ordered_equal(x, cc)) out.push_back(x);
  return out;
}

// Removing each element of l2 in turn keeps exactly the elements of l1 that match
// none of l2, in order; one pass over l1 finds them without a list per step.
cClauses diff(const cClauses& l1, const cClauses& l2) {
  cClauses out;
  for (const cClause& x : l1) {
    const bool matched = std::any_of(l2.begin(), l2.end(), [&](const cClause& y) { return ordered_equal(x, y); });
    if (!matched) out.push_back(x);
  }
  return out;
}

bool cons_length_is_leq(int n, const cClause& cc) {
  const LF::lits& cs = constraint_lits(cc);
  const int length = static_cast<int>(cs.size());
  // The constraint's text is built only for a line that prints.
  if (tavrin::Util::Section::cur_level(tavrin::Util::Section::root()) >= 6)
    tavrin::Util::debug(6, "constraint %s has size = %i\n", CF::to_string(cc.cs), length);
  return length <= n;
}

bool cons_neg_lits_leq_than(int n, const cClause& cc) {
  std::pair<int, int> signs{0, 0};
  for (const LF::t& l : constraint_lits(cc)) signs = LF::add_to_sgn(signs, l);
  return signs.second <= n;
}

bool cons_depth_is_leq(int n, const cClause& cc) {
  int depth = 0;
  for (const LF::t& l : constraint_lits(cc)) depth = LF::fold_depth(depth, l);
  return depth <= n;
}

}  // namespace ConsClauseFun
