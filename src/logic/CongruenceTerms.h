// The congruence closures over the toolkit's terms: FO over first-order terms, HO
// over higher-order terms. Equality is identity of hash-consed terms. Rebuilding a
// term with representatives of another type counts as not congruent.
//
// FO: the immediate subterms are the arguments of a symbol application (type
// arguments are not subterms); every other term has none.
// HO: the immediate subterms are a lambda's body, an application's function and
// argument, a type application's function and a multiset's elements; variables,
// constants and records have none (a record is a leaf).
#pragma once

#include <cstddef>
#include <type_traits>
#include <variant>
#include <vector>

#include "src/logic/Congruence.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/HOTerm.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Type.h"

namespace tavrin::Congruence {

struct HashconsedTerms {
  using type_error = Type::Error;

  static bool eq(const ScopedTerm::t& a, const ScopedTerm::t& b) { return ScopedTerm::eq(a, b); }
  static std::size_t hash(const ScopedTerm::t& a) { return static_cast<std::size_t>(ScopedTerm::hash(a)); }
};

struct FOTerms : HashconsedTerms {
  using t = FOTerm::t;

  static std::vector<t> subterms(const t& u) {
    const FOTerm::Classic::view_t v = FOTerm::Classic::view(u);
    if (const auto* app = std::get_if<FOTerm::Classic::App>(&v)) return {app->args.begin(), app->args.end()};
    return {};
  }

  // The head of an application over the new arguments; the term itself for none.
  static t update_subterms(const t& u, const std::vector<t>& l) {
    const FOTerm::view_t v = FOTerm::view(u);
    if (const auto* app = std::get_if<FOTerm::App>(&v); app != nullptr && app->args.size() == l.size()) {
      return FOTerm::app(app->head, l);
    }
    TAVRIN_ASSERT(l.empty());
    return u;
  }
};

using FO = Make<FOTerms>;

struct HOTerms : HashconsedTerms {
  using t = HOTerm::t;

  static std::vector<t> subterms(const t& u) {
    return std::visit(
        [](const auto& v) -> std::vector<t> {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, HOTerm::Lambda>) {
            return {v.body};
          } else if constexpr (std::is_same_v<V, HOTerm::At>) {
            return {v.fn, v.arg};
          } else if constexpr (std::is_same_v<V, HOTerm::TyAt>) {
            return {v.fn};
          } else if constexpr (std::is_same_v<V, HOTerm::Multiset>) {
            return {v.elements.begin(), v.elements.end()};
          } else {
            return {};
          }
        },
        HOTerm::view(u));
  }

  static t update_subterms(const t& u, const std::vector<t>& l) {
    return std::visit(
        [&u, &l](const auto& v) -> t {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, HOTerm::Lambda>) {
            TAVRIN_ASSERT(l.size() == 1);
            return HOTerm::_mk_lambda(v.varty, l[0]);
          } else if constexpr (std::is_same_v<V, HOTerm::At>) {
            TAVRIN_ASSERT(l.size() == 2);
            return HOTerm::at(l[0], l[1]);
          } else if constexpr (std::is_same_v<V, HOTerm::TyAt>) {
            TAVRIN_ASSERT(l.size() == 1);
            return HOTerm::tyat(l[0], v.ty);
          } else if constexpr (std::is_same_v<V, HOTerm::Multiset>) {
            return HOTerm::multiset(v.elem, l);
          } else {
            TAVRIN_ASSERT(l.empty());
            return u;
          }
        },
        HOTerm::view(u));
  }
};

using HO = Make<HOTerms>;

}  // namespace tavrin::Congruence
