// Substitution, scanning, projection, splitting, table rewriting and sorted insertion
// of literals and literal lists.
#include "csp_modules/LitFun.h"

namespace tavrin::LitFun {

using CC = Congruence::FO;

// ---- Substitution, scanning, replacement ----

t apply_subst(const Substs::Renaming::t& renaming, const Substs::t& subst, Substs::scope sc, const t& l) {
  // Only an equation has terms to substitute into, so false and true come back unchanged. The
  // result is built directly from the stored sign and the two new sides, which stay in place:
  // nothing is reoriented here, even when the substitution changes which side is greater.
  const equation* e = as_equation(l);
  if (e == nullptr) return l;
  const term lhs = Substs::FO::apply(subst, renaming, e->lhs, sc);
  const term rhs = Substs::FO::apply(subst, renaming, e->rhs, sc);
  return equation{e->negative, lhs, rhs};
}

std::vector<term> detail::scan_lit_for_terms(const t& l) {
  const equation* e = as_equation(l);
  if (e == nullptr) return {};
  return {e->lhs, e->rhs};
}

std::vector<term> scan_lits_for_terms(const lits& l) {
  std::vector<term> out;
  for (const t& lit : l) {
    const std::vector<term> ts = detail::scan_lit_for_terms(lit);
    out.insert(out.end(), ts.begin(), ts.end());
  }
  return out;
}

// Works side by side and keeps sign and orientation, so a literal that was ordered before the
// replacement may no longer be.
t replace(const t& l, term old, term by) {
  const equation* e = as_equation(l);
  if (e == nullptr) return l;
  const term lhs = FOTerm::replace(e->lhs, old, by);
  const term rhs = FOTerm::replace(e->rhs, old, by);
  return equation{e->negative, lhs, rhs};
}

lits replace_in_all_terms(const lits& l, term old, term by) {
  lits out;
  out.reserve(l.size());
  for (const t& lit : l) out.push_back(replace(lit, old, by));
  return out;
}

// ---- Tests and removal on lists ----

bool mem_tauto(const lits& l) {
  for (const t& lit : l)
    if (is_tauto(lit)) return true;
  return false;
}

// Removes at most one literal, the first that compares equal: taking p out of [p, q, p] leaves [q,
// p]. Without a match the copy is returned unchanged.
lits rm_lit_from_list(const t& lit, const lits& l) {
  lits out = l;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (compare(lit, out[i]) == 0) {
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
  return out;
}

// Negation of one literal, so false and true swap and an equation flips its flag. split_lits
// relies on this to assume the opposite of a literal.
t chg_sgn(const t& l) {
  if (std::holds_alternative<False>(l)) return True{};
  if (std::holds_alternative<True>(l)) return False{};
  const equation& e = std::get<equation>(l);
  return equation{!e.negative, e.lhs, e.rhs};
}

// ---- Projection and splitting ----

namespace detail {

// The positive literal as the closure sees it, greater side on the left. When both sides reach the
// same term the result is an equation between equal sides, not the exception normalize_pos_lit
// raises, so that callers can test it with is_tauto.
t pos_lit_proj(closure& cc, const t& l) {
  const equation* e = as_equation(l);
  if (e == nullptr) return l;
  if (e->negative) throw Neg_lit_in_pos_lit_list();
  const auto [a, b] = normalized_reps(cc, *e);
  return kbo_cmp(a, b) == -1 ? eq_lit(b, a) : eq_lit(a, b);
}

// Keeps l[i] exactly when proj[i] is no tautology. The projections serve only as a test and the
// original literals are what is returned, so both lists must match index by index.
lits locate_and_remove_tauto_proj(const lits& l, const lits& proj) {
  if (l.size() != proj.size())
    throw Failure("In locate_and_remove_tauto_proj, the input lists should be of the same lenght");
  lits out;
  for (std::size_t i = 0; i < l.size(); ++i)
    if (!is_tauto(proj[i])) out.push_back(l[i]);
  return out;
}

// Decides whether assuming the negation of lit, together with hyps, makes goal trivial; if so lit
// goes to second, otherwise to first. The closure is created anew on each call so that one
// literal's assumption cannot influence the next.
void split_lits(lits& first, lits& second, const lits& hyps, const t& goal, const t& lit) {
  closure cc = CC::create();
  lits ignored;
  // norm_pretreat merges the sides of disequations only, so a positive lit, once negated, adds its
  // equality to the closure. These calls stand outside the try: a true hypothesis, or a lit that
  // is false, lets Tautology_detected_in_NF reach the caller.
  norm_pretreat(cc, ignored, chg_sgn(lit));
  for (const t& h : hyps) norm_pretreat(cc, ignored, h);
  try {
    if (is_tauto(pos_lit_proj(cc, goal))) {
      second.push_back(lit);
    } else {
      first.push_back(lit);
    }
  } catch (const Neg_lit_in_pos_lit_list&) {
    // A negative goal cannot be projected, so the literal counts as not making it trivial.
    first.push_back(lit);
  }
}

// Cuts l at its first non-negative literal and reverses both parts. For [n1, n2, p1, n3], with n
// negative and p positive, i is 2, holder[0] receives [n2, n1] and holder[1] becomes [n3, p1]: a
// negative literal after the cut stays in the second part.
void split_rev_rec(std::array<lits, 2>& holder, const lits& l) {
  std::size_t i = 0;
  while (i < l.size() && is_neg(l[i])) ++i;
  const auto split = l.rend() - static_cast<std::ptrdiff_t>(i);
  holder[0].insert(holder[0].begin(), split, l.rend());
  if (i < l.size()) holder[1].assign(l.rbegin(), split);
}

// Orders equations by their sides' table terms: negative before positive, then by the greater
// sides, then by the lesser ones. Because the sides are compared as maximum and minimum, a = b and
// b = a rank the same.
int relaxed_compare(const RwTbl::t& tbl, const t& a, const t& b) {
  const equation* ea = as_equation(a);
  const equation* eb = as_equation(b);
  if (ea == nullptr || eb == nullptr) throw AssertFailure("csp_modules/litFun", 631, "relaxed_compare", 18);
  if (ea->negative != eb->negative) return ea->negative ? -1 : 1;
  const term la = get_rw_term(tbl, ea->lhs), ra = get_rw_term(tbl, ea->rhs);
  const term lb = get_rw_term(tbl, eb->lhs), rb = get_rw_term(tbl, eb->rhs);
  const int c = kbo_cmp(get_max(la, ra), get_max(lb, rb));
  return c != 0 ? c : kbo_cmp(get_min(la, ra), get_min(lb, rb));
}

}  // namespace detail

// One closure built from the hypotheses serves all of l. Positive hypotheses land in ignored and
// have no effect, and a negative literal in l raises Neg_lit_in_pos_lit_list.
lits project_on_pos_lits(const lits& hyps, const lits& l) {
  detail::closure cc = CC::create();
  lits ignored;
  for (const t& h : hyps) detail::norm_pretreat(cc, ignored, h);
  lits out;
  out.reserve(l.size());
  for (const t& lit : l) out.push_back(detail::pos_lit_proj(cc, lit));
  return out;
}

lits rm_tauto(const lits& hyps, const lits& l) {
  const lits proj = project_on_pos_lits(hyps, l);
  return detail::locate_and_remove_tauto_proj(l, proj);
}

// Each literal is tested on its own against hyps and goal. The pair starts with the literals that
// make the goal trivial, and both lists are reversed: if x and z of [x, y, z] do so, the result is
// {[z, x], [y]}.
std::pair<lits, lits> extract_redund_pos_lits(const lits& hyps, const t& goal, const lits& l) {
  lits first, second;
  for (const t& lit : l) detail::split_lits(first, second, hyps, goal, lit);
  return {lits(second.rbegin(), second.rend()), lits(first.rbegin(), first.rend())};
}

std::array<lits, 2> split_rev(const lits& l) {
  std::array<lits, 2> holder;
  detail::split_rev_rec(holder, l);
  return holder;
}

// ---- Rewriting through a table ----

t lit_rw(const RwTbl::t& tbl, const t& l) {
  // Rewrites both sides through the table, then swaps them if the left one became smaller, so the
  // greater term is on the left again.
  const equation* e = as_equation(l);
  if (e == nullptr) return l;
  const term l2 = get_rw_term(tbl, e->lhs);
  const term r2 = get_rw_term(tbl, e->rhs);
  return kbo_cmp(l2, r2) == -1 ? equation{e->negative, r2, l2} : equation{e->negative, l2, r2};
}

// A tie returns a, since only a strictly greater a gives way to b.
t relaxed_min(const RwTbl::t& tbl, const t& a, const t& b) { return detail::relaxed_compare(tbl, a, b) == 1 ? b : a; }

// ---- Sorted insertion ----

namespace {
// The list with lit inserted before the first element it does not exceed, or
// nothing when that element is equal to lit.
std::optional<lits> insert_sorted(const t& lit, const lits& l) {
  // Needs l in ascending order of compare. The scan stops at the first greater element, so an
  // equal literal placed after that point would go unnoticed.
  lits out;
  out.reserve(l.size() + 1);
  std::size_t i = 0;
  for (; i < l.size(); ++i) {
    const int c = compare(lit, l[i]);
    if (c == 0) return std::nullopt;
    if (c == -1) break;
    out.push_back(l[i]);
  }
  out.push_back(lit);
  out.insert(out.end(), l.begin() + static_cast<std::ptrdiff_t>(i), l.end());
  return out;
}
}  // namespace

// For lists where a duplicate is an error; insert_sort_lit_rm_double returns l unchanged in that
// case.
lits insert_sort_lit(const t& lit, const lits& l) {
  std::optional<lits> out = insert_sorted(lit, l);
  if (!out) throw Doublon_unexpected();
  return std::move(*out);
}

lits insert_sort_lit_rm_double(const t& lit, const lits& l) { return insert_sorted(lit, l).value_or(l); }

}  // namespace tavrin::LitFun
