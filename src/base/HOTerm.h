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

#include "src/base/Cache.h"
#include "src/base/FOTerm.h"
#include "src/base/Format.h"
#include "src/base/ScopedTerm.h"
#include "src/base/Seq.h"
#include "src/base/Symbol.h"
#include "src/base/Type.h"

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

}  // namespace TPTP

// Start-up: the typed connective constants, in the order listed.
void init();

}  // namespace tavrin::HOTerm
