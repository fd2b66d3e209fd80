// Persistent finite multisets with arbitrary-precision multiplicities, and the
// multiset extension of a partial order on their elements.
//
// A multiset is a list of (element, multiplicity) pairs sorted strictly increasing
// by the element order, every multiplicity positive.
//
// Element traits E, as used by Make<E>:
//   using t = ...;                                  // copyable element type
//   static int compare(const t&, const t&);         // total order; 0 = same element
#pragma once

#include <gmpxx.h>

#include <cstddef>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"
#include "src/terms/Format.h"
#include "src/terms/Seq.h"
#include "src/terms/UtilPrint.h"

namespace tavrin::Multiset {

// A multiplicity that does not fit a machine integer where one is needed.
class Overflow : public NamedException {
 public:
  Overflow() : NamedException("Overflow") {}
};

// The multiplicity as a machine integer, or Overflow.
inline long to_machine(const mpz_class& k) {
  if (!k.fits_slong_p()) throw Overflow();
  return k.get_si();
}

template <class E>
struct Make {
  using elt = typename E::t;
  using Pair = std::pair<elt, mpz_class>;

  class t {
   public:
    t() = default;

   private:
    friend struct Make;
    explicit t(std::vector<Pair> l) : l_(std::move(l)) {}
    std::vector<Pair> l_;
  };

  static inline const t empty{};

  static int size(const t& m) { return static_cast<int>(m.l_.size()); }

  static mpz_class cardinal(const t& m) {
    mpz_class n = 0;
    for (const auto& p : m.l_) n += p.second;
    return n;
  }

  static bool is_empty(const t& m) { return m.l_.empty(); }

  static bool mem(const t& m, const elt& x) { return position(m.l_, x).second; }

  static mpz_class find(const t& m, const elt& x) {
    auto [pos, found] = position(m.l_, x);
    return found ? m.l_[pos].second : mpz_class(0);
  }

  static t singleton(const elt& x) { return t({Pair(x, 1)}); }

  static t doubleton(const elt& x, const elt& y) { return add(singleton(x), y); }

  static t add(const t& m, const elt& x) { return add_coeff(m, x, mpz_class(1)); }

  // m with n more copies of x (n must not be negative); an absent x with n = 0
  // leaves m unchanged.
  static t add_coeff(const t& m, const elt& x, const mpz_class& n) {
    std::vector<Pair> l = m.l_;
    insert(l, x, n);
    return t(std::move(l));
  }

  static t union_(const t& m1, const t& m2) {
    return merge(m1, m2, [](const mpz_class& a, const mpz_class& b) { return a > b ? a : b; });
  }
  static t intersection(const t& m1, const t& m2) {
    return merge(m1, m2, [](const mpz_class& a, const mpz_class& b) { return a < b ? a : b; });
  }
  static t sum(const t& m1, const t& m2) {
    return merge(m1, m2, [](const mpz_class& a, const mpz_class& b) { return mpz_class(a + b); });
  }
  static t difference(const t& m1, const t& m2) {
    return merge(m1, m2, [](const mpz_class& a, const mpz_class& b) { return mpz_class(a - b); });
  }

  static t product(const mpz_class& n, const t& m) {
    return map_pairs(m, [&n](const elt&, const mpz_class& k) { return mpz_class(k * n); });
  }

  // Keeps the pairs (x, k) for which p(x, k) holds.
  template <class P>
  static t filter(P&& p, const t& m) {
    return map_pairs(m, [&p](const elt& x, const mpz_class& k) { return p(x, k) ? k : mpz_class(0); });
  }

  // Adds k copies of f(x) for every pair (x, k), in order, to an empty multiset.
  template <class F>
  static t map(F&& f, const t& m) {
    std::vector<Pair> l;
    for (const auto& [x, k] : m.l_) insert(l, f(x), k);
    return t(std::move(l));
  }

  // Each pair (x, k) becomes (x, f(x, k)); non-positive results are dropped.
  template <class F>
  static t map_coeff(F&& f, const t& m) {
    return map_pairs(m, [&f](const elt& x, const mpz_class& k) { return mpz_class(f(x, k)); });
  }

  // f(x, k) gives nothing (the pair is dropped) or a pair (y, k2), whose k2 copies
  // of y are added to the result.
  template <class F>
  static t filter_map(F&& f, const t& m) {
    std::vector<Pair> l;
    for (const auto& [x, k] : m.l_) {
      std::optional<Pair> r = f(x, k);
      if (r) insert(l, r->first, r->second);
    }
    return t(std::move(l));
  }

  // The union of f(x) over the distinct elements x of m, in order.
  template <class F>
  static t flat_map(F&& f, const t& m) {
    t acc;
    for (const auto& p : m.l_) acc = union_(acc, f(p.first));
    return acc;
  }

  struct Seq {
    // m with each element of s added once, in order.
    static t of_seq(const t& m, const ::tavrin::Seq<elt>& s) {
      std::vector<Pair> l = m.l_;
      s([&l](const elt& x) { insert(l, x, mpz_class(1)); });
      return t(std::move(l));
    }
    // Each element as many times as its multiplicity, in order.
    static ::tavrin::Seq<elt> to_seq(const t& m) {
      return [m](const std::function<void(const elt&)>& k) { Make::iter(k, m); };
    }
    static t of_coeffs(const t& m, const ::tavrin::Seq<Pair>& s) {
      std::vector<Pair> l = m.l_;
      s([&l](const Pair& p) { insert(l, p.first, p.second); });
      return t(std::move(l));
    }
    static ::tavrin::Seq<Pair> to_coeffs(const t& m) {
      return [m](const std::function<void(const Pair&)>& k) {
        for (const auto& p : m.l_) k(p);
      };
    }
  };

  // f(x) once per copy of x; Overflow for a multiplicity beyond a machine integer.
  template <class F>
  static void iter(F&& f, const t& m) {
    for (const auto& [x, k] : m.l_) {
      for (long i = to_machine(k); i > 0; --i) f(x);
    }
  }

  template <class F, class Acc>
  static Acc fold(F&& f, Acc acc, const t& m) {
    for (const auto& [x, k] : m.l_) {
      for (long i = to_machine(k); i > 0; --i) acc = f(std::move(acc), x);
    }
    return acc;
  }

  template <class F>
  static void iter_coeffs(F&& f, const t& m) {
    for (const auto& [x, k] : m.l_) f(x, k);
  }

  template <class F, class Acc>
  static Acc fold_coeffs(F&& f, Acc acc, const t& m) {
    for (const auto& [x, k] : m.l_) acc = f(std::move(acc), x, k);
    return acc;
  }

  template <class P>
  static bool for_all(P&& p, const t& m) {
    for (const auto& q : m.l_)
      if (!p(q.first)) return false;
    return true;
  }

  template <class P>
  static bool exists(P&& p, const t& m) {
    for (const auto& q : m.l_)
      if (p(q.first)) return true;
    return false;
  }

  // The smallest element; NotFound for the empty multiset.
  static elt choose(const t& m) {
    if (m.l_.empty()) throw NotFound();
    return m.l_.front().first;
  }

  static t of_list(const std::vector<elt>& l) { return of_array(std::span<const elt>(l)); }

  static t of_list_coeffs(const std::vector<Pair>& l) {
    std::vector<Pair> res;
    for (const auto& p : l) insert(res, p.first, p.second);
    return t(std::move(res));
  }

  static t of_array(std::span<const elt> a) {
    std::vector<Pair> res;
    for (const elt& x : a) insert(res, x, mpz_class(1));
    return t(std::move(res));
  }

  // The pairs, smallest element first.
  static const std::vector<Pair>& to_list(const t& m) { return m.l_; }

  static bool eq(const t& m1, const t& m2) {
    if (m1.l_.size() != m2.l_.size()) return false;
    for (std::size_t i = 0; i < m1.l_.size(); ++i) {
      if (E::compare(m1.l_[i].first, m2.l_[i].first) != 0 || m1.l_[i].second != m2.l_[i].second) return false;
    }
    return true;
  }

  // Removes the common part: an element on both sides stays only on the side with
  // the larger multiplicity, with the difference.
  static std::pair<t, t> cancel(const t& m1, const t& m2) {
    std::vector<Pair> a, b;
    const auto &l1 = m1.l_, &l2 = m2.l_;
    std::size_t i = 0, j = 0;
    while (i < l1.size() || j < l2.size()) {
      int c = i == l1.size() ? 1 : j == l2.size() ? -1 : E::compare(l1[i].first, l2[j].first);
      if (c < 0) {
        a.push_back(l1[i++]);
      } else if (c > 0) {
        b.push_back(l2[j++]);
      } else {
        if (l1[i].second > l2[j].second) a.emplace_back(l1[i].first, l1[i].second - l2[j].second);
        if (l1[i].second < l2[j].second) b.emplace_back(l2[j].first, l2[j].second - l1[i].second);
        ++i, ++j;
      }
    }
    return {t(std::move(a)), t(std::move(b))};
  }

  // A total order on multisets. Defined on the two increasing lists as: the order
  // of the tails decides, and only when they tie does the head step (multiplicities
  // of a shared element, else which side holds the smaller element); so the
  // deepest deciding step wins.
  static int compare(const t& m1, const t& m2) {
    const auto &l1 = m1.l_, &l2 = m2.l_;
    std::size_t i = 0, j = 0;
    int decided = 0;
    while (i < l1.size() && j < l2.size()) {
      int c = E::compare(l1[i].first, l2[j].first);
      int local;
      if (c == 0) {
        local = cmp(l1[i].second, l2[j].second);
        ++i, ++j;
      } else if (c < 0) {
        local = 1;
        ++i;
      } else {
        local = -1;
        ++j;
      }
      if (local != 0) decided = local < 0 ? -1 : 1;
    }
    if (i < l1.size()) return 1;
    if (j < l2.size()) return -1;
    return decided;
  }

  // The multiset extension of the element comparison f, after cancellation: each
  // left pair walks the remaining right pairs, removing those it dominates, until
  // it is dominated or absorbed; the walk rebuilds the right list as it goes.
  template <class F>
  static Comparison::t compare_partial(F&& f, const t& m1, const t& m2) {
    auto [a, b] = cancel(m1, m2);
    std::vector<Pair> right = std::move(b.l_);
    bool left_survives = false;
    for (const auto& left : a.l_) {
      const elt& x = left.first;
      mpz_class kx = left.second;
      std::vector<Pair> held;  // right pairs passed over, oldest first
      bool placed = false;
      for (std::size_t pos = 0; pos < right.size() && !placed; ++pos) {
        const mpz_class& ky = right[pos].second;
        switch (f(x, right[pos].first)) {
          case Comparison::Lt:
            right = rebuild(right, pos, held);
            placed = true;
            break;
          case Comparison::Eq:
            if (kx < ky) {
              right[pos].second = ky - kx;
              right = rebuild(right, pos, held);
              placed = true;
            } else if (kx == ky) {
              right = rebuild(right, pos + 1, held);
              placed = true;
            } else {
              kx -= ky;
            }
            break;
          case Comparison::Gt:
            break;
          case Comparison::Incomparable:
            held.push_back(right[pos]);
            break;
        }
      }
      if (!placed) {
        left_survives = true;
        right.assign(held.rbegin(), held.rend());
      }
    }
    if (!left_survives) return right.empty() ? Comparison::Eq : Comparison::Lt;
    return right.empty() ? Comparison::Gt : Comparison::Incomparable;
  }

  // No element y of m has f(x, y) = Lt.
  template <class F>
  static bool is_max(F&& f, const elt& x, const t& m) {
    for (const auto& p : m.l_)
      if (f(x, p.first) == Comparison::Lt) return false;
    return true;
  }

  // Calls k(x, kx) for each maximal element x, kx summing the multiplicities of
  // the elements found equal to it.
  template <class F, class K>
  static void max_seq(F&& f, const t& m, K&& k) {
    std::vector<Pair> candidates = m.l_;
    while (!candidates.empty()) {
      const elt x = candidates.front().first;
      mpz_class kx = candidates.front().second;
      std::vector<Pair> passed;  // oldest first
      bool dominated = false;
      for (std::size_t p = 1; p < candidates.size() && !dominated; ++p) {
        switch (f(x, candidates[p].first)) {
          case Comparison::Lt:
            passed.insert(passed.end(), candidates.begin() + static_cast<std::ptrdiff_t>(p), candidates.end());
            dominated = true;
            break;
          case Comparison::Eq:
            kx += candidates[p].second;
            break;
          case Comparison::Gt:
            break;
          case Comparison::Incomparable:
            passed.push_back(candidates[p]);
            break;
        }
      }
      if (dominated) {
        candidates = std::move(passed);
      } else {
        k(x, kx);
        candidates.assign(passed.rbegin(), passed.rend());
      }
    }
  }

  template <class F>
  static t max(F&& f, const t& m) {
    std::vector<Pair> l;
    max_seq(f, m, [&l](const elt& x, const mpz_class& k) { insert(l, x, k); });
    return t(std::move(l));
  }

  // The maximal elements of l, in reverse order of their yield by max_seq.
  template <class F>
  static std::vector<elt> max_l(F&& f, const std::vector<elt>& l) {
    std::vector<elt> res;
    max_seq(f, of_list(l), [&res](const elt& x, const mpz_class&) { res.push_back(x); });
    return std::vector<elt>(res.rbegin(), res.rend());
  }

  template <class F>
  static Comparison::t compare_partial_l(F&& f, const std::vector<elt>& l1, const std::vector<elt>& l2) {
    return compare_partial(f, of_list(l1), of_list(l2));
  }

  // "{x: k, y: k2}".
  template <class P>
  static void pp(P&& pp_elt, Buffer& b, const t& m) {
    b += '{';
    Util::pp_list([&pp_elt](Buffer& out, const Pair& p) { bprintf(out, "%a: %s", pp_arg(pp_elt, p.first), p.second.get_str()); },
                  b, m.l_);
    b += '}';
  }

 private:
  static int cmp(const mpz_class& a, const mpz_class& b) {
    int c = ::cmp(a, b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }

  // The position of the first pair not below x, and whether it holds x.
  static std::pair<std::size_t, bool> position(const std::vector<Pair>& l, const elt& x) {
    std::size_t pos = 0;
    while (pos < l.size()) {
      int c = E::compare(l[pos].first, x);
      if (c == 0) return {pos, true};
      if (c > 0) break;
      ++pos;
    }
    return {pos, false};
  }

  static void insert(std::vector<Pair>& l, const elt& x, const mpz_class& n) {
    TAVRIN_ASSERT(sgn(n) >= 0);
    auto [pos, found] = position(l, x);
    if (found) {
      l[pos] = Pair(x, l[pos].second + n);
    } else if (sgn(n) > 0) {
      l.insert(l.begin() + static_cast<std::ptrdiff_t>(pos), Pair(x, n));
    }
  }

  // One walk over both sorted lists, combining multiplicities by g (0 for an
  // absent side) and dropping non-positive results.
  template <class G>
  static t merge(const t& m1, const t& m2, G g) {
    const auto &l1 = m1.l_, &l2 = m2.l_;
    std::vector<Pair> out;
    const mpz_class zero = 0;
    std::size_t i = 0, j = 0;
    while (i < l1.size() || j < l2.size()) {
      int c = i == l1.size() ? 1 : j == l2.size() ? -1 : E::compare(l1[i].first, l2[j].first);
      Pair p = c < 0    ? Pair(l1[i].first, g(l1[i].second, zero))
               : c > 0  ? Pair(l2[j].first, g(zero, l2[j].second))
                        : Pair(l1[i].first, g(l1[i].second, l2[j].second));
      if (c <= 0) ++i;
      if (c >= 0) ++j;
      if (sgn(p.second) > 0) out.push_back(std::move(p));
    }
    return t(std::move(out));
  }

  // Each pair (x, k) becomes (x, g(x, k)); non-positive results are dropped.
  template <class G>
  static t map_pairs(const t& m, G g) {
    std::vector<Pair> out;
    for (const auto& [x, k] : m.l_) {
      mpz_class n = g(x, k);
      if (sgn(n) > 0) out.emplace_back(x, std::move(n));
    }
    return t(std::move(out));
  }

  // The right pairs from `from` on, reversed, then the held pairs newest first.
  static std::vector<Pair> rebuild(const std::vector<Pair>& right, std::size_t from, const std::vector<Pair>& held) {
    std::vector<Pair> out(right.rbegin(), right.rend() - static_cast<std::ptrdiff_t>(from));
    out.insert(out.end(), held.rbegin(), held.rend());
    return out;
  }
};

}  // namespace tavrin::Multiset
