// Constrained clauses over the host program's clauses: a clause part and a
// constraint part, both the host's Clause::t. Every operation goes through the
// host's Clause and NclausalTree modules; nothing here keeps state, and the module
// needs nothing of the toolkit.
//
// Sizes are Clause::clause_length; the comparisons return differences of sizes
// (negative when a comes first). Whatever the host's operations raise passes on.
#pragma once

#include <vector>

#include "constrained/host/Clause.h"
#include "constrained/host/NclausalTree.h"

namespace ConsClause {

// Immutable pair: the clause part, then the constraint part.
struct cClause {
  Clause::t cl;
  Clause::t cs;
};
using cClauses = std::vector<cClause>;

// The one shared empty constrained clause: both parts Clause::empty_clause().
const cClause& new_empty_cClause();
// (c, the empty clause).
cClause new_consfree_cClause(const Clause::t& c);
cClause new_cClause(const Clause::t& cl, const Clause::t& cs);

// cl becomes Clause::add_lit(l, cl); cs is shared unchanged.
cClause add_lit(const Clause::literal& l, const cClause& cc);
// cs becomes Clause::add_lit(l, cs); cl is shared unchanged.
cClause add_cons(const Clause::literal& l, const cClause& cc);
// cl becomes Clause::rm_lit_from_clause(cl, l); cs is shared unchanged.
cClause rm_lit_from_cClause(const cClause& cc, const Clause::literal& l);

// "clause: ", the clause part by Clause::print_clause, "||constraint: ", the
// constraint part the same way, on standard output; no newline.
void print_cClause(const cClause& cc);

// |a.cl| + |a.cs| - (|b.cl| + |b.cs|).
int compare_length_sum(const cClause& a, const cClause& b);
// The total difference; on a tie, |a.cs| - |b.cs|.
int compare_length_sum_nocs_first(const cClause& a, const cClause& b);
// The total difference; on a tie, |a.cl| - |b.cl|.
int compare_length_sum_nocl_first(const cClause& a, const cClause& b);
// |a.cs| - |b.cs|.
int compare_cons_length(const cClause& a, const cClause& b);
// |a.cl| - |b.cl|.
int compare_cl_length(const cClause& a, const cClause& b);
// |a.cl| - |b.cl|; on a tie, |a.cs| - |b.cs|.
int compare_lex_cl_cs_length(const cClause& a, const cClause& b);
// |a.cs| - |b.cs|; on a tie, |a.cl| - |b.cl|.
int compare_lex_cs_cl_length(const cClause& a, const cClause& b);

// |cs| <= n, by the host's length; no failure, no debug line.
bool cons_length_is_leq(int n, const cClause& cc);

// NclausalTree::entails(cs, tree), as it comes.
bool cons_cover_init_formula(const NclausalTree::tree& tr, const cClause& cc);

// Both parts compare 0 by Clause::compare_ordered; both comparisons are always
// made, the clause parts first.
bool ordered_equal(const cClause& a, const cClause& b);

// The elements x of l, in order, that are not ordered_equal(x, cc). The constrained
// clause comes first, the list second.
cClauses lst_rm_cClause(const cClause& cc, const cClauses& l);

// The same pair when cl is the constant case; else cl's literals reversed, cs kept.
cClause rev_cClause(const cClause& cc);

}  // namespace ConsClause
