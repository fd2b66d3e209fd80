// Variable order: in-place adjacent swaps, groups, shuffle, and reordering by
// block sifting (Rudell) and randomized block exchanges.
#include <algorithm>
#include <chrono>
#include <functional>

#include "zdd/Manager.h"

namespace ddk {

namespace {

constexpr std::size_t kSwapBudget = 2000000;  // adjacent swaps per reordering
constexpr std::size_t kMaxSiftedBlocks = 1000;
constexpr double kMaxGrowth = 1.2;

const char* methodName(ReorderMethod m) {
  switch (m) {
    case ReorderMethod::Random: return "random";
    case ReorderMethod::RandomPivot: return "random pivot";
    case ReorderMethod::Sift: return "sifting";
    case ReorderMethod::SiftConverge: return "sifting to convergence";
    default: return "none";
  }
}

}  // namespace

// ---- Adjacent swap --------------------------------------------------------

// Swaps the variables x (level l) and y (level l+1). An x-node f = (x, f1, f0)
// that has a child on y is rewritten in place as (y, (x, f11, f01),
// (x, f10, f00)), so its id keeps denoting the same family; other nodes stay.
bool Manager::swapAdjacent(unsigned l) {
  if (l + 1 >= zddVarCount()) return false;
  groupIndexStale_ = true;
  cache_.flush();  // first, so that the collection has no entries to purge
  collectGarbage();
  reordered_ = true;
  return swapLevels(l);
}

bool Manager::swapLevels(unsigned l) {
  if (l + 1 >= zddVarCount()) return false;
  ++swapEpoch_;
  const std::uint32_t x = invpermZ_[l], y = invpermZ_[l + 1];
  Subtable& X = zddSub_[x];
  Subtable& Y = zddSub_[y];
  freeDeadIn(X);
  freeDeadIn(Y);
  auto onY = [&](NodeId c) { return c >= kFirstInternal && (node(c).var & kIndexMask) == y; };
  std::vector<NodeId>& moving = swapScratch_;
  moving.clear();
  if (X.keys != 0 && Y.keys != 0) {
    for (NodeId& head : X.buckets) {
      NodeId* link = &head;
      while (*link != kNull) {
        const NodeId n = *link;
        Node& d = node(n);
        if (onY(d.hi) || onY(d.lo)) {
          *link = d.next;
          moving.push_back(n);
        } else {
          link = &d.next;
        }
      }
    }
  }
  X.keys -= moving.size();
  keysZ_ -= moving.size();
  if (!reserveFree(2 * moving.size())) {
    for (NodeId n : moving) {
      Node& d = node(n);
      NodeId& b = X.buckets[hashOf(d.hi, d.lo, X.shift)];
      d.next = b;
      b = n;
    }
    X.keys += moving.size();
    keysZ_ += moving.size();
    return false;
  }
  for (NodeId n : moving) {
    Node& d = node(n);
    const NodeId f1 = d.hi, f0 = d.lo;
    const bool y1 = onY(f1), y0 = onY(f0);
    const NodeId f11 = y1 ? hi(f1) : kZero, f10 = y1 ? lo(f1) : f1;
    const NodeId f01 = y0 ? hi(f0) : kZero, f00 = y0 ? lo(f0) : f0;
    const NodeId t = f11 == kZero ? f01 : findOrAdd(X, x, f11, f01, false);
    ref(t);
    const NodeId e = f10 == kZero ? f00 : findOrAdd(X, x, f10, f00, false);
    ref(e);
    d.var = y;
    d.hi = t;
    d.lo = e;
    NodeId& b = Y.buckets[hashOf(t, e, Y.shift)];
    d.next = b;
    b = n;
    ++Y.keys;
    ++keysZ_;
    release(f1);
    release(f0);
  }
  if (Y.keys > 2 * Y.buckets.size()) resizeSubtable(Y, 2 * Y.buckets.size());
  permZ_[x] = l + 1;
  permZ_[y] = l;
  invpermZ_[l] = y;
  invpermZ_[l + 1] = x;
  ++stats_.swaps;
  noteSize();
  return true;
}

// ---- Groups ---------------------------------------------------------------

namespace {

void sortChildren(Group* g) {
  std::vector<Group*> kids;
  for (Group* c = g->child; c; c = c->younger) kids.push_back(c);
  std::sort(kids.begin(), kids.end(), [](const Group* a, const Group* b) { return a->low < b->low; });
  g->child = nullptr;
  for (std::size_t i = kids.size(); i-- > 0;) {
    kids[i]->younger = g->child;
    g->child = kids[i];
  }
}

}  // namespace

// The innermost group of every level, rebuilt after the order changed.
void Manager::rebuildGroupIndex() {
  innermost_.assign(zddVarCount(), groupRoot());
  std::vector<Group*> todo{groupRoot()};
  while (!todo.empty()) {
    Group* g = todo.back();
    todo.pop_back();
    for (unsigned l = g->low; l < g->low + g->size && l < innermost_.size(); ++l) innermost_[l] = g;
    for (Group* c = g->child; c; c = c->younger) todo.push_back(c);
  }
  groupIndexStale_ = false;
}

Group* Manager::makeGroup(unsigned firstVar, unsigned size, GroupKind kind) {
  if (firstVar >= zddVarCount() || size == 0) return nullptr;
  const unsigned low = levelOf(firstVar);
  if (std::size_t(low) + size > zddVarCount()) return nullptr;
  const unsigned high = low + size;
  if (groupIndexStale_ || innermost_.size() != zddVarCount()) rebuildGroupIndex();
  // The innermost group holding the whole range.
  Group* parent = innermost_[low];
  while (parent->parent && parent->low + parent->size < high) parent = parent->parent;
  // The parent's child holding level l, or nullptr.
  auto childAt = [&](unsigned l) -> Group* {
    Group* c = innermost_[l];
    while (c != parent && c->parent != parent) c = c->parent;
    return c == parent ? nullptr : c;
  };
  // Children inside the new range move under it; one crossing it is an error.
  std::vector<Group*> adopted;
  for (unsigned l = low; l < high; ++l) {
    Group* c = childAt(l);
    if (!c || (!adopted.empty() && adopted.back() == c)) continue;
    if (c->low < low || c->low + c->size > high) return nullptr;
    adopted.push_back(c);
  }
  Group* before = nullptr;
  for (unsigned l = low; l-- > parent->low && !before;) before = childAt(l);
  groups_.push_back(Group{low, firstVar, size, kind, parent, nullptr, nullptr});
  Group* g = &groups_.back();
  Group*& link = before ? before->younger : parent->child;
  if (adopted.empty()) {
    g->younger = link;
  } else {
    g->younger = adopted.back()->younger;
    adopted.back()->younger = nullptr;
    g->child = adopted.front();
    for (Group* c : adopted) c->parent = g;
  }
  link = g;
  for (unsigned l = low; l < high; ++l)
    if (innermost_[l] == parent) innermost_[l] = g;
  return g;
}

void Manager::printGroups(std::FILE* out) const {
  std::function<void(const Group*)> rec = [&](const Group* g) {
    std::fprintf(out, "(%u", g->low);
    for (const Group* c = g->child; c; c = c->younger) {
      std::fputc(' ', out);
      rec(c);
    }
    std::fprintf(out, " %u%s)", g->low + (g->size ? g->size - 1 : 0),
                 g->kind == GroupKind::Fixed ? " F" : g->kind == GroupKind::Soft ? " S" : "");
  };
  rec(&groups_.front());
  std::fputc('\n', out);
}

void Manager::shiftGroup(Group* g, int delta) {
  if (!g) return;
  g->low = static_cast<unsigned>(static_cast<int>(g->low) + delta);
  for (Group* c = g->child; c; c = c->younger) shiftGroup(c, delta);
}

void Manager::refreshGroups(Group* g) {
  if (g->size) g->firstVar = varAt(g->low);
  for (Group* c = g->child; c; c = c->younger) refreshGroups(c);
  sortChildren(g);
}

// ---- Shuffle --------------------------------------------------------------

int Manager::shuffle(std::span<const unsigned> order) {
  const unsigned n = zddVarCount();
  if (order.size() != n) return 0;
  std::vector<std::uint32_t> newLevel(n, kConstIndex);
  for (unsigned k = 0; k < n; ++k) {
    if (order[k] >= n || newLevel[order[k]] != kConstIndex) return 0;
    newLevel[order[k]] = k;
  }
  // Each group's variables must land on consecutive levels.
  for (std::size_t i = 1; i < groups_.size(); ++i) {
    const Group& g = groups_[i];
    unsigned lo = n, hi = 0;
    for (unsigned l = g.low; l < g.low + g.size; ++l) {
      lo = std::min(lo, newLevel[varAt(l)]);
      hi = std::max(hi, newLevel[varAt(l)]);
    }
    if (hi - lo + 1 != g.size) return 0;
  }
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::vector<std::uint32_t>> groupVars(groups_.size());
  for (std::size_t i = 1; i < groups_.size(); ++i)
    for (unsigned l = groups_[i].low; l < groups_[i].low + groups_[i].size; ++l) groupVars[i].push_back(varAt(l));
  resetUniverse();
  cache_.flush();
  collectGarbage();
  bool ok = true;
  for (unsigned k = 0; k < n && ok; ++k)
    for (unsigned cur = levelOf(order[k]); cur > k && ok; --cur) ok = swapLevels(cur - 1);
  // A group's new top is the smallest level among its variables.
  for (std::size_t i = 1; i < groups_.size(); ++i) {
    unsigned low = n;
    for (std::uint32_t v : groupVars[i]) low = std::min(low, levelOf(v));
    groups_[i].low = low;
  }
  cache_.flush();
  collectGarbage();
  reordered_ = true;
  stats_.reorderMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  refreshGroups(groupRoot());
  groupIndexStale_ = true;
  return ok ? 1 : 0;
}

// ---- Reordering -----------------------------------------------------------

std::size_t Manager::levelNodes(unsigned l) const {
  const Subtable& st = zddSub_[invpermZ_[l]];
  return st.keys - st.dead;
}

std::size_t Manager::blockNodes(unsigned start, unsigned size) const {
  std::size_t s = 0;
  for (unsigned l = start; l < start + size; ++l) s += levelNodes(l);
  return s;
}

std::vector<Manager::Block> Manager::blocksOf(const Group& g) const {
  std::vector<Block> blocks;
  const Group* c = g.child;
  for (unsigned l = g.low; l < g.low + g.size;) {
    if (c && c->low == l) {
      blocks.push_back(Block{l, c->size, const_cast<Group*>(c)});
      l += c->size;
      c = c->younger;
    } else {
      blocks.push_back(Block{l, 1, nullptr});
      ++l;
    }
  }
  return blocks;
}

// The position of the block whose top variable is v (blocks keep their top
// variable on top through exchanges); blocks.size() when there is none.
std::size_t Manager::blockOf(const std::vector<Block>& blocks, std::uint32_t v) const {
  const unsigned l = levelOf(v);
  auto it = std::lower_bound(blocks.begin(), blocks.end(), l, [](const Block& b, unsigned x) { return b.start < x; });
  return it != blocks.end() && it->start == l ? static_cast<std::size_t>(it - blocks.begin()) : blocks.size();
}

// Exchanges blocks pos and pos+1: each variable of the lower block bubbles up
// through the upper block, which keeps the inner order of both. The swaps
// count against the budget; callers stop exploring when it is spent.
bool Manager::exchangeBlocks(std::vector<Block>& blocks, std::size_t pos) {
  const unsigned start = blocks[pos].start;
  const unsigned na = blocks[pos].size, nb = blocks[pos + 1].size;
  std::vector<unsigned> done;
  for (unsigned j = 0; j < nb; ++j)
    for (unsigned lev = start + na + j; lev-- > start + j;) {
      if (!swapLevels(lev)) {
        for (std::size_t k = done.size(); k-- > 0;) swapLevels(done[k]);
        return false;
      }
      done.push_back(lev);
    }
  swapBudget_ -= std::min(swapBudget_, std::size_t(na) * nb);
  shiftGroup(blocks[pos].group, static_cast<int>(nb));
  shiftGroup(blocks[pos + 1].group, -static_cast<int>(na));
  std::swap(blocks[pos], blocks[pos + 1]);
  blocks[pos].start = start;
  blocks[pos + 1].start = start + nb;
  return true;
}

// Sifts each block (largest first) through all positions and leaves it at
// the best one. Never ends with more live nodes than it started with.
bool Manager::siftBlocks(std::vector<Block>& blocks) {
  const std::size_t n = blocks.size();
  if (n < 2) return true;
  std::vector<std::pair<std::size_t, std::uint32_t>> order;  // (nodes, top variable)
  for (const Block& b : blocks) order.push_back({blockNodes(b.start, b.size), varAt(b.start)});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // A block without nodes stays empty wherever it goes: moving it cannot
  // change the size.
  while (!order.empty() && order.back().first == 0) order.pop_back();
  if (order.size() > kMaxSiftedBlocks) order.resize(kMaxSiftedBlocks);
  for (const auto& entry : order) {
    std::size_t pos = blockOf(blocks, entry.second);
    if (pos == n) continue;
    std::size_t best = liveNodes(), bestPos = pos;
    bool ok = true;
    auto step = [&](bool down) {
      if (!exchangeBlocks(blocks, down ? pos : pos - 1)) return false;
      pos = down ? pos + 1 : pos - 1;
      if (liveNodes() < best) {
        best = liveNodes();
        bestPos = pos;
      }
      return true;
    };
    // Nearer end first, then the other end, giving up a direction on growth.
    const bool downFirst = pos >= n / 2;
    for (int pass = 0; pass < 2 && ok; ++pass) {
      const bool down = (pass == 0) == downFirst;
      while (ok && swapBudget_ > 0 && (down ? pos + 1 < n : pos > 0)) {
        ok = step(down);
        if (liveNodes() > best * kMaxGrowth) break;
      }
    }
    while (pos < bestPos && exchangeBlocks(blocks, pos)) ++pos;
    while (pos > bestPos && exchangeBlocks(blocks, pos - 1)) --pos;
    if (!ok || pos != bestPos) return false;
  }
  return true;
}

bool Manager::siftGroup(Group* g, bool converge) {
  std::vector<Block> blocks = blocksOf(*g);
  bool ok = true;
  for (;;) {
    const std::size_t before = liveNodes();
    ok = siftBlocks(blocks);
    if (!ok || !converge || liveNodes() >= before) break;
  }
  sortChildren(g);
  for (Group* c = g->child; c && ok; c = c->younger)
    if (c->kind != GroupKind::Fixed && c->size > 1) ok = siftGroup(c, converge);
  return ok;
}

// Random block exchanges at the top level, each kept only when it shrinks
// the diagram. With a pivot, one block is taken above and one below the
// block that held the most nodes at the start.
bool Manager::randomExchanges(std::vector<Block>& blocks, bool pivot) {
  const std::size_t n = blocks.size();
  if (n < 2) return true;
  std::uint32_t pivotVar = varAt(blocks[0].start);
  std::size_t most = 0;
  for (const Block& b : blocks) {
    const std::size_t s = blockNodes(b.start, b.size);
    if (s > most) {
      most = s;
      pivotVar = varAt(b.start);
    }
  }
  for (std::size_t iter = 0; iter < n && swapBudget_ > 0; ++iter) {
    std::size_t i, j;
    if (pivot) {
      const std::size_t p = blockOf(blocks, pivotVar);
      i = p == 0 ? 0 : static_cast<std::size_t>(rng_.next()) % p;
      j = p + 1 >= n ? p : p + 1 + static_cast<std::size_t>(rng_.next()) % (n - p - 1);
    } else {
      i = static_cast<std::size_t>(rng_.next()) % n;
      j = static_cast<std::size_t>(rng_.next()) % n;
    }
    if (i > j) std::swap(i, j);
    if (i == j) continue;
    const std::size_t before = liveNodes();
    std::vector<std::size_t> done;
    bool ok = true;
    for (std::size_t p = i; p < j && ok; ++p)
      if ((ok = exchangeBlocks(blocks, p))) done.push_back(p);
    for (std::size_t p = j - 1; p-- > i && ok;)
      if ((ok = exchangeBlocks(blocks, p))) done.push_back(p);
    if (ok && liveNodes() < before) continue;
    for (std::size_t k = done.size(); k-- > 0;)
      if (!exchangeBlocks(blocks, done[k])) return false;
    if (!ok) return false;
  }
  return true;
}

bool Manager::reorderWith(ReorderMethod method) {
  Group* root = groupRoot();
  switch (method) {
    case ReorderMethod::Sift: return siftGroup(root, false);
    case ReorderMethod::SiftConverge: return siftGroup(root, true);
    case ReorderMethod::Random:
    case ReorderMethod::RandomPivot: {
      std::vector<Block> blocks = blocksOf(*root);
      const bool ok = randomExchanges(blocks, method == ReorderMethod::RandomPivot);
      sortChildren(root);
      return ok;
    }
    default: return true;
  }
}

int Manager::reorder(ReorderMethod method, std::size_t minSize) {
  if (method == ReorderMethod::Same) method = autoMethod_;
  if (method == ReorderMethod::None || liveNodes() < minSize) return 1;
  const auto t0 = std::chrono::steady_clock::now();
  resetUniverse();
  cache_.flush();
  collectGarbage();
  const std::size_t before = liveNodes();
  swapBudget_ = kSwapBudget;
  const bool ok = reorderWith(method);
  cache_.flush();
  collectGarbage();
  refreshGroups(groupRoot());
  groupIndexStale_ = true;
  reordered_ = true;
  nextDyn_ = std::max<std::size_t>(4096, 2 * liveNodes());
  ++stats_.reorderings;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  stats_.reorderMs += ms;
  if (reportReorder_)
    std::fprintf(out_, "ZDD reordering with %s: from %zu to %zu nodes in %.3f sec\n", methodName(method), before,
                 liveNodes(), ms / 1000);
  return ok ? 1 : 0;
}

}  // namespace ddk
