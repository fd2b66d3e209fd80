/*
 * Flattens unit clauses, collects array and index terms, and instantiates one-variable clauses,
 * either as clauses or straight as text. The collecting functions append to a vector owned by the
 * caller, so terms gather over successive calls. For text, InstanceText::of cuts a clause once at
 * its variable, and append then fills the gaps for each index.
 */
#include "csp_modules/ClauseFunArrays.h"

#include <algorithm>

#include "csp_modules/LitFunFlatten.h"
#include "csp_modules/LitFunSelect.h"
#include "csp_modules/OutputGen.h"
#include "src/terms/Exn.h"

namespace tavrin::ClauseFun {

clauses flatten_unit_pos(const t& c, const Signature::t& sig) {
  if (is_trivial(c)) return {c};
  const LitFun::lits& l = get_litlist(c);
  // Refuses the empty clause as well as longer ones, which makes l.front() valid below.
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

namespace {

// The text of u, cut at each occurrence of var; false when u holds var below
// anything else than a plain application.
bool cut_at(FOTerm::t u, FOTerm::t var, std::vector<std::string>& pieces) {
  // Has to precede the is_var test, which would print the variable as plain text. The new empty
  // piece receives whatever follows the gap. Pieces must hold an entry on entry, since text goes
  // to its back.
  if (u == var) {
    pieces.emplace_back();
    return true;
  }
  if (FOTerm::is_ground(u) || FOTerm::is_var(u)) {
    FOTerm::TPTP::pp(pieces.back(), u);
    return true;
  }
  const FOTerm::Classic::view_t v = FOTerm::Classic::view(u);
  const auto* app = std::get_if<FOTerm::Classic::App>(&v);
  if (app == nullptr) return false;
  // pieces.back() is fetched anew at each write because a recursive call may add a piece. With X
  // as var, f(X, a) gives "f(" and ", a)".
  Symbol::TPTP::pp(pieces.back(), app->symbol);
  pieces.back() += '(';
  for (std::size_t i = 0; i < app->args.size(); ++i) {
    if (i > 0) pieces.back() += ", ";
    if (!cut_at(app->args[i], var, pieces)) return false;
  }
  pieces.back() += ')';
  return true;
}

}  // namespace

std::optional<InstanceText> InstanceText::of(const t& c, FOTerm::t var) {
  if (is_trivial(c)) return std::nullopt;
  InstanceText it;
  // The text before the first gap goes here. For f(X)=a|X!=b cut at X, the pieces end up as "f(",
  // ")=a|" and "!=b".
  it.pieces_.emplace_back();
  const LitFun::lits& l = get_litlist(c);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) it.pieces_.back() += '|';
    const LitFun::equation* e = LitFun::as_equation(l[i]);
    if (e == nullptr) {
      it.pieces_.back() += std::holds_alternative<LitFun::False>(l[i]) ? "$false" : "$true";
      continue;
    }
    if (!cut_at(e->lhs, var, it.pieces_)) return std::nullopt;
    it.pieces_.back() += e->negative ? "!=" : "=";
    if (!cut_at(e->rhs, var, it.pieces_)) return std::nullopt;
  }
  // The cut text joined again at the variable must be the clause's own text.
  std::string joined, own;
  // Filling the gaps with the variable itself must restore the printed clause; any difference in
  // spacing or notation gives no result instead of wrong text.
  it.append(joined, var);
  OutputGen::detail::append_clause_text(own, c);
  if (joined != own) return std::nullopt;
  return it;
}

void InstanceText::append(std::string& out, FOTerm::t index) const {
  std::string at;
  FOTerm::TPTP::pp(at, index);
  out += pieces_.front();
  // Starts at 1 because a gap lies before every piece but the first; a single piece means the
  // index never appears.
  for (std::size_t i = 1; i < pieces_.size(); ++i) {
    out += at;
    out += pieces_[i];
  }
}

namespace detail {

void instanciate_one_with_one(const t& c, clauses& acc, FOTerm::t index) {
  if (is_trivial(c)) throw InvalidArgument("Unexpected clause");
  const LitFun::lits& l = get_litlist(c);
  FOTerm::t v = LitFun::find_var(l);
  // Built without make, so literals that become identical through the replacement all stay.
  acc.push_back(Literals{LitFun::replace_in_all_terms(l, v, index)});
}

void instanciate_one_with_all(const std::vector<FOTerm::t>& indices, clauses& acc, const t& c) {
  for (FOTerm::t i : indices) instanciate_one_with_one(c, acc, i);
}

}  // namespace detail

clauses instanciate_all_with_all(const clauses& cs, const std::vector<FOTerm::t>& indices) {
  clauses acc;
  for (const t& c : cs) detail::instanciate_one_with_all(indices, acc, c);
  // Clauses C, D with indices i, j are gathered as Ci, Cj, Di, Dj and returned as Dj, Di, Cj, Ci.
  // Without indices the result is empty, and even an always-true clause raises nothing.
  std::reverse(acc.begin(), acc.end());
  return acc;
}

}  // namespace tavrin::ClauseFun
