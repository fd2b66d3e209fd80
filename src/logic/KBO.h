// Knuth-Bendix ordering on first-order terms over a symbol precedence, computed by
// Löchner's tupled method: one pass over both terms accumulates at once the weight
// difference, the balance of variable occurrences (the variable condition) and the
// lexicographic or multiset comparison of the arguments.
//
// Weights: a variable or bound variable 1, a symbol its precedence weight (which
// must be positive); type arguments weigh nothing and are never compared. Gt means
// that the first term is the greater.
//
// Precedence module P, as used by Make<P>: the operations of Precedence::Make over
// Symbol::t (t, compare, status, weight).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/logic/OrderingTerms.h"
#include "src/logic/Precedence.h"
#include "src/terms/Symbol.h"

namespace tavrin::KBO {

template <class P>
struct Make {
  static_assert(std::is_same_v<typename P::sym, Symbol::t>, "terms carry toolkit symbols");
  using prec = typename P::t;
  using term = FOTerm::t;
  using Args = std::span<const term>;

  // The comparison, timed by the profiler "compare_kbo". A failure leaves the
  // profiler entered.
  static Comparison::t compare_terms(const prec& p, term a, term b) {
    return Ordering::timed(Ordering::kbo_profiler(), [&] { return kbo(p, a, b); });
  }

  static Comparison::t kbo(const prec& p, term a, term b) {
    if (a == b) return Comparison::Eq;
    if (FOTerm::is_ground(a) && FOTerm::is_ground(b)) return kbo_ground(p, a, b);
    Run run{p, mk_balance(a, b)};
    return run.tckbo(0, a, b).second;
  }

  // kbo on two terms the caller knows to be ground.
  static Comparison::t kbo_ground(const prec& p, term a, term b) {
    if (a == b) return Comparison::Eq;
    Ground g{p};
    const Res r = g.tckbo(0, a, b);
    if (g.plain) return r.second;
    Run run{p, mk_balance(a, b)};
    return run.tckbo(0, a, b).second;
  }

  // counts[i - offset] is the number of occurrences of the variable of index i met
  // on the left minus those met on the right; pos_counter and neg_counter count the
  // variables whose count is positive, respectively negative. Variables are told
  // apart by index alone.
  struct balance {
    std::int64_t offset = 0;
    std::int64_t pos_counter = 0;
    std::int64_t neg_counter = 0;
    std::vector<std::int64_t> counts;
  };

  // Covers every variable index of a and b, and 0; no array for two ground terms.
  static balance mk_balance(term a, term b) {
    balance bal;
    if (FOTerm::is_ground(a) && FOTerm::is_ground(b)) return bal;
    const ::tavrin::Seq<term> va = FOTerm::Seq::vars(a);
    const ::tavrin::Seq<term> vb = FOTerm::Seq::vars(b);
    const ::tavrin::Seq<term> both = [&va, &vb](const std::function<void(const term&)>& k) {
      va(k);
      vb(k);
    };
    const std::int64_t lo = FOTerm::Seq::min_var(both);
    const std::int64_t hi = FOTerm::Seq::max_var(both);
    bal.offset = lo;
    bal.counts.assign(static_cast<std::size_t>(hi - lo + 1), 0);
    return bal;
  }

  static void add_pos_var(balance& bal, std::int64_t x) {
    std::int64_t& v = count(bal, x);
    if (v == 0) {
      ++bal.pos_counter;
    } else if (v == -1) {
      --bal.neg_counter;
    }
    ++v;
  }

  static void add_neg_var(balance& bal, std::int64_t x) {
    std::int64_t& v = count(bal, x);
    if (v == 0) {
      ++bal.neg_counter;
    } else if (v == 1) {
      --bal.pos_counter;
    }
    --v;
  }

  static std::int64_t _weight(const prec& p, Symbol::t f) {
    const int w = P::weight(p, f);
    TAVRIN_ASSERT(w > 0);
    return w;
  }

 private:
  enum class Side { Left, Right };
  // (weight balance, comparison)
  using Res = std::pair<std::int64_t, Comparison::t>;

  static std::int64_t& count(balance& bal, std::int64_t x) {
    const std::int64_t i = x - bal.offset;
    TAVRIN_ASSERT(i >= 0 && i < static_cast<std::int64_t>(bal.counts.size()));
    return bal.counts[static_cast<std::size_t>(i)];
  }

  // The head symbol and arguments of a constant or of a constant applied to
  // arguments; false for any other node (type arguments included).
  static bool plain_app(term u, Symbol::t& f, Args& args) {
    using ScopedTerm::Node;
    if (u.node() == Node::Const) {
      f = u.symbol();
      args = {};
      return true;
    }
    if (u.node() == Node::App && u.head().node() == Node::Const) {
      f = u.head().symbol();
      args = u.args();
      return true;
    }
    return false;
  }

  // The pass of Run over two ground terms made of plain applications alone, read
  // off the nodes, with no variable to count: each step gives what Run's gives.
  // Any other node, or a symbol of multiset status, clears `plain` and the result
  // is then meaningless (Run decides instead).
  struct Ground {
    const prec& p;
    bool plain = true;

    std::int64_t weigh(std::int64_t wb, term t, std::int64_t sign) {
      Symbol::t f;
      Args args;
      if (!plain_app(t, f, args)) {
        plain = false;
        return wb;
      }
      wb += sign * _weight(p, f);
      for (const term& u : args) wb = weigh(wb, u, sign);
      return wb;
    }

    std::int64_t weigh_both(std::int64_t wb, Args ss, Args ts) {
      for (const term& u : ss) wb = weigh(wb, u, 1);
      for (const term& u : ts) wb = weigh(wb, u, -1);
      return wb;
    }

    Res tckbo(std::int64_t wb, term a, term b) {
      if (a == b) return {wb, Comparison::Eq};
      Symbol::t f, g;
      Args ss, ts;
      if (!plain_app(a, f, ss) || !plain_app(b, g, ts)) {
        plain = false;
        return {wb, Comparison::Incomparable};
      }
      Comparison::t rec = Comparison::Incomparable;
      if (Symbol::eq(f, g)) {
        if (P::status(p, f) == Precedence::status_t::Multiset || ss.size() != ts.size()) {
          plain = false;
          return {wb, Comparison::Incomparable};
        }
        rec = Comparison::Eq;
        for (std::size_t i = 0; i < ss.size() && plain; ++i) {
          const auto [wb1, r] = tckbo(wb, ss[i], ts[i]);
          wb = wb1;
          if (r != Comparison::Eq) {
            wb = weigh_both(wb, ss.subspan(i + 1), ts.subspan(i + 1));
            rec = r;
            break;
          }
        }
      } else {
        wb = weigh_both(wb, ss, ts);
      }
      wb += _weight(p, f) - _weight(p, g);
      if (wb > 0) return {wb, Comparison::Gt};
      if (wb < 0) return {wb, Comparison::Lt};
      const int c = P::compare(p, f, g);
      if (c > 0) return {wb, Comparison::Gt};
      if (c < 0) return {wb, Comparison::Lt};
      return {wb, rec};
    }
  };

  // One comparison: the precedence and the balance shared by every step.
  struct Run {
    const prec& p;
    balance bal;

    // Adds t's weight on the left side, subtracts it on the right, counting its
    // variables; the flag tells whether a variable of index x occurs in t.
    std::pair<std::int64_t, bool> balance_weight(std::int64_t wb, term t, std::int64_t x, Side side) {
      const std::int64_t sign = side == Side::Left ? 1 : -1;
      const FOTerm::Classic::view_t v = FOTerm::Classic::view(t);
      if (const auto* var = std::get_if<FOTerm::Classic::Var>(&v)) {
        if (side == Side::Left) {
          add_pos_var(bal, var->index);
        } else {
          add_neg_var(bal, var->index);
        }
        return {wb + sign, var->index == x};
      }
      if (std::holds_alternative<FOTerm::Classic::BVar>(v)) return {wb + sign, false};
      const auto* app = std::get_if<FOTerm::Classic::App>(&v);
      TAVRIN_ASSERT(app != nullptr);
      return balance_weight_rec(wb + sign * _weight(p, app->symbol), app->args, x, side, false);
    }

    std::pair<std::int64_t, bool> balance_weight_rec(std::int64_t wb, Args ts, std::int64_t x, Side side, bool occ) {
      for (const term& t : ts) {
        auto [wb1, o] = balance_weight(wb, t, x, side);
        wb = wb1;
        occ = occ || o;
      }
      return {wb, occ};
    }

    // Weighs ss on the left, then ts on the right.
    std::int64_t weigh_both(std::int64_t wb, Args ss, Args ts) {
      wb = balance_weight_rec(wb, ss, 0, Side::Left, false).first;
      return balance_weight_rec(wb, ts, 0, Side::Right, false).first;
    }

    Res tckbo(std::int64_t wb, term a, term b) {
      using namespace FOTerm::Classic;
      if (a == b) return {wb, Comparison::Eq};
      const view_t va = FOTerm::Classic::view(a);
      const view_t vb = FOTerm::Classic::view(b);
      if (std::holds_alternative<NonFO>(va) || std::holds_alternative<NonFO>(vb)) return {wb, Comparison::Incomparable};
      const auto* xa = std::get_if<Var>(&va);
      const auto* xb = std::get_if<Var>(&vb);
      if (xa != nullptr && xb != nullptr) {
        add_pos_var(bal, xa->index);
        add_neg_var(bal, xb->index);
        return {wb, Comparison::Incomparable};
      }
      if (xa != nullptr) {
        add_pos_var(bal, xa->index);
        auto [wb1, occ] = balance_weight(wb, b, xa->index, Side::Right);
        return {wb1 + 1, occ ? Comparison::Lt : Comparison::Incomparable};
      }
      if (xb != nullptr) {
        add_neg_var(bal, xb->index);
        auto [wb1, occ] = balance_weight(wb, a, xb->index, Side::Left);
        return {wb1 - 1, occ ? Comparison::Gt : Comparison::Incomparable};
      }
      const auto* ba = std::get_if<BVar>(&va);
      const auto* bb = std::get_if<BVar>(&vb);
      if (ba != nullptr && bb != nullptr) return {wb, ba->index == bb->index ? Comparison::Eq : Comparison::Incomparable};
      if (ba != nullptr) return {balance_weight(wb, b, 0, Side::Right).first + 1, Comparison::Lt};
      if (bb != nullptr) return {balance_weight(wb, a, 0, Side::Left).first - 1, Comparison::Gt};
      const auto& fa = std::get<App>(va);
      const auto& gb = std::get<App>(vb);
      return tckbo_composite(wb, fa.symbol, gb.symbol, fa.args, gb.args);
    }

    // The counters are read after both argument lists have been walked.
    Res tckbo_composite(std::int64_t wb, Symbol::t f, Symbol::t g, Args ss, Args ts) {
      const auto [wb1, rec] = tckbo_rec(wb, f, g, ss, ts);
      const std::int64_t wb2 = wb1 + _weight(p, f) - _weight(p, g);
      const Comparison::t gt_result = bal.neg_counter == 0 ? Comparison::Gt : Comparison::Incomparable;
      const Comparison::t lt_result = bal.pos_counter == 0 ? Comparison::Lt : Comparison::Incomparable;
      if (wb2 > 0) return {wb2, gt_result};
      if (wb2 < 0) return {wb2, lt_result};
      const int c = P::compare(p, f, g);
      if (c > 0) return {wb2, gt_result};
      if (c < 0) return {wb2, lt_result};
      TAVRIN_ASSERT(ss.size() == ts.size());
      switch (rec) {
        case Comparison::Eq:
          return {wb2, Comparison::Eq};
        case Comparison::Gt:
          return {wb2, gt_result};
        case Comparison::Lt:
          return {wb2, lt_result};
        case Comparison::Incomparable:
          break;
      }
      return {wb2, Comparison::Incomparable};
    }

    // With different heads the arguments are only weighed.
    Res tckbo_rec(std::int64_t wb, Symbol::t f, Symbol::t g, Args ss, Args ts) {
      if (Symbol::eq(f, g)) {
        if (P::status(p, f) == Precedence::status_t::Multiset) return tckbocommute(wb, ss, ts);
        return tckbolex(wb, ss, ts);
      }
      return {weigh_both(wb, ss, ts), Comparison::Incomparable};
    }

    // Arguments after the first pair that is not Eq are only weighed.
    Res tckbolex(std::int64_t wb, Args ss, Args ts) {
      for (std::size_t i = 0;; ++i) {
        if (i == ss.size() && i == ts.size()) return {wb, Comparison::Eq};
        if (i == ss.size() || i == ts.size()) throw Failure("different arities in lexicographic comparison");
        const auto [wb1, r] = tckbo(wb, ss[i], ts[i]);
        if (r != Comparison::Eq) return {weigh_both(wb1, ss.subspan(i + 1), ts.subspan(i + 1)), r};
        wb = wb1;
      }
    }

    // Each pair of arguments is a separate, complete comparison.
    Res tckbocommute(std::int64_t wb, Args ss, Args ts) {
      const prec& q = p;
      const Comparison::t r =
          Ordering::compare_args_multiset([&q](const term& x, const term& y) { return kbo(q, x, y); }, ss, ts);
      return {weigh_both(wb, ss, ts), r};
    }
  };
};

extern template struct Make<Precedence::Default>;

// The toolkit's precedences.
inline Comparison::t compare_terms(const Precedence::t& p, FOTerm::t a, FOTerm::t b) {
  return Make<Precedence::Default>::compare_terms(p, a, b);
}
inline Comparison::t kbo(const Precedence::t& p, FOTerm::t a, FOTerm::t b) {
  return Make<Precedence::Default>::kbo(p, a, b);
}

}  // namespace tavrin::KBO
