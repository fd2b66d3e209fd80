// Symbol precedences: total orders on finite symbol sets built from an ordered
// list of constraints, with a weight and a status for every symbol.
//
// A constraint compares two symbols and may leave the pair open. The constraints
// are applied in list order through a partial order: each decides only the pairs
// that all earlier ones left open, and every decision is closed transitively at
// once. The symbols are handed to the partial order in ascending symbol order, so
// the pairs are visited, and any failure named, the same way on every run.
//
// Symbol traits S, as used by Make<S>:
//   using t = ...;                                  // copyable symbol type
//   static bool eq(const t&, const t&);
//   static std::size_t hash(const t&);              // equal symbols hash alike
//   static int cmp(const t&, const t&);             // total order
//   static std::int64_t key(const t&);              // a small number that tells the symbol
//                                                   // apart from all others, or -1
//   static t false_();  static t true_();           // the two truth constants
//   static void pp(Buffer&, const t&);              // printer
//   static void pp_debug(Buffer&, const t&);        // debug printer
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/logic/PartialOrder.h"
#include "src/terms/Seq.h"
#include "src/terms/Symbol.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Precedence {

// The debug section "precedence", child of "tavrin", made at start-up.
Util::Section::t& section();
void init();

enum class status : std::uint8_t { Multiset = 0, Lexicographic = 1 };
// The status type under a name that the operation `status` does not hide.
using status_t = status;

template <class S>
struct Make {
  using sym = typename S::t;
  using constr = std::function<Comparison::t(const sym&, const sym&)>;
  using weight_fun = std::function<int(const sym&)>;

  struct Hash {
    std::size_t operator()(const sym& x) const { return S::hash(x); }
  };
  struct Equal {
    bool operator()(const sym& x, const sym& y) const { return S::eq(x, y); }
  };
  using Index = std::unordered_map<sym, int, Hash, Equal>;
  using StatusSet = std::unordered_set<sym, Hash, Equal>;

  // An immutable precedence; updates share the parts they do not change.
  struct t {
    std::shared_ptr<const std::vector<sym>> snapshot;  // greatest first
    std::shared_ptr<const Index> index;                // position in the snapshot
    std::shared_ptr<const std::vector<int>> by_key;    // the same by S::key (-1: none), or null
    weight_fun weight;
    std::shared_ptr<const StatusSet> status;           // the Multiset symbols
    std::shared_ptr<const std::vector<constr>> constr_list;
    int uniform_weight = 0;  // when positive, every symbol's weight (weight is not called)
  };

  // Same snapshot, element by element.
  static bool eq(const t& p1, const t& p2) {
    const auto &a = *p1.snapshot, &b = *p2.snapshot;
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!S::eq(a[i], b[i])) return false;
    return true;
  }

  static const std::vector<sym>& snapshot(const t& p) { return *p.snapshot; }

  // Positive when a ranks above b: the raw difference of the positions (-1 for a
  // symbol without one, so such a symbol ranks above all others), else S::cmp.
  static int compare(const t& p, const sym& a, const sym& b) {
    if (S::eq(a, b)) return 0;
    int i = position(p, a).value_or(-1);
    int j = position(p, b).value_or(-1);
    if (j - i != 0) return j - i;
    return S::cmp(a, b);
  }

  static bool mem(const t& p, const sym& s) { return p.index->contains(s); }

  static status_t status(const t& p, const sym& s) {
    return !p.status->empty() && p.status->contains(s) ? status_t::Multiset : status_t::Lexicographic;
  }

  static int weight(const t& p, const sym& s) { return p.uniform_weight > 0 ? p.uniform_weight : p.weight(s); }

  // Adds the symbols of l: the old symbols keep their order, the new ones are
  // placed by the stored constraints. p itself when l adds nothing.
  static t add_list(const t& p, const std::vector<sym>& l) {
    if (std::all_of(l.begin(), l.end(), [&p](const sym& s) { return mem(p, s); })) return p;
    Util::debug(section(), 3, "add %a to the precedence", pp_arg(pp_snapshot, l));
    std::vector<constr> cs{Constr::of_list(*p.snapshot)};
    cs.insert(cs.end(), p.constr_list->begin(), p.constr_list->end());
    SymSet set(p.snapshot->begin(), p.snapshot->end());
    set.insert(l.begin(), l.end());
    auto snap = std::make_shared<const std::vector<sym>>(order_symbols(cs, set));
    Util::debug(section(), 3, "--> snapshot %a", pp_arg(pp_snapshot, *snap));
    return t{snap, mk_table(*snap), mk_by_key(*snap), p.weight, p.status, p.constr_list, p.uniform_weight};
  }

  static t add_seq(const t& p, const ::tavrin::Seq<sym>& s) { return add_list(p, reversed(s)); }

  static t declare_status(const t& p, const sym& s, status_t st) {
    bool present = p.status->contains(s);
    if ((st == status_t::Multiset) == present) return p;
    auto set = std::make_shared<StatusSet>(*p.status);
    if (present) {
      set->erase(s);
    } else {
      set->insert(s);
    }
    t res = p;
    res.status = std::move(set);
    return res;
  }

  struct Seq {
    // The snapshot, greatest first.
    static ::tavrin::Seq<sym> symbols(const t& p) {
      return [snap = p.snapshot](const std::function<void(const sym&)>& k) {
        for (const sym& s : *snap) k(s);
      };
    }
  };

  // "a > b > c".
  static void pp_snapshot(Buffer& b, const std::vector<sym>& l) { Util::pp_list(S::pp, b, l, " > "); }

  // The snapshot, " > " between symbols, "[M]" after each Multiset symbol.
  static void pp(Buffer& b, const t& p) { pp_with(S::pp, b, p); }
  static void pp_debug(Buffer& b, const t& p) { pp_with(S::pp_debug, b, p); }
  static std::string to_string(const t& p) { return Util::on_buffer(pp, p); }
  static void fmt(Formatter& f, const t& p) { f.string(to_string(p)); }

  // The callables behind invfreq and the position constraints, named so that
  // order_symbols can recognise them.
  struct InvFreq {
    std::shared_ptr<const Index> counts;
    Comparison::t operator()(const sym& a, const sym& b) const {
      auto ia = counts->find(a), ib = counts->find(b);
      if (ia == counts->end() || ib == counts->end()) return S::eq(a, b) ? Comparison::Eq : Comparison::Incomparable;
      if (ia->second == ib->second) return Comparison::Incomparable;
      return Comparison::of_total(static_cast<std::int64_t>(ib->second) - ia->second);
    }
  };
  struct ByPosition {
    std::shared_ptr<const Index> table;
    Comparison::t only_a, only_b;
    Comparison::t operator()(const sym& a, const sym& b) const {
      auto ia = table->find(a), ib = table->find(b);
      bool has_a = ia != table->end(), has_b = ib != table->end();
      if (has_a && has_b) return Comparison::of_total(static_cast<std::int64_t>(ib->second) - ia->second);
      if (has_a) return only_a;
      if (has_b) return only_b;
      return Comparison::Incomparable;
    }
  };

  // Constraint builders. "Earlier is greater" compares positions in a list, the
  // later place counting for a symbol listed twice.
  struct Constr {
    // An earlier cluster is greater; one cluster's symbols are equal.
    static constr cluster(const std::vector<std::vector<sym>>& clusters) {
      auto table = std::make_shared<Index>(7);
      for (std::size_t c = 0; c < clusters.size(); ++c)
        for (const sym& s : clusters[c]) (*table)[s] = static_cast<int>(c);
      return by_position(table, Comparison::Incomparable, Comparison::Incomparable);
    }

    static constr of_list(const std::vector<sym>& l) {
      return by_position(mk_table(l), Comparison::Incomparable, Comparison::Incomparable);
    }

    static constr of_precedence(const t& p) { return of_list(*p.snapshot); }

    // The higher arity is greater; equal arities are equal.
    static constr arity(std::function<int(const sym&)> ar) {
      return [ar = std::move(ar)](const sym& a, const sym& b) {
        const int arity_b = ar(b);
        const int arity_a = ar(a);
        return Comparison::of_total(static_cast<std::int64_t>(arity_a) - arity_b);
      };
    }

    // The symbol with fewer occurrences in s is greater; equal counts and
    // uncounted symbols leave the pair open (a symbol is equal to itself).
    static constr invfreq(const ::tavrin::Seq<sym>& s) {
      auto counts = std::make_shared<Index>(7);
      s([&counts](const sym& x) { ++(*counts)[x]; });
      return InvFreq{std::move(counts)};
    }

    // The listed symbols lie above every other one, earlier is greater.
    static constr max(const std::vector<sym>& l) { return by_position(mk_table(l), Comparison::Gt, Comparison::Lt); }

    // The listed symbols lie below every other one, earlier is greater.
    static constr min(const std::vector<sym>& l) { return by_position(mk_table(l), Comparison::Lt, Comparison::Gt); }

    static Comparison::t alpha(const sym& a, const sym& b) { return Comparison::of_total(S::cmp(a, b)); }

   private:
    // Both placed: earlier is greater; only a placed: only_a; only b: only_b.
    static constr by_position(std::shared_ptr<const Index> table, Comparison::t only_a, Comparison::t only_b) {
      return ByPosition{std::move(table), only_a, only_b};
    }
  };

  static int weight_modarity(const std::function<int(const sym&)>& arity, const sym& s) { return arity(s) + 4; }
  static int weight_constant(const sym&) { return 4; }

  static t set_weight(const t& p, weight_fun w) {
    t res = p;
    res.weight = std::move(w);
    res.uniform_weight = 0;
    return res;
  }

  // Orders the distinct symbols of l by cs, deciding open pairs in ascending
  // Symbol::cmp order whatever the order of l; Failure when the result is not total.
  static t create(std::optional<weight_fun> weight, const std::vector<constr>& cs, const std::vector<sym>& l) {
    const int uniform = weight ? 0 : weight_constant(sym{});
    weight_fun w = weight ? std::move(*weight) : weight_fun(weight_constant);
    SymSet set(l.begin(), l.end());
    auto snap = std::make_shared<const std::vector<sym>>(order_symbols(cs, set));
    auto index = mk_table(*snap);
    return t{snap, index, mk_by_key(*snap), std::move(w), std::make_shared<const StatusSet>(5),
             std::make_shared<const std::vector<constr>>(cs), uniform};
  }

  // create with the constraints stable-sorted by increasing key.
  static t create_sort(std::optional<weight_fun> weight, std::vector<std::pair<int, constr>> cs,
                       const std::vector<sym>& l) {
    std::stable_sort(cs.begin(), cs.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<constr> sorted;
    for (auto& c : cs) sorted.push_back(std::move(c.second));
    return create(std::move(weight), sorted, l);
  }

  // false and true lowest (false above true), the rest by S::cmp.
  static t default_(const std::vector<sym>& l) {
    return create(std::nullopt, {Constr::min({S::false_(), S::true_()}), Constr::alpha}, l);
  }

  static t default_seq(const ::tavrin::Seq<sym>& s) { return default_(reversed(s)); }

  static const std::vector<constr>& constr_list(const t& p) { return *p.constr_list; }

  // A new precedence over the old snapshot; declared statuses are dropped.
  static t with_constr_list(const t& p, const std::vector<constr>& cs) {
    t res = create(p.weight, cs, *p.snapshot);
    res.uniform_weight = p.uniform_weight;
    return res;
  }

  // The symbol's place in the snapshot (0 for the greatest), or none: between two
  // symbols that both have one, the smaller place ranks above.
  static std::optional<int> position(const t& p, const sym& s) {
    if (const std::int64_t k = S::key(s); k >= 0 && p.by_key) {
      const std::vector<int>& v = *p.by_key;
      if (k >= static_cast<std::int64_t>(v.size()) || v[static_cast<std::size_t>(k)] < 0) return std::nullopt;
      return v[static_cast<std::size_t>(k)];
    }
    auto it = p.index->find(s);
    if (it == p.index->end()) return std::nullopt;
    return it->second;
  }

 private:
  struct Less {
    bool operator()(const sym& a, const sym& b) const { return S::cmp(a, b) < 0; }
  };
  using SymSet = std::set<sym, Less>;
  using PO = PartialOrder::Make<S>;

  // Each symbol's 0-based place in l, the later place for a repeated one.
  static std::shared_ptr<const Index> mk_table(const std::vector<sym>& l) {
    auto table = std::make_shared<Index>(7);
    for (std::size_t i = 0; i < l.size(); ++i) (*table)[l[i]] = static_cast<int>(i);
    return table;
  }

  // mk_table for the symbols that have a key, as an array by key; null when the
  // keys are too sparse for one.
  static std::shared_ptr<const std::vector<int>> mk_by_key(const std::vector<sym>& l) {
    std::int64_t hi = -1;
    for (const sym& s : l) hi = std::max(hi, S::key(s));
    if (hi < 0 || hi > 4 * static_cast<std::int64_t>(l.size()) + 1024) return nullptr;
    auto v = std::make_shared<std::vector<int>>(static_cast<std::size_t>(hi + 1), -1);
    for (std::size_t i = 0; i < l.size(); ++i)
      if (const std::int64_t k = S::key(l[i]); k >= 0) (*v)[static_cast<std::size_t>(k)] = static_cast<int>(i);
    return v;
  }

  static std::vector<sym> order_symbols(const std::vector<constr>& cs, const SymSet& set) {
    if (std::optional<std::vector<sym>> ranked = order_ranked(cs, set)) return *std::move(ranked);
    typename PO::t po = PO::create(std::vector<sym>(set.begin(), set.end()));
    for (const constr& c : cs) PO::enrich(po, c);
    if (!PO::is_total(po)) {
      auto d = PO::is_total_details(po);
      TAVRIN_ASSERT(d.tag != PO::Details::total);
      const auto& [a, b] = *d.pair;
      const char* fmt = d.tag == PO::Details::eq ? "TavrinPrecedence: symbols %a and %a made equal"
                                                  : "TavrinPrecedence: symbols %a and %a not ordered by constraints";
      throw Failure(Util::sprintf(fmt, pp_arg(S::pp, a), pp_arg(S::pp, b)));
    }
    return PO::elements(po);
  }

  // The order that the partial order reaches for a list that begins with an
  // optional invfreq, then an optional min whose symbols are not counted, then
  // alpha, computed by sorting; nothing for any other list.
  //
  // After invfreq the counted symbols are ranked, a higher count lower, and no
  // other pair is decided; min puts its symbols below all others. alpha then
  // decides the open pairs row by row in symbol order. Row i of the least symbol
  // left fixes that symbol above exactly the symbols already below it and below
  // all the others, and no later decision crosses that cut. So, from the lowest
  // up: the min symbols (a later one lower), then the symbols in symbol order,
  // each counted one preceded by the counted symbols left with a higher count, in
  // descending count and then symbol order.
  static std::optional<std::vector<sym>> order_ranked(const std::vector<constr>& cs, const SymSet& set) {
    using AlphaFn = Comparison::t (*)(const sym&, const sym&);
    std::size_t k = 0;
    const InvFreq* freq = k < cs.size() ? cs[k].template target<InvFreq>() : nullptr;
    if (freq != nullptr) ++k;
    const ByPosition* low = k < cs.size() ? cs[k].template target<ByPosition>() : nullptr;
    if (low != nullptr && (low->only_a != Comparison::Lt || low->only_b != Comparison::Gt)) return std::nullopt;
    if (low != nullptr) ++k;
    if (k >= cs.size()) return std::nullopt;
    const AlphaFn* alpha = cs[k].template target<AlphaFn>();
    if (alpha == nullptr || *alpha != &Constr::alpha) return std::nullopt;

    const std::vector<sym> elems(set.begin(), set.end());
    const std::size_t n = elems.size();
    std::vector<int> count(n, -1), place(n, -1);
    std::vector<std::pair<int, std::size_t>> lowest;  // (place in min's list, index)
    std::vector<std::size_t> ranked;
    for (std::size_t i = 0; i < n; ++i) {
      if (freq != nullptr) {
        auto it = freq->counts->find(elems[i]);
        if (it != freq->counts->end()) count[i] = it->second;
      }
      if (low != nullptr) {
        auto it = low->table->find(elems[i]);
        if (it != low->table->end()) place[i] = it->second;
      }
      if (place[i] >= 0) {
        if (count[i] >= 0) return std::nullopt;
        lowest.emplace_back(place[i], i);
      } else if (count[i] >= 0) {
        ranked.push_back(i);
      }
    }
    std::sort(lowest.begin(), lowest.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
    std::stable_sort(ranked.begin(), ranked.end(), [&count](std::size_t x, std::size_t y) { return count[x] > count[y]; });

    std::vector<sym> out;  // lowest first
    out.reserve(n);
    for (const auto& l : lowest) out.push_back(elems[l.second]);
    std::vector<bool> done(n, false);
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (place[i] >= 0 || done[i]) continue;
      for (; count[i] >= 0 && next < ranked.size() && count[ranked[next]] > count[i]; ++next) {
        if (done[ranked[next]]) continue;
        done[ranked[next]] = true;
        out.push_back(elems[ranked[next]]);
      }
      done[i] = true;
      out.push_back(elems[i]);
    }
    std::reverse(out.begin(), out.end());
    return out;
  }

  static std::vector<sym> reversed(const ::tavrin::Seq<sym>& s) {
    std::vector<sym> l = seq_to_vector(s);
    std::reverse(l.begin(), l.end());
    return l;
  }

  template <class P>
  static void pp_with(P print, Buffer& b, const t& p) {
    Util::pp_list(
        [&p, &print](Buffer& out, const sym& s) {
          print(out, s);
          if (p.status->contains(s)) out += "[M]";
        },
        b, *p.snapshot, " > ");
  }
};

// The toolkit's symbols.
struct SymbolTraits {
  using t = Symbol::t;
  static bool eq(t a, t b) { return Symbol::eq(a, b); }
  // Symbols are interned, so the representation's address identifies one.
  static std::size_t hash(t a) {
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(a.rep()) >> 3) * 0x9E3779B97F4A7C15ull >> 16);
  }
  static int cmp(t a, t b) { return Symbol::cmp(a, b); }
  static std::int64_t key(t a) { return a.rep()->kind == Symbol::Case::Cst ? Symbol::id(a) : -1; }
  static t false_() { return Symbol::Base::false_; }
  static t true_() { return Symbol::Base::true_; }
  static void pp(Buffer& b, t s) { Symbol::pp(b, s); }
  static void pp_debug(Buffer& b, t s) { Symbol::pp(b, s); }
};

using Default = Make<SymbolTraits>;

// The operations of Default at the top level.
using t = Default::t;
using constr = Default::constr;
using Constr = Default::Constr;
inline bool eq(const t& p1, const t& p2) { return Default::eq(p1, p2); }
inline const std::vector<Symbol::t>& snapshot(const t& p) { return Default::snapshot(p); }
inline int compare(const t& p, Symbol::t a, Symbol::t b) { return Default::compare(p, a, b); }
inline bool mem(const t& p, Symbol::t s) { return Default::mem(p, s); }
inline std::optional<int> position(const t& p, Symbol::t s) { return Default::position(p, s); }
inline status_t status(const t& p, Symbol::t s) { return Default::status(p, s); }
inline int weight(const t& p, Symbol::t s) { return Default::weight(p, s); }
inline t add_list(const t& p, const std::vector<Symbol::t>& l) { return Default::add_list(p, l); }
inline t add_seq(const t& p, const tavrin::Seq<Symbol::t>& s) { return Default::add_seq(p, s); }
inline t declare_status(const t& p, Symbol::t s, status_t st) { return Default::declare_status(p, s, st); }
inline void pp_snapshot(Buffer& b, const std::vector<Symbol::t>& l) { Default::pp_snapshot(b, l); }
inline void pp_debug(Buffer& b, const t& p) { Default::pp_debug(b, p); }
inline void pp(Buffer& b, const t& p) { Default::pp(b, p); }
inline void fmt(Formatter& f, const t& p) { Default::fmt(f, p); }
inline std::string to_string(const t& p) { return Default::to_string(p); }
inline int weight_modarity(const std::function<int(const Symbol::t&)>& arity, Symbol::t s) {
  return Default::weight_modarity(arity, s);
}
inline int weight_constant(Symbol::t s) { return Default::weight_constant(s); }
inline t set_weight(const t& p, Default::weight_fun w) { return Default::set_weight(p, std::move(w)); }
inline t create(std::optional<Default::weight_fun> weight, const std::vector<constr>& cs,
                const std::vector<Symbol::t>& l) {
  return Default::create(std::move(weight), cs, l);
}
inline t create_sort(std::optional<Default::weight_fun> weight, std::vector<std::pair<int, constr>> cs,
                     const std::vector<Symbol::t>& l) {
  return Default::create_sort(std::move(weight), std::move(cs), l);
}
inline t default_(const std::vector<Symbol::t>& l) { return Default::default_(l); }
inline t default_seq(const tavrin::Seq<Symbol::t>& s) { return Default::default_seq(s); }
inline const std::vector<constr>& constr_list(const t& p) { return Default::constr_list(p); }
inline t with_constr_list(const t& p, const std::vector<constr>& cs) { return Default::with_constr_list(p, cs); }
namespace Seq {
inline tavrin::Seq<Symbol::t> symbols(const t& p) { return Default::Seq::symbols(p); }
}  // namespace Seq

}  // namespace tavrin::Precedence
