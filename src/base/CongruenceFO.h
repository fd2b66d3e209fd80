// The congruence closure over first-order terms. The immediate subterms of a term
// are the arguments of a symbol application (type arguments are not subterms);
// every other term has none. Rebuilding a term with representatives of another
// type counts as not congruent.
#pragma once

#include <cstddef>
#include <variant>
#include <vector>

#include "src/base/Congruence.h"
#include "src/base/Exn.h"
#include "src/base/FOTerm.h"
#include "src/base/ScopedTerm.h"
#include "src/base/Type.h"

namespace tavrin::Congruence {

struct FOTerms {
  using t = FOTerm::t;
  using type_error = Type::Error;

  static bool eq(const t& a, const t& b) { return ScopedTerm::eq(a, b); }
  static std::size_t hash(const t& a) { return static_cast<std::size_t>(ScopedTerm::hash(a)); }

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

}  // namespace tavrin::Congruence
