// Type inference: untyped parse trees to typed terms, formulas and types.
//
// Hindley-Milner style: every type not yet known is a type variable; constraints
// between types are solved by unification into one substitution held by the context;
// what stays undetermined at the end is defaulted to the individual type
// (`bind_to_default`) or left polymorphic (`generalize`).
//
// Inference runs in two phases. Inferring a tree gives its type and a builder: an
// operation that, run on the context, makes the typed term. Builders run only after
// every constraint of the unit being converted is in and the leftover variables are
// defaulted or generalised, so every type put into a term is the final one.
//
// A context belongs to one typing run. Type errors are `Type::Error`s whose text
// starts with "at LOC: " when the innermost node being inferred carries a location.
// Each raising operation `x_exn` has a twin `x` that turns only `Type::Error` into
// `result::Error`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Result.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Signature.h"
#include "src/logic/Substs.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilProfile.h"
#include "src/terms/UtilResource.h"

namespace tavrin::TypeInference {

using unit = std::monostate;

// The types given to individuals, propositions, integer and rational literals.
struct base_types {
  Type::t i;
  Type::t o;
  Type::t int_;
  Type::t rat;
};

// $i, $o, $int, $rat.
const base_types& default_base();

// Raised by map_error_seq to stop at the first error; printed
// "TavrinTypeInference.ExitSequence".
class ExitSequence : public Exception {
 public:
  explicit ExitSequence(std::string msg) : Exception("TavrinTypeInference.ExitSequence", std::move(msg), true) {}
};

// The debug section "tavrin.ty_infer" and the profiler "TavrinTypeInference.infer".
Util::Section::t& section();
Util::profiler& profiler();

// ---- The inference context ----
namespace Ctx {

// Undeclared symbols with their inferred types, in the order they were first met.
class SymbolTable {
 public:
  SymbolTable() : index_(16, empty_slot) {}
  SymbolTable(const SymbolTable& o) : index_(o.index_), shift_(o.shift_), list_(o.list_) {}
  SymbolTable(SymbolTable&& o);
  SymbolTable& operator=(const SymbolTable& o);
  SymbolTable& operator=(SymbolTable&& o);
  std::optional<Type::t> find(Symbol::t s) const;
  void add(Symbol::t s, Type::t ty);
  void clear();
  const std::vector<std::pair<Symbol::t, Type::t>>& bindings() const { return list_; }

 private:
  // A named constant's record remembers its type in the table that last found or
  // added it, under that table's tag; a table draws a new tag whenever its
  // bindings are replaced as a whole, and a copy has a tag of its own.
  void remember(Symbol::t s, Type::t ty) const;

  // Positions in list_, filed by the symbol's address (symbols are unique, so equal
  // symbols are the same object): open addressing with linear probing, at most half
  // the slots in use.
  static constexpr std::size_t empty_slot = static_cast<std::size_t>(-1);
  std::size_t slot_of(Symbol::t s) const;
  void grow();
  std::vector<std::size_t> index_;
  unsigned shift_ = 60;  // 64 - log2 of the slot count
  std::vector<std::pair<Symbol::t, Type::t>> list_;
  std::uint64_t tag_ = Symbol::detail::memo_tag();
};

// Term variables by name; the latest binding of a name is the visible one.
struct VarTable {
  VarTable() { names.reserve(7); }
  std::unordered_map<std::string, std::vector<std::pair<std::int64_t, Type::t>>> names;
  std::int64_t count = 0;  // all bindings, shadowed ones included
};

// Type variables are solved in scope 0.
struct t {
  t(base_types b, Signature::t sig) : base(b), signature(std::move(sig)), renaming(Substs::Renaming::create()) {}
  t(t&&) = default;
  t& operator=(t&&) = default;
  // A fork is made with copy(), which gives it a new renaming table.
  t(const t&) = delete;
  t& operator=(const t&) = delete;

  base_types base;
  Signature::t signature;
  Substs::t subst;
  std::vector<Type::t> pending_var_tys;  // newest last
  std::vector<Type::t> pending_ret_tys;  // newest last
  std::vector<ParseLocation::t> locs;    // innermost last
  Substs::Renaming::t renaming;  // a table
  SymbolTable symbols;
  Type::Conv::ctx ty_vars;
  VarTable vars;
  // Fresh variables the running inference counts as made without making them (see
  // unify_app), and the depth of nested inference calls.
  std::int64_t unmade_fresh = 0;
  int depth = 0;
};

t create(const Signature::t& signature, const base_types& base = default_base());
// Empties everything but the renaming table; the signature becomes empty.
void clear(t& ctx);
// Shares the substitution, lists and signature; copies the tables; new renaming.
t copy(const t& ctx);
// Ends a clause's variable scope: term and type variables and the renaming emptied.
void exit_scope(t& ctx);
// Signature::merge and Signature::declare into the context's signature (their
// Type::Errors pass through).
void add_signature(t& ctx, const Signature::t& sig);
void declare(t& ctx, Symbol::t s, Type::t ty);
std::optional<Type::t> ty_of_prolog(t& ctx, const PrologTerm::t& tree);
// Pending result types, then pending variable types, set to base.i where they can
// be; both lists emptied.
void bind_to_default(t& ctx);
// Pending result types set to base.i where they can be; both lists emptied.
void generalize(t& ctx);
// The signature with every undeclared symbol added at its type under the current
// substitution, closed over its free type variables.
Signature::t to_signature(const t& ctx);
// Unifies into the context's substitution; "could not unify types A and B".
void unify_and_set(t& ctx, Type::t a, Type::t b);

// ---- Internals of the inference engines ----

Type::t _new_ty_var(t& ctx);
// The last element is made first.
std::vector<Type::t> _new_ty_vars(t& ctx, std::int64_t n);

// Raises Type::Error with the message, "at LOC: " in front for the innermost location.
template <class... Ts>
[[noreturn]] void _error(const t& ctx, std::string_view fmt, const Ts&... args) {
  Buffer b;
  b.reserve(15);
  if (!ctx.locs.empty()) bprintf(b, "at %a: ", pp_arg(ParseLocation::pp, ctx.locs.back()));
  bprintf(b, fmt, args...);
  throw Type::Error(std::move(b));
}

Type::t _get_ty_var(t& ctx, const PrologTerm::t& tree);
// The variable's (index, type); a new name gets the next index and the given type or
// a fresh pending one. A given type other than the recorded one raises Failure
// "type mismatch for var NAME: T and T0".
std::pair<std::int64_t, Type::t> _get_var(const std::optional<Type::t>& ty, t& ctx, const std::string& name);
bool _is_rigid_var_name(const std::string& name);
std::int64_t _enter_var_scope(t& ctx, const std::string& name, Type::t ty);
void _exit_var_scope(t& ctx, const std::string& name);

// Runs f with loc as the innermost location.
template <class F>
auto with_loc(t& ctx, const ParseLocation::t& loc, F&& f) -> decltype(f()) {
  struct Restore {
    t& ctx;
    std::size_t depth;
    ~Restore() { ctx.locs.resize(depth); }
  } restore{ctx, ctx.locs.size()};
  ctx.locs.push_back(loc);
  return f();
}

// The context's substitution extended to unify a and b; Unif::Fail when impossible.
Substs::t _unif(const t& ctx, Type::t a, Type::t b);
// _unif, its failure reported as "could not unify types A and B"; not stored.
Substs::t unify(const t& ctx, Type::t a, Type::t b);
// Unifies the function type fun_ty with args → r, r a new fresh variable, and returns
// the application's type: r, or what r would be bound to when fun_ty's result
// resolves to a non-variable. In that case r is needed nowhere, so neither it nor its
// binding is made; inside an inference call it still counts as made (Outer).
Type::t unify_app(t& ctx, Type::t fun_ty, std::span<const Type::t> args);

// An inference call. The fresh variables counted as made are made before any other
// fresh variable and when the outermost call ends, so that fresh variables get the
// numbers they would get if every one were made: the first of them is made, and the
// counter moves past the others.
class Outer {
 public:
  explicit Outer(t& ctx) : ctx_(ctx) { ++ctx_.depth; }
  Outer(const Outer&) = delete;
  Outer& operator=(const Outer&) = delete;
  // The call ends normally; making the variables may raise the counter's overflow.
  void done();
  ~Outer();

 private:
  t& ctx_;
  bool done_ = false;
};
// Makes the fresh variables counted as made (see Outer).
void _make_unmade(t& ctx);
// The result variable first, then n argument variables; the result is pending.
Type::t fresh_fun_ty(std::int64_t arity, t& ctx);
Type::t type_of_fun(std::int64_t arity, t& ctx, Symbol::t s);
// Records that the undeclared symbol s, looked up at type raw, has the ground type
// solved under the final substitution: later lookups get solved, which the
// substitution makes equal to raw and which needs no walk through its bindings. Only
// a type the symbol table still holds is replaced; not while the debug trace shows
// the types of symbols.
void settle_symbol(t& ctx, Symbol::t s, Type::t raw, Type::t solved);
void _specialize_ty_var(t& ctx, Type::t v);
void reset_renaming(t& ctx);
// The substitution applied without renaming (messages, arity checks).
Type::t eval_ty(const t& ctx, Type::t ty);
// The substitution applied with the context's renaming (builders).
Type::t apply_ty(t& ctx, Type::t ty);
ScopedTerm::t apply_term(t& ctx, ScopedTerm::t u);

}  // namespace Ctx


// ---- Builders ----
namespace Builder {

template <class T>
using t = std::function<T(Ctx::t&)>;

template <class T>
t<T> return_(T x) {
  return [x = std::move(x)](Ctx::t&) { return x; };
}

// m, then the builder f makes of its value, on the same context (">>=").
template <class A, class F>
auto bind(t<A> m, F f) -> decltype(f(std::declval<A>())) {
  return [m = std::move(m), f = std::move(f)](Ctx::t& c) {
    auto next = f(m(c));
    return next(c);
  };
}

template <class A, class F>
auto map(t<A> m, F f) -> t<decltype(f(std::declval<A>()))> {
  return [m = std::move(m), f = std::move(f)](Ctx::t& c) { return f(m(c)); };
}

// Folds from the first element: the builder for x runs the builder so far, then
// f(value, x).
template <class A, class X, class F>
t<A> fold(const Seq<X>& s, t<A> init, F f) {
  t<A> acc = std::move(init);
  s([&](const X& x) {
    acc = [prev = std::move(acc), f, x](Ctx::t& c) {
      A v = prev(c);
      return f(std::move(v), x)(c);
    };
  });
  return acc;
}

template <class A, class X, class F>
t<A> fold_l(const std::vector<X>& l, t<A> init, F f) {
  return fold(seq_of_vector(l), std::move(init), std::move(f));
}

// The values of f x run on the context, for every x in order.
template <class X, class F>
auto map_l(std::vector<X> l, F f) -> t<std::vector<std::invoke_result_t<std::invoke_result_t<F, const X&>, Ctx::t&>>> {
  using A = std::invoke_result_t<std::invoke_result_t<F, const X&>, Ctx::t&>;
  return [l = std::move(l), f = std::move(f)](Ctx::t& c) {
    std::vector<A> out;
    out.reserve(l.size());
    for (const X& x : l) out.push_back(f(x)(c));
    return out;
  };
}

// Runs every builder in order.
template <class A>
t<std::vector<A>> seq(std::vector<t<A>> l) {
  return [l = std::move(l)](Ctx::t& c) {
    std::vector<A> out;
    out.reserve(l.size());
    for (const t<A>& m : l) out.push_back(m(c));
    return out;
  };
}

}  // namespace Builder

// Shared by the two inference engines.
namespace detail {
// The type that an annotation denotes; "expected type, got T" otherwise.
Type::t annotation_type(Ctx::t& ctx, const PrologTerm::t& ty_tree);
// Each tree converted to a type, in order; "term T is not a type" otherwise.
std::vector<Type::t> convert_type_args(Ctx::t& ctx, const std::vector<PrologTerm::t>& l);
// The name of a bound variable, plain or annotated.
const std::string& bound_var_name(const PrologTerm::t& v);
// The name and type of a bound variable: base.i unless annotated.
std::pair<std::string, Type::t> bound_var(Ctx::t& ctx, const PrologTerm::t& v);
// generalize or bind_to_default.
void finish(Ctx::t& ctx, bool generalize);

// Number literals, wildcards and other constants, for a term module given by its
// constant constructor and its kind check.
using const_fn = ScopedTerm::t (*)(Type::t, Symbol::t);
using of_term_fn = ScopedTerm::t (*)(ScopedTerm::t);
// An integer or rational literal: base.int or base.rat.
std::pair<Type::t, Builder::t<ScopedTerm::t>> infer_number(Ctx::t& ctx, Symbol::t number, const_fn mk);
// A constant of a new fresh connective, of a fresh type variable; once the type is
// solved, an open one makes it a variable of the renaming.
std::pair<Type::t, Builder::t<ScopedTerm::t>> infer_wildcard(Ctx::t& ctx, const_fn mk, of_term_fn of_term);
// The constant s at ty under the final substitution.
Builder::t<ScopedTerm::t> const_builder(Type::t ty, Symbol::t s, const_fn mk);

// Runs an engine's term inference inside the inference profiler, after the debug
// line "infer_term T".
template <class F>
auto timed_infer(const PrologTerm::t& t, F&& rec) -> decltype(rec()) {
  Util::profiler& prof = profiler();
  Util::enter_prof(prof);
  Util::debug(section(), 5, "infer_term %a", pp_arg(PrologTerm::pp, t));
  return Util::finally([&] { Util::exit_prof(prof); }, std::forward<F>(rec));
}

// The constraining operations over an engine's infer_exn; builders are dropped.
template <class Infer>
void constrain_term_term(Infer infer, Ctx::t& ctx, const PrologTerm::t& a, const PrologTerm::t& b) {
  Type::t ty_a = infer(ctx, a).first;
  Type::t ty_b = infer(ctx, b).first;
  Ctx::unify_and_set(ctx, ty_a, ty_b);
}
template <class Infer>
void constrain_term_type(Infer infer, Ctx::t& ctx, const PrologTerm::t& t, Type::t ty) {
  Type::t ty_t = infer(ctx, t).first;
  Ctx::unify_and_set(ctx, ty_t, ty);
}
}  // namespace detail

// ---- Error wrapping ----

// Maps each element through f until the first error, which is returned; the values
// are kept in memory. Other exceptions pass through.
template <class B, class A, class F>
result<Seq<B>> map_error_seq(F f, const Seq<A>& s) {
  std::vector<B> out;
  try {
    s([&](const A& x) {
      result<B> r = f(x);
      if (!r.ok()) throw ExitSequence(r.error());
      out.push_back(r.value());
    });
  } catch (const ExitSequence& e) {
    return result<Seq<B>>::Error(e.text());
  }
  return result<Seq<B>>::Ok(seq_of_vector(std::move(out)));
}

namespace detail {
template <class R>
using wrapped = std::conditional_t<std::is_void_v<R>, unit, R>;

template <class F>
auto err_wrap(F&& f) -> result<wrapped<decltype(f())>> {
  using R = decltype(f());
  using W = wrapped<R>;
  try {
    if constexpr (std::is_void_v<R>) {
      f();
      return result<W>::Ok(unit{});
    } else {
      return result<W>::Ok(f());
    }
  } catch (const Type::Error& e) {
    return result<W>::Error(e.text());
  }
}
}  // namespace detail

// f on the arguments; a Type::Error becomes result::Error with its text.
template <class F, class A>
auto _err_wrap1(F&& f, A&& a) {
  return detail::err_wrap([&] { return f(std::forward<A>(a)); });
}
template <class F, class A, class B>
auto _err_wrap2(F&& f, A&& a, B&& b) {
  return detail::err_wrap([&] { return f(std::forward<A>(a), std::forward<B>(b)); });
}
template <class F, class A, class B, class C>
auto _err_wrap3(F&& f, A&& a, B&& b, C&& c) {
  return detail::err_wrap([&] { return f(std::forward<A>(a), std::forward<B>(b), std::forward<C>(c)); });
}

namespace detail {
// What each engine offers around its term inference Infer (context and term to
// type and builder): inference as a result, and the two type constraints, each as
// an _exn function and as a result.
template <auto Infer>
struct EngineWrappers {
  using typed = decltype(Infer(std::declval<Ctx::t&>(), std::declval<const PrologTerm::t&>()));
  static result<typed> infer(Ctx::t& ctx, const PrologTerm::t& t) { return _err_wrap2(Infer, ctx, t); }
  static void constrain_term_term_exn(Ctx::t& ctx, const PrologTerm::t& a, const PrologTerm::t& b) {
    detail::constrain_term_term(Infer, ctx, a, b);
  }
  static result<unit> constrain_term_term(Ctx::t& ctx, const PrologTerm::t& a, const PrologTerm::t& b) {
    return _err_wrap3(constrain_term_term_exn, ctx, a, b);
  }
  static void constrain_term_type_exn(Ctx::t& ctx, const PrologTerm::t& t, Type::t ty) {
    detail::constrain_term_type(Infer, ctx, t, ty);
  }
  static result<unit> constrain_term_type(Ctx::t& ctx, const PrologTerm::t& t, Type::t ty) {
    return _err_wrap3(constrain_term_type_exn, ctx, t, ty);
  }
};
}  // namespace detail

// Start-up: the profiler, the debug section and the default base types.
void init();

}  // namespace tavrin::TypeInference
