// First-order type inference: untyped trees to first-order terms, formulas and
// clauses, against one inference context.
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

#include "src/base/FOTerm.h"
#include "src/base/PrologTerm.h"
#include "src/base/Result.h"
#include "src/base/Seq.h"
#include "src/base/Signature.h"
#include "src/base/Type.h"
#include "src/base/TypeInference.h"

namespace tavrin::TypeInference::FO {

using typed_term = std::pair<Type::t, Builder::t<FOTerm::t>>;

// The term's type (under the current substitution) and its builder. Each call is
// timed by the inference profiler.
typed_term infer_exn(Ctx::t& ctx, const PrologTerm::t& t);
result<typed_term> infer(Ctx::t& ctx, const PrologTerm::t& t);

// Unifies the types of the two terms (builders dropped).
void constrain_term_term_exn(Ctx::t& ctx, const PrologTerm::t& a, const PrologTerm::t& b);
result<unit> constrain_term_term(Ctx::t& ctx, const PrologTerm::t& a, const PrologTerm::t& b);
// Unifies the term's type with ty.
void constrain_term_type_exn(Ctx::t& ctx, const PrologTerm::t& t, Type::t ty);
result<unit> constrain_term_type(Ctx::t& ctx, const PrologTerm::t& t, Type::t ty);

// Infers, then defaults (or generalises) and builds the term.
FOTerm::t convert_exn(Ctx::t& ctx, const PrologTerm::t& t, bool generalize = false);
result<FOTerm::t> convert(Ctx::t& ctx, const PrologTerm::t& t, bool generalize = false);

// ---- Internals ----

typed_term infer_rec(Ctx::t& ctx, const PrologTerm::t& t);
typed_term infer_rec_view(Ctx::t& ctx, const PrologTerm::t& t);
// Each term converted to a type; "term T is not a type" otherwise.
std::vector<Type::t> _convert_type_args(Ctx::t& ctx, const std::vector<PrologTerm::t>& l);
// Enters a quantified variable (untyped: base.i); the builder of its variable.
Builder::t<FOTerm::t> infer_var_scope(Ctx::t& ctx, const PrologTerm::t& v);
void exit_var_scope(Ctx::t& ctx, const PrologTerm::t& v);

}  // namespace tavrin::TypeInference::FO
