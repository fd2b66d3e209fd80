// Results of comparing two objects under a partial order, and combinators that
// build comparisons out of several criteria.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrin::Comparison {

enum class t : std::uint8_t { Lt, Eq, Gt, Incomparable };
using enum t;

// "=<=", "===", "=>=", "=?=".
std::string to_string(t c);

// Merges two verdicts about the same pair; contradicting verdicts raise
// InvalidArgument("inconsistent comparisons").
t combine(t c1, t c2);

// Swaps Lt and Gt.
t opp(t c);

// Lt -1, Eq 0, Gt 1, Incomparable 0.
int to_total(t c);

// Eq for 0, Gt for positive, Lt for negative.
t of_total(std::int64_t n);

// c2 when c1 is Incomparable, else c1.
t lexico(t c1, t c2);

// The same as lexico.
inline t operator|(t c1, t c2) { return lexico(c1, c2); }

// A comparison function that runs f, and g only when f gives Eq.
template <class F, class G>
auto then_cmp(F f, G g) {
  return [f = std::move(f), g = std::move(g)](const auto& x, const auto& y) -> t {
    t c = f(x, y);
    if (c != Eq) return c;
    return g(x, y);
  };
}

// A chain of comparison functions. Each link runs its comparison; on Incomparable
// the next link's comparison runs, on any other result that result is handed down
// the chain through each remaining link's `decided`, which the final link returns
// unchanged.
template <class A, class B = A>
struct Chain {
  std::function<t(const A&, const B&)> run;
  std::function<t(t, const A&, const B&)> decided;
};

// The final link of a chain, from a comparison function.
template <class A, class B = A>
Chain<A, B> last(std::function<t(const A&, const B&)> f) {
  return Chain<A, B>{std::move(f), [](t res, const A&, const B&) { return res; }};
}

// Puts f in front of the chain rest.
template <class A, class B = A>
Chain<A, B> then_chain(std::function<t(const A&, const B&)> f, Chain<A, B> rest) {
  auto decided = rest.decided;
  return Chain<A, B>{[f = std::move(f), rest = std::move(rest)](const A& x, const B& y) -> t {
                       t c = f(x, y);
                       if (c == Incomparable) return rest.run(x, y);
                       return rest.decided(c, x, y);
                     },
                     std::move(decided)};
}

// Runs the chain on x and y.
template <class A, class B>
t call(const Chain<A, B>& chain, const A& x, const B& y) {
  return chain.run(x, y);
}

// True when every x of l2 has some y of l1 with f(y, x) == Gt; l2 scanned in order,
// stopping at the first x without such a y.
template <class F, class T1, class T2>
bool dominates(F f, const std::vector<T1>& l1, const std::vector<T2>& l2) {
  for (const T2& x : l2) {
    bool found = false;
    for (const T1& y : l1) {
      if (f(y, x) == Gt) {
        found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace tavrin::Comparison
