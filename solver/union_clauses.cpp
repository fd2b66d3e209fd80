#include "solver/union_clauses.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace vontra {

namespace {

// The one-member family of the diagram variables at these levels (top first);
// an empty handle on memory out.
ddk::Zdd path_of(ddk::Manager& m, const std::uint32_t* first, const std::uint32_t* last) {
  ddk::Zdd r(m, m.base());
  for (const std::uint32_t* l = last; l != first;) {
    const ddk::NodeId up = m.getNode(m.varAt(*--l), r.id(), m.zero());
    if (up == ddk::kNull) return ddk::Zdd();
    r = ddk::Zdd(m, up);
  }
  return r;
}

}  // namespace

ddk::Zdd union_of_clauses(ddk::Manager& m, std::vector<liste> clauses) {
  // Each clause as its distinct levels, top first, in one flat array.
  std::vector<std::uint32_t> levels;
  std::vector<std::size_t> start(clauses.size() + 1, 0);
  for (std::size_t k = 0; k < clauses.size(); ++k) {
    const std::size_t from = levels.size();
    for (int lit : clauses[k]) {
      const int i = std::abs(lit) - 1;
      levels.push_back(m.levelOf(static_cast<std::uint32_t>(lit > 0 ? 2 * i : 2 * i + 1)));
    }
    std::sort(levels.begin() + from, levels.end());
    levels.erase(std::unique(levels.begin() + from, levels.end()), levels.end());
    start[k + 1] = levels.size();
  }
  const std::size_t count = clauses.size();
  std::vector<liste>().swap(clauses);
  // Most comparisons end on the first two levels: they make a key, where a
  // clause that has ended takes the largest value, so that it comes first.
  auto at = [&](std::size_t k, std::size_t j) -> std::uint64_t {
    return start[k] + j < start[k + 1] ? levels[start[k] + j] : 0xFFFFFFFFu;
  };
  struct Entry {
    std::uint64_t key;
    std::size_t clause;
  };
  std::vector<Entry> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = {at(k, 0) << 32 | at(k, 1), k};
  auto before = [&](const Entry& x, const Entry& y) {
    if (x.key != y.key) return x.key > y.key;
    const std::uint32_t *pa = levels.data() + start[x.clause], *ea = levels.data() + start[x.clause + 1];
    const std::uint32_t *pb = levels.data() + start[y.clause], *eb = levels.data() + start[y.clause + 1];
    for (; pa != ea && pb != eb; ++pa, ++pb)
      if (*pa != *pb) return *pa > *pb;
    return pa == ea && pb != eb;
  };
  // Files often list their clauses top level first: then a reversal does.
  if (std::is_sorted(order.rbegin(), order.rend(), before))
    std::reverse(order.begin(), order.end());
  else
    std::sort(order.begin(), order.end(), before);
  ddk::Zdd s(m, m.zero());
  for (const Entry& e : order) {
    const std::size_t k = e.clause;
    const ddk::Zdd c = path_of(m, levels.data() + start[k], levels.data() + start[k + 1]);
    if (!c) return ddk::Zdd();
    const ddk::NodeId u = m.unite(c.id(), s.id());
    if (u == ddk::kNull) return ddk::Zdd();
    s = ddk::Zdd(m, u);
  }
  return s;
}

}  // namespace vontra
