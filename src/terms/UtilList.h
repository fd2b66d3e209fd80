// General helpers over lists (std::vector), arrays and byte strings. Where a helper
// calls a function of the caller, the order of the calls is part of its behaviour.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "src/terms/Exn.h"

namespace tavrin::Util {

// Element by element, the first non-zero result; a proper prefix is smaller.
template <class Cmp, class T>
int lexicograph(Cmp cmp, const std::vector<T>& l1, const std::vector<T>& l2) {
  size_t n = std::min(l1.size(), l2.size());
  for (size_t i = 0; i < n; ++i) {
    int c = cmp(l1[i], l2[i]);
    if (c != 0) return c;
  }
  if (l1.size() == l2.size()) return 0;
  return l1.size() < l2.size() ? -1 : 1;
}

// The first non-zero integer, else 0.
int lexicograph_combine(const std::vector<int>& l);

template <class Cmp, class T>
int opposite_order(Cmp cmp, const T& a, const T& b) {
  int c = cmp(a, b);
  return c == INT_MIN ? INT_MAX : -c;
}

// Element i; NotFound past the end, Failure("error in list_get") for a negative i.
template <class T>
const T& list_get(const std::vector<T>& l, std::int64_t i) {
  if (l.empty()) throw NotFound();
  if (i < 0) throw Failure("error in list_get");
  if (static_cast<std::uint64_t>(i) >= l.size()) throw NotFound();
  return l[static_cast<size_t>(i)];
}

namespace detail {
// Index checks shared by list_set and list_remove.
template <class T>
size_t checked_index(const std::vector<T>& l, std::int64_t i, const char* negative) {
  if (l.empty()) throw InvalidArgument("index too high");
  if (i < 0) throw Failure(negative);
  if (static_cast<std::uint64_t>(i) >= l.size()) throw InvalidArgument("index too high");
  return static_cast<size_t>(i);
}
}  // namespace detail

template <class T>
std::vector<T> list_set(const std::vector<T>& l, std::int64_t i, T x) {
  size_t k = detail::checked_index(l, i, "error in list_set");
  std::vector<T> out = l;
  out[k] = std::move(x);
  return out;
}

template <class T>
std::vector<T> list_remove(const std::vector<T>& l, std::int64_t i) {
  size_t k = detail::checked_index(l, i, "error in list_remove");
  std::vector<T> out = l;
  out.erase(out.begin() + static_cast<std::ptrdiff_t>(k));
  return out;
}

// f(i, x) for each element, in order; f is called from the last element to the first.
template <class T, class F>
auto list_mapi(const std::vector<T>& l, F f) {
  using R = std::decay_t<decltype(f(std::int64_t{0}, l.front()))>;
  std::vector<R> out;
  out.reserve(l.size());
  for (size_t k = l.size(); k-- > 0;) out.push_back(f(static_cast<std::int64_t>(k), l[k]));
  std::reverse(out.begin(), out.end());
  return out;
}

template <class T, class F>
void list_iteri(const std::vector<T>& l, F f) {
  for (size_t k = 0; k < l.size(); ++k) f(static_cast<std::int64_t>(k), l[k]);
}

// (element, index) pairs in order.
template <class T>
std::vector<std::pair<T, std::int64_t>> list_pos(const std::vector<T>& l) {
  std::vector<std::pair<T, std::int64_t>> out;
  out.reserve(l.size());
  for (size_t k = 0; k < l.size(); ++k) out.emplace_back(l[k], static_cast<std::int64_t>(k));
  return out;
}

template <class Eq, class T>
bool list_mem(Eq eq, const T& x, const std::vector<T>& l) {
  for (const T& y : l)
    if (eq(x, y)) return true;
  return false;
}

template <class Eq, class T>
bool list_subset(Eq eq, const std::vector<T>& l1, const std::vector<T>& l2) {
  for (const T& x : l1)
    if (!list_mem(eq, x, l2)) return false;
  return true;
}

// Keeps the last occurrence of each class, at its position.
template <class Eq, class T>
std::vector<T> list_uniq(Eq eq, const std::vector<T>& l) {
  std::vector<T> out;
  for (size_t k = 0; k < l.size(); ++k) {
    bool later = false;
    for (size_t j = k + 1; j < l.size() && !later; ++j) later = eq(l[k], l[j]);
    if (!later) out.push_back(l[k]);
  }
  return out;
}

// Merges two ascending lists; on a tie the head of l2 is dropped and the head of l1
// stays to meet the next head of l2. The result comes out in descending order.
template <class Cmp, class T>
std::vector<T> list_merge(Cmp cmp, const std::vector<T>& l1, const std::vector<T>& l2) {
  std::vector<T> out;
  out.reserve(l1.size() + l2.size());
  size_t i = 0, j = 0;
  while (i < l1.size() && j < l2.size()) {
    int c = cmp(l1[i], l2[j]);
    if (c < 0) {
      out.push_back(l1[i++]);
    } else if (c > 0) {
      out.push_back(l2[j++]);
    } else {
      ++j;
    }
  }
  out.insert(out.end(), l1.begin() + static_cast<std::ptrdiff_t>(i), l1.end());
  out.insert(out.end(), l2.begin() + static_cast<std::ptrdiff_t>(j), l2.end());
  std::reverse(out.begin(), out.end());
  return out;
}

// The elements of l1 not in l2, then l2.
template <class Eq, class T>
std::vector<T> list_union(Eq eq, const std::vector<T>& l1, const std::vector<T>& l2) {
  std::vector<T> out;
  for (const T& x : l1)
    if (!list_mem(eq, x, l2)) out.push_back(x);
  out.insert(out.end(), l2.begin(), l2.end());
  return out;
}

template <class Eq, class T>
std::vector<T> list_inter(Eq eq, const std::vector<T>& l1, const std::vector<T>& l2) {
  std::vector<T> out;
  for (const T& x : l1)
    if (list_mem(eq, x, l2)) out.push_back(x);
  return out;
}

// The first n elements and the rest; a negative n takes the whole list.
template <class T>
std::pair<std::vector<T>, std::vector<T>> list_split_at(std::int64_t n, const std::vector<T>& l) {
  size_t k = n < 0 ? l.size() : std::min(l.size(), static_cast<size_t>(n));
  auto mid = l.begin() + static_cast<std::ptrdiff_t>(k);
  return {std::vector<T>(l.begin(), mid), std::vector<T>(mid, l.end())};
}

// The first element satisfying p, with its index.
template <class P, class T>
std::optional<std::pair<std::int64_t, T>> list_find(P p, const std::vector<T>& l) {
  for (size_t k = 0; k < l.size(); ++k)
    if (p(l[k])) return std::make_pair(static_cast<std::int64_t>(k), l[k]);
  return std::nullopt;
}

// The values that f returns, in order; f returns an optional.
template <class F, class T>
auto list_fmap(F f, const std::vector<T>& l) {
  using R = typename std::decay_t<decltype(f(l.front()))>::value_type;
  std::vector<R> out;
  for (const T& x : l) {
    auto v = f(x);
    if (v) out.push_back(std::move(*v));
  }
  return out;
}

// The concatenation of the lists f(x), in order.
template <class F, class T>
auto list_flatmap(F f, const std::vector<T>& l) {
  using R = typename std::decay_t<decltype(f(l.front()))>::value_type;
  std::vector<R> out;
  for (const T& x : l) {
    auto piece = f(x);
    out.insert(out.end(), std::make_move_iterator(piece.begin()), std::make_move_iterator(piece.end()));
  }
  return out;
}

template <class T>
std::vector<T> list_take(std::int64_t n, const std::vector<T>& l) {
  if (l.empty()) return {};
  TAVRIN_ASSERT(n >= 0);
  return std::vector<T>(l.begin(), l.begin() + static_cast<std::ptrdiff_t>(std::min(l.size(), static_cast<size_t>(n))));
}

template <class T>
std::vector<T> list_drop(std::int64_t n, const std::vector<T>& l) {
  if (l.empty()) return {};
  TAVRIN_ASSERT(n >= 0);
  return std::vector<T>(l.begin() + static_cast<std::ptrdiff_t>(std::min(l.size(), static_cast<size_t>(n))), l.end());
}

// low, low+1, ..., high-1; low must not exceed high.
std::vector<std::int64_t> list_range(std::int64_t low, std::int64_t high);

// Left fold calling f(acc, i, x), first to last.
template <class F, class A, class T>
A list_foldi(F f, A acc, const std::vector<T>& l) {
  for (size_t k = 0; k < l.size(); ++k) acc = f(std::move(acc), static_cast<std::int64_t>(k), l[k]);
  return acc;
}

// n results of f(); the call for the last position comes first.
template <class F>
auto times(std::int64_t n, F f) {
  TAVRIN_ASSERT(n >= 0);
  std::vector<std::decay_t<decltype(f())>> out;
  out.reserve(static_cast<size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) out.push_back(f());
  std::reverse(out.begin(), out.end());
  return out;
}

// All pairs, built by prepending: the last pair comes first.
template <class A, class B>
std::vector<std::pair<A, B>> list_product(const std::vector<A>& l1, const std::vector<B>& l2) {
  std::vector<std::pair<A, B>> out;
  out.reserve(l1.size() * l2.size());
  for (size_t i = l1.size(); i-- > 0;)
    for (size_t j = l2.size(); j-- > 0;) out.emplace_back(l1[i], l2[j]);
  return out;
}

// Folds f(acc, x, y) over x in l1 (outer) and y in l2 (inner), first to last.
template <class A, class B, class Acc, class F>
Acc list_fold_product(const std::vector<A>& l1, const std::vector<B>& l2, Acc acc, F f) {
  for (const A& x : l1)
    for (const B& y : l2) acc = f(std::move(acc), x, y);
  return acc;
}

// The pairs (x, y) with x before y, built by prepending: the last pair comes first.
template <class T>
std::vector<std::pair<T, T>> list_diagonal(const std::vector<T>& l) {
  std::vector<std::pair<T, T>> out;
  for (size_t i = l.size(); i-- > 0;)
    for (size_t j = l.size(); j-- > i + 1;) out.emplace_back(l[i], l[j]);
  return out;
}

// The process's default pseudo-random generator.
std::mt19937_64& random_state();

// For i from 1 up, swaps a[i] with a[j], j uniform in [0, i).
template <class A>
void array_shuffle(A& a) {
  for (size_t i = 1; i < a.size(); ++i) {
    size_t j = std::uniform_int_distribution<size_t>(0, i - 1)(random_state());
    std::swap(a[i], a[j]);
  }
}

template <class T>
std::vector<T> list_shuffle(const std::vector<T>& l) {
  std::vector<T> a = l;
  array_shuffle(a);
  return a;
}

template <class F, class Acc, class A>
Acc array_foldi(F f, Acc acc, const A& a) {
  for (size_t i = 0; i < a.size(); ++i) acc = f(std::move(acc), static_cast<std::int64_t>(i), a[i]);
  return acc;
}

template <class P, class A>
bool array_forall(P p, const A& a) {
  for (size_t i = 0; i < a.size(); ++i)
    if (!p(a[i])) return false;
  return true;
}

// Arrays of different lengths raise InvalidArgument("array_forall2") before any test.
template <class P, class A1, class A2>
bool array_forall2(P p, const A1& a1, const A2& a2) {
  if (a1.size() != a2.size()) throw InvalidArgument("array_forall2");
  for (size_t i = 0; i < a1.size(); ++i)
    if (!p(a1[i], a2[i])) return false;
  return true;
}

template <class P, class A>
bool array_exists(P p, const A& a) {
  for (size_t i = 0; i < a.size(); ++i)
    if (p(a[i])) return true;
  return false;
}

// All elements but the one at index i, in descending index order.
template <class A>
auto array_except_idx(const A& a, std::int64_t i) {
  std::vector<std::decay_t<decltype(a[0])>> out;
  for (size_t k = a.size(); k-- > 0;)
    if (static_cast<std::int64_t>(k) != i) out.push_back(a[k]);
  return out;
}

// s1 from i1 to its end equals s2 from i2 on; InvalidArgument("index out of bounds")
// when s2 ends first or an index is negative.
bool str_sub(std::string_view s1, std::int64_t i1, std::string_view s2, std::int64_t i2);
// The pieces between the non-overlapping occurrences of sep, left to right.
std::vector<std::string> str_split(std::string_view sep, std::string_view s);
// The first index >= start at which sub occurs in s, or -1.
std::int64_t str_find(std::string_view sub, std::string_view s, std::int64_t start = 0);
std::string str_repeat(std::string_view s, std::int64_t n);
bool str_prefix(std::string_view pre, std::string_view s);

// Application and composition.
namespace Infix {

// f(x).
template <class X, class F>
decltype(auto) apply(X&& x, F&& f) {
  return std::forward<F>(f)(std::forward<X>(x));
}

// x -> g(f(x)).
template <class F, class G>
auto then(F f, G g) {
  return [f = std::move(f), g = std::move(g)](auto&& x) { return g(f(std::forward<decltype(x)>(x))); };
}

// x -> f(g(x)).
template <class F, class G>
auto after(F f, G g) {
  return [f = std::move(f), g = std::move(g)](auto&& x) { return f(g(std::forward<decltype(x)>(x))); };
}

}  // namespace Infix

}  // namespace tavrin::Util
