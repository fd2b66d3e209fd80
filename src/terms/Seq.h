// Internal iterators: a sequence calls its callback once per element, in a fixed
// order, and can be run any number of times (it recomputes its elements each run).
#pragma once

#include <functional>
#include <vector>

namespace tavrin {

template <class T>
using Seq = std::function<void(const std::function<void(const T&)>&)>;

template <class T>
std::vector<T> seq_to_vector(const Seq<T>& s) {
  std::vector<T> out;
  s([&](const T& x) { out.push_back(x); });
  return out;
}

template <class T>
Seq<T> seq_of_vector(std::vector<T> v) {
  return [v = std::move(v)](const std::function<void(const T&)>& k) {
    for (const T& x : v) k(x);
  };
}

// The elements of s that keep accepts, in order.
template <class T, class Keep>
Seq<T> seq_filter(Seq<T> s, Keep keep) {
  return [s = std::move(s), keep](const std::function<void(const T&)>& k) {
    s([&](const T& x) {
      if (keep(x)) k(x);
    });
  };
}

}  // namespace tavrin
