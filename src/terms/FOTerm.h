// First-order terms: the first-order view of scoped terms.
//
// A `FOTerm::t` is a `ScopedTerm::t` of kind `ScopedTerm::Kind::FOTerm` that always
// carries a type. Only five node shapes occur: a variable (`Var`, index >= 0 when
// made here), a de Bruijn bound variable (`BVar`), a constant (`Const`), the
// application of a term to one type argument (the binary `At` node, shown as `TyApp`)
// and the application of a term to a non-empty argument list (`App`). The
// constructors below are the only way to make one: they compute the result type with
// `Type::apply`, so an ill-typed term never exists. Terms are hash-consed: equality
// is identity, and `cmp`/`hash` use the identity number (creation order).
//
// Creation order is observable. `app` and `tyapp` compute (and may create) the result
// type before they build the node; walks that rebuild terms say in which order they
// create new ones.
//
// A term is a ScopedTerm::t, so argument-dependent lookup also finds the ScopedTerm
// functions of the same names (ty, view, size, cast, replace ...): call these
// qualified, as FOTerm::ty(u).
//
// Sections of this header: view and decoding; constructors; tests and conversions;
// caches; traversals and measures (`Seq`); positions and replacement (`Pos`); AC
// normal form (`AC`); printers (debug, typed debug, TPTP, arithmetic hook) and the
// conversion to untyped trees.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Cache.h"
#include "src/terms/Format.h"
#include "src/terms/Position.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace tavrin::FOTerm {

using t = ScopedTerm::t;

inline constexpr ScopedTerm::Kind::t kind = ScopedTerm::Kind::FOTerm;

// ---- View and decoding ----

struct Var {
  std::int64_t index;
};
struct BVar {
  std::int64_t index;
};
struct Const {
  Symbol::t symbol;
};
// A term applied to one type argument.
struct TyApp {
  t fn;
  Type::t ty;
};
// A head applied to a non-empty argument list.
struct App {
  t head;
  std::span<const t> args;
};
using view_t = std::variant<Var, BVar, Const, TyApp, App>;

// Any other node (or an empty App) is a broken invariant: an AssertFailure.
view_t view(t u);

// Head, type arguments in application order, and arguments.
struct OpenApp {
  t head;
  std::vector<Type::t> tyargs;
  std::span<const t> args;
};
// App (f, args): head and type arguments collected from f (down through At nodes),
// then args; an At node: collected from u, no arguments; anything else: (u, [], []).
OpenApp open_app(t u);

// A flatter view for code that wants a symbol at the head.
namespace Classic {
// Any other shape: an applied variable, a head that is not a constant.
struct NonFO {};
struct Var {
  std::int64_t index;
};
struct BVar {
  std::int64_t index;
};
// A constant head; both lists may be empty.
struct App {
  Symbol::t symbol;
  std::vector<Type::t> tyargs;
  std::span<const t> args;
};
using view_t = std::variant<NonFO, Var, BVar, App>;
view_t view(t u);
}  // namespace Classic

// sub is u itself, or u is an App whose head or some argument (left to right)
// contains sub. The function part of a type application is not searched.
bool subterm(t sub, t u);

// The stored type (an untyped term is an AssertFailure).
Type::t ty(t u);

// ---- Constructors ----

// A negative index is an AssertFailure (fresh variables come from ScopedTerm).
t var(Type::t ty, std::int64_t i);
t bvar(Type::t ty, std::int64_t i);
t const_(Type::t ty, Symbol::t s);
// f applied to the type argument; its type is Type::apply (ty f) tau, computed first.
t tyapp(t f, Type::t tau);
// f applied to args (f itself when args is empty). Runs inside the profiler
// "Term.mk_node": the result type, a left fold of Type::apply over the argument
// types from ty f, is computed before the node is built. A misfit argument raises
// Type::Error unchanged (and leaves the profiler entered).
t app(t f, std::span<const t> args);
t app(t f, std::initializer_list<t> args);
// app of (f applied by tyapp to each type argument in order) to args.
t app_full(t f, std::span<const Type::t> tyargs, std::span<const t> args);
// A variable or bound variable re-typed; anything else raises InvalidArgument
// "TavrinFOTerm.cast".
t cast(Type::t ty, t u);

// ---- Tests and conversions ----

bool is_var(t u);
bool is_bvar(t u);
bool is_const(t u);
// A constant or an App node (a constant is a symbol applied to nothing).
bool is_app(t u);
bool is_tyapp(t u);
// Any scoped term of the first-order kind.
bool is_term(t u);
std::optional<t> of_term(t u);
// u itself when of the first-order kind, else InvalidArgument "Term.of_term_exn".
t of_term_exn(t u);

inline bool eq(t a, t b) { return a == b; }
inline int cmp(t a, t b) { return ScopedTerm::cmp(a, b); }
inline std::int64_t hash(t a) { return ScopedTerm::hash(a); }
inline HashState::t hash_fun(t a, HashState::t h) { return ScopedTerm::hash_fun(a, h); }
using Set = ScopedTerm::Set;
template <class V>
using Map = ScopedTerm::Map<V>;
template <class V>
using Tbl = ScopedTerm::Tbl<V>;

// Key operations of terms for the memo caches.
struct Ops {
  using t = ScopedTerm::t;
  static bool equal(const t& a, const t& b) { return a == b; }
  static std::int64_t hash(const t& a) { return ScopedTerm::hash(a); }
};
// Direct-mapped caches keyed by one term and by two terms.
template <class V>
using TCache = Cache::Replacing<Ops, V>;
template <class V>
using T2Cache = Cache::Replacing2<Ops, Ops, V>;

// ---- Traversals and measures ----
// Walks descend into App heads, then arguments in order, and into the function part
// of type applications; types are never entered.

namespace Seq {

// Every variable occurrence, left to right, duplicates kept; nothing for a ground
// term or a term of another kind.
::tavrin::Seq<t> vars(t u);
// u first, then the subterms in prefix order.
::tavrin::Seq<t> subterms(t u);
// (subterm, depth): u at 0, App arguments one deeper (the head is not visited), the
// function part of a type application at the same depth.
::tavrin::Seq<std::pair<t, std::int64_t>> subterms_depth(t u);
// Every constant's symbol, left to right, duplicates kept.
::tavrin::Seq<Symbol::t> symbols(t u);
// The largest (smallest) index among the elements that are variables, starting
// from 0: never below (above) 0.
std::int64_t max_var(const ::tavrin::Seq<t>& s);
std::int64_t min_var(const ::tavrin::Seq<t>& s);
// For each subterm in subterms order, the type variables of its type.
::tavrin::Seq<Type::t> ty_vars(t u);
// (symbol, type) for each constant subterm, in subterms order.
::tavrin::Seq<std::pair<Symbol::t, Type::t>> typed_symbols(t u);
Set add_set(Set s, const ::tavrin::Seq<t>& it);

}  // namespace Seq

// var is one of the variables of u; stops at the first hit.
bool var_occurs(t var, t u);
// Variables and constants count 1; an App 1 plus its arguments (the head is not
// measured); a type application the size of its function part.
std::int64_t size(t u);
// As size, variables weighing var and constants sym(symbol) (default 1); an App's
// head weighs 1 whatever sym says.
std::int64_t weight(t u, std::int64_t var = 1, const std::function<std::int64_t(Symbol::t)>& sym = nullptr);
// The cached ground flag: no variable of any kind and a ground type.
bool is_ground(t u);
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
// The greatest depth of Seq::subterms_depth.
std::int64_t depth(t u);
// The head symbol of a constant or symbol application, or of the head (function part)
// of an App (At), repeatedly; anything else raises InvalidArgument "TavrinFOTerm.head".
Symbol::t head_exn(t u);
std::optional<Symbol::t> head(t u);
Type::Set ty_vars(t u);

// ---- Positions and replacement ----

namespace Pos {

// As ScopedTerm::Pos::at / replace (with their errors), the result checked by
// of_term_exn.
t at(t u, const Position::t& pos);
t replace(t u, const Position::t& pos, t by);
// Compact positions number the nodes in prefix order, 0 for u, App arguments one
// after another by their sizes; heads and function parts of type applications get no
// number. A position below a non-App node, past the last argument, or negative
// raises Failure "bad compact position".
t at_cpos(t u, std::int64_t n);
// size u - 1.
std::int64_t max_cpos(t u);

}  // namespace Pos

// Every occurrence of old replaced by `by` (ScopedTerm::replace), checked by
// of_term_exn.
t replace(t u, t old, t by);
// init with the symbols of Seq::symbols u added.
Symbol::Set symbols(t u, Symbol::Set init = {});
// Stops at the first occurrence.
bool contains_symbol(Symbol::t s, t u);

// The worker of all_positions with a position builder: f(acc, subterm, position) in
// prefix order. Variables and bound variables are reported only when vars is true;
// constants and type applications are reported and not entered; an App is reported,
// then its arguments ai (builder Arg i), an argument that is a type being skipped.
// Heads are never reported.
template <class Acc, class F>
Acc _all_pos_rec(F&& f, bool vars, Acc acc, const Position::Build::t& b, t u) {
  switch (u.node()) {
    case ScopedTerm::Node::Var:
    case ScopedTerm::Node::BVar:
      if (!vars) return acc;
      return f(std::move(acc), u, Position::Build::to_pos(b));
    case ScopedTerm::Node::Const:
    case ScopedTerm::Node::At:
      return f(std::move(acc), u, Position::Build::to_pos(b));
    case ScopedTerm::Node::App: {
      acc = f(std::move(acc), u, Position::Build::to_pos(b));
      std::span<const t> args = u.args();
      for (std::size_t i = 0; i < args.size(); ++i) {
        if (Type::is_type(args[i])) continue;
        TAVRIN_ASSERT(is_term(args[i]));
        acc = _all_pos_rec(f, vars, std::move(acc), Position::Build::arg(static_cast<std::int64_t>(i), b), args[i]);
      }
      return acc;
    }
    default:
      break;
  }
  TAVRIN_ASSERT(false && "not a first-order node");
  return acc;
}

// Starts _all_pos_rec at pos, so every reported position is pos followed by the path
// inside u.
template <class Acc, class F>
Acc all_positions(t u, Acc acc, F f, bool vars = false, const Position::t& pos = Position::stop) {
  return _all_pos_rec(f, vars, std::move(acc), Position::Build::of_pos(pos), u);
}

// ---- AC normal form ----

namespace detail {
using SymTest = std::function<bool(Symbol::t)>;
std::vector<t> ac_flatten(Symbol::t f, std::span<const t> l);
t ac_normal_form(const SymTest& is_ac, const SymTest& is_comm, t u);
Symbol::Set ac_symbols(const SymTest& is_ac, const ::tavrin::Seq<t>& s);
// Registers the profiler "ac_normal_form".
void ac_init();
}  // namespace detail

// Normal forms modulo associativity and commutativity of chosen symbols. A gives
// `static bool is_ac(Symbol::t)` and `static bool is_comm(Symbol::t)`.
template <class A>
struct AC {
  // The elements of l left to right, types dropped, an App whose head symbol is f
  // replaced by the flattening of its arguments; returned in reverse order of meeting.
  static std::vector<t> flatten(Symbol::t f, std::span<const t> l) { return detail::ac_flatten(f, l); }
  // Runs inside the profiler "ac_normal_form". Variables, constants, type applications
  // and types are unchanged. An AC application hd(l): the flattened leaves are
  // normalised in list order, sorted by identity number into x1..xn and folded into
  // hd(xn, hd(xn-1, ... hd(x2, x1))) (a single leaf stands alone). A commutative
  // binary application: both sides normalised, the older one first. Any other
  // application: its arguments normalised in order. Heads are never normalised; every
  // node built keeps the type of the term it replaces. A variable head raises
  // InvalidArgument "TavrinFOTerm.head".
  static t normal_form(t u) { return detail::ac_normal_form(&A::is_ac, &A::is_comm, u); }
  static bool eq(t a, t b) { return normal_form(a) == normal_form(b); }
  // The AC symbols occurring in the terms.
  static Symbol::Set symbols(const ::tavrin::Seq<t>& s) { return detail::ac_symbols(&A::is_ac, s); }
};

// ---- Printers ----

// Set by the option "-print-types": both textual printers then annotate more nodes
// with their types.
inline bool print_all_types = false;

using Printer = std::function<void(Buffer&, t)>;
// A hook gets (depth, the debug printer's own recursive printer, buffer, term) and
// returns true when it has printed the term itself.
using print_hook = std::function<bool(std::int64_t depth, const Printer& self, Buffer&, t)>;

// Puts h in front of the global hook list (newest first).
void add_hook(print_hook h);
const std::vector<print_hook>& default_hooks();

// Debug form, curried: "f a (g X0)". The hooks are asked first, in list order. A
// variable prints "X%d", followed by ":" and its type unless it is $i; a bound
// variable "Y%d" numbered from the binder depth; arguments that are applications are
// parenthesised. With print_all_types, every node (hooked ones included) gets ":"
// and its type. depth is the number of enclosing binders.
void pp_depth(std::int64_t depth, Buffer& b, t u, const std::vector<print_hook>& hooks = {});
// pp_depth at depth 0 with the global hooks.
void pp(Buffer& b, t u);
std::string to_string(t u);
void fmt(Formatter& f, t u);
// Every node with its type: "(f [a:$i, X0:$i]):$i".
void debug(Formatter& f, t u);

// Untyped tree: variables annotated with their types, bound variables "Y%d", nested
// applications and type applications flattened into one application, type
// arguments first.
PrologTerm::t to_prolog(t u, std::int64_t depth = 0);

namespace TPTP {

// The constants $true and $false of type $o.
t true_();
t false_();

// TPTP form, the text of clause files: "f(a, g(X0))", "nil($int)",
// "cons($int, X1:$int, nil($int))". Symbols print through the TPTP quoting rule. A
// variable or bound variable gets ":" and its type unless it is $i (always with
// print_all_types); constants and applications never do. Hooks are not consulted.
// The failures of the symbol and type printers pass through.
void pp_depth(std::int64_t depth, Buffer& b, t u, const std::vector<print_hook>& hooks = {});
void pp(Buffer& b, t u);
std::string to_string(t u);
void fmt(Formatter& f, t u);

namespace Arith {

// A debug-printer hook printing arithmetic infix: "I%d"/"Q%d" for $int/$rat
// variables, "-a", "a < b", "a ≤ b", "a > b", "a ≥ b", "a + b", "a - b", "a × b",
// "a / b", "a // b", "a mod b"; operands that are binary sums, products,
// differences or quotients are parenthesised.
bool arith_hook(std::int64_t depth, const Printer& self, Buffer& b, t u);
// The same text as TPTP::pp.
void pp_debug(Buffer& b, t u);

// Typed constants of the arithmetic symbols (α bound by a type quantifier).
t floor();        // ∀α. α → $int (also ceiling, truncate, round)
t ceiling();
t truncate();
t round();
t prec();         // $int → $int (also succ)
t succ();
t sum();          // ∀α. α → α → α (also difference, uminus, product, quotient)
t difference();
t uminus();
t product();
t quotient();
t quotient_e();   // $int → $int → $int (also the other integer quotients and remainders)
t quotient_t();
t quotient_f();
t remainder_e();
t remainder_t();
t remainder_f();
t less();         // ∀α. α → α → $o (also lesseq, greater, greatereq)
t lesseq();
t greater();
t greatereq();

}  // namespace Arith

}  // namespace TPTP

// Start-up: the profilers "Term.mk_node" and "ac_normal_form", then $true and $false,
// then the arithmetic constants in the order listed above.
void init();

}  // namespace tavrin::FOTerm
