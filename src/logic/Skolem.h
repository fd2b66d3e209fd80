// The mutable state of one clausification run: fresh Skolem symbols and definition
// predicates declared in a signature, the next fresh variable index, Skolem terms
// reused across existential bodies that are variants, and the definitions of
// subformulas replaced by proxy atoms.
//
// Every fresh symbol takes its number from one counter, so names from the prefixes
// interleave (sk0, tavrin_prop__1, sk2); a name that the signature already holds is
// passed over, so a fresh symbol never shares a user symbol.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/terms/DBEnv.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Formula.h"
#include "src/terms/HOTerm.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Signature.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "src/terms/UtilDebug.h"

namespace tavrin::Skolem {

using form = Formula::FO::t;

enum class polarity { Pos, Neg, Both };

// Pos and Neg exchanged.
polarity negate(polarity p);

struct definition {
  Formula::FO::t form;
  // The definition predicate applied to the formula's loose type indices, then to
  // its free variables and its loose term indices: an atom of the proposition type.
  FOTerm::t proxy;
  // Shared by a definition and its closed twin.
  std::shared_ptr<Skolem::polarity> polarity;
};

struct ctx {
  std::string prefix;
  std::string prop_prefix;
  Type::t ty_prop;
  std::int64_t counter = 0;
  std::int64_t var_index = 0;
  // (existential body, Skolemised body), the newest last.
  std::vector<std::pair<form, form>> cache;
  std::map<form, definition, ScopedTerm::Less> defs;
  // One bit per identity number of a formula that has been a key of defs; a clear bit
  // answers that a formula has no definition without searching defs.
  std::vector<std::uint64_t> defined_ids;
  // The newest last.
  std::vector<definition> new_defs;
  Signature::t signature;
};

inline const std::string default_prefix = "tavrin_sk__";
inline const std::string default_prop_prefix = "tavrin_prop__";
inline const std::string default_ty_prefix = "__tavrin_ty";

// The proposition type defaults to $o.
ctx create(const Signature::t& signature, std::optional<Type::t> ty_prop = std::nullopt,
           const std::string& prefix = default_prefix, const std::string& prop_prefix = default_prop_prefix);
Signature::t to_signature(const ctx& c);

// A new symbol named prefix followed by the next counter value whose name the
// signature does not hold, declared with type ty.
Symbol::t fresh_sym_with(ctx& c, Type::t ty, const std::string& prefix);
Symbol::t fresh_sym(ctx& c, Type::t ty);
// A new symbol from the same counter, not declared.
Symbol::t fresh_ty_const(ctx& c, const std::string& prefix = default_ty_prefix);

// var_index becomes 1 + the greatest of itself and the indices of u's variables and
// of the type variables of its subterms' types.
void update_var(ctx& c, FOTerm::t u);
void clear_var(ctx& c);
// var_index, then incremented.
std::int64_t fresh_var(ctx& c);

// The loose indices filled from env, the remaining ones lowered by one; the result
// is a formula or a first-order term.
ScopedTerm::t apply(const DBEnv::t<ScopedTerm::t>& env, ScopedTerm::t u);
form instantiate(form f, FOTerm::t u);
form instantiate_ty(form f, Type::t ty);

// body (the body of an existential over ty, its variable the loose index 0) with
// the variable replaced by a Skolem term over the body's free variables; a body that
// is a variant of a cached one reuses the cached Skolem term.
form skolem_form(ctx& c, Type::t ty, form body);

bool has_definition(const ctx& c, form f);
// The proxy of f, made with its definition on first use; a later use with another
// polarity widens the definition's to Both.
FOTerm::t get_definition(ctx& c, polarity p, form f);
void remove_def(ctx& c, const definition& d);
// The definitions in the order of their formulas' identity numbers.
::tavrin::Seq<definition> all_definitions(const ctx& c);
// The definitions made since the last call, newest first; their entries leave defs.
std::vector<definition> pop_new_definitions(ctx& c);
bool has_new_definitions(const ctx& c);

// Failure "TavrinSkolem_ho: not implemented".
[[noreturn]] HOTerm::t skolem_ho(ctx& c, Type::t ty, HOTerm::t u);

Util::Section::t& section();

// Start-up: the debug section "skolem".
void init();

}  // namespace tavrin::Skolem
