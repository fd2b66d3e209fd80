// Literals of the preprocessor and the one process-wide term order.
//
// A literal is false, true, or an equation between two first-order terms that may be
// negated (a disequation). Every comparison of terms and literals in the
// preprocessor goes through `kbo_cmp`, the total form of the current ordering: a
// Knuth-Bendix ordering that `kbo_init` installs once the symbols of a problem are
// known. Before the first `kbo_init` the ordering is `Ordering::none()`, so every
// two distinct terms are incomparable and `kbo_cmp` gives 0 for every pair.
// Incomparable terms count as equal everywhere below.
//
// Literal lists are `lits`, head first. The operations are grouped as:
//   - term order (`ordering`, `kbo_init`, `kbo_cmp`, `get_max`, `get_min`);
//   - the term table `RwTbl` and `get_rw_term`;
//   - tests, accessors, orders, conversion from clausal normal form, oriented
//     construction and printers of single literals;
//   - the congruence normal form of literal lists (`normalize_lit_list`);
//   - substitution, scanning and replacement of terms, projection, splitting,
//     rewriting through a table and sorted insertion.
// The internal steps that other modules or tests reach are in `detail`.
//
// Lists are sorted with `merge_sort` / `sort_uniq`: `kbo_cmp` is no strict weak
// order on non-ground terms (incomparable counts as equal), so std::sort must not
// be used with it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "src/logic/CongruenceTerms.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/Format.h"
#include "src/logic/Formula.h"
#include "src/logic/Ordering.h"
#include "src/terms/Position.h"
#include "src/logic/Precedence.h"
#include "src/logic/Substs.h"
#include "src/terms/Symbol.h"

namespace tavrin::LitFun {

using term = FOTerm::t;

// ---- Exceptions (no payload; printed by their names) ----

// The literal list is valid: it holds true, or its disequations imply one of its
// equations.
class Tautology_detected_in_NF : public NamedException {
 public:
  Tautology_detected_in_NF() : NamedException("LitFun.Tautology_detected_in_NF") {}
};
// insert_sort_lit met a literal equal to the one inserted.
class Doublon_unexpected : public NamedException {
 public:
  Doublon_unexpected() : NamedException("LitFun.Doublon_unexpected") {}
};
// A disequation where only equations, false and true are expected.
class Neg_lit_in_pos_lit_list : public NamedException {
 public:
  Neg_lit_in_pos_lit_list() : NamedException("LitFun.Neg_lit_in_pos_lit_list") {}
};
// An equation where only disequations, false and true are expected.
class Pos_lit_in_neg_lit_list : public NamedException {
 public:
  Pos_lit_in_neg_lit_list() : NamedException("LitFun.Pos_lit_in_neg_lit_list") {}
};

// ---- Literals ----

struct False {};
struct True {};
// lhs = rhs, or lhs != rhs when negative. The sides keep the order they were given.
struct equation {
  bool negative;
  term lhs;
  term rhs;
};
using t = std::variant<False, True, equation>;
using lits = std::vector<t>;

inline t false_() { return False{}; }
inline t true_() { return True{}; }
inline t eq_lit(term l, term r) { return equation{false, l, r}; }
inline t neq_lit(term l, term r) { return equation{true, l, r}; }

// The equation or disequation of l, or nullptr for false and true.
inline const equation* as_equation(const t& l) { return std::get_if<equation>(&l); }

// ---- Term order ----

// The current ordering; kbo_init replaces it.
Ordering::t& ordering();
// A Knuth-Bendix ordering with an empty memo over the precedence made from the
// constraints (earlier ones deciding first) and the symbols, no weight function.
void kbo_init(const std::vector<Precedence::constr>& constraints, const std::vector<Symbol::t>& symbols);
// Whether kbo_init has run.
bool is_init();
// -1, 0 or 1; incomparable gives 0.
int kbo_cmp(term a, term b);
// a unless a < b; b unless a < b: on a tie the maximum is a and the minimum b.
term get_max(term a, term b);
term get_min(term a, term b);

// ---- Term table ----

// A table from terms to the terms that replace them, whose keys are equal when
// kbo_cmp gives 0. The very same key is always found first; otherwise a lookup
// takes the oldest binding whose key is equal to the one asked for. Nothing in the
// preprocessor creates a table: a program linking it supplies one to lit_rw and
// relaxed_min. A miss costs one comparison per binding.
namespace RwTbl {

bool equal(term a, term b);  // kbo_cmp(a, b) == 0
std::int64_t hash(term a);   // identical terms hash alike

class t {
 public:
  // Binds key to value, replacing the value of the binding that find would use.
  void replace(term key, term value);
  std::optional<term> find(term key) const;
  // find, or NotFound.
  term find_exn(term key) const;
  bool mem(term key) const { return find(key).has_value(); }
  std::size_t length() const { return bindings_.size(); }

 private:
  struct Hash {
    std::size_t operator()(term a) const { return static_cast<std::size_t>(RwTbl::hash(a)); }
  };
  std::optional<std::size_t> locate(term key) const;
  std::vector<std::pair<term, term>> bindings_;          // in insertion order
  std::unordered_map<term, std::size_t, Hash> by_id_;    // identical key -> binding
};

}  // namespace RwTbl

// What tbl binds u to, or u itself.
term get_rw_term(const RwTbl::t& tbl, term u);

// ---- Tests and accessors ----

bool is_neg(const t& l);  // a disequation
// is_tauto and is_tauto_or_contra decide "the two sides are equal" by kbo_cmp, which
// is exact only on ground terms: two incomparable non-ground sides count as equal.
bool is_tauto(const t& l);  // an equation with equal sides (true is not one)
bool is_contra(const t& l);  // a disequation with equal sides (false is not one)
bool is_tauto_or_contra(const t& l);
bool is_ground(const t& l);  // false and true are ground
// A constant occurs in a side (heads of applications are not subterms); true for
// false and true.
bool has_cst(const t& l);
// The sides of an equation or disequation; InvalidArgument on false and true.
term get_lhs(const t& l);
term get_rhs(const t& l);

// ---- Orders ----

// false < true < disequations < equations; two of one sign by kbo_cmp of the left
// sides, then of the right sides, as stored.
int compare(const t& a, const t& b);
bool equal(const t& a, const t& b);
// Strict: the sides of each equation taken as an unordered pair (greater side first,
// then the smaller); an equation is greater than a disequation, both greater than
// false and true, true greater than false.
bool is_greater_unord(const t& a, const t& b);
// false < true < the rest; then the left sides decide, then the equation comes
// before the disequation, then the right sides.
int cons_compare(const t& a, const t& b);
// a when compare(a, b) is 1 (resp. -1), else b.
t get_max(const t& a, const t& b);
t get_min(const t& a, const t& b);

// ---- Construction and printing ----

// The literal of one literal formula of a clause of clausal normal form: true,
// false, an equation or a disequation, sides as given; anything else raises
// Failure "unsupported formula %a".
t _atom(Formula::FO::t f);
// The greater side first (the given order when kbo_cmp gives 0); sign true gives an
// equation, false a disequation.
t new_ordered_lit(term a, term b, bool sign);
// TPTP text: "$false", "$true", "l=r", "l!=r" (sides by FOTerm::TPTP::to_string).
std::string to_string(const t& l);
// Debug text: "false", "true", "l=r", "l!=r" (sides by FOTerm::to_string).
void pp(Buffer& b, const t& l);

// ---- Congruence normal form ----

// The normal form of a clause's literals modulo the equalities that its
// disequations assume: the disequations become t != rep for every term t that
// their closure knows and whose representative rep differs; equation sides are
// rewritten to their representatives (greater side first), proper subterms towards
// the smaller of themselves and their representative; false literals and equations
// made redundant by another equation are dropped; the result is sorted by compare
// without repeats. Raises Tautology_detected_in_NF when the list holds true or its
// disequations imply one of its equations. Meant for ground lists: on non-ground
// terms equality is only kbo_cmp giving 0.
lits normalize_lit_list(const lits& l);

// ---- Substitution, scanning, replacement ----

// Both sides (left first) by Substs::FO::apply; sign and side order kept.
t apply_subst(const Substs::Renaming::t& renaming, const Substs::t& subst, Substs::scope sc, const t& l);
// Left side, then right side, of each equation in list order; duplicates kept.
std::vector<term> scan_lits_for_terms(const lits& l);
// Every occurrence of the very term old in each side replaced by by.
t replace(const t& l, term old, term by);
lits replace_in_all_terms(const lits& l, term old, term by);

// ---- Tests and removal on lists ----

bool mem_tauto(const lits& l);
// Without the first x that compares 0 with lit.
lits rm_lit_from_list(const t& lit, const lits& l);
// false and true swap; an equation's sign flips.
t chg_sgn(const t& l);

// ---- Projection and splitting (each builds its own closure) ----
// Identities are decided by is_tauto, so these, like mem_tauto, are meant for ground
// lists.

// The equations of l projected under the disequations of hyps (false hypotheses
// dropped, true raises Tautology_detected_in_NF); a disequation in l raises
// Neg_lit_in_pos_lit_list.
lits project_on_pos_lits(const lits& hyps, const lits& l);
// The literals of l whose projection under hyps is not an identity, unchanged.
lits rm_tauto(const lits& hyps, const lits& l);
// (literals under which, with hyps, the goal becomes an identity; the others), each
// in reverse input order. A false literal raises Tautology_detected_in_NF.
std::pair<lits, lits> extract_redund_pos_lits(const lits& hyps, const t& goal, const lits& l);
// Slot 0: the leading disequations, reversed; slot 1: the rest from the first
// literal that is not a disequation, reversed.
std::array<lits, 2> split_rev(const lits& l);

// ---- Rewriting through a table ----

// Both sides looked up once; the greater first (the left one on a tie).
t lit_rw(const RwTbl::t& tbl, const t& l);
// b when relaxed_compare(tbl, a, b) is 1, else a. False or true raise an
// AssertFailure.
t relaxed_min(const RwTbl::t& tbl, const t& a, const t& b);

// ---- Sorted insertion (lists sorted by compare) ----

// lit before the first element it does not exceed; an equal element raises
// Doublon_unexpected.
lits insert_sort_lit(const t& lit, const lits& l);
// The same, but an equal element leaves the list unchanged.
lits insert_sort_lit_rm_double(const t& lit, const lits& l);

// ---- Sorting with any comparator ----

// Stable bottom-up merge sort by cmp (an int: negative, 0 or positive). Each step
// compares two elements and takes the left one unless it is greater, so it is well
// defined for a comparator that is not a strict weak order.
template <class T, class Cmp>
void merge_sort(std::vector<T>& v, Cmp cmp) {
  const std::size_t n = v.size();
  if (n < 2) return;
  std::vector<T> buf(v.begin(), v.end());
  std::vector<T>* src = &v;
  std::vector<T>* dst = &buf;
  for (std::size_t width = 1; width < n; width *= 2) {
    for (std::size_t lo = 0; lo < n; lo += 2 * width) {
      const std::size_t mid = std::min(lo + width, n);
      const std::size_t hi = std::min(lo + 2 * width, n);
      std::size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) (*dst)[k++] = cmp((*src)[i], (*src)[j]) > 0 ? (*src)[j++] : (*src)[i++];
      while (i < mid) (*dst)[k++] = (*src)[i++];
      while (j < hi) (*dst)[k++] = (*src)[j++];
    }
    std::swap(src, dst);
  }
  if (src != &v) v = std::move(*src);
}

// merge_sort, then every element that compares 0 with the element kept just before
// it is dropped (the first of such a run stays).
template <class T, class Cmp>
void sort_uniq(std::vector<T>& v, Cmp cmp) {
  merge_sort(v, cmp);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < v.size(); ++i)
    if (kept == 0 || cmp(v[kept - 1], v[i]) != 0) v[kept++] = v[i];
  v.resize(kept);
}

// sort_uniq(v, kbo_cmp), faster on ground terms of plain applications under a
// Knuth-Bendix ordering whose symbols all weigh the same and all have a place in its
// precedence: such terms are ordered by size, then by the precedence of their heads,
// then argument by argument, through one flat key per term. Any other list goes
// through sort_uniq.
void sort_uniq_terms(std::vector<term>& v);

// ---- Internal steps ----
// Accumulators that the steps "put in front of" are vectors kept newest last.
namespace detail {

using closure = Congruence::FO::t;

// false: nothing; true: Tautology_detected_in_NF; an equation: appended to acc; a
// disequation l != r: the classes of l and r merged (the representative of the
// smaller old representative, l's on a tie, represents the union), then a level
// pushed.
void norm_pretreat(closure& cc, lits& acc, const t& lit);
// Appends u != rep to acc unless kbo_cmp gives 0.
void mk_neg_lits(lits& acc, term u, term rep);
// subterm_rw folded over u's positions (variables skipped), deepest and rightmost
// first.
term normalize_subterms(closure& cc, term u);
// The subterm s at pos rewritten towards the smaller of s and its representative,
// every occurrence at once; a position u lacks leaves u unchanged (debug level 4).
term subterm_rw(closure& cc, term u, const Position::t& pos);
// Disequation sides normalised (right first); an equation raises
// Pos_lit_in_neg_lit_list.
t normalize_neg_lit(closure& cc, const t& l);
// Last to first; literals with equal sides dropped; order kept.
lits normalize_neg_lit_list(closure& cc, const lits& l);
// The representatives of the sides (the left one found first), each with its
// subterms normalised (the left one first).
std::pair<term, term> normalized_reps(closure& cc, const equation& e);
// Equation sides replaced by their normalised representatives, greater first; equal
// sides raise Tautology_detected_in_NF, a disequation Neg_lit_in_pos_lit_list.
t normalize_pos_lit(closure& cc, const t& l);
// Last to first; order kept.
lits normalize_pos_lit_list(closure& cc, const lits& l);
// The equations of eqs, examined head first, that make no other remaining or kept
// equation an identity, put in front of kept.
lits rm_redund_lits(closure& cc, const lits& eqs, lits kept);

// normalize_pos_lit without the tautology test: equal sides give an identity.
t pos_lit_proj(closure& cc, const t& l);
// The elements of l whose counterparts in proj are not identities; Failure when the
// lengths differ.
lits locate_and_remove_tauto_proj(const lits& l, const lits& proj);
// Appends lit to second when, assuming its negation and hyps, the goal projects to
// an identity, else to first (a disequation goal: first).
void split_lits(lits& first, lits& second, const lits& hyps, const t& goal, const t& lit);
void split_rev_rec(std::array<lits, 2>& holder, const lits& l);
// A disequation is below an equation; same sign: the greater rewritten sides, then
// the smaller ones. False or true raise AssertFailure("csp_modules/litFun", 631, 18).
int relaxed_compare(const RwTbl::t& tbl, const t& a, const t& b);
// Left, then right side; nothing for false and true.
std::vector<term> scan_lit_for_terms(const t& l);

}  // namespace detail

}  // namespace tavrin::LitFun
