// Types: scoped terms of the type kind, whose own type is the type of types.
//
// A `Type::t` is a `ScopedTerm::t` whose kind is `ScopedTerm::Kind::Type`. Types are
// hash-consed, so two types are equal exactly when they are the same record (`==`);
// `cmp` and `hash` use the identity number. Every constructor builds with kind Type
// and type `tType()`.
//
// Shapes (`view`): a type variable (`Var`, index >= 0 for named variables, < 0 for
// fresh ones), a de Bruijn bound type variable (`BVar`), a constructor application
// (`App`, read from a constant or a symbol application that is not a two-argument
// arrow), a function type (`Fun`, the arrow connective over [argument; result]), a
// record and a universal quantification (`Forall`, one type variable, the body in de
// Bruijn form). `app(s, {})` and `const_(s)` are two different types that both view
// as `App(s, {})`.
//
// Since `Type::t` is `ScopedTerm::t`, call these functions qualified (`Type::view`):
// unqualified calls also find the ScopedTerm functions of the same name.
//
// Built-in TPTP types ($i, $o, $int, $rat, $real) are made once at start-up, in that
// order, right after the type of types: they are terms 1 to 5.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"

namespace tavrin::Type {

using t = ScopedTerm::t;

// The exception of type errors, printed "TavrinType.Error".
class Error : public Exception {
 public:
  explicit Error(std::string msg) : Exception("TavrinType.Error", std::move(msg), true) {}
};

inline constexpr ScopedTerm::Kind::t kind = ScopedTerm::Kind::Type;
// The type of types (not itself a type: is_type is false for it).
t tType();

// ---- View ----

struct Var {
  std::int64_t index;
};
struct BVar {
  std::int64_t index;
};
struct App {
  Symbol::t symbol;
  std::span<const t> args;  // empty for a constant
};
struct Fun {
  t arg;
  t ret;
};
struct Record {
  std::span<const ScopedTerm::Field> fields;  // sorted by name
  std::optional<t> rest;
};
struct Forall {
  t body;  // BVar 0 is the quantified variable
};
using view_t = std::variant<Var, BVar, App, Fun, Record, Forall>;

// A term of another kind (tType included) raises InvalidArgument "TavrinType.view";
// a type-kind term of a node that no type has, or a binder other than the type
// quantifier, raises Failure "TavrinType.view".
view_t view(t ty);
bool is_var(t ty);
bool is_bvar(t ty);
bool is_app(t ty);
bool is_fun(t ty);
bool is_forall(t ty);

// Tests on any scoped term, by kind only.
bool is_type(t u);
std::optional<t> of_term(t u);
// A term of another kind raises InvalidArgument "TavrinType.of_term_exn".
t of_term_exn(t u);

// ---- Constructors ----

// A negative index raises ScopedTerm::IllFormedTerm "var".
t var(std::int64_t i);
t const_(Symbol::t s);
// A symbol application, also for an empty list; the arrow over two types is the same
// record as arrow() builds.
t app(Symbol::t s, std::span<const t> args);
t app(Symbol::t s, std::initializer_list<t> args);
t arrow(t arg, t ret);
// Curried, the first argument outermost; ret itself for an empty list.
t arrow_list(std::span<const t> args, t ret);
t arrow_list(std::initializer_list<t> args, t ret);
t multiset(t elem);
// Fields are sorted and a record rest is flattened as ScopedTerm::record does (with
// its failures).
t record(std::span<const ScopedTerm::Field> fields, std::optional<t> rest);
t record(std::initializer_list<ScopedTerm::Field> fields, std::optional<t> rest);
// Quantifies over the type variables, the first outermost; the body itself for an
// empty list. Each element must be a variable (an assertion).
t forall(const std::vector<t>& vars, t body);
t _bvar(std::int64_t i);
// A type quantifier over a body already in de Bruijn form.
t _forall(t body);
// A new type variable -1, -2, ... on the counter that every kind of term shares.
t fresh_var();
// The two result-first arrow operators: ret_list(r, args) is arrow_list(args, r) and
// ret(r, a) is arrow(a, r).
t ret_list(t result, std::span<const t> args);
t ret(t result, t arg);

// ---- Equality, order, hash, collections ----

inline bool eq(t a, t b) { return a == b; }
inline int cmp(t a, t b) { return ScopedTerm::cmp(a, b); }
inline std::int64_t hash(t a) { return ScopedTerm::hash(a); }
inline HashState::t hash_fun(t a, HashState::t h) { return ScopedTerm::hash_fun(a, h); }
inline bool ground(t a) { return ScopedTerm::ground(a); }
inline std::int64_t size(t a) { return ScopedTerm::size(a); }
using Set = ScopedTerm::Set;
template <class V>
using Map = ScopedTerm::Map<V>;
template <class V>
using Tbl = ScopedTerm::Tbl<V>;

namespace Seq {
// The free variables that are types, as ScopedTerm::Seq::vars yields them.
::tavrin::Seq<t> vars(t ty);
// The subterms that are types, as ScopedTerm::Seq::subterms yields them.
::tavrin::Seq<t> sub(t ty);
inline Set add_set(Set s, const ::tavrin::Seq<t>& it) { return ScopedTerm::Seq::add_set(std::move(s), it); }
inline std::int64_t max_var(const ::tavrin::Seq<t>& it) { return ScopedTerm::Seq::max_var(it); }
}  // namespace Seq

// ---- Operations ----

// s with the free type variables of ty added.
Set vars_set(Set s, t ty);
// The free type variables of ty, each once, by increasing identity number.
std::vector<t> vars(t ty);
// ty quantified over vars(ty), the oldest variable outermost; ty itself without any.
t close_forall(t ty);

// Arity: the number of type quantifiers and of function arguments down the chain of
// results (quantifiers under an arrow's result counted too); NoArity when the final
// result is a type variable.
struct Arity {
  std::int64_t quantifiers;
  std::int64_t args;
  friend bool operator==(const Arity&, const Arity&) = default;
};
struct NoArity {
  friend bool operator==(const NoArity&, const NoArity&) = default;
};
using arity_result = std::variant<Arity, NoArity>;
arity_result arity(t ty);

// The argument types of a curried function type after its quantifiers (their
// variables stay bound variables).
std::vector<t> expected_args(t ty);
// 1 for variables; 1 + the deepest argument (a constant has depth 1); a record: the
// deepest of its field types and rest, nothing added (an empty record has depth 0).
std::int64_t depth(t ty);
// The chain of arrows split into its arguments and final result; ([], ty) for any
// other shape, quantifiers included.
std::pair<std::vector<t>, t> open_fun(t ty);

// Instantiates a quantified type with arg, or applies a function type to an argument
// that must be its argument type (the same record). Raises Error "TavrinType.apply:
// wrong argument type, expected A but got B" or "TavrinType.apply: expected
// quantified or function type, but got T" (texts of ScopedTerm::pp). No unification.
t apply(t ty, t arg);
// apply to each argument in turn; ty itself for an empty list.
t apply_list(t ty, std::span<const t> args);
t apply_list(t ty, std::initializer_list<t> args);

// ---- Debug printer ----
// Variables "A%d", bound variables "T%d" numbered by quantifier depth from the
// outermost, "→" arrows, "Λ T%d. " quantifiers, "[..]" multisets, "{f: ty| rest}"
// records. A function type in argument position is parenthesised.

void pp(Buffer& b, t ty);
// From the given quantifier depth.
void pp_depth(std::int64_t depth, Buffer& b, t ty);
// As pp, a function type between parentheses.
void pp_surrounded(Buffer& b, t ty);
std::string to_string(t ty);
void fmt(Formatter& f, t ty);

namespace TPTP {

// The built-in types.
t i();
t o();
t int_();
t rat();
t real();

// TPTP text: "T%d" variables, "Tb%d" bound variables, " > " arrows (right
// associative), "!>[Tb%d:$tType]: " quantifiers. A record raises Failure "cannot
// print record types in TPTP"; a symbol without TPTP form raises the symbol
// printer's failure. Text appended before a failure stays in the buffer.
void pp(Buffer& b, t ty);
void pp_depth(std::int64_t depth, Buffer& b, t ty);
std::string to_string(t ty);
void fmt(Formatter& f, t ty);

}  // namespace TPTP

// ---- Conversion from and to untyped trees ----

namespace Conv {

// Numbers named type variables 0, 1, 2 ... in the order their names are first met.
// Owned by the caller, who may share it across conversions.
class ctx {
 public:
  ctx() { names_.reserve(5); }
  // The number of name, entering it with the next number when new.
  std::int64_t number(const std::string& name);
  std::size_t size() const { return names_.size(); }
  void clear() { names_.clear(); }

 private:
  std::unordered_map<std::string, std::int64_t> names_;
};

ctx create();
ctx copy(const ctx& c);
void clear(ctx& c);

// The type that the tree denotes, or no value when it is not a type expression.
// Named variables are numbered through c (entries made before a failure stay); "$_"
// is a fresh variable; an arrow node converts its result first, then its arguments;
// a quantifier its variables, then its body; a record its rest, then its fields.
// Record errors and the fresh-variable overflow pass through.
std::optional<t> of_prolog(ctx& c, const PrologTerm::t& tree);

// An untyped tree without locations: variables "A%d", bound variables "B%d" numbered
// from the given depth. Curried: one arrow node per arrow; otherwise one arrow node
// per chain of arrows.
PrologTerm::t to_prolog(t ty, bool curried = true, std::int64_t depth = 0);

}  // namespace Conv

// Start-up: the built-in types.
void init();

}  // namespace tavrin::Type
