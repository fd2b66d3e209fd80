// Node store, unique tables, reference counting and garbage collection.
#include "zdd/Manager.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <new>

namespace ddk {

namespace {

std::size_t defaultMemory() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long size = sysconf(_SC_PAGESIZE);
  if (pages > 0 && size > 0) return static_cast<std::size_t>(pages) * static_cast<std::size_t>(size) / 2;
  return std::size_t(1) << 30;
}

unsigned bucketShift(std::size_t buckets) { return 64 - std::countr_zero(buckets); }

// The per-variable hint, cut so that empty tables take at most a sixteenth
// of the bound and about 4 MB in all: with many variables most levels hold a
// handful of nodes, and large empty tables only spread them over memory.
// Tables grow with their keys anyway.
unsigned initialBuckets(const Config& cfg, std::size_t maxMemory) {
  const std::size_t vars = std::max<std::size_t>(1, std::size_t(cfg.zddVars) + cfg.bddVars);
  const std::size_t cap = std::max<std::size_t>(8, std::min(maxMemory / 16 / sizeof(NodeId), std::size_t(1) << 20) / vars);
  return static_cast<unsigned>(std::bit_floor(std::min<std::size_t>(std::max(8u, cfg.uniqueSlots), cap)));
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

std::unique_ptr<Manager> Manager::create(const Config& cfg) {
  try {
    auto m = std::make_unique<Manager>(cfg);
    if (m->memoryInUse() > m->maxMemory()) return nullptr;
    return m;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Manager::Manager(const Config& cfg)
    : maxMemory_(cfg.maxMemory ? cfg.maxMemory : defaultMemory()),
      initialBuckets_(initialBuckets(cfg, maxMemory_)),
      cache_(cfg.cacheSlots) {
  // Page 0 holds the four terminals.
  addPage();
  for (NodeId n = 0; n < kFirstInternal; ++n) {
    Node& d = node(n);
    d = Node{kConstIndex | (n >= kBddFalse ? kBddBit : 0), kRefMax, kNull, kNull, kNull};
  }
  // addPage put the terminals on the free list: rebuild it without them.
  freeList_ = kNull;
  freeCount_ = 0;
  for (NodeId n = (1u << kPageBits) - 1; n >= kFirstInternal; --n) {
    node(n).next = freeList_;
    freeList_ = n;
    ++freeCount_;
  }
  // The cache follows the node count up to an eighth of the bound; node
  // pages leave room for it.
  const std::size_t entryBytes = (cache_.bytes() + cache_.slots() - 1) / cache_.slots();
  cacheMaxSlots_ = std::max<std::size_t>(cache_.slots(), std::bit_floor(maxMemory_ / 8 / entryBytes));
  cacheCapBytes_ = ComputedTable::bytesFor(cacheMaxSlots_);
  fitCache();
  tagUnion_ = cache_.registerTag("ddk.union");
  tagMinus_ = cache_.registerTag("ddk.diff");
  tagIntersect_ = cache_.registerTag("ddk.intersect");
  tagSubset1_ = cache_.registerTag("ddk.subset1");
  tagSubset0_ = cache_.registerTag("ddk.subset0");
  tagChange_ = cache_.registerTag("ddk.change");
  tagBddAnd_ = cache_.registerTag("ddk.bddAnd");
  tagBddOr_ = cache_.registerTag("ddk.bddOr");
  tagBddNot_ = cache_.registerTag("ddk.bddNot");
  tagZddFromBdd_ = cache_.registerTag("ddk.zddFromBdd");
  tagBddFromZdd_ = cache_.registerTag("ddk.bddFromZdd");
  groups_.push_back(Group{0, 0, 0, GroupKind::Default, nullptr, nullptr, nullptr});
  addZddVars(cfg.zddVars);
  bddSub_.resize(cfg.bddVars);
  for (Subtable& st : bddSub_) {
    st.buckets.assign(initialBuckets_, kNull);
    st.shift = bucketShift(initialBuckets_);
    bucketBytes_ += initialBuckets_ * sizeof(NodeId);
  }
  bddVars_.assign(cfg.bddVars, kNull);
}

Manager::~Manager() = default;

void Manager::addZddVars(unsigned n) {
  const unsigned old = zddVarCount();
  zddSub_.resize(old + n);
  for (unsigned v = old; v < old + n; ++v) {
    zddSub_[v].buckets.assign(initialBuckets_, kNull);
    zddSub_[v].shift = bucketShift(initialBuckets_);
    bucketBytes_ += initialBuckets_ * sizeof(NodeId);
    permZ_.push_back(v);
    invpermZ_.push_back(v);
  }
  groups_.front().size = old + n;
  groups_.front().firstVar = invpermZ_.empty() ? 0 : invpermZ_[0];
  resetUniverse();
}

std::size_t Manager::memoryInUse() const {
  return pages_.size() * (sizeof(Node) << kPageBits) + cache_.bytes() + bucketBytes_;
}

// ---- Pool -----------------------------------------------------------------

bool Manager::addPage() {
  if (pages_.size() >= (std::size_t(1) << (31 - kPageBits))) return false;
  if (!pages_.empty() && memoryInUse() - cache_.bytes() + cacheCapBytes_ + (sizeof(Node) << kPageBits) > maxMemory_)
    return false;
  std::unique_ptr<Node[]> page(new (std::nothrow) Node[std::size_t(1) << kPageBits]);
  if (!page) return false;
  const NodeId first = static_cast<NodeId>(pages_.size() << kPageBits);
  pages_.push_back(std::move(page));
  // Push in reverse so that low ids come out first.
  for (NodeId i = (1u << kPageBits); i-- > 0;) {
    Node& d = node(first + i);
    d = Node{kFreeVar, 0, kNull, kNull, freeList_};
    freeList_ = first + i;
  }
  freeCount_ += std::size_t(1) << kPageBits;
  return true;
}

bool Manager::reserveFree(std::size_t n) {
  while (freeCount_ < n)
    if (!addPage()) return false;
  return true;
}

// Takes a node from the free store. May collect garbage first when dead
// nodes make up a fifth of the pool (and a quarter of the collection's
// scan), or when the bound forbids a new page.
NodeId Manager::allocNode(bool mayCollect) {
  if (freeList_ == kNull) {
    const std::size_t cap = nodeCapacity();
    const std::size_t deadAll = deadZ_ + deadB_;
    bool ok = false;
    // Collect when a fifth of the pool is dead, unless dead nodes came back
    // more often than new ones were made since the last collection (then
    // they and the cache entries naming them are still in use) and the pool
    // is still small.
    const std::uint64_t made = stats_.allocated - gcAllocated_, back = stats_.reclaimed - gcReclaimed_;
    if (mayCollect && deadAll * 5 >= cap && (back <= made || cap >= kCollectAnyway)) {
      collectGarbage();
      ok = freeList_ != kNull;
      // Keep a third of the pool free, so that the next collection comes
      // after at least half as many new nodes as there are live ones.
      while (ok && freeCount_ * 3 < nodeCapacity() && addPage()) {
      }
    }
    if (!ok) ok = addPage();
    if (!ok && mayCollect) {
      collectGarbage();
      ok = freeList_ != kNull;
    }
    if (!ok) {
      error_ = kMemoryOut;
      return kNull;
    }
  }
  const NodeId n = freeList_;
  freeList_ = node(n).next;
  --freeCount_;
  // A new node under a reused id: forget the old one's depth.
  if (const std::size_t page = n >> kPageBits; page < deep_.size() && deep_[page]) deep_[page][n & kPageMask] = 0;
  ++stats_.allocated;
  return n;
}

// ---- Unique table ---------------------------------------------------------

void Manager::resizeSubtable(Subtable& st, std::size_t nb) {
  const std::size_t old = st.buckets.size();
  if (nb > old && memoryInUse() + (nb - old) * sizeof(NodeId) > maxMemory_) return;
  Buckets fresh;
  try {
    fresh.assign(nb, kNull);
  } catch (const std::bad_alloc&) {
    return;
  }
  const unsigned shift = bucketShift(nb);
  for (NodeId head : st.buckets) {
    for (NodeId n = head; n != kNull;) {
      Node& d = node(n);
      const NodeId nx = d.next;
      NodeId& b = fresh[hashOf(d.hi, d.lo, shift)];
      d.next = b;
      b = n;
      n = nx;
    }
  }
  st.buckets.swap(fresh);
  st.shift = shift;
  bucketBytes_ = bucketBytes_ + nb * sizeof(NodeId) - old * sizeof(NodeId);
}

// After a collection: a table far emptier than its size shrinks, so that
// scans of nearly empty levels (swaps, collections) stay cheap.
void Manager::shrinkSubtable(Subtable& st) {
  std::size_t nb = st.buckets.size();
  while (nb > kMinBuckets && std::size_t(st.keys) * 8 < nb) nb /= 2;
  if (nb != st.buckets.size()) resizeSubtable(st, nb);
}

NodeId Manager::findOrAdd(Subtable& st, std::uint32_t varWord, NodeId t, NodeId e, bool mayCollect) {
  std::size_t h = hashOf(t, e, st.shift);
  for (NodeId n = st.buckets[h]; n != kNull;) {
    const Node& d = node(n);
    if (d.hi == t && d.lo == e) {
      if (d.var & kDeadBit) revive(n);
      return n;
    }
    n = d.next;
  }
  const std::size_t before = stats_.gcCount;
  const NodeId n = allocNode(mayCollect);
  if (n == kNull) return kNull;
  if (stats_.gcCount != before) h = hashOf(t, e, st.shift);
  ref(t);
  ref(e);
  Node& d = node(n);
  d = Node{varWord, 0, t, e, st.buckets[h]};
  st.buckets[h] = n;
  ++st.keys;
  if (varWord & kBddBit) {
    ++keysB_;
  } else {
    ++keysZ_;
  }
  if (st.keys > 2 * st.buckets.size()) resizeSubtable(st, 2 * st.buckets.size());
  noteSize();
  if (keysZ_ + keysB_ > cacheGrowAt_) fitCache();
  return n;
}

// The computed table holds a bounded multiple of the nodes, so that it stays
// about as large as the diagrams it serves: kCacheMinPerNode entries per node
// at least, and by hit rate up to kCacheMaxPerNode; past twice that bound
// (after a collection) it shrinks back to it.
void Manager::fitCache() {
  const std::size_t nodes = keysZ_ + keysB_;
  const std::size_t floor = std::clamp<std::size_t>(std::bit_ceil(nodes * kCacheMinPerNode), kCacheMinSlots, cacheMaxSlots_);
  const std::size_t ceiling = std::clamp<std::size_t>(std::bit_ceil(nodes * kCacheMaxPerNode), floor, cacheMaxSlots_);
  cache_.setMaxSlots(ceiling);
  const std::size_t have = cache_.slots();
  if (have < floor || have > 2 * ceiling) {
    if (!cache_.resize(have < floor ? floor : ceiling)) {
      cacheGrowAt_ = 2 * nodes;  // memory is short: try again much later
      return;
    }
  }
  // The next fit comes when the nodes outgrow kCacheMinPerNode entries each
  // (or double, for a table at its bound).
  const std::size_t share = std::max(cache_.slots() / kCacheMinPerNode, nodes + 1);
  cacheGrowAt_ = std::max<std::size_t>(cache_.slots() >= cacheMaxSlots_ ? 2 * nodes : std::min(2 * nodes, share), 1024);
}

NodeId Manager::uniqueNode(std::uint32_t v, NodeId t, NodeId e) {
  if (t == kNull || e == kNull) return kNull;
  if (v >= zddSub_.size()) {
    error_ = kInvalidArgument;
    return kNull;
  }
  return findOrAdd(zddSub_[v], v, t, e, true);
}

NodeId Manager::bddNode(std::uint32_t v, NodeId t, NodeId e) {
  if (t == e) return t;
  if (t == kNull || e == kNull) return kNull;
  if (v >= bddSub_.size()) {
    error_ = kInvalidArgument;
    return kNull;
  }
  return findOrAdd(bddSub_[v], v | kBddBit, t, e, true);
}

void Manager::noteSize() {
  const std::size_t k = keysZ_ + keysB_;
  if (k > stats_.peakNodes) stats_.peakNodes = k;
  const std::size_t live = k - deadZ_ - deadB_;
  if (live > stats_.peakLive) stats_.peakLive = live;
}

// ---- References -----------------------------------------------------------

// A dead node found again: it takes back its references on its children,
// reviving the dead ones in turn (iteratively: dead chains can be long). A
// node leaves the dead state when it is queued, so that a child met twice
// (then == else, or shared) is revived once.
void Manager::revive(NodeId n) {
  auto wake = [this](NodeId x) {
    Node& d = node(x);
    d.var &= ~kDeadBit;
    --subtableOf(d).dead;
    if (d.var & kBddBit) {
      --deadB_;
    } else {
      --deadZ_;
    }
    ++stats_.reclaimed;
    reviveStack_.push_back(x);
  };
  wake(n);
  while (!reviveStack_.empty()) {
    const NodeId x = reviveStack_.back();
    reviveStack_.pop_back();
    const Node& d = node(x);
    for (NodeId c : {d.hi, d.lo}) {
      if (c < kFirstInternal) continue;
      Node& cd = node(c);
      if (cd.var & kDeadBit) wake(c);
      if (cd.ref != kRefMax) ++cd.ref;
    }
  }
}

void Manager::kill(NodeId n) {
  // Iterative, so that long chains do not exhaust the stack.
  stack_.push_back(n);
  while (!stack_.empty()) {
    const NodeId x = stack_.back();
    stack_.pop_back();
    Node& d = node(x);
    d.var |= kDeadBit;
    Subtable& st = subtableOf(d);
    ++st.dead;
    if (!st.listed) {
      st.listed = true;
      deadLevels_.push_back(d.var & (kIndexMask | kBddBit));
    }
    if (d.var & kBddBit) {
      ++deadB_;
    } else {
      ++deadZ_;
    }
    for (NodeId c : {d.hi, d.lo}) {
      if (c < kFirstInternal) continue;
      Node& cd = node(c);
      if (cd.ref == kRefMax) continue;
      if (cd.ref > 1) {
        --cd.ref;
      } else if (cd.ref == 1) {
        cd.ref = 0;
        stack_.push_back(c);
      }
    }
  }
}

void Manager::release(NodeId n) {
  if (!isInternal(n)) return;
  Node& d = node(n);
  if (d.ref == kRefMax) return;
  if (d.ref > 1) {
    --d.ref;
    return;
  }
  if (d.ref == 1) {
    d.ref = 0;
    kill(n);
  } else if (!(d.var & kDeadBit)) {
    kill(n);  // a floating node released: it dies
  }
}

// ---- Garbage collection ---------------------------------------------------

void Manager::freeDeadNode(NodeId n, Node& d, Subtable& st) {
  const bool bdd = (d.var & kBddBit) != 0;
  d = Node{kFreeVar, 0, kNull, kNull, freeList_};
  freeList_ = n;
  ++freeCount_;
  --st.keys;
  --st.dead;
  if (bdd) {
    --keysB_;
    --deadB_;
  } else {
    --keysZ_;
    --deadZ_;
  }
  ++stats_.freed;
}

void Manager::freeDeadIn(Subtable& st, bool killFloating) {
  if (st.dead == 0 && !killFloating) return;
  for (NodeId& head : st.buckets) {
    NodeId* link = &head;
    while (*link != kNull) {
      const NodeId n = *link;
      Node& d = node(n);
      if (killFloating && d.ref == 0 && !(d.var & kDeadBit)) kill(n);
      if (d.var & kDeadBit) {
        *link = d.next;
        freeDeadNode(n, d, st);
      } else {
        link = &d.next;
      }
    }
  }
}

// Two passes over the pool in id order, which reads memory in sequence
// rather than chasing unique-table chains: the first kills the floating
// nodes (their children die with them), the second frees the dead nodes and
// rebuilds the chains of every level that had any, at the size the level
// now needs. Only levels that had dead nodes are looked at (all of them
// after swaps, which move keys between levels), so that a collection costs
// the pool, not the number of variables. Freed nodes are marked for the
// computed-table purge.
void Manager::collectGarbage() {
  const auto t0 = std::chrono::steady_clock::now();
  const std::size_t pages = pages_.size();
  for (std::size_t p = 0; p < pages; ++p) {
    Node* page = pages_[p].get();
    for (NodeId i = p == 0 ? kFirstInternal : 0; i <= kPageMask; ++i) {
      const Node& d = page[i];
      if (d.ref == 0 && !(d.var & kDeadBit)) kill(static_cast<NodeId>(p << kPageBits | i));
    }
  }
  auto levelOfWord = [this](std::uint32_t w) -> Subtable& {
    return (w & kBddBit) ? bddSub_[w & kIndexMask] : zddSub_[w & kIndexMask];
  };
  if (swapEpoch_ != swapEpochAtGc_) {
    swapEpochAtGc_ = swapEpoch_;
    for (Subtable& st : zddSub_)
      if (!st.listed) shrinkSubtable(st);
    for (Subtable& st : bddSub_)
      if (!st.listed) shrinkSubtable(st);
  }
  // Empties the chains of a level with dead nodes, at the size it will need.
  bool anyDead = false;
  for (std::uint32_t w : deadLevels_) {
    Subtable& st = levelOfWord(w);
    if (st.dead == 0) {
      st.listed = false;
      shrinkSubtable(st);
      continue;
    }
    anyDead = true;
    std::size_t nb = st.buckets.size();
    while (nb > kMinBuckets && std::size_t(st.keys - st.dead) * 8 < nb) nb /= 2;
    if (nb != st.buckets.size()) {
      try {
        Buckets fresh;
        fresh.assign(nb, kNull);
        bucketBytes_ = bucketBytes_ - st.buckets.size() * sizeof(NodeId) + nb * sizeof(NodeId);
        st.buckets.swap(fresh);
        st.shift = bucketShift(nb);
        continue;
      } catch (const std::bad_alloc&) {
        // Keep the present size.
      }
    }
    std::fill(st.buckets.begin(), st.buckets.end(), kNull);
  }
  if (anyDead) {
    freedBits_.assign((nodeCapacity() + 63) / 64, 0);
    // The levels to rebuild, one byte a level, so that the scan reads the
    // level records of those levels' nodes only.
    gcLevels_[0].assign(zddSub_.size(), 0);
    gcLevels_[1].assign(bddSub_.size(), 0);
    for (std::uint32_t w : deadLevels_)
      if (levelOfWord(w).listed) gcLevels_[(w & kBddBit) ? 1 : 0][w & kIndexMask] = 1;
    const std::uint8_t* levelsZ = gcLevels_[0].data();
    const std::uint8_t* levelsB = gcLevels_[1].data();
    // Downwards, so that low ids come out of the free list first and each
    // chain lists its nodes by rising id.
    for (std::size_t p = pages; p-- > 0;) {
      Node* page = pages_[p].get();
      for (NodeId i = kPageMask + 1; i-- > (p == 0 ? kFirstInternal : 0);) {
        Node& d = page[i];
        if (d.var == kFreeVar) continue;
        if (!((d.var & kBddBit) ? levelsB : levelsZ)[d.var & kIndexMask]) continue;
        Subtable& st = subtableOf(d);
        const NodeId n = static_cast<NodeId>(p << kPageBits | i);
        if (d.var & kDeadBit) {
          freeDeadNode(n, d, st);
          freedBits_[n >> 6] |= std::uint64_t(1) << (n & 63);
        } else {
          NodeId& b = st.buckets[hashOf(d.hi, d.lo, st.shift)];
          d.next = b;
          b = n;
        }
      }
    }
    const std::size_t words = freedBits_.size();
    cache_.purge([this, words](NodeId x) { return (x >> 6) < words && (freedBits_[x >> 6] >> (x & 63) & 1) != 0; });
  }
  for (std::uint32_t w : deadLevels_) levelOfWord(w).listed = false;
  deadLevels_.clear();
  fitCache();
  gcAllocated_ = stats_.allocated;
  gcReclaimed_ = stats_.reclaimed;
  ++stats_.gcCount;
  stats_.gcMs += msSince(t0);
}

std::size_t Manager::countReferencedNodes() const {
  // A node is referenced from outside when its count exceeds the references
  // from its live parents and from the manager's own tables.
  std::vector<std::uint32_t> inner(nodeCapacity(), 0);
  auto add = [&](NodeId c) {
    if (c >= kFirstInternal && c != kNull) ++inner[c];
  };
  for (const auto* tables : {&zddSub_, &bddSub_})
    for (const Subtable& st : *tables)
      for (NodeId head : st.buckets)
        for (NodeId n = head; n != kNull; n = node(n).next) {
          const Node& d = node(n);
          if (d.var & kDeadBit) continue;
          add(d.hi);
          add(d.lo);
        }
  for (NodeId u : universe_) add(u);
  for (NodeId b : bddVars_) add(b);
  std::size_t count = 0;
  for (const auto* tables : {&zddSub_, &bddSub_})
    for (const Subtable& st : *tables)
      for (NodeId head : st.buckets)
        for (NodeId n = head; n != kNull; n = node(n).next) {
          const Node& d = node(n);
          if (d.ref > inner[n]) ++count;
        }
  return count;
}

// ---- Manager-held diagrams ------------------------------------------------

void Manager::resetUniverse() {
  std::vector<NodeId> old;
  old.swap(universe_);
  for (NodeId u : old)
    if (u != kNull) release(u);
  universe_.assign(zddVarCount() + 1, kNull);
  universe_[zddVarCount()] = kBase;
}

NodeId Manager::universe(unsigned level) {
  if (level > zddVarCount()) level = zddVarCount();
  if (universe_[level] != kNull) return universe_[level];
  unsigned l = level;
  while (universe_[l] == kNull) ++l;
  while (l > level) {
    const NodeId below = universe_[l];
    const NodeId u = uniqueNode(varAt(l - 1), below, below);
    if (u == kNull) return kNull;
    ref(u);
    universe_[--l] = u;
  }
  return universe_[level];
}

NodeId Manager::ithVar(unsigned i) {
  if (i >= zddVarCount()) {
    error_ = kInvalidArgument;
    return kNull;
  }
  NodeId r = kBase;
  ref(r);
  for (unsigned l = zddVarCount(); l-- > 0;) {
    const std::uint32_t v = varAt(l);
    const NodeId n = v == i ? getNode(v, r, kZero) : uniqueNode(v, r, r);
    if (n == kNull) {
      release(r);
      return kNull;
    }
    ref(n);
    release(r);
    r = n;
  }
  derefNoFree(r);
  return r;
}

// ---- Traversal scratch ----------------------------------------------------

std::uint32_t Manager::nextEpoch() const {
  if (stamps_.size() < nodeCapacity()) stamps_.resize(nodeCapacity(), 0);
  if (++epoch_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0);
    epoch_ = 1;
  }
  return epoch_;
}

Stats Manager::stats() const {
  Stats s = stats_;
  s.cacheLookups = cache_.lookups();
  s.cacheHits = cache_.hits();
  s.cacheMisses = cache_.misses();
  s.cacheInserts = cache_.inserts();
  s.cacheDeletions = cache_.deletions();
  return s;
}

}  // namespace ddk
