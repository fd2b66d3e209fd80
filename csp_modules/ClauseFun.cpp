/*
 * Holds the clause operations of the preprocessor: building, printing, comparing, normalizing and
 * filtering. Most functions fetch the literals through as_literals, whose null result marks the
 * always-true clause, and settle that case before touching a literal. Two orders live side by
 * side: compare looks at literals first and length last, while compare_ordered looks at length
 * first and drives ordered_equal, lst_rm_clause and diff. Clauses passed in are left as they are,
 * and results are new values or references into existing ones.
 */
#include "csp_modules/ClauseFun.h"

#include <algorithm>
#include <unordered_set>

namespace tavrin::ClauseFun {

namespace {
const Literals* as_literals(const t& c) { return std::get_if<Literals>(&c); }

int sign_of(int n) { return (n > 0) - (n < 0); }

// A literal's case, sign and side identities: equal exactly for the same sign and
// the very same sides.
struct LitKey {
  // 0 for false, 1 for true, 2 for a disequation, 3 for an equation. True and false set both sides
  // to 0, so kind alone tells these two apart.
  int kind;
  std::int64_t lhs;
  std::int64_t rhs;
  friend bool operator==(const LitKey&, const LitKey&) = default;
};
LitKey key_of(const LitFun::t& l) {
  if (const LitFun::equation* e = LitFun::as_equation(l)) return {e->negative ? 2 : 3, e->lhs.id(), e->rhs.id()};
  return {std::holds_alternative<LitFun::False>(l) ? 0 : 1, 0, 0};
}
struct LitKeyHash {
  std::size_t operator()(const LitKey& k) const {
    // The casts to an unsigned type let the products wrap without undefined behaviour. Colliding
    // hashes cost only time, since the set still decides by operator==.
    return static_cast<std::size_t>(k.kind) * 1000003u ^ static_cast<std::size_t>(k.lhs) * 10007u ^
           static_cast<std::size_t>(k.rhs);
  }
};

// The literals' texts by print, separated by sep.
template <class Print>
std::string join(const LitFun::lits& l, const char* sep, Print print) {
  std::string out;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) out += sep;
    out += print(l[i]);
  }
  return out;
}
}  // namespace

int compare(const t& a, const t& b) {
  const Literals* la = as_literals(a);
  const Literals* lb = as_literals(b);
  // The always-true clause against a literal list gives 1 - 0 = 1, the reverse gives -1, and two
  // always-true clauses give 0.
  if (la == nullptr || lb == nullptr) return (la == nullptr) - (lb == nullptr);
  const std::size_t n = std::min(la->lits.size(), lb->lits.size());
  for (std::size_t i = 0; i < n; ++i)
    if (const int c = LitFun::compare(la->lits[i], lb->lits[i]); c != 0) return c;
  // Reached only when the common prefix compares equal, so length decides: two literals against
  // three give -1.
  return sign_of(static_cast<int>(la->lits.size()) - static_cast<int>(lb->lits.size()));
}

bool equal(const t& a, const t& b) { return compare(a, b) == 0; }

void pp(Buffer& b, const t& c) {
  const Literals* l = as_literals(c);
  if (l == nullptr) {
    b += "True";
    return;
  }
  b += "[";
  for (std::size_t i = 0; i < l->lits.size(); ++i) {
    if (i > 0) b += " v ";
    LitFun::pp(b, l->lits[i]);
  }
  b += "]";
}

std::string to_string(const t& c) {
  const Literals* l = as_literals(c);
  if (l == nullptr) return "True";
  return join(l->lits, " v ", LitFun::to_string);
}

std::string to_tptp_string(const t& c) {
  const Literals* l = as_literals(c);
  if (l == nullptr) return "$true";
  // Without this case join would return an empty text, which doesn't show falsity.
  if (l->lits.empty()) return "$false";
  return join(l->lits, "|", LitFun::to_string);
}

t make(const LitFun::lits& l) {
  // Keys of the literals already met to the right of the current one. Walking from the back makes
  // the last copy the one that is kept: a, b, a is collected as a, b and turned round to b, a.
  std::unordered_set<LitKey, LitKeyHash> later;
  LitFun::lits kept_rev;
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    if (later.insert(key_of(*it)).second) kept_rev.push_back(*it);
  return Literals{LitFun::lits(kept_rev.rbegin(), kept_rev.rend())};
}

t _of_forms(const Cnf::clause& clause) {
  LitFun::lits l;
  l.reserve(clause.size());
  for (Formula::FO::t f : clause) l.push_back(LitFun::_atom(f));
  return make(l);
}

const LitFun::lits& get_litlist(const t& c) {
  if (const Literals* l = as_literals(c)) return l->lits;
  throw InvalidArgument("ClauseFun.get_litlist cannot be applied on a tautology");
}

const LitFun::t& get_first_lit(const t& c) {
  const Literals* l = as_literals(c);
  if (l == nullptr || l->lits.empty())
    throw InvalidArgument("ClauseFun.get_first_lit cannot be applied on a tautology nor on the empty clause");
  return l->lits.front();
}

const t& empty_clause() {
  static const t empty = Literals{};
  return empty;
}

bool is_trivial(const t& c) { return as_literals(c) == nullptr; }

bool is_empty(const t& c) {
  const Literals* l = as_literals(c);
  // clause_length can't replace this test, because it is 0 for the always-true clause too.
  return l != nullptr && l->lits.empty();
}

bool is_unit_pos(const t& c) {
  const Literals* l = as_literals(c);
  return l != nullptr && l->lits.size() == 1 && !LitFun::is_neg(l->lits.front());
}

bool is_ground(const t& c) {
  const Literals* l = as_literals(c);
  return l == nullptr || std::all_of(l->lits.begin(), l->lits.end(), LitFun::is_ground);
}

t apply_subst(const Substs::Renaming::t& renaming, const Substs::t& subst, const t& c, Substs::scope sc) {
  const Literals* l = as_literals(c);
  if (l == nullptr) return c;
  LitFun::lits out;
  out.reserve(l->lits.size());
  for (const LitFun::t& lit : l->lits) out.push_back(LitFun::apply_subst(renaming, subst, sc, lit));
  return Literals{std::move(out)};
}

t normalize_clause(const t& c) {
  const Literals* l = as_literals(c);
  if (l == nullptr) throw Tautology_detected_in_NF();
  // LitFun's exception and this namespace's are separate types. normalize_clause_list catches only
  // the latter, so without the translation one tautological clause would end the whole list.
  try {
    return Literals{LitFun::normalize_lit_list(l->lits)};
  } catch (const LitFun::Tautology_detected_in_NF&) {
    throw Tautology_detected_in_NF();
  }
}

clauses normalize_clause_list(const clauses& cs) {
  clauses rev;
  for (auto it = cs.rbegin(); it != cs.rend(); ++it) {
    try {
      // A tautology is dropped and the loop goes on; an exception of another type leaves the
      // function and the forms gathered so far are lost.
      rev.push_back(normalize_clause(*it));
    } catch (const Tautology_detected_in_NF&) {
    }
  }
  return clauses(rev.rbegin(), rev.rend());
}

std::vector<FOTerm::t> scan_clause_for_terms(const t& c) {
  const Literals* l = as_literals(c);
  if (l == nullptr) return {};
  return LitFun::scan_lits_for_terms(l->lits);
}

std::vector<FOTerm::t> scan_clauses_for_terms(const clauses& cs) {
  std::vector<FOTerm::t> out;
  for (const t& c : cs) {
    const std::vector<FOTerm::t> ts = scan_clause_for_terms(c);
    out.insert(out.end(), ts.begin(), ts.end());
  }
  return out;
}

std::pair<LitFun::lits, t> extract_redund_pos_lits(const LitFun::lits& hyps, const LitFun::t& goal, const t& c) {
  const Literals* l = as_literals(c);
  if (l == nullptr) throw InvalidArgument("Tautological clause in extract_redund_pos_lits.");
  // The two names are structured bindings, which would be copied into the returned pair without
  // the explicit moves below.
  auto [redundant, others] = LitFun::extract_redund_pos_lits(hyps, goal, l->lits);
  return {std::move(redundant), Literals{std::move(others)}};
}

int compare_ordered(const t& a, const t& b) {
  const int ka = clause_length(a), kb = clause_length(b);
  if (ka != kb) return ka - kb;
  // Must come before std::get: a clause of length 0 may be the always-true one, on which std::get
  // throws. Past this line both clauses hold literals, equally many, so one index serves both
  // lists.
  if (ka == 0) return 0;
  const LitFun::lits& la = std::get<Literals>(a).lits;
  const LitFun::lits& lb = std::get<Literals>(b).lits;
  for (std::size_t i = 0; i < la.size(); ++i)
    if (const int c = LitFun::compare(la[i], lb[i]); c != 0) return c;
  return 0;
}

bool ordered_equal(const t& a, const t& b) { return compare_ordered(a, b) == 0; }

clauses lst_rm_clause(const clauses& cs, const t& c) {
  clauses out;
  for (const t& x : cs)
    if (!ordered_equal(x, c)) out.push_back(x);
  return out;
}

clauses diff(const clauses& cs1, const clauses& cs2) {
  clauses out = cs1;
  // Each step filters the survivors of the previous one, so the cost grows with the product of
  // both sizes. As length 0 covers both cases, an always-true clause in cs2 also removes empty
  // clauses from out.
  for (const t& c : cs2) out = lst_rm_clause(out, c);
  return out;
}

t add_lit(const t& c, const LitFun::t& l) {
  const Literals* ls = as_literals(c);
  // A disjunction with true stays true, so the literal is not needed.
  if (ls == nullptr) return c;
  return Literals{LitFun::insert_sort_lit(l, ls->lits)};
}

}  // namespace tavrin::ClauseFun
