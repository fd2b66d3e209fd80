// De Bruijn environments: the values given to bound variables. Slot 0 belongs to the
// innermost enclosing binder; each slot holds a value or is empty (the variable stays
// bound). Environments are persistent: push costs O(1) and shares the old slots.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "src/terms/ConsList.h"
#include "src/terms/Exn.h"

namespace tavrin::DBEnv {

template <class V>
struct t {
  std::int64_t size = 0;
  ConsList<std::optional<V>> stack;  // slot 0 first
};

namespace detail {
inline void check_index(std::int64_t n) {
  if (n < 0) throw InvalidArgument("DBEnv: negative index");
}
// The slot list with n cells popped, n <= size.
template <class V>
const ConsList<std::optional<V>>* drop(const t<V>& e, std::int64_t n) {
  const ConsList<std::optional<V>>* l = &e.stack;
  for (std::int64_t i = 0; i < n; ++i) l = &l->tail();
  return l;
}
// Rebuilds the slots `front` (slot 0 first) in front of `rest`.
template <class V>
ConsList<std::optional<V>> rebuild(std::vector<std::optional<V>>& front, ConsList<std::optional<V>> rest) {
  for (auto it = front.rbegin(); it != front.rend(); ++it)
    rest = ConsList<std::optional<V>>::cons(std::move(*it), std::move(rest));
  return rest;
}
}  // namespace detail

template <class V>
inline const t<V> empty{};

template <class V>
bool is_empty(const t<V>& e) {
  return e.size == 0;
}

// n empty slots; n must not be negative.
template <class V>
t<V> make(std::int64_t n) {
  TAVRIN_ASSERT(n >= 0);
  t<V> e;
  for (std::int64_t i = 0; i < n; ++i) e.stack = ConsList<std::optional<V>>::cons(std::nullopt, std::move(e.stack));
  e.size = n;
  return e;
}

template <class V>
t<V> push(const t<V>& e, V v) {
  return t<V>{e.size + 1, ConsList<std::optional<V>>::cons(std::optional<V>(std::move(v)), e.stack)};
}

template <class V>
t<V> singleton(V v) {
  return push(empty<V>, std::move(v));
}

template <class V>
t<V> push_none(const t<V>& e) {
  return t<V>{e.size + 1, ConsList<std::optional<V>>::cons(std::nullopt, e.stack)};
}

// n empty slots pushed; n <= 0 gives e unchanged.
template <class V>
t<V> push_none_multiple(const t<V>& e, std::int64_t n) {
  t<V> r = e;
  for (std::int64_t i = 0; i < n; ++i) r = push_none(r);
  return r;
}

template <class V>
t<V> pop(const t<V>& e) {
  if (e.size == 0) throw InvalidArgument("Env.pop: empty env");
  return t<V>{e.size - 1, e.stack.tail()};
}

template <class V>
std::int64_t size(const t<V>& e) {
  return e.size;
}

// The value of slot n, or none when n >= size or the slot is empty.
template <class V>
std::optional<V> find(const t<V>& e, std::int64_t n) {
  detail::check_index(n);
  if (n >= e.size) return std::nullopt;
  return detail::drop(e, n)->head();
}

template <class V>
V find_exn(const t<V>& e, std::int64_t n) {
  std::optional<V> v = find(e, n);
  if (!v) throw Failure("TavrinDBEnv.find_exn");
  return std::move(*v);
}

template <class V>
bool mem(const t<V>& e, std::int64_t n) {
  detail::check_index(n);
  if (n >= e.size) return false;
  return detail::drop(e, n)->head().has_value();
}

// Slot n replaced by v; the slots beyond n are shared.
template <class V>
t<V> set(const t<V>& e, std::int64_t n, V v) {
  if (n < 0 || n >= e.size) throw InvalidArgument("TavrinDBEnv.set");
  std::vector<std::optional<V>> front;
  front.reserve(static_cast<size_t>(n) + 1);
  const ConsList<std::optional<V>>* l = &e.stack;
  for (std::int64_t i = 0; i < n; ++i, l = &l->tail()) front.push_back(l->head());
  front.push_back(std::move(v));
  return t<V>{e.size, detail::rebuild(front, l->tail())};
}

template <class V>
std::int64_t num_bindings(const t<V>& e) {
  std::int64_t k = 0;
  e.stack.iter([&](const std::optional<V>& s) { k += s.has_value() ? 1 : 0; });
  return k;
}

// f applied to every held value, from slot 0 outwards.
template <class F, class V>
auto map(F f, const t<V>& e) -> t<std::decay_t<decltype(f(std::declval<const V&>()))>> {
  using W = std::decay_t<decltype(f(std::declval<const V&>()))>;
  std::vector<std::optional<W>> slots;
  slots.reserve(static_cast<size_t>(e.size));
  e.stack.iter([&](const std::optional<V>& s) {
    if (s) {
      slots.emplace_back(f(*s));
    } else {
      slots.emplace_back(std::nullopt);
    }
  });
  return t<W>{e.size, detail::rebuild(slots, ConsList<std::optional<W>>())};
}

// Size one more than the greatest index; each pair sets its slot, later pairs win.
template <class V>
t<V> of_list(const std::vector<std::pair<std::int64_t, V>>& pairs) {
  std::int64_t m = -1;
  for (const auto& [i, v] : pairs) m = i > m ? i : m;
  std::vector<std::optional<V>> slots(static_cast<size_t>(m + 1));
  for (const auto& [i, v] : pairs) {
    if (i < 0) throw InvalidArgument("TavrinDBEnv.set");
    slots[static_cast<size_t>(i)] = v;
  }
  return t<V>{m + 1, detail::rebuild(slots, ConsList<std::optional<V>>())};
}

}  // namespace tavrin::DBEnv
