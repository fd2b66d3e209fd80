// Internal to Unif: pieces shared by the single-result and the enumerating unification workers.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "src/terms/ScopedTerm.h"
#include "src/logic/Substs.h"
#include "src/logic/Unif.h"

namespace tavrin::Unif::detail {

enum class Mode { Unify, Match, MatchSame, Variant };

// The relation a worker computes, with its fixed parameters.
struct Relation {
  Mode mode;
  bool open = false;                        // Match: bind to terms with loose indices
  scope same_scope = 0;                     // MatchSame: the one scope
  const ScopedTerm::Set* protect = nullptr;  // MatchSame: variables never bound
};

// (u, sc) dereferenced; in MatchSame the scope stays the one scope.
inline Substs::scoped deref(const Relation& rel, const Substs::t& s, term u, scope sc) {
  Substs::scoped r = Substs::get_var(s, u, sc);
  if (rel.mode == Mode::MatchSame) r.second = rel.same_scope;
  return r;
}


// The image of (u, sc) in s, if bound.
inline const Substs::scoped* binding_of(const Substs::t& s, term u, scope sc) {
  return s.map() ? s.map()->find({u, sc}) : nullptr;
}

// The outcome of the variable rules: no rule applies, no solution, or the binding
// of v (scope sv) to u (scope su) to make.
struct VarRule {
  enum What { NoRule, NoSolution, Bind } what;
  term v{};
  scope sv = 0;
  term u{};
  scope su = 0;
};

// The variable rules of unification and of the two matchings (the same for both
// families), on dereferenced sides. Variant rules differ by family and live with
// their worker.
VarRule var_rules(const Relation& rel, const Envs& envs, const Substs::t& s, term a, scope i, term b, scope j);

// The value pairs of equal field names, in name order; both states then hold their
// unpartnered fields as discarded.
std::vector<std::pair<term, term>> merge_fields(record_state& l, record_state& r);

// Which line of the rest step decides, once the fields are merged.
enum class RestStep {
  LeftRestAgainstRight,  // left rest against the right record
  Done,
  NoSolution,
  LeftAgainstRightRest,  // left record against the right rest
  BothAgainstFresh,      // both rests against the other side with a fresh row
};
RestStep rest_step(const record_state& l, const record_state& r);

// The fresh row constant of kind and type of the left state.
term fresh_row(const record_state& l);

}  // namespace tavrin::Unif::detail
