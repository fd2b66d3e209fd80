/*
 * Provides small in-memory versions of the clause and tree operations that the tests link against.
 * The recorded operations write their arguments to one shared log and then compute the answer
 * through private helpers that log nothing, so an entry stands for a call from outside and not for
 * internal work. Fetching the empty clause and printing leave no entry. The log grows until a test
 * clears it.
 */
#include "constrained/standin_clause.h"

#include <cstdio>
#include <memory>
#include <tuple>

namespace standin {
namespace {

void record(const std::string& call) { calls().push_back(call); }

// Null marks the constant case, which differs from a pointer to an empty list. The pointer leads
// into c and is valid only as long as c lives.
const std::vector<Clause::literal>* lits_of(const Clause::t& c) {
  const auto* ls = std::get_if<Clause::Literals>(&c);
  return ls == nullptr ? nullptr : &ls->lits;
}

int length(const Clause::t& c) {
  const auto* ls = lits_of(c);
  return ls == nullptr ? 0 : static_cast<int>(ls->size());
}

// Length first, then the literals in order by (sign, label).
int compare(const Clause::t& a, const Clause::t& b) {
  const int ka = length(a), kb = length(b);
  if (ka != kb) return ka - kb;
  // Two clauses of length 0 may include the constant, for which lits_of gives null, so this return
  // protects the dereferences below.
  if (ka == 0) return 0;
  const auto& la = *lits_of(a);
  const auto& lb = *lits_of(b);
  for (std::size_t i = 0; i < la.size(); ++i) {
    // false sorts before true, so negative literals come first: ~q is less than p whatever the
    // labels.
    const auto x = std::tie(la[i]->positive, la[i]->label);
    const auto y = std::tie(lb[i]->positive, lb[i]->label);
    if (x < y) return -1;
    if (y < x) return 1;
  }
  return 0;
}

}  // namespace

Clause::literal lit(const std::string& text) {
  // Empty text gives a positive literal with an empty label.
  const bool negative = !text.empty() && text[0] == '~';
  return std::make_shared<const Clause::literal_rep>(Clause::literal_rep{!negative, text.substr(negative ? 1 : 0)});
}

std::string show(const Clause::literal& l) { return (l->positive ? "" : "~") + l->label; }

Clause::t clause(const std::vector<Clause::literal>& lits) { return Clause::Literals{lits}; }

Clause::t constant() { return Clause::Constant{}; }

std::string show(const Clause::t& c) {
  const auto* ls = lits_of(c);
  if (ls == nullptr) return "C";
  std::string out = "[";
  for (std::size_t i = 0; i < ls->size(); ++i) out += (i > 0 ? " v " : "") + show((*ls)[i]);
  return out + "]";
}

std::vector<std::string>& calls() {
  static std::vector<std::string> log;
  return log;
}

}  // namespace standin

namespace Clause {

const t& empty_clause() {
  static const t empty = Literals{};
  return empty;
}

t add_lit(const literal& l, const t& c) {
  standin::record("add_lit(" + standin::show(l) + ", " + standin::show(c) + ")");
  const auto* ls = standin::lits_of(c);
  // The constant absorbs the new literal and is returned unchanged.
  if (ls == nullptr) return c;
  std::vector<literal> out{l};
  out.insert(out.end(), ls->begin(), ls->end());
  return Literals{out};
}

t rm_lit_from_clause(const t& c, const literal& l) {
  standin::record("rm_lit_from_clause(" + standin::show(c) + ", " + standin::show(l) + ")");
  const auto* ls = standin::lits_of(c);
  if (ls == nullptr) return c;
  std::vector<literal> out;
  // Every literal with the same sign and label is dropped, not just the first.
  for (const literal& x : *ls)
    if (x->positive != l->positive || x->label != l->label) out.push_back(x);
  return Literals{out};
}

int clause_length(const t& c) {
  standin::record("clause_length(" + standin::show(c) + ")");
  return standin::length(c);
}

int compare_ordered(const t& a, const t& b) {
  standin::record("compare_ordered(" + standin::show(a) + ", " + standin::show(b) + ")");
  return standin::compare(a, b);
}

void print_clause(const t& c) {
  const auto* ls = standin::lits_of(c);
  if (ls == nullptr) {
    std::fputs("True", stdout);
    return;
  }
  for (std::size_t i = 0; i < ls->size(); ++i)
    std::printf("%s%s", i > 0 ? " v " : "", standin::show((*ls)[i]).c_str());
}

}  // namespace Clause

namespace NclausalTree {

bool entails(const Clause::t& c, const tree& tr) {
  standin::record("entails(" + standin::show(c) + ", tree of " + std::to_string(tr.clauses.size()) + ")");
  // The private compare is used so that a lookup logs one entry however many clauses it visits.
  for (const Clause::t& x : tr.clauses)
    if (standin::compare(x, c) == 0) return true;
  return false;
}

}  // namespace NclausalTree
