// A plain model of the step-by-step partial order: a cell matrix closed by the
// recursive step, pairs visited row by row, listing by a stable insertion sort.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "src/terms/Comparison.h"

namespace reference {

namespace C = tavrin::Comparison;

struct Order {
  int n;
  std::vector<char> cell;
  std::vector<std::pair<int, int>> asked;  // every pair handed to a comparison, in order

  explicit Order(int size) : n(size), cell(static_cast<std::size_t>(size) * size, 0) {}

  bool get(int i, int j) const { return cell[static_cast<std::size_t>(i) * n + j]; }

  void p(int i, int j) {
    if (i == j || get(i, j)) return;
    cell[static_cast<std::size_t>(i) * n + j] = 1;
    for (int k = 0; k < n; ++k) {
      if (k != i && get(k, i)) p(k, j);
      if (k != j && get(j, k)) p(i, k);
    }
  }

  void enrich(const std::function<C::t(int, int)>& cmp) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) {
        if (get(i, j) || get(j, i)) continue;
        asked.emplace_back(i, j);
        switch (cmp(i, j)) {
          case C::Gt: p(i, j); break;
          case C::Lt: p(j, i); break;
          case C::Eq: p(i, j); p(j, i); break;
          case C::Incomparable: break;
        }
      }
  }

  C::t relation(int i, int j) const {
    if (get(i, j) && get(j, i)) return C::Eq;
    if (get(i, j)) return C::Gt;
    if (get(j, i)) return C::Lt;
    return C::Incomparable;
  }

  // The first pair ordered both ways (true) or not at all (false), if any.
  std::optional<std::pair<std::pair<int, int>, bool>> offending() const {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j)
        if (get(i, j) == get(j, i)) return std::make_pair(std::make_pair(i, j), get(i, j));
    return std::nullopt;
  }

  std::vector<int> elements() const {
    std::vector<int> order;
    for (int k = 0; k < n; ++k) {
      std::size_t pos = order.size();
      while (pos > 0 && C::to_total(relation(order[pos - 1], k)) < 0) --pos;
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(pos), k);
    }
    return order;
  }

  // (i, j) with i greater than j, last found first.
  std::vector<std::pair<int, int>> pairs() const {
    std::vector<std::pair<int, int>> out;
    for (int i = n - 1; i >= 0; --i)
      for (int j = n - 1; j >= 0; --j)
        if (i != j && get(i, j)) out.emplace_back(i, j);
    return out;
  }
};

}  // namespace reference
