// First-order type inference: untyped trees to first-order terms, formulas and
// clauses, against one inference context. Conversions infer, then default (or
// generalise), then build; they never empty the variable tables themselves, so a
// free variable name means one variable across the conversions of a context until
// exit_scope.
//
// Connectives are typed from the signature like any symbol. An application of a
// symbol whose type has q type quantifiers takes q fresh type arguments when it has
// exactly as many arguments as the type has function arguments; otherwise its first
// q arguments are its type arguments. An untyped variable bound by a quantifier is
// an individual.
#pragma once

#include <utility>
#include <variant>
#include <vector>

#include "src/terms/FOTerm.h"
#include "src/logic/Formula.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Result.h"
#include "src/terms/Seq.h"
#include "src/terms/Signature.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInference.h"

namespace tavrin::TypeInference::FO {

using typed_term = std::pair<Type::t, Builder::t<FOTerm::t>>;

// The term's type (under the current substitution) and its builder. Each call is
// timed by the inference profiler.
typed_term infer_exn(Ctx::t& ctx, const PrologTerm::t& t);
using Wrappers = detail::EngineWrappers<infer_exn>;
// (Ctx::t&, const PrologTerm::t&) -> result<typed_term>
inline constexpr auto& infer = Wrappers::infer;

// Unifies the types of the two terms (builders dropped):
// (Ctx::t&, const PrologTerm::t& a, const PrologTerm::t& b) -> void / result<unit>
inline constexpr auto& constrain_term_term_exn = Wrappers::constrain_term_term_exn;
inline constexpr auto& constrain_term_term = Wrappers::constrain_term_term;
// Unifies the term's type with ty: (Ctx::t&, const PrologTerm::t&, Type::t ty) -> void / result<unit>
inline constexpr auto& constrain_term_type_exn = Wrappers::constrain_term_type_exn;
inline constexpr auto& constrain_term_type = Wrappers::constrain_term_type;

using form_builder = Builder::t<Formula::FO::t>;

// The builder of a formula (whose type is $o by construction).
form_builder infer_form_exn(Ctx::t& ctx, const PrologTerm::t& f);
result<form_builder> infer_form(Ctx::t& ctx, const PrologTerm::t& f);
// Adds the formula's constraints to the context.
void constrain_form_exn(Ctx::t& ctx, const PrologTerm::t& f);
result<unit> constrain_form(Ctx::t& ctx, const PrologTerm::t& f);
// The signature of the formulas over sig, without defaulting: types of undeclared
// symbols that keep type variables are quantified over them.
Signature::t signature_forms_exn(const Signature::t& sig, const Seq<PrologTerm::t>& s);
result<Signature::t> signature_forms(const Signature::t& sig, const Seq<PrologTerm::t>& s);

FOTerm::t convert_exn(Ctx::t& ctx, const PrologTerm::t& t, bool generalize = false);
result<FOTerm::t> convert(Ctx::t& ctx, const PrologTerm::t& t, bool generalize = false);
Formula::FO::t convert_form_exn(Ctx::t& ctx, const PrologTerm::t& f, bool generalize = false);
result<Formula::FO::t> convert_form(Ctx::t& ctx, const PrologTerm::t& f, bool generalize = false);
// The literals share one variable scope, which ends before defaulting: the next
// clause starts with new variables, and its leftover type variables count from 0.
std::vector<Formula::FO::t> convert_clause_exn(Ctx::t& ctx, const std::vector<PrologTerm::t>& lits,
                                               bool generalize = false);
result<std::vector<Formula::FO::t>> convert_clause(Ctx::t& ctx, const std::vector<PrologTerm::t>& lits,
                                                   bool generalize = false);

// Where convert_seq works: a new context over a signature, or an existing one.
class seq_init {
 public:
  static seq_init sign(Signature::t s) { return seq_init(std::move(s)); }
  static seq_init ctx(Ctx::t& c) { return seq_init(&c); }
  const std::variant<Signature::t, Ctx::t*>& value() const { return v_; }

 private:
  explicit seq_init(std::variant<Signature::t, Ctx::t*> v) : v_(std::move(v)) {}
  std::variant<Signature::t, Ctx::t*> v_;
};

// The formulas in order, one variable scope for all.
std::vector<Formula::FO::t> convert_seq_exn(const seq_init& init, const Seq<PrologTerm::t>& s, bool generalize = false);
result<std::vector<Formula::FO::t>> convert_seq(const seq_init& init, const Seq<PrologTerm::t>& s,
                                                bool generalize = false);

// ---- Internals ----

typed_term infer_rec(Ctx::t& ctx, const PrologTerm::t& t);
typed_term infer_rec_view(Ctx::t& ctx, const PrologTerm::t& t);
// Each term converted to a type; "term T is not a type" otherwise.
std::vector<Type::t> _convert_type_args(Ctx::t& ctx, const std::vector<PrologTerm::t>& l);
// Enters a quantified variable (untyped: base.i); the builder of its variable.
Builder::t<FOTerm::t> infer_var_scope(Ctx::t& ctx, const PrologTerm::t& v);
void exit_var_scope(Ctx::t& ctx, const PrologTerm::t& v);
form_builder infer_form_rec(Ctx::t& ctx, const PrologTerm::t& f);
form_builder infer_form_rec_view(Ctx::t& ctx, const PrologTerm::t& f);

}  // namespace tavrin::TypeInference::FO
