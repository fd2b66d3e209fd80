// Higher-order terms: the higher-order view of scoped terms.
//
// A `HOTerm::t` is a `ScopedTerm::t` of kind `ScopedTerm::Kind::HOTerm` that always
// carries a type. The constructors below make only these nodes: variables (`Var`),
// rigid variables that unification may not bind (`RigidVar`), de Bruijn bound
// variables (`BVar`), lambda abstractions (a `Bind` of the lambda connective over one
// variable), constants, curried application to one argument (`At` with a term
// argument) or to one type argument (`At` with a type, shown as `TyAt`), multisets of
// one element type and records. Each constructor computes the result type, so an
// ill-typed term is refused with Type::Error before anything is built.
//
// Terms are hash-consed: equality is identity, `cmp`/`hash` use the identity number
// (creation order). Creation order is observable: `record` builds the record type
// before the term, `mk_lambda` abstracts the last variable first, and the walks below
// say in which order they build.
//
// A term is a ScopedTerm::t, so argument-dependent lookup also finds the ScopedTerm
// functions of the same names (ty, view, size, var ...): call these qualified, as
// HOTerm::ty(u).
//
// Sections: view and constructors; traversals and measures (`Seq`); conversions from
// and to first-order terms and the visitor; formulas as terms of type $o and the
// printers (`TPTP`).
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Cache.h"
#include "src/terms/FOTerm.h"
#include "src/terms/Format.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace tavrin::HOTerm {

using t = ScopedTerm::t;
using Field = ScopedTerm::Field;

inline constexpr ScopedTerm::Kind::t kind = ScopedTerm::Kind::HOTerm;

// ---- View ----

struct Var {
  std::int64_t index;
};
struct RigidVar {
  std::int64_t index;
};
struct BVar {
  std::int64_t index;
};
// BVar 0 in the body is the bound variable.
struct Lambda {
  Type::t varty;
  t body;
};
struct Const {
  Symbol::t symbol;
};
struct At {
  t fn;
  t arg;
};
struct TyAt {
  t fn;
  Type::t ty;
};
struct Multiset {
  Type::t elem;
  std::span<const t> elements;  // by identity number
};
struct Record {
  std::span<const Field> fields;  // sorted by name
  std::optional<t> rest;
};
using view_t = std::variant<Var, RigidVar, BVar, Lambda, Const, At, TyAt, Multiset, Record>;

// A node that no constructor here makes is an AssertFailure.
view_t view(t u);
// The stored type; a type argument's type is tType, which raises InvalidArgument
// "TavrinType.of_term_exn".
Type::t ty(t u);
bool is_term(t u);
std::optional<t> of_term(t u);
// u itself when of the higher-order kind, else InvalidArgument "of_term_exn".
t of_term_exn(t u);

// Head, type arguments and arguments, each list in application order; the two kinds
// of arguments are separated even when interleaved. Not an At node: (u, [], []).
struct OpenAt {
  t head;
  std::vector<Type::t> tyargs;
  std::vector<t> args;
};
OpenAt open_at(t u);

// The bound variable's type of a lambda; anything else raises InvalidArgument
// "lambda_var_ty: expected lambda term".
Type::t lambda_var_ty(t u);
// sub is u itself. Nothing below the root is searched: the only nodes a search
// would enter, n-ary applications, are not higher-order terms.
bool subterm(t sub, t u);
// The same node with another type.
t cast(Type::t ty, t u);

// ---- Constructors ----

// A negative index raises ScopedTerm::IllFormedTerm "var" ("rigid_var", "bvar").
t var(Type::t ty, std::int64_t i);
t rigid_var(Type::t ty, std::int64_t i);
t bvar(Type::t ty, std::int64_t i);
t const_(Type::t ty, Symbol::t s);
// f applied to the term a, typed Type::apply (ty f) (ty a); a misfit raises
// Type::Error. Type arguments go through tyat.
t at(t f, t a);
// Applied from the left: ((f a1) a2) ... an; f itself for an empty list.
t at_list(t f, std::span<const t> args);
t at_list(t f, std::initializer_list<t> args);
// f applied to the type argument tau, typed Type::apply (ty f) tau.
t tyat(t f, Type::t tau);
t tyat_list(t f, std::span<const Type::t> tys);
t tyat_list(t f, std::initializer_list<Type::t> tys);
// All type arguments first, then the arguments, one node each.
t at_full(t f, std::span<const Type::t> tyargs, std::span<const t> args);
t at_full(t f, std::span<const t> args);
// Elements must all have the type elem itself, else Type::Error "type mismatch when
// building a multiset"; sorted by identity number, typed Type::multiset elem.
t multiset(Type::t elem, std::span<const t> elements);
t multiset(Type::t elem, std::initializer_list<t> elements);
// The record type of the field types (with the rest's type as its rest) is built
// first, then the term. A rest whose type is not a record type raises Type::Error
// "the type of a row in a record must be a record type"; repeated names and clashes
// with a rest fail as ScopedTerm::record does, while building the type.
t record(std::span<const Field> fields, std::optional<t> rest = std::nullopt);
t record(std::initializer_list<Field> fields, std::optional<t> rest = std::nullopt);
// A lambda over a body already in de Bruijn form, typed varty → ty body.
t _mk_lambda(Type::t varty, t body);
// λx1. ... λxn. body: for the last variable first, shift the body by 1, turn every
// occurrence of the variable (types included) into BVar 0, and bind. Any term can be
// abstracted this way; the body itself for an empty list.
t mk_lambda(const std::vector<t>& vars, t body);

bool is_var(t u);
bool is_bvar(t u);
bool is_const(t u);
// Any Bind node.
bool is_lambda(t u);
bool is_multiset(t u);
bool is_record(t u);
// Application to a term argument.
bool is_at(t u);
// Application to a type argument.
bool is_tyat(t u);

// ---- Equality, order, collections ----

inline bool eq(t a, t b) { return a == b; }
inline int cmp(t a, t b) { return ScopedTerm::cmp(a, b); }
inline std::int64_t hash(t a) { return ScopedTerm::hash(a); }
inline HashState::t hash_fun(t a, HashState::t h) { return ScopedTerm::hash_fun(a, h); }
using Set = ScopedTerm::Set;
template <class V>
using Map = ScopedTerm::Map<V>;
template <class V>
using Tbl = ScopedTerm::Tbl<V>;
// A direct-mapped cache keyed by one term.
template <class V>
using TCache = Cache::Replacing<FOTerm::Ops, V>;

namespace Pos {
using ScopedTerm::Pos::at;
using ScopedTerm::Pos::replace;
}  // namespace Pos
// Every occurrence of old replaced by `by`; the result keeps the kinds the scoped-term
// replacement gives.
inline t replace(t u, t old, t by) { return ScopedTerm::replace(u, old, by); }

// ---- Traversals and measures ----
// The walks of ScopedTerm::Seq, keeping what belongs to the higher-order level.

namespace Seq {

// The subterms (ScopedTerm::Seq::subterms) of the higher-order kind: the parts of
// types are left out.
::tavrin::Seq<t> subterms(t u);
// The variables (ScopedTerm::Seq::vars) of the higher-order kind.
::tavrin::Seq<t> vars(t u);
// ScopedTerm::Seq::symbols without the lambda connective: the symbols of bound
// variable types and type arguments are included.
::tavrin::Seq<Symbol::t> symbols(t u);
// For each subterm in turn, the type variables of its type, repetitions kept.
::tavrin::Seq<Type::t> ty_vars(t u);
inline ::tavrin::Seq<std::pair<t, std::int64_t>> subterms_depth(t u) { return ScopedTerm::Seq::subterms_depth(u); }
inline std::int64_t max_var(const ::tavrin::Seq<t>& s) { return ScopedTerm::Seq::max_var(s); }
inline std::int64_t min_var(const ::tavrin::Seq<t>& s) { return ScopedTerm::Seq::min_var(s); }
inline Set add_set(Set s, const ::tavrin::Seq<t>& it) { return ScopedTerm::Seq::add_set(std::move(s), it); }

}  // namespace Seq

// No variable; rigid and bound variables do not count.
bool is_ground(t u);
// var is one of the variables of u; stops at the first hit.
bool var_occurs(t var, t u);
// No subterm's type has a type variable.
bool monomorphic(t u);
std::int64_t max_var(const Set& s);
std::int64_t min_var(const Set& s);
// Adds (replacing) every variable of u.
void add_vars(Tbl<std::monostate>& tbl, t u);
// The variables of all the terms.
Set vars(const ::tavrin::Seq<t>& s);
// The distinct variables of u in the order of their first occurrence.
std::vector<t> vars_prefix_order(t u);
Type::Set ty_vars(t u);
// Variables, rigid variables, bound variables and constants count 1; a lambda 1 plus
// its body; an application 1 plus both sides, a type argument counting its nodes
// (1 for a type constant or variable); a multiset 1 plus its elements; a record the
// sum of its field values and rest, adding nothing itself.
std::int64_t size(t u);
// The greatest depth of Seq::subterms_depth.
std::int64_t depth(t u);
// The constant found down the function side of applications; a variable raises
// InvalidArgument "Term.head: variable" (also rigid and bound ones), a lambda "Term.head:
// lambda", a record "Term.head: record", a multiset "Term.head: multiset".
Symbol::t head(t u);
// init with the symbols of Seq::symbols u added.
Symbol::Set symbols(t u, Symbol::Set init = {});
// Stops at the first occurrence; always false for the lambda connective.
bool contains_symbol(Symbol::t s, t u);

// ---- Conversions ----

// The curried form of a first-order term, one At node per argument: f(a, b) becomes
// (f a) b. An application converts its arguments left to right, then its head. A
// fresh (negative) variable raises ScopedTerm::IllFormedTerm "var"; misfit types
// raise Type::Error.
t curry(FOTerm::t u);
// The first-order form: an application opens into head, type arguments and
// arguments, converted head first, then the arguments in order, and is rebuilt with
// all type arguments first. No value when a rigid variable, lambda, record or
// multiset occurs; the errors of FOTerm::tyapp and FOTerm::app pass through.
std::optional<FOTerm::t> uncurry(t u);
// uncurry would give a value.
bool is_fo(t u);
// Every variable turned into the rigid variable of the same index and type.
t var_to_rigid(t u);
// Every rigid variable turned into the variable of the same index and type.
t rigid_to_var(t u);

// ---- Visitor ----

// Rebuilds a term node by node through the nine node methods. visit reads every
// node's type first; a lambda's body is visited after its variable type is read; a
// record's rest before its fields (in order); a multiset's elements in order; an
// application's argument before its function; a type argument is passed on
// unvisited. Types are never visited.
class visitor {
 public:
  virtual ~visitor() = default;
  t visit(t u);

  virtual t var(Type::t ty, std::int64_t i) = 0;
  virtual t rigid_var(Type::t ty, std::int64_t i) = 0;
  virtual t bvar(Type::t ty, std::int64_t i) = 0;
  virtual t lambda(Type::t varty, t body) = 0;
  virtual t const_(Type::t ty, Symbol::t s) = 0;
  virtual t at(t f, t a) = 0;
  virtual t tyat(t f, Type::t tau) = 0;
  virtual t multiset(Type::t elem, std::vector<t> elements) = 0;
  virtual t record(std::vector<Field> fields, std::optional<t> rest) = 0;
};

// Each method rebuilds its node with the constructor of the same name, so visiting
// returns the same term.
class id_visitor : public visitor {
 public:
  t var(Type::t ty, std::int64_t i) override;
  t rigid_var(Type::t ty, std::int64_t i) override;
  t bvar(Type::t ty, std::int64_t i) override;
  t lambda(Type::t varty, t body) override;
  t const_(Type::t ty, Symbol::t s) override;
  t at(t f, t a) override;
  t tyat(t f, Type::t tau) override;
  t multiset(Type::t elem, std::vector<t> elements) override;
  t record(std::vector<Field> fields, std::optional<t> rest) override;
};

// ---- Formulas as terms of type $o ----

namespace TPTP {

// The connectives as typed constants: true_, false_: $o; not_: $o → $o; and_, or_,
// imply, equiv, xor_: $o → $o → $o; eq, neq: ∀α. α → α → $o; forall, exists:
// ∀α. (α → $o) → $o.
t true_();
t false_();
t not_();
t and_();
t or_();
t imply();
t equiv();
t xor_();
t eq();
t neq();
t forall();
t exists();

// not_ a; the binary connectives as ((c a) b). An operand that is not of type $o
// (the same record) raises Type::Error from Type::apply.
t mk_not(t a);
t mk_and(t a, t b);
t mk_or(t a, t b);
t mk_imply(t a, t b);
t mk_equiv(t a, t b);
t mk_xor(t a, t b);
// ((eq (ty a)) a) b, of type $o; sides of different types raise Type::Error.
t mk_eq(t a, t b);
t mk_neq(t a, t b);
// true_ (false_) for an empty list, the element itself for one, else nested to the
// right: a1 ∧ (a2 ∧ ...). The innermost conjunction is built first.
t mk_and_list(std::span<const t> l);
t mk_and_list(std::initializer_list<t> l);
t mk_or_list(std::span<const t> l);
t mk_or_list(std::initializer_list<t> l);
// The quantifier constant applied directly to the lambda, without a type argument:
// for a variable of type τ and a body of type $o the result has the type that
// Type::apply gives when it instantiates α with τ → $o, ((τ → $o) → $o) → $o, so it
// is no operand for the connective builders.
t _mk_forall(Type::t varty, t body);
t _mk_exists(Type::t varty, t body);
// One quantifier per variable, the first outermost, built from the last variable;
// the body itself for an empty list.
t mk_forall(const std::vector<t>& vars, t body);
t mk_exists(const std::vector<t>& vars, t body);
// Quantified over the variables of u, the oldest outermost.
t close_forall(t u);
t close_exists(t u);

}  // namespace TPTP

// ---- Printers ----

// Set by the option "-print-types".
inline bool print_all_types = false;

using Printer = ScopedTerm::Printer;
// A hook gets (depth, the debug printer's own recursive printer, buffer, term) and
// returns true when it has printed the term itself.
using print_hook = ScopedTerm::Hook;

// Puts h in front of the global hook list (newest first).
void add_hook(print_hook h);

// Debug form: "f a (g X0)", "λY0:$i. (f Y0)", "p $int", "[a, b]", "{a=x, b=y | R}",
// rigid variables "?x%d". The hooks are asked first, in list order. A variable prints
// "X%d:" and its type unless print_all_types is set, then "X%d" alone. A bound
// variable prints the number its binder printed; depth is the number of enclosing
// binders. Lambdas and applications in argument position are parenthesised.
void pp_depth(std::int64_t depth, Buffer& b, t u, const std::vector<print_hook>& hooks = {});
// pp_depth at depth 0 with the global hooks.
void pp(Buffer& b, t u);
std::string to_string(t u);
void fmt(Formatter& f, t u);
// Every variable with its type: "(lambda $i (f Y0))", "(f X0:$i)", "{| [a, b] |}",
// "{ [a: x] | R:{..} }"; bound variables print their index.
void debug(Formatter& f, t u);

namespace TPTP {

// THF notation with symbols and types in their debug forms: "^[Y0:$i]: (f @ Y0)",
// "(f @ a) @ b", "f @ $int". A variable prints ":" and its type unless it is $i
// (always with print_all_types); rigid variables print "?x%d". A multiset raises
// Failure "cannot print multiset in TPTP", a record "cannot print records in TPTP";
// text appended before a failure stays in the buffer. Hooks are not consulted.
void pp_depth(std::int64_t depth, Buffer& b, t u, const std::vector<print_hook>& hooks = {});
void pp(Buffer& b, t u);
std::string to_string(t u);
void fmt(Formatter& f, t u);

}  // namespace TPTP

// Start-up: the typed connective constants, in the order listed.
void init();

}  // namespace tavrin::HOTerm
