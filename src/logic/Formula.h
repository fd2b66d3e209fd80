// Formulas of first-order logic with equality over first-order terms.
//
// A formula is a hash-consed scoped term of the formula kind (built over the
// first-order kind), so two formulas are equal exactly when they are the same record.
// Encoding: true and false are constants; an atom is the first-order term itself (of
// the first-order kind, any type); conjunction, disjunction, negation, implication,
// equivalence, exclusive or, equation and disequation are symbol applications of
// their connective; quantifiers are binders in de Bruijn form (the bound variable is
// index 0 in the body), a type quantifier binding a variable of type tType. Every
// node but an atom has the internal type `prop` (the constant named "prop").
//
// Creation order is observable: constructors and walks build children before their
// parents, list elements in order, and the two operands of a binary connective left
// then right.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/FOTerm.h"
#include "src/terms/Format.h"
#include "src/terms/HOTerm.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace tavrin::Formula {

using form = ScopedTerm::t;
using term = FOTerm::t;

// ---- View ----
// A quantifier's body is handed out as stored: its variable is the loose index 0.

struct True {};
struct False {};
struct Atom {
  term t;
};
struct And {
  std::span<const form> l;
};
struct Or {
  std::span<const form> l;
};
struct Not {
  form f;
};
struct Imply {
  form a;
  form b;
};
struct Equiv {
  form a;
  form b;
};
struct Xor {
  form a;
  form b;
};
struct Eq {
  term l;
  term r;
};
struct Neq {
  term l;
  term r;
};
struct Forall {
  Type::t ty;
  form body;
};
struct Exists {
  Type::t ty;
  form body;
};
struct ForallTy {
  form body;
};
using view_t = std::variant<True, False, Atom, And, Or, Not, Imply, Equiv, Xor, Eq, Neq, Forall, Exists, ForallTy>;

namespace FO {

using t = form;

// The formula kind of first-order formulas.
ScopedTerm::Kind::t kind();

// A first-order term is an Atom (whatever its type); a term of another kind raises
// Failure "wrong kind for formula"; an ill-formed formula-kind term is an
// AssertFailure.
view_t view(t f);

// u itself when it is a first-order term or a formula (only the kind is tested).
std::optional<t> of_term(ScopedTerm::t u);
// As of_term; otherwise InvalidArgument "TavrinFormula.of_term_exn".
t of_term_exn(ScopedTerm::t u);
// The formula kind exactly (a first-order term is not one).
bool is_form(ScopedTerm::t u);

inline bool eq(t a, t b) { return a == b; }
inline int cmp(t a, t b) { return ScopedTerm::cmp(a, b); }
inline std::int64_t hash(t a) { return ScopedTerm::hash(a); }
inline HashState::t hash_fun(t a, HashState::t h) { return ScopedTerm::hash_fun(a, h); }
using Set = ScopedTerm::Set;
template <class V>
using Map = ScopedTerm::Map<V>;
template <class V>
using Tbl = ScopedTerm::Tbl<V>;

// ---- Constructors ----

namespace Base {

t true_();
t false_();
// The term itself; nothing is checked.
t atom(term u);
// true and false swap, a double negation and a negated (dis)equation fold; anything
// else gets a negation node.
t not_(t f);
// [] is true, [f] is f, else a conjunction node of the list in order (not flattened).
t and_(std::span<const t> l);
t and_(std::initializer_list<t> l);
// [] is false, [f] is f, else a disjunction node.
t or_(std::span<const t> l);
t or_(std::initializer_list<t> l);
t imply(t a, t b);
t equiv(t a, t b);
t xor_(t a, t b);
// The two sides must have the same type, else Type::Error "TavrinFormula.Base.eq:
// expect same types for S and T, got A and B".
t eq(term s, term u);
// No type check.
t neq(term s, term u);
t mk_eq(bool sign, term s, term u);
t mk_atom(bool sign, term u);
// Quantifies over each variable, the first outermost, working from the last one: the
// body is shifted by one, every occurrence of the variable (any term is accepted)
// becomes index 0, and the binder takes the variable's type. [] gives f.
t forall(const std::vector<term>& vars, t f);
t exists(const std::vector<term>& vars, t f);
t forall_ty(const std::vector<Type::t>& vars, t f);
// Binders over a body already in de Bruijn form; nothing is shifted.
t _mk_forall(Type::t ty, t body);
t _mk_exists(Type::t ty, t body);
t _mk_forall_ty(t body);

}  // namespace Base

// ---- Simplification, flattening, AC normal form ----

// Removes true and false where they decide, trivial (dis)equations, double
// negations and quantifiers whose variable does not occur; pushes negation through
// implication, equivalence and exclusive or. Results carry a mark, so simplifying a
// result again returns it at once. The outermost call runs in the profiler
// "formula.simplify".
t simplify(t f);
// Merges nested conjunctions and disjunctions (dropping true conjuncts and false
// disjuncts), recursively.
t flatten(t f);
// The conjuncts (disjuncts) of f: [] for true (false), nested ones concatenated.
std::vector<t> open_and(t f);
std::vector<t> open_or(t f);
// A few syntactic tautologies: true, a disjunction with a trivial disjunct, false
// implying anything, a = a, a <=> a, under quantifiers.
bool is_trivial(t f);
// flatten, then conjuncts and disjuncts sorted by a structural order and equations
// oriented with the newer side first.
t ac_normal_form(t f);
bool ac_eq(t f, t g);

// ---- Traversals ----
// Leaves: true, false, atoms, equations, disequations. Terms: the term of each atom
// and both sides of each (dis)equation. Both come depth-first, left to right. The
// maps rebuild with Base (so empty and singleton lists collapse and negations fold),
// mapping list elements in order and the two operands of a binary connective left
// then right; quantifier types are never mapped.

t map_leaf(const std::function<t(t)>& fn, t f);
// New (dis)equation sides are joined with Base::eq (type-checked) or Base::neq.
t map(const std::function<term(term)>& fn, t f);
// f on each immediate subformula (operands, a quantifier's body); a leaf is unchanged.
t map_shallow(const std::function<t(t)>& fn, t f);
// depth = start + the number of quantifiers above.
t map_depth(const std::function<term(std::int64_t, term)>& fn, t f, std::int64_t start = 0);
t map_leaf_depth(const std::function<t(std::int64_t, t)>& fn, t f, std::int64_t start = 0);

// f on each term in order (both sides of an equation, the left first).
void iter(const std::function<void(term)>& fn, t f);
// iter with the depth of each term, as for map_depth.
void iter_depth(const std::function<void(std::int64_t, term)>& fn, t f, std::int64_t start = 0);

template <class Acc, class F>
Acc fold(F fn, Acc acc, t f) {
  iter([&](term u) { acc = fn(std::move(acc), u); }, f);
  return acc;
}
template <class Acc, class F>
Acc fold_depth(F fn, Acc acc, t f, std::int64_t start = 0) {
  iter_depth([&](std::int64_t d, term u) { acc = fn(std::move(acc), d, u); }, f, start);
  return acc;
}

namespace Seq {
::tavrin::Seq<term> terms(t f);
// The variable occurrences of each term, duplicates kept.
::tavrin::Seq<term> vars(t f);
// The leaves.
::tavrin::Seq<t> atoms(t f);
// Connectives of every node, symbols of the terms and of quantifier types.
::tavrin::Seq<Symbol::t> symbols(t f);
}  // namespace Seq

FOTerm::Set free_vars_set(t f);
// The free variables, oldest first, each once.
std::vector<term> free_vars(t f);
// The loose de Bruijn indices (re-expressed at the root) that are types, and those
// that are first-order terms.
std::pair<Type::Set, FOTerm::Set> de_bruijn_set(t f);
Symbol::Set symbols(t f, Symbol::Set init = {});
bool contains_symbol(Symbol::t s, t f);
// u is one of f's terms (not a proper subterm of one).
bool subterm(term u, t f);
bool is_atomic(t f);
// The ground flag: a formula with a quantifier is never ground.
bool is_ground(t f);
// No loose de Bruijn index.
bool is_closed(t f);
// Leaves weigh the sizes of their terms (true and false 1); connectives and
// quantifiers add 1.
std::int64_t weight(t f);
// Every free variable quantified, the oldest outermost.
t close_forall(t f);
t close_exists(t f);
// The leading universal quantifiers replaced by new variables numbered from
// max(offset, largest variable index of f) + 1, the outermost first.
t open_forall(t f, std::int64_t offset = 0);

// ---- Printers ----
// Operands that are conjunctions, disjunctions, implications, equivalences or
// exclusive ors are parenthesised; the top never is. A quantifier met at depth d
// names its variable Y<d> (type quantifier A<d> in the debug form, Tb<d> in TPTP, as
// the type printers name them) and prints its body at d + 1.

// Debug form with "∧", "∨", "¬ ", "≠", "∀ Y0: ty. ", "∃", "∀ A0. ".
void pp_depth(std::int64_t depth, Buffer& b, t f, const std::vector<FOTerm::print_hook>& hooks = {});
// pp_depth at 0 with the global term hooks.
void pp(Buffer& b, t f);
std::string to_string(t f);
void fmt(Formatter& out, t f);

namespace TPTP {
// "$true", " & ", " | ", "~ ", " != ", "![Y0]: " over $i, else "![Y0:ty]: " with the
// type in TPTP form, "![Tb0:$tType]: ". Failures of the term and type printers pass
// through.
void pp_depth(std::int64_t depth, Buffer& b, t f, const std::vector<FOTerm::print_hook>& hooks = {});
void pp(Buffer& b, t f);
std::string to_string(t f);
void fmt(Formatter& out, t f);
}  // namespace TPTP

// Untyped tree without locations: one connective node per conjunction or
// disjunction, quantified variables Y<d> annotated with their types and type
// variables B<d> named as the type conversion names them.
PrologTerm::t to_prolog(t f, std::int64_t depth = 0);

// ---- Higher-order terms ----

// Curried atoms and sides, the connective constants of HOTerm::TPTP, conjunctions
// and disjunctions nested to the right, a quantifier as its constant applied to the
// lambda over its body. A type quantifier raises Failure "TavrinHOTerm doesn't
// support dependent types".
HOTerm::t to_hoterm(t f);
// The formula whose image u is, or none; Type::Error from an ill-typed equation
// passes through.
std::optional<t> of_hoterm(HOTerm::t u);

// Start-up: the profiler "formula.simplify", the name "prop", prop, true and false,
// then the simplified mark.
void init();

}  // namespace FO

}  // namespace tavrin::Formula
