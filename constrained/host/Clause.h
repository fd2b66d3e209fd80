// The host program's clause module, as the constrained-clause module ConsClause
// calls it. Only declarations: the host defines every operation and the literal
// representation; this header fixes the shape of a clause and the calls made.
#pragma once

#include <memory>
#include <variant>
#include <vector>

namespace Clause {

// A host literal, seen only as a handle to the host's own representation.
struct literal_rep;
using literal = std::shared_ptr<const literal_rep>;

// A clause is the constant case, holding nothing, or a list of literals.
struct Constant {};
struct Literals {
  std::vector<literal> lits;
};
using t = std::variant<Constant, Literals>;

// The host's empty clause; every call gives the same object.
const t& empty_clause();

// A clause that holds the literal.
t add_lit(const literal& l, const t& c);
// The clause without the literal.
t rm_lit_from_clause(const t& c, const literal& l);
// The number of literals.
int clause_length(const t& c);
// 0 exactly when the two clauses count as equal.
int compare_ordered(const t& a, const t& b);
// Prints the clause; text and channel are the host's.
void print_clause(const t& c);

}  // namespace Clause
