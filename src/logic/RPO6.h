// Recursive path ordering on first-order terms over a symbol precedence: each
// symbol compares its arguments left to right or as a multiset, by its status.
// Computed without tables by mutually recursive functions that stop at the first
// argument that settles the outcome. Type arguments take no part. Gt means that the
// first term is the greater.
//
// Precedence module P, as used by Make<P>: the operations of Precedence::Make over
// Symbol::t (t, compare, status).
#pragma once

#include <span>
#include <type_traits>
#include <variant>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/logic/OrderingTerms.h"
#include "src/logic/Precedence.h"
#include "src/terms/Symbol.h"

namespace tavrin::RPO6 {

template <class P>
struct Make {
  static_assert(std::is_same_v<typename P::sym, Symbol::t>, "terms carry toolkit symbols");
  using prec = typename P::t;
  using term = FOTerm::t;
  using Args = std::span<const term>;

  // The comparison, timed by the profiler "compare_rpo6". A failure leaves the
  // profiler entered.
  static Comparison::t compare_terms(const prec& p, term s, term t) {
    return Ordering::timed(Ordering::rpo6_profiler(), [&] { return rpo6(p, s, t); });
  }

  static Comparison::t rpo6(const prec& p, term s, term t) {
    using namespace FOTerm::Classic;
    if (s == t) return Comparison::Eq;
    const view_t vs = FOTerm::Classic::view(s);
    const view_t vt = FOTerm::Classic::view(t);
    const bool var_s = std::holds_alternative<Var>(vs);
    const bool var_t = std::holds_alternative<Var>(vt);
    if (var_t) {
      if (var_s) return Comparison::Incomparable;
      return FOTerm::var_occurs(t, s) ? Comparison::Gt : Comparison::Incomparable;
    }
    if (var_s) return FOTerm::var_occurs(s, t) ? Comparison::Lt : Comparison::Incomparable;
    const auto* bs = std::get_if<BVar>(&vs);
    const auto* bt = std::get_if<BVar>(&vt);
    if (bs != nullptr && bt != nullptr) {
      return bs->index == bt->index && FOTerm::ty(s) == FOTerm::ty(t) ? Comparison::Eq : Comparison::Incomparable;
    }
    const auto* as = std::get_if<App>(&vs);
    const auto* at = std::get_if<App>(&vt);
    if (as == nullptr || at == nullptr) return Comparison::Incomparable;
    return rpo6_composite(p, s, t, as->symbol, at->symbol, as->args, at->args);
  }

  static Comparison::t rpo6_composite(const prec& p, term s, term t, Symbol::t f, Symbol::t g, Args ss, Args ts) {
    const int c = P::compare(p, f, g);
    if (c > 0) return cMA(p, s, ts);
    if (c < 0) return Comparison::opp(cMA(p, t, ss));
    if (P::status(p, f) == Precedence::status_t::Multiset) return cMultiset(p, ss, ts);
    return cLMA(p, s, t, ss, ts);
  }

  // Whether s lies above every term of ts.
  static Comparison::t cMA(const prec& p, term s, Args ts) {
    for (std::size_t i = 0; i < ts.size(); ++i) {
      switch (rpo6(p, s, ts[i])) {
        case Comparison::Gt:
          continue;
        case Comparison::Lt:
        case Comparison::Eq:
          return Comparison::Lt;
        case Comparison::Incomparable:
          return Comparison::opp(alpha(p, ts.subspan(i + 1), s));
      }
    }
    return Comparison::Gt;
  }

  // Gt when some term of ss is equal to or above t, else Incomparable.
  static Comparison::t alpha(const prec& p, Args ss, term t) {
    for (const term& s : ss) {
      const Comparison::t r = rpo6(p, s, t);
      if (r == Comparison::Eq || r == Comparison::Gt) return Comparison::Gt;
    }
    return Comparison::Incomparable;
  }

  static Comparison::t cAA(const prec& p, term s, term t, Args ss, Args ts) {
    if (alpha(p, ss, t) == Comparison::Gt) return Comparison::Gt;
    return Comparison::opp(alpha(p, ts, s));
  }

  // Arguments left to right; lists of different lengths with an Eq common prefix
  // are an internal error.
  static Comparison::t cLMA(const prec& p, term s, term t, Args ss, Args ts) {
    for (std::size_t i = 0;; ++i) {
      if (i == ss.size() && i == ts.size()) return Comparison::Eq;
      TAVRIN_ASSERT(i < ss.size() && i < ts.size());
      switch (rpo6(p, ss[i], ts[i])) {
        case Comparison::Eq:
          continue;
        case Comparison::Gt:
          return cMA(p, s, ts.subspan(i + 1));
        case Comparison::Lt:
          return Comparison::opp(cMA(p, t, ss.subspan(i + 1)));
        case Comparison::Incomparable:
          return cAA(p, s, t, ss.subspan(i + 1), ts.subspan(i + 1));
      }
    }
  }

  static Comparison::t cMultiset(const prec& p, Args ss, Args ts) {
    return Ordering::compare_args_multiset([&p](const term& x, const term& y) { return rpo6(p, x, y); }, ss, ts);
  }
};

extern template struct Make<Precedence::Default>;

// The toolkit's precedences.
inline Comparison::t compare_terms(const Precedence::t& p, FOTerm::t s, FOTerm::t t) {
  return Make<Precedence::Default>::compare_terms(p, s, t);
}
inline Comparison::t rpo6(const Precedence::t& p, FOTerm::t s, FOTerm::t t) {
  return Make<Precedence::Default>::rpo6(p, s, t);
}

}  // namespace tavrin::RPO6
