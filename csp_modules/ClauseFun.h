// Clauses of the preprocessor: the always-true clause, or a list of literals in a
// significant order (the empty list is the empty clause, false).
//
// Constructors never sort: `make` keeps the input order less dropped repetitions,
// `apply_subst` keeps positions; only `add_lit` inserts in sorted position. Every
// comparison goes through the literal order of LitFun, and so through the current
// term ordering.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "csp_modules/LitFun.h"
#include "src/logic/Cnf.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/Format.h"
#include "src/logic/Substs.h"

namespace tavrin::ClauseFun {

// The normal form of a clause is a tautology.
class Tautology_detected_in_NF : public NamedException {
 public:
  Tautology_detected_in_NF() : NamedException("ClauseFun.Tautology_detected_in_NF") {}
};

struct Tautology {};
struct Literals {
  LitFun::lits lits;
};
using t = std::variant<Tautology, Literals>;
using clauses = std::vector<t>;

// Tautology is greater than every Literals clause; two Literals clauses compare
// lexicographically by LitFun::compare, a proper prefix being smaller.
int compare(const t& a, const t& b);
bool equal(const t& a, const t& b);

// "True", or "[l1 v l2]" by LitFun::pp ("[]" when empty).
void pp(Buffer& b, const t& c);
// "True", or "l1 v l2" by LitFun::to_string ("" when empty).
std::string to_string(const t& c);
// The clause text of clause files: "$true", "$false" when empty, else "l1|l2".
std::string to_tptp_string(const t& c);

// The literals in order, each dropped when a later one has the same sign and the
// very same sides (so the last of repeated literals survives). Literals that only
// compare equal, because their sides are incomparable, are all kept.
t make(const LitFun::lits& l);
// make of the literals of one clause of clausal normal form, converted first to
// last; the first that is not true, false, an equation or a disequation raises
// Failure "unsupported formula %a".
t _of_forms(const Cnf::clause& clause);

// InvalidArgument on Tautology.
const LitFun::lits& get_litlist(const t& c);
// InvalidArgument on Tautology and on the empty clause.
const LitFun::t& get_first_lit(const t& c);
// The shared empty clause.
const t& empty_clause();

bool is_trivial(const t& c);  // Tautology
bool is_empty(const t& c);    // no literal (Tautology is not empty)
// Exactly one literal, not a disequation (a unit of true or false counts).
bool is_unit_pos(const t& c);
bool is_ground(const t& c);  // Tautology and the empty clause are ground

// Each literal by LitFun::apply_subst, in place; nothing removed or reordered.
t apply_subst(const Substs::Renaming::t& renaming, const Substs::t& subst, const t& c, Substs::scope sc);

// The normal form of LitFun::normalize_lit_list as a clause; Tautology, or a
// tautological normal form, raises Tautology_detected_in_NF.
t normalize_clause(const t& c);
// The normal forms in input order, without the tautologies; computed from the last
// clause to the first.
clauses normalize_clause_list(const clauses& cs);

// Sides of each equation, clause after clause, literal after literal; duplicates
// kept; nothing for Tautology, true and false.
std::vector<FOTerm::t> scan_clauses_for_terms(const clauses& cs);

// (literals under which the goal becomes an identity, the other literals as a
// clause), by LitFun::extract_redund_pos_lits; InvalidArgument on Tautology.
std::pair<LitFun::lits, t> extract_redund_pos_lits(const LitFun::lits& hyps, const LitFun::t& goal, const t& c);

// 0 for Tautology, else the number of literals.
inline int clause_length(const t& c) {
  const Literals* l = std::get_if<Literals>(&c);
  return l == nullptr ? 0 : static_cast<int>(l->lits.size());
}
// The difference of the lengths when they differ, else the first non-zero
// LitFun::compare of the literals in order (Tautology and the empty clause give 0).
int compare_ordered(const t& a, const t& b);
bool ordered_equal(const t& a, const t& b);
// cs1 less every clause ordered_equal to some clause of cs2, in the order of cs1.
clauses diff(const clauses& cs1, const clauses& cs2);
// l inserted by LitFun::insert_sort_lit (Doublon_unexpected passes through);
// Tautology stays.
t add_lit(const t& c, const LitFun::t& l);

// Internal helpers.
std::vector<FOTerm::t> scan_clause_for_terms(const t& c);
// cs less the clauses ordered_equal to c.
clauses lst_rm_clause(const clauses& cs, const t& c);

}  // namespace tavrin::ClauseFun
