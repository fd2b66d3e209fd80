// Unification, matching and variant checks of scoped terms: Robinson's algorithm
// ("A machine-oriented logic based on the resolution principle", J. ACM 1965) on
// triangular substitutions, whose bindings are followed rather than applied.
//
// Each side is a term in a scope (Substs.h); a variable is the pair (variable, scope)
// and a solution is the given substitution extended with new bindings. Bound
// variables are de Bruijn indices; each side has an environment that may give an
// index a closed term, and every binder pushes an empty slot on both.
//
// `Unary` returns one solution or throws `Fail`; `Nary` enumerates every solution in
// a fixed depth-first order and can unify multisets. Types are compared before their
// terms; left variables are bound to right ones. Errors of `Substs::bind` pass
// through unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "src/terms/DBEnv.h"
#include "src/terms/Exn.h"
#include "src/terms/FunctionRef.h"
#include "src/logic/Formula.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/logic/Substs.h"

namespace tavrin::Unif {

using term = ScopedTerm::t;
using scope = Substs::scope;
using env = DBEnv::t<term>;

// No solution.
class Fail : public Exception {
 public:
  Fail() : Exception("TavrinUnif.Fail", "", false) {}
};

// The two de Bruijn environments (empty by default).
struct Envs {
  env left{};
  env right{};
};

// The first element of a sequence, or none; the enumeration stops there. Other
// exceptions of the sequence pass through.
template <class T>
std::optional<T> res_head(const ::tavrin::Seq<T>& seq) {
  struct Stop {};
  std::optional<T> first;
  try {
    seq([&](const T& x) {
      first = x;
      throw Stop{};
    });
  } catch (const Stop&) {
  }
  return first;
}

// Does v (scope i) occur in u (scope j), following the bindings of s and the slots of
// e? Types are searched first; an environment value must be closed.
bool occurs_check(const env& e, const Substs::t& s, term v, scope i, term u, scope j);

// ---- Record unification state ----

using field = std::pair<std::string_view, term>;

struct record_state {
  ScopedTerm::Kind::t kind;
  term ty;
  std::vector<field> fields;     // not yet examined, sorted by name
  std::vector<field> discarded;  // examined without a partner, most recent first
  std::optional<term> rest;
};

// The state of a typed record term.
record_state of_record(term r);
// The remaining fields, then the discarded ones.
std::vector<field> fields(const record_state& st);
// The record of the state's kind, type, fields and rest.
term to_record(const record_state& st);
// The first field moved to the front of the discarded ones.
void discard(record_state& st);
// The remaining fields put in front of the discarded ones.
void discard_all(record_state& st);
void set_rest(record_state& st, term rest);
void pop_field(record_state& st);

// ---- One solution ----
namespace Unary {

// A most general unifier extending subst; profiled under "unify".
Substs::t unification(term a, scope sa, term b, scope sb, const Substs::t& subst = Substs::empty, const Envs& envs = {});
// The steps of unification(fun_ty, 0, args → r, 0, subst), r a fresh variable of
// type ret_ty and every side in scope 0, as long as fun_ty's arrows (under subst)
// line up with args and end in a non-variable x: args pairwise, then r against x.
// The solution without the binding of r, and x; none when the whole unification has
// to decide (another spine, an argument pair without unifier, a variable result).
// With fresh_result, a result x that is an unbound variable of type ret_ty is bound
// to the variable fresh_result makes (called only then), as the whole unification
// binds x to r, and that variable is the answer: the solution is then the whole one.
// Profiled under "unify" as that one call when it answers.
std::optional<std::pair<Substs::t, term>> unification_arrow(term fun_ty, std::span<const term> args, term ret_ty,
                                                            const Substs::t& subst,
                                                            FunctionRef<term()>* fresh_result = nullptr);
// unification_arrow answering into subst: when it answers, subst becomes its
// solution, changed in place where no other version shares it; otherwise subst stays
// as it was. Arguments whose types already agree need no binding, and then no copy of
// the substitution is made at all.
std::optional<term> unification_arrow_into(term fun_ty, std::span<const term> args, term ret_ty, Substs::t& subst,
                                           FunctionRef<term()>* fresh_result = nullptr);
// Binds only variables of the pattern; with open, to terms with loose indices too.
// Profiled under "matching".
Substs::t matching(term pattern, scope sp, term u, scope su, const Substs::t& subst = Substs::empty,
                   const Envs& envs = {}, bool open = false);
// Matching with pattern and term in the one scope; neither the protected variables
// nor the variables of u are bound.
Substs::t matching_same_scope(scope sc, term pattern, term u, const Substs::t& subst = Substs::empty,
                              const Envs& envs = {}, const ::tavrin::Seq<term>& protect = {});
// matching_same_scope when the scopes are equal, else matching.
Substs::t matching_adapt_scope(term pattern, scope sp, term u, scope su, const Substs::t& subst = Substs::empty,
                               const Envs& envs = {}, const ::tavrin::Seq<term>& protect = {});
// A renaming of a's variables onto b's (not necessarily injective). In one scope:
// subst when a and b are the same term, else Fail.
Substs::t variant(term a, scope sa, term b, scope sb, const Substs::t& subst = Substs::empty, const Envs& envs = {});
// a and b are equal once the bindings of subst are followed; binds nothing. Record
// accesses, record updates and multisets equal nothing, themselves included.
bool eq(const Substs::t& subst, term a, scope sa, term b, scope sb, const Envs& envs = {});
// a in scope 0, b in scope 1.
bool are_unifiable(term a, term b);
bool matches(term pattern, term u);
bool are_variant(term a, term b);

}  // namespace Unary

namespace Ty = Unary;
namespace FO = Unary;

// ---- All solutions ----
// The sequences compute nothing until run and recompute everything on each run. A
// rigid variable meets only a rigid variable; multisets pair the first right element
// with each left element in turn, depth first; duplicate solutions are kept.
namespace Nary {

::tavrin::Seq<Substs::t> unification(term a, scope sa, term b, scope sb, const Substs::t& subst = Substs::empty,
                                     const Envs& envs = {});
::tavrin::Seq<Substs::t> matching(term pattern, scope sp, term u, scope su, const Substs::t& subst = Substs::empty,
                                  const Envs& envs = {}, bool open = false);
::tavrin::Seq<Substs::t> variant(term a, scope sa, term b, scope sb, const Substs::t& subst = Substs::empty,
                                 const Envs& envs = {});
bool are_unifiable(term a, term b);
bool matches(term pattern, term u);
bool are_variant(term a, term b);

}  // namespace Nary

namespace HO = Nary;

// ---- Formula variants modulo associativity and commutativity ----
// Solutions rename the first formula's free variables onto the second's. Both are
// flattened when the sequence is made. Conjunction and disjunction operands pair in
// any order (the first formula's operands in turn, each against the second's from
// first to last, depth first); equations and disequations match directly, then
// swapped. A Fail thrown by the consumer inside an atom, equation or quantifier
// branch counts as a missing solution there; other exceptions pass through.
namespace Form {

::tavrin::Seq<Substs::t> variant(Formula::FO::t f1, scope s1, Formula::FO::t f2, scope s2,
                                 const Substs::t& subst = Substs::empty, const Envs& envs = {});
// f1 in scope 0, f2 in scope 1; stops at the first solution.
bool are_variant(Formula::FO::t f1, Formula::FO::t f2);

}  // namespace Form

// Start-up: the profilers "unify" and "matching".
void init();

}  // namespace tavrin::Unif
