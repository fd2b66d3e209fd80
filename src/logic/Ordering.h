// Simplification orderings on first-order terms: values, registry, memo cache and
// precedence changes.
//
// An ordering value bundles a comparison function, the precedence it works over,
// a memo cache of comparison results and a name. Four orderings exist: "kbo"
// (Knuth-Bendix), "rpo6" (recursive path ordering), "none" (only identical terms
// are related) and "subterm" (the strict subterm relation). A registry maps names
// to constructors.
//
// The memo cache is a direct-mapped array of slots keyed by the pair of terms, and
// is shared by an ordering and every ordering derived from it by a precedence
// change (which empties it). Each entry is stamped with the value it was computed
// for, and a lookup by another value is a miss: two values that share the array but
// not the precedence never see each other's results.
//
// Precedence module P, as used by Make<P>: the operations of Precedence::Make over
// Symbol::t (t, snapshot, compare, status, weight, add_list, add_seq, pp, default_).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/terms/Cache.h"
#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/Format.h"
#include "src/logic/KBO.h"
#include "src/logic/Precedence.h"
#include "src/logic/RPO6.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Ordering {

namespace detail {
// A stamp not handed out before.
std::uint64_t next_stamp();
}  // namespace detail

template <class P>
struct Make {
  using prec = typename P::t;
  using term = FOTerm::t;
  using compare_fun = std::function<Comparison::t(const prec&, term, term)>;

  struct entry {
    term a;
    term b;
    Comparison::t result;
    std::uint64_t stamp;  // of the ordering value that computed it
  };
  using cache_array = std::vector<std::optional<entry>>;

  struct t {
    std::shared_ptr<cache_array> cache;
    compare_fun compare;
    prec precedence;
    std::string name;
  };
  using constructor = std::function<t(const prec&)>;

  static Comparison::t compare(const t& o, term a, term b) { return o.compare(o.precedence, a, b); }
  static const prec& precedence(const t& o) { return o.precedence; }

  // The ordering over p, sharing o's cache, which is emptied, with a stamp of its
  // own. p must keep every consecutive pair of o's snapshot in strict order, else
  // InvalidArgument "TavrinOrdering.set_precedence" and o's cache is left as it was.
  static t set_precedence(const t& o, const prec& p) {
    if (!check_precedence(o.precedence, p)) throw InvalidArgument("TavrinOrdering.set_precedence");
    clear_cache(o);
    t res{o.cache, o.compare, p, o.name};
    if (const Memo* m = o.compare.template target<Memo>()) res.compare = Memo{m->cache, m->raw, detail::next_stamp()};
    return res;
  }

  template <class F>
  static t update_precedence(const t& o, F&& f) {
    const prec p = f(o.precedence);
    return set_precedence(o, p);
  }
  static t add_list(const t& o, const std::vector<Symbol::t>& l) { return set_precedence(o, P::add_list(o.precedence, l)); }
  static t add_seq(const t& o, const ::tavrin::Seq<Symbol::t>& s) {
    return set_precedence(o, P::add_seq(o.precedence, s));
  }

  static const std::string& name(const t& o) { return o.name; }

  static void clear_cache(const t& o) {
    for (auto& slot : *o.cache) slot.reset();
  }

  // "name(precedence)".
  static void pp(Buffer& b, const t& o) { bprintf(b, "%s(%a)", o.name, pp_arg(P::pp, o.precedence)); }
  static std::string to_string(const t& o) { return Util::on_buffer(pp, o); }
  static void fmt(Formatter& f, const t& o) { f.string(to_string(o)); }

  static t kbo(const prec& p) { return memoised(p, "kbo", &KBO::Make<P>::compare_terms); }
  static t rpo6(const prec& p) { return memoised(p, "rpo6", &RPO6::Make<P>::compare_terms); }

  // Eq for the same term, else Incomparable.
  static const t& none() {
    static const t o{small_cache(), [](const prec&, term a, term b) { return a == b ? Comparison::Eq : Comparison::Incomparable; },
                     P::default_({}), "none"};
    return o;
  }

  // Eq for the same term, Lt when a occurs in b, Gt when b occurs in a.
  static const t& subterm() {
    static const t o{small_cache(),
                     [](const prec&, term a, term b) {
                       if (a == b) return Comparison::Eq;
                       if (FOTerm::subterm(a, b)) return Comparison::Lt;
                       if (FOTerm::subterm(b, a)) return Comparison::Gt;
                       return Comparison::Incomparable;
                     },
                     P::default_({}), "subterm"};
    return o;
  }

  static t default_of_list(const std::vector<Symbol::t>& l) { return rpo6(P::default_(l)); }
  // rpo6 over the default precedence of p's symbols; p's order, weights and
  // statuses are not used.
  static t default_of_prec(const prec& p) { return default_of_list(P::snapshot(p)); }

  static t by_name(const std::string& name, const prec& p) {
    auto& reg = registry();
    auto it = reg.find(name);
    if (it == reg.end()) throw InvalidArgument("no such registered ordering: " + name);
    return it->second(p);
  }

  static void register_(const std::string& name, constructor c) {
    auto& reg = registry();
    if (reg.contains(name)) throw InvalidArgument("ordering name already used: " + name);
    reg.emplace(name, std::move(c));
  }

  // Makes the registry and the values none and subterm.
  static void init() {
    registry();
    none();
    subterm();
  }

 private:
  static constexpr std::size_t cache_size = 4096;

  // The memoised comparison of kbo and rpo6.
  struct Memo {
    std::shared_ptr<cache_array> cache;
    Comparison::t (*raw)(const prec&, term, term);
    std::uint64_t stamp;

    Comparison::t operator()(const prec& q, term a, term b) const {
      const std::int64_t h = Cache::combine_hash(ScopedTerm::hash(a), ScopedTerm::hash(b));
      std::optional<entry>& slot = (*cache)[static_cast<std::size_t>(h) % cache->size()];
      if (slot && slot->stamp == stamp && slot->a == a && slot->b == b) return slot->result;
      const Comparison::t r = raw(q, a, b);
      slot = entry{a, b, r, stamp};
      return r;
    }
  };

  static t memoised(const prec& p, const char* name, Comparison::t (*raw)(const prec&, term, term)) {
    auto cache = std::make_shared<cache_array>(cache_size);
    return t{cache, Memo{cache, raw, detail::next_stamp()}, p, name};
  }

  // The 5-slot array of none and subterm, which never read it.
  static const std::shared_ptr<cache_array>& small_cache() {
    static const auto c = std::make_shared<cache_array>(5);
    return c;
  }

  static std::unordered_map<std::string, constructor>& registry() {
    static auto* reg = [] {
      auto* r = new std::unordered_map<std::string, constructor>(5);
      r->emplace("rpo6", [](const prec& p) { return rpo6(p); });
      r->emplace("kbo", [](const prec& p) { return kbo(p); });
      r->emplace("none", [](const prec& p) { return set_precedence(none(), p); });
      r->emplace("subterm", [](const prec& p) { return set_precedence(subterm(), p); });
      return r;
    }();
    return *reg;
  }

  // Every consecutive pair of the old snapshot (greatest first) stays in strict
  // order under the new precedence.
  static bool check_precedence(const prec& old_p, const prec& new_p) {
    Util::debug(3, "check compatibility of %a with %a", pp_arg(P::pp, old_p), pp_arg(P::pp, new_p));
    const auto& snap = P::snapshot(old_p);
    for (std::size_t i = 0; i + 1 < snap.size(); ++i)
      if (P::compare(new_p, snap[i], snap[i + 1]) <= 0) return false;
    return true;
  }
};

using Default = Make<Precedence::Default>;
extern template struct Make<Precedence::Default>;

// The operations of Default at the top level.
using t = Default::t;
using constructor = Default::constructor;
inline Comparison::t compare(const t& o, FOTerm::t a, FOTerm::t b) { return Default::compare(o, a, b); }
inline const Precedence::t& precedence(const t& o) { return Default::precedence(o); }
inline t set_precedence(const t& o, const Precedence::t& p) { return Default::set_precedence(o, p); }
inline t update_precedence(const t& o, const std::function<Precedence::t(const Precedence::t&)>& f) {
  return Default::update_precedence(o, f);
}
inline t add_list(const t& o, const std::vector<Symbol::t>& l) { return Default::add_list(o, l); }
inline t add_seq(const t& o, const tavrin::Seq<Symbol::t>& s) { return Default::add_seq(o, s); }
inline const std::string& name(const t& o) { return Default::name(o); }
inline void clear_cache(const t& o) { Default::clear_cache(o); }
inline void pp(Buffer& b, const t& o) { Default::pp(b, o); }
inline std::string to_string(const t& o) { return Default::to_string(o); }
inline void fmt(Formatter& f, const t& o) { Default::fmt(f, o); }
inline t kbo(const Precedence::t& p) { return Default::kbo(p); }
inline t rpo6(const Precedence::t& p) { return Default::rpo6(p); }
inline const t& none() { return Default::none(); }
inline const t& subterm() { return Default::subterm(); }
inline t default_of_list(const std::vector<Symbol::t>& l) { return Default::default_of_list(l); }
inline t default_of_prec(const Precedence::t& p) { return Default::default_of_prec(p); }
inline t by_name(const std::string& name, const Precedence::t& p) { return Default::by_name(name, p); }
inline void register_(const std::string& name, constructor c) { Default::register_(name, std::move(c)); }

// Start-up: the profilers, then the registry and the values none and subterm of
// Default.
void init();

}  // namespace tavrin::Ordering
