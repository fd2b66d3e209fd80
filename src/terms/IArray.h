// Immutable arrays: fixed-length sequences with constant-time indexed access whose
// contents never change once built. Operations that would change an array return
// a new one. Lists are std::vector.
#pragma once

#include <utility>
#include <vector>

#include "src/terms/Exn.h"
#include "src/terms/Seq.h"

namespace tavrin::IArray {

template <class T>
class t {
 public:
  t() = default;
  const T& operator[](size_t i) const { return v_[i]; }
  size_t size() const { return v_.size(); }
  auto begin() const { return v_.begin(); }
  auto end() const { return v_.end(); }

 private:
  explicit t(std::vector<T>&& v) : v_(std::move(v)) {}
  std::vector<T> v_;

  template <class U>
  friend t<U> of_array_unsafe(std::vector<U>&& a);
};

// Adopts the storage of a without copying; nothing else can then write to it.
template <class T>
t<T> of_array_unsafe(std::vector<T>&& a) {
  return t<T>(std::move(a));
}

namespace detail {

inline void check_length(long n) {
  if (n < 0 || static_cast<unsigned long>(n) > std::vector<char>().max_size()) throw InvalidArgument("Array.make");
}

template <class T>
void check_index(const t<T>& a, int i) {
  if (i < 0 || static_cast<size_t>(i) >= a.size()) throw InvalidArgument("index out of bounds");
}

}  // namespace detail

template <class T>
t<T> empty() {
  return t<T>();
}

template <class T>
t<T> of_list(const std::vector<T>& l) {
  return of_array_unsafe(std::vector<T>(l));
}

template <class T>
std::vector<T> to_list(const t<T>& a) {
  return std::vector<T>(a.begin(), a.end());
}

template <class T>
int length(const t<T>& a) {
  return static_cast<int>(a.size());
}

template <class T>
t<T> singleton(T x) {
  std::vector<T> v;
  v.push_back(std::move(x));
  return of_array_unsafe(std::move(v));
}

template <class T>
t<T> doubleton(T x, T y) {
  std::vector<T> v;
  v.push_back(std::move(x));
  v.push_back(std::move(y));
  return of_array_unsafe(std::move(v));
}

template <class T>
t<T> make(int n, const T& x) {
  detail::check_length(n);
  return of_array_unsafe(std::vector<T>(static_cast<size_t>(n), x));
}

// [f 0, ..., f (n-1)], f called in index order; f 0 runs before the length is
// checked, and not at all for n = 0.
template <class F>
auto init(int n, F f) -> t<decltype(f(0))> {
  using T = decltype(f(0));
  if (n == 0) return t<T>();
  T first = f(0);
  detail::check_length(n);
  std::vector<T> v;
  v.reserve(static_cast<size_t>(n));
  v.push_back(std::move(first));
  for (int i = 1; i < n; ++i) v.push_back(f(i));
  return of_array_unsafe(std::move(v));
}

template <class T>
const T& get(const t<T>& a, int i) {
  detail::check_index(a, i);
  return a[static_cast<size_t>(i)];
}

// A copy of a with x at index i; the index is checked after the copy.
template <class T>
t<T> set(const t<T>& a, int i, T x) {
  std::vector<T> v = to_list(a);
  detail::check_index(a, i);
  v[static_cast<size_t>(i)] = std::move(x);
  return of_array_unsafe(std::move(v));
}

template <class F, class T>
auto mapi(F f, const t<T>& a) -> t<decltype(f(0, a[0]))> {
  std::vector<decltype(f(0, a[0]))> v;
  v.reserve(a.size());
  for (size_t i = 0; i < a.size(); ++i) v.push_back(f(static_cast<int>(i), a[i]));
  return of_array_unsafe(std::move(v));
}

template <class F, class T>
auto map(F f, const t<T>& a) -> t<decltype(f(a[0]))> {
  return mapi([&f](int, const T& x) { return f(x); }, a);
}

template <class T>
t<T> append(const t<T>& a, const t<T>& b) {
  std::vector<T> v;
  v.reserve(a.size() + b.size());
  v.insert(v.end(), a.begin(), a.end());
  v.insert(v.end(), b.begin(), b.end());
  return of_array_unsafe(std::move(v));
}

template <class F, class T>
void iteri(F f, const t<T>& a) {
  for (size_t i = 0; i < a.size(); ++i) f(static_cast<int>(i), a[i]);
}

template <class F, class T>
void iter(F f, const t<T>& a) {
  for (const T& x : a) f(x);
}

template <class F, class Acc, class T>
Acc foldi(F f, Acc acc, const t<T>& a) {
  for (size_t i = 0; i < a.size(); ++i) acc = f(std::move(acc), static_cast<int>(i), a[i]);
  return acc;
}

template <class F, class Acc, class T>
Acc fold(F f, Acc acc, const t<T>& a) {
  for (const T& x : a) acc = f(std::move(acc), x);
  return acc;
}

// Stops at the first element for which p fails.
template <class P, class T>
bool for_all(P p, const t<T>& a) {
  for (const T& x : a)
    if (!p(x)) return false;
  return true;
}

// Stops at the first element for which p holds.
template <class P, class T>
bool exists(P p, const t<T>& a) {
  for (const T& x : a)
    if (p(x)) return true;
  return false;
}

// The elements in index order; the sequence keeps its own reference to a.
template <class T>
Seq<T> to_seq(const t<T>& a) {
  return [a](const std::function<void(const T&)>& k) {
    for (const T& x : a) k(x);
  };
}

template <class T>
t<T> of_seq(const Seq<T>& s) {
  return of_array_unsafe(seq_to_vector(s));
}

}  // namespace tavrin::IArray
