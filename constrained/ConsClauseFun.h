// Constrained clauses over the preprocessor's clauses: a clause part and a
// constraint part, both ClauseFun::t. Besides its own operations the module hands
// on, under its own name, the whole interface of ClauseFun and the first nine
// values of the host's NFunClausalTree: the very same entities, so nothing is made
// or run at start-up. Its own is_empty, to_string and diff overload those of
// ClauseFun by their parameter types.
//
// Sizes are ClauseFun::clause_length, so the always-true clause counts 0. The
// comparisons return differences of sizes (negative when a comes first). Nothing
// here keeps state.
//
// The toolkit must be started (tavrin::init()) before any operation is called.
#pragma once

#include <string>
#include <vector>

#include "constrained/host/NFunClausalTree.h"
#include "csp_modules/ClauseFun.h"
#include "csp_modules/ClauseFunArrays.h"

namespace ConsClauseFun {

// Immutable pair: the clause part, then the constraint part.
struct cClause {
  tavrin::ClauseFun::t cl;
  tavrin::ClauseFun::t cs;
};
using cClauses = std::vector<cClause>;

// The one shared empty constrained clause: both parts ClauseFun::empty_clause().
const cClause& new_empty_cClause();
// (c, the empty clause).
cClause new_consfree_cClause(const tavrin::ClauseFun::t& c);

// Both parts have size 0; so (always-true, always-true) counts as empty too.
bool is_empty(const cClause& cc);

// "[cl: <cl>; cons: <cs>]" with ClauseFun::to_string of each part: the empty
// constrained clause gives "[cl: ; cons: ]".
std::string to_string(const cClause& cc);

// |a.cl| - |b.cl|; on a tie, |a.cs| - |b.cs|.
int compare_lex_cl_cs_length(const cClause& a, const cClause& b);
// |a.cl| - |b.cl|.
int compare_only_cl_length(const cClause& a, const cClause& b);
// |a.cs| - |b.cs|; on a tie, |a.cl| - |b.cl|.
int compare_lex_cs_cl_length(const cClause& a, const cClause& b);

// The elements x of l, in order, whose parts do not both compare 0 with those of cc
// by ClauseFun::compare_ordered. The constrained clause comes first, the list second
// (the reverse of ClauseFun::lst_rm_clause).
cClauses lst_rm_cClause(const cClause& cc, const cClauses& l);
// l1, in its order, without every element whose parts both compare 0 with those of
// some element of l2. compare_ordered takes incomparable non-ground literals for
// equal, so this is no equivalence: every element of l1 is tested against every
// element of l2.
cClauses diff(const cClauses& l1, const cClauses& l2);

// The limits on the constraint part. Each raises Failure "Tautology unexpected in a
// constraint" when cs is the always-true clause, before anything is printed.
//
// |cs| <= n. First, at debug level 6 of the root section, prints the line
// "constraint <cs> has size = <|cs|>" whose message itself ends in a newline, so an
// empty line follows it.
bool cons_length_is_leq(int n, const cClause& cc);
// The disequations of cs are at most n; true and false count as positive.
bool cons_neg_lits_leq_than(int n, const cClause& cc);
// The greatest literal depth of cs (0 without literals) is at most n.
bool cons_depth_is_leq(int n, const cClause& cc);

// ClauseFun's interface, in its order.
using tavrin::ClauseFun::Tautology_detected_in_NF;
using tavrin::ClauseFun::compare;
using tavrin::ClauseFun::equal;
using tavrin::ClauseFun::pp;
using tavrin::ClauseFun::to_string;
using tavrin::ClauseFun::to_tptp_string;
using tavrin::ClauseFun::make;
using tavrin::ClauseFun::_of_forms;
using tavrin::ClauseFun::get_litlist;
using tavrin::ClauseFun::get_first_lit;
using tavrin::ClauseFun::empty_clause;
using tavrin::ClauseFun::is_trivial;
using tavrin::ClauseFun::is_empty;
using tavrin::ClauseFun::is_unit_pos;
using tavrin::ClauseFun::is_ground;
using tavrin::ClauseFun::apply_subst;
using tavrin::ClauseFun::normalize_clause;
using tavrin::ClauseFun::normalize_clause_list;
using tavrin::ClauseFun::scan_clauses_for_terms;
using tavrin::ClauseFun::extract_redund_pos_lits;
using tavrin::ClauseFun::clause_length;
using tavrin::ClauseFun::ordered_equal;
using tavrin::ClauseFun::diff;
using tavrin::ClauseFun::add_lit;
using tavrin::ClauseFun::flatten_unit_pos;
using tavrin::ClauseFun::has_cst;
using tavrin::ClauseFun::find_arrays_in_select;
using tavrin::ClauseFun::find_indices_in_select;
using tavrin::ClauseFun::instanciate_all_with_all;

// The host's NFunClausalTree, its first nine values.
using NFunClausalTree::empty;
using NFunClausalTree::add;
using NFunClausalTree::mem;
using NFunClausalTree::remove;
using NFunClausalTree::size;
using NFunClausalTree::is_empty;
using NFunClausalTree::to_list;
using NFunClausalTree::iter;
using NFunClausalTree::fold;

}  // namespace ConsClauseFun
