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
  collectGarbage();
  cache_.flush();
  reordered_ = true;
  return swapLevels(l);
}

bool Manager::swapLevels(unsigned l) {
  if (l + 1 >= zddVarCount()) return false;
  const std::uint32_t x = invpermZ_[l], y = invpermZ_[l + 1];
  Subtable& X = zddSub_[x];
  Subtable& Y = zddSub_[y];
  freeDeadIn(X);
  freeDeadIn(Y);
  auto onY = [&](NodeId c) { return c >= kFirstInternal && (node(c).var & kIndexMask) == y; };
  std::vector<NodeId> moving;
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

Group* Manager::makeGroup(unsigned firstVar, unsigned size, GroupKind kind) {
  if (firstVar >= zddVarCount() || size == 0) return nullptr;
  const unsigned low = levelOf(firstVar);
  if (std::size_t(low) + size > zddVarCount()) return nullptr;
  const unsigned high = low + size;
  Group* parent = groupRoot();
  for (bool descended = true; descended;) {
    descended = false;
    for (Group* c = parent->child; c; c = c->younger)
      if (c->low <= low && high <= c->low + c->size) {
        parent = c;
        descended = true;
        break;
      }
  }
  // Children inside the new range move under it; one crossing it is an error.
  for (Group* c = parent->child; c; c = c->younger) {
    const bool inside = low <= c->low && c->low + c->size <= high;
    const bool apart = c->low + c->size <= low || high <= c->low;
    if (!inside && !apart) return nullptr;
  }
  groups_.push_back(Group{low, firstVar, size, kind, parent, nullptr, nullptr});
  Group* g = &groups_.back();
  Group* keep = nullptr;
  Group** keepTail = &keep;
  Group** adoptTail = &g->child;
  for (Group* c = parent->child; c;) {
    Group* next = c->younger;
    c->younger = nullptr;
    if (low <= c->low && c->low + c->size <= high) {
      c->parent = g;
      *adoptTail = c;
      adoptTail = &c->younger;
    } else {
      *keepTail = c;
      keepTail = &c->younger;
    }
    c = next;
  }
  *keepTail = g;
  parent->child = keep;
  sortChildren(parent);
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
  collectGarbage();
  cache_.flush();
  bool ok = true;
  for (unsigned k = 0; k < n && ok; ++k)
    for (unsigned cur = levelOf(order[k]); cur > k && ok; --cur) ok = swapLevels(cur - 1);
  // A group's new top is the smallest level among its variables.
  for (std::size_t i = 1; i < groups_.size(); ++i) {
    unsigned low = n;
    for (std::uint32_t v : groupVars[i]) low = std::min(low, levelOf(v));
    groups_[i].low = low;
  }
  collectGarbage();
  cache_.flush();
  reordered_ = true;
  stats_.reorderMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  refreshGroups(groupRoot());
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
      blocks.push_back(Block{c->size, const_cast<Group*>(c)});
      l += c->size;
      c = c->younger;
    } else {
      blocks.push_back(Block{1, nullptr});
      ++l;
    }
  }
  return blocks;
}

// Exchanges blocks pos and pos+1: each variable of the lower block bubbles up
// through the upper block, which keeps the inner order of both. The swaps
// count against the budget; callers stop exploring when it is spent.
bool Manager::exchangeBlocks(unsigned low, std::vector<Block>& blocks, std::size_t pos) {
  unsigned start = low;
  for (std::size_t i = 0; i < pos; ++i) start += blocks[i].size;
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
  return true;
}

// Sifts each block (largest first) through all positions and leaves it at
// the best one. Never ends with more live nodes than it started with.
bool Manager::siftBlocks(unsigned low, std::vector<Block>& blocks) {
  const std::size_t n = blocks.size();
  if (n < 2) return true;
  // Block identity: its top variable, which block moves keep on top.
  std::vector<std::pair<std::size_t, std::uint32_t>> order;
  unsigned at = low;
  for (const Block& b : blocks) {
    order.push_back({blockNodes(at, b.size), varAt(at)});
    at += b.size;
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  if (order.size() > kMaxSiftedBlocks) order.resize(kMaxSiftedBlocks);
  auto positionOf = [&](std::uint32_t v) {
    unsigned l = low;
    for (std::size_t i = 0; i < n; ++i) {
      if (varAt(l) == v) return i;
      l += blocks[i].size;
    }
    return n;
  };
  for (const auto& entry : order) {
    std::size_t pos = positionOf(entry.second);
    if (pos == n) continue;
    std::size_t best = liveNodes(), bestPos = pos;
    bool ok = true;
    auto step = [&](bool down) {
      if (!(down ? exchangeBlocks(low, blocks, pos) : exchangeBlocks(low, blocks, pos - 1))) return false;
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
    while (pos < bestPos && exchangeBlocks(low, blocks, pos)) ++pos;
    while (pos > bestPos && exchangeBlocks(low, blocks, pos - 1)) --pos;
    if (!ok || pos != bestPos) return false;
  }
  return true;
}

bool Manager::siftGroup(Group* g, bool converge) {
  std::vector<Block> blocks = blocksOf(*g);
  bool ok = true;
  for (;;) {
    const std::size_t before = liveNodes();
    ok = siftBlocks(g->low, blocks);
    if (!ok || !converge || liveNodes() >= before) break;
  }
  sortChildren(g);
  for (Group* c = g->child; c && ok; c = c->younger)
    if (c->kind != GroupKind::Fixed && c->size > 1) ok = siftGroup(c, converge);
  return ok;
}

// Random block exchanges at the top level, each kept only when it shrinks
// the diagram. With a pivot, one block is taken above and one below the
// block holding the most nodes.
bool Manager::randomExchanges(std::vector<Block>& blocks, bool pivot, unsigned low) {
  const std::size_t n = blocks.size();
  if (n < 2) return true;
  for (std::size_t iter = 0; iter < n; ++iter) {
    std::size_t i, j;
    if (pivot) {
      std::size_t p = 0, most = 0;
      unsigned at = low;
      for (std::size_t k = 0; k < n; ++k) {
        const std::size_t s = blockNodes(at, blocks[k].size);
        if (s > most) {
          most = s;
          p = k;
        }
        at += blocks[k].size;
      }
      i = p == 0 ? 0 : static_cast<std::size_t>(rng_.next()) % p;
      j = p + 1 >= n ? p : p + 1 + static_cast<std::size_t>(rng_.next()) % (n - p - 1);
    } else {
      i = static_cast<std::size_t>(rng_.next()) % n;
      j = static_cast<std::size_t>(rng_.next()) % n;
    }
    if (i > j) std::swap(i, j);
    if (i == j) continue;
    if (swapBudget_ == 0) break;
    const std::size_t before = liveNodes();
    std::vector<std::size_t> done;
    bool ok = true;
    for (std::size_t p = i; p < j && ok; ++p)
      if ((ok = exchangeBlocks(low, blocks, p))) done.push_back(p);
    for (std::size_t p = j - 1; p-- > i && ok;)
      if ((ok = exchangeBlocks(low, blocks, p))) done.push_back(p);
    if (ok && liveNodes() < before) continue;
    for (std::size_t k = done.size(); k-- > 0;)
      if (!exchangeBlocks(low, blocks, done[k])) return false;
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
      const bool ok = randomExchanges(blocks, method == ReorderMethod::RandomPivot, root->low);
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
  collectGarbage();
  cache_.flush();
  const std::size_t before = liveNodes();
  swapBudget_ = kSwapBudget;
  const bool ok = reorderWith(method);
  collectGarbage();
  cache_.flush();
  refreshGroups(groupRoot());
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
