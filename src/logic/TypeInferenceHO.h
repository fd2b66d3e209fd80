// Higher-order type inference: untyped trees to higher-order terms (curried
// applications with explicit type arguments, lambdas, rigid variables, multisets and
// records), against one inference context.
//
// Formulas are terms of type $o; connectives are constants typed from the signature.
// Only the lambda binds variables; an untyped lambda variable is an individual. A
// variable whose name starts with "?" is rigid. The first q arguments of a head whose
// type has q type quantifiers are always its type arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "src/terms/HOTerm.h"
#include "src/terms/PrologTerm.h"
#include "src/terms/Result.h"
#include "src/terms/Seq.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInference.h"

namespace tavrin::TypeInference::HO {

using typed_term = std::pair<Type::t, Builder::t<HOTerm::t>>;

// Timed by the inference profiler.
typed_term infer_exn(Ctx::t& ctx, const PrologTerm::t& t);
// As in the first-order engine: infer (a result), constrain_term_term and
// constrain_term_type (each _exn and a result).
using Wrappers = detail::EngineWrappers<infer_exn>;
inline constexpr auto& infer = Wrappers::infer;
inline constexpr auto& constrain_term_term_exn = Wrappers::constrain_term_term_exn;
inline constexpr auto& constrain_term_term = Wrappers::constrain_term_term;
inline constexpr auto& constrain_term_type_exn = Wrappers::constrain_term_type_exn;
inline constexpr auto& constrain_term_type = Wrappers::constrain_term_type;
// The term's type is unified with $o.
void constrain_exn(Ctx::t& ctx, const PrologTerm::t& t);
result<unit> constrain(Ctx::t& ctx, const PrologTerm::t& t);

// Infers, unifies the type with the expected one ($o when not given), defaults (or
// generalises) and builds.
HOTerm::t convert_exn(Ctx::t& ctx, const PrologTerm::t& t, bool generalize = false,
                      const std::optional<Type::t>& expected = std::nullopt);
result<HOTerm::t> convert(Ctx::t& ctx, const PrologTerm::t& t, bool generalize = false,
                          const std::optional<Type::t>& expected = std::nullopt);
// Every term of type $o; then defaulting (or generalisation); then the terms built in
// order. Variable names are shared across the terms.
std::vector<HOTerm::t> convert_seq_exn(Ctx::t& ctx, const Seq<PrologTerm::t>& s, bool generalize = false);
result<std::vector<HOTerm::t>> convert_seq(Ctx::t& ctx, const Seq<PrologTerm::t>& s, bool generalize = false);

// ---- Internals ----

// arity: the number of arguments the node is about to be applied to, which fixes the
// invented type of an undeclared constant.
typed_term infer_rec(Ctx::t& ctx, const PrologTerm::t& t, std::int64_t arity = 0);
typed_term infer_rec_view(std::int64_t arity, Ctx::t& ctx, const PrologTerm::t& t);
std::vector<Type::t> _convert_type_args(Ctx::t& ctx, const std::vector<PrologTerm::t>& l);
typed_term infer_var_scope(Ctx::t& ctx, const PrologTerm::t& v);
void exit_var_scope(Ctx::t& ctx, const PrologTerm::t& v);

}  // namespace tavrin::TypeInference::HO
