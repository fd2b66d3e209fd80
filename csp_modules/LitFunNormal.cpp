// Congruence normal form of literal lists.
#include <algorithm>

#include "csp_modules/LitFun.h"
#include "src/terms/UtilDebug.h"

namespace tavrin::LitFun {

using CC = Congruence::FO;

namespace {
// Checked before each debug call so that the terms are turned into strings only when the message
// is wanted.
bool debugging(int level) { return level <= Util::Section::cur_level(Util::Section::root()); }
}  // namespace

namespace detail {

// Sorts one literal of a disjunction into the closure or into acc. False adds nothing to a
// disjunction and is dropped, true makes the whole clause true and raises, a positive equation is
// kept for later, and a disequation merges its sides, since the other literals matter only when
// those sides are equal.
void norm_pretreat(closure& cc, lits& acc, const t& lit) {
  if (std::holds_alternative<False>(lit)) return;
  if (std::holds_alternative<True>(lit)) throw Tautology_detected_in_NF();
  const equation& e = std::get<equation>(lit);
  if (!e.negative) {
    acc.push_back(lit);
    return;
  }
  const term a = CC::find(cc, e.lhs);
  const term b = CC::find(cc, e.rhs);
  // The representatives are merged with the greater one passed first, the same argument order as
  // in the other mk_eq calls here.
  if (kbo_cmp(a, b) == 1) {
    CC::mk_eq(cc, a, b);
  } else {
    CC::mk_eq(cc, b, a);
  }
  CC::push(cc);
}

// Skips a term that is its own representative. A class {a, b, c} represented by a thus gives b !=
// a and c != a, and nothing for a.
void mk_neg_lits(lits& acc, term u, term rep) {
  if (kbo_cmp(u, rep) != 0) acc.push_back(neq_lit(u, rep));
}

// Applies subterm_rw at every position of the original term, last collected first. The positions
// are not recomputed while cur changes, so one of them may no longer exist in cur; subterm_rw
// absorbs that case.
term normalize_subterms(closure& cc, term u) {
  std::vector<Position::t> visited = FOTerm::all_positions(u, std::vector<Position::t>{},
                                                           [](std::vector<Position::t> acc, term, Position::t p) {
                                                             acc.push_back(std::move(p));
                                                             return acc;
                                                           });
  term cur = u;
  for (auto it = visited.rbegin(); it != visited.rend(); ++it) cur = subterm_rw(cc, cur, *it);
  return cur;
}

term subterm_rw(closure& cc, term u, const Position::t& pos) {
  try {
    const term s = FOTerm::of_term_exn(ScopedTerm::Pos::at(u, pos));
    // The whole term is left alone and only proper subterms are rewritten. Otherwise a disequation
    // u != rep taken from the closure would collapse to rep != rep.
    if (kbo_cmp(s, u) == 0) return u;
    const term rep = CC::find(cc, s);
    const int c = kbo_cmp(s, rep);
    if (c == 1) {
      if (debugging(4)) Util::debug(4, "  subterm %s has rep %s\n", FOTerm::to_string(s), FOTerm::to_string(rep));
      return FOTerm::replace(u, s, rep);
    }
    // The representative is the greater term here, so s is merged in as the smaller one and
    // replaces rep in u. Normalizing can therefore change the closure, which makes the order of
    // calls significant.
    if (c == -1) {
      if (debugging(4)) Util::debug(4, "  subterm %s has rep %s\n", FOTerm::to_string(rep), FOTerm::to_string(s));
      CC::mk_eq(cc, rep, s);
      return FOTerm::replace(u, rep, s);
    }
    return u;
  } catch (const InvalidArgument&) {
    if (debugging(4)) Util::debug(4, "Invalid_argument exeption raised at %s\n", Position::to_string(pos));
    return u;
  }
}

t normalize_neg_lit(closure& cc, const t& l) {
  const equation* e = as_equation(l);
  if (e == nullptr) return l;
  if (!e->negative) throw Pos_lit_in_neg_lit_list();
  if (debugging(3)) Util::debug(3, "representative term %s:\n", FOTerm::to_string(e->rhs));
  // The right side goes first on purpose: its rewriting may add merges that the left side then
  // sees.
  const term r2 = normalize_subterms(cc, e->rhs);
  if (debugging(3)) Util::debug(3, "term %s:\n", FOTerm::to_string(e->lhs));
  const term l2 = normalize_subterms(cc, e->lhs);
  return neq_lit(l2, r2);
}

// Works from the last literal to the first, then restores the order. Literals that became
// trivially true or false are left out.
lits normalize_neg_lit_list(closure& cc, const lits& l) {
  lits rev;
  for (auto it = l.rbegin(); it != l.rend(); ++it) {
    t n = normalize_neg_lit(cc, *it);
    if (!is_tauto_or_contra(n)) rev.push_back(std::move(n));
  }
  return lits(rev.rbegin(), rev.rend());
}

std::pair<term, term> normalized_reps(closure& cc, const equation& e) {
  // Both representatives are looked up before either is normalized, because normalize_subterms may
  // merge classes. The lookup also treats the root, which subterm_rw skips.
  const term rl = CC::find(cc, e.lhs);
  const term rr = CC::find(cc, e.rhs);
  const term a = normalize_subterms(cc, rl);
  const term b = normalize_subterms(cc, rr);
  return {a, b};
}

t normalize_pos_lit(closure& cc, const t& l) {
  const equation* e = as_equation(l);
  if (e == nullptr) return l;
  if (e->negative) throw Neg_lit_in_pos_lit_list();
  const auto [a, b] = normalized_reps(cc, *e);
  const int c = kbo_cmp(a, b);
  // Equal sides make the literal true, and with it the whole clause. rm_redund_lits uses this
  // exception as its redundancy test.
  if (c == 0) throw Tautology_detected_in_NF();
  return c == 1 ? eq_lit(a, b) : eq_lit(b, a);
}

lits normalize_pos_lit_list(closure& cc, const lits& l) {
  lits out(l.size());
  for (std::size_t i = l.size(); i-- > 0;) out[i] = normalize_pos_lit(cc, l[i]);
  return out;
}

// Drops each equation that implies another one. It is assumed in a pushed level, and if one of the
// others then becomes trivial it adds nothing to the disjunction. For [a = b, f(a) = f(b)],
// assuming a = b makes f(a) = f(b) trivial, so a = b goes and f(a) = f(b) stays.
lits rm_redund_lits(closure& cc, const lits& eqs, lits kept) {
  for (std::size_t i = 0;; ++i) {
    CC::push(cc);
    if (i == eqs.size()) return kept;
    const equation* e = as_equation(eqs[i]);
    if (e == nullptr || e->negative) throw InvalidArgument("unexpected literal in NF positive literal list");
    if (kbo_cmp(e->lhs, e->rhs) == 1) {
      CC::mk_eq(cc, e->lhs, e->rhs);
    } else {
      CC::mk_eq(cc, e->rhs, e->lhs);
    }
    // Compared only with the equations kept so far and those still to come. Counting dropped ones
    // too would let two equivalent equations eliminate each other.
    lits others = kept;
    others.insert(others.end(), eqs.begin() + static_cast<std::ptrdiff_t>(i) + 1, eqs.end());
    bool redundant = false;
    try {
      normalize_pos_lit_list(cc, others);
    } catch (const Tautology_detected_in_NF&) {
      redundant = true;
    }
    // Reached after the caught exception as well, so the assumption never leaks into the next
    // round.
    CC::pop(cc);
    if (!redundant) kept.insert(kept.begin(), eq_lit(e->lhs, e->rhs));
  }
}

}  // namespace detail

// Disequations are merged into a closure and read back as one literal per non-representative term,
// then the positive equations are normalized against it. For a != b, b != c, a = c the class {a,
// b, c} makes a = c trivial, and Tautology_detected_in_NF leaves the function.
lits normalize_lit_list(const lits& l) {
  detail::closure cc = CC::create();
  lits eqs_rev;
  for (const t& lit : l) detail::norm_pretreat(cc, eqs_rev, lit);
  const lits eqs(eqs_rev.rbegin(), eqs_rev.rend());
  lits negs_rev;
  CC::iter(cc, [&negs_rev](const term& u, const term& rep) { detail::mk_neg_lits(negs_rev, u, rep); });
  const lits negs = detail::normalize_neg_lit_list(cc, lits(negs_rev.rbegin(), negs_rev.rend()));
  const lits pos = detail::normalize_pos_lit_list(cc, eqs);
  lits out = detail::rm_redund_lits(cc, pos, {});
  out.insert(out.begin(), negs.begin(), negs.end());
  // Puts the literals in compare order and removes duplicates, so the order in which the steps
  // above built the list does not matter.
  sort_uniq(out, compare);
  return out;
}

}  // namespace tavrin::LitFun
