#pragma once
// Decision-diagram manager: zero-suppressed decision diagrams (ZDDs) for
// families of sets, with a small BDD side for Boolean functions.
//
// A ZDD node (v, T, E) stands for the family  E ∪ { t ∪ {v} : t ∈ T }.
// The terminal kZero is the empty family {}, kBase the family {∅}.
// A then-child is never kZero (reduction rule), and equal families are the
// same node id (canonicity), for the current variable order.
//
// Node layout (20 bytes, ids index a paged pool and never move):
//   | field | bits | meaning                                               |
//   | var   | 32   | variable index (30 bits), BDD flag, dead flag         |
//   | ref   | 32   | reference count, saturating at 0xFFFFFFFF             |
//   | hi    | 32   | then-child                                            |
//   | lo    | 32   | else-child                                            |
//   | next  | 32   | unique-table chain or free-list link (private)        |
//
// Reference states: alive (ref > 0); floating (ref == 0, still holding its
// children: a fresh result); dead (ref == 0, children released, kept in the
// unique table until collection and revived when found again).
//
// Discipline: operations return unreferenced results; the caller references
// them at once. Never create a node while holding an unreferenced result
// that is still needed: node creation may collect garbage, which frees dead
// and floating nodes. An operation that cannot get memory returns kNull and
// sets the error code to kMemoryOut; the package never exits the process.
//
// Variables are addressed by index; `levelOf(v)` is the current position of
// a variable in the order, `varAt(l)` the variable at a level. Terminals
// have index and level kConstIndex, below every variable.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zdd/ComputedTable.h"
#include "zdd/Random.h"

namespace ddk {

inline constexpr NodeId kZero = 0;      // ZDD: empty family
inline constexpr NodeId kBase = 1;      // ZDD: {∅}
inline constexpr NodeId kBddFalse = 2;  // BDD constant false
inline constexpr NodeId kBddTrue = 3;   // BDD constant true
inline constexpr std::uint32_t kConstIndex = 0x3FFFFFFFu;

enum ErrorCode : int {
  kNoError = 0,
  kMemoryOut = 1,
  kInvalidArgument = 2,
};

enum class ReorderMethod : int {
  Same = 0,
  None = 1,
  Random = 2,
  RandomPivot = 3,
  Sift = 4,
  SiftConverge = 5,
};

enum class GroupKind : unsigned {
  Default = 0,  // reorderable inside, kept contiguous
  Soft = 2,     // reorderable inside, kept contiguous
  Fixed = 4,    // never reordered inside, kept contiguous
};

// A node of the variable-group tree. The root spans all ZDD levels.
// `low` is the group's top level, `firstVar` the variable at that level,
// `size` the number of levels. Children are ordered by level through
// `younger`. Fields are public and writable; reordering keeps them current.
struct Group {
  unsigned low = 0;
  unsigned firstVar = 0;
  unsigned size = 0;
  GroupKind kind = GroupKind::Default;
  Group* parent = nullptr;
  Group* child = nullptr;
  Group* younger = nullptr;
};

struct Config {
  unsigned bddVars = 0;
  unsigned zddVars = 0;
  unsigned uniqueSlots = 256;     // initial buckets per variable (hint)
  unsigned cacheSlots = 262144;   // computed-table entries at start (it then follows the node count)
  std::size_t maxMemory = 0;      // bytes; 0 = default (half the physical memory)
};

struct Stats {
  std::uint64_t gcCount = 0;
  double gcMs = 0;
  std::uint64_t allocated = 0;   // nodes taken from the free store, in total
  std::uint64_t reclaimed = 0;   // dead nodes revived
  std::uint64_t freed = 0;       // nodes returned to the free store by collection
  std::uint64_t peakNodes = 0;   // peak of nodes in the unique tables
  std::uint64_t peakLive = 0;    // peak of live nodes
  std::uint64_t reorderings = 0;
  std::uint64_t swaps = 0;
  double reorderMs = 0;
  std::uint64_t cacheLookups = 0;
  std::uint64_t cacheHits = 0;
  std::uint64_t cacheMisses = 0;
  std::uint64_t cacheInserts = 0;
  std::uint64_t cacheDeletions = 0;
};

class Manager {
 public:
  // Returns nullptr when the manager cannot be created within the bound.
  static std::unique_ptr<Manager> create(const Config& cfg);
  explicit Manager(const Config& cfg);  // throws std::bad_alloc on failure
  ~Manager();
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // ---- Constants ---------------------------------------------------------
  NodeId zero() const { return kZero; }
  NodeId base() const { return kBase; }
  NodeId bddTrue() const { return kBddTrue; }
  NodeId bddFalse() const { return kBddFalse; }
  // All subsets of the variables at levels >= level; universe(zddVarCount())
  // is base(). Held by the manager until the order or the variables change
  // (then rebuilt on demand); a caller that keeps it references it. kNull on
  // memory exhaustion.
  NodeId universe(unsigned level);
  // All subsets of all ZDD variables that contain variable i (unreferenced).
  NodeId ithVar(unsigned i);

  // ---- Node accessors ----------------------------------------------------
  std::uint32_t var(NodeId n) const { return node(n).var & kIndexMask; }
  NodeId hi(NodeId n) const { return node(n).hi; }
  NodeId lo(NodeId n) const { return node(n).lo; }
  std::uint32_t refCount(NodeId n) const { return node(n).ref; }
  bool isConstant(NodeId n) const { return n < kFirstInternal; }
  // Neither a terminal nor kNull (one comparison).
  static bool isInternal(NodeId n) { return n - kFirstInternal < kNull - kFirstInternal; }
  bool isDead(NodeId n) const { return (node(n).var & kDeadBit) != 0; }
  // Level of a ZDD node's variable; kConstIndex for terminals.
  std::uint32_t level(NodeId n) const {
    std::uint32_t v = node(n).var & kIndexMask;
    return v == kConstIndex ? kConstIndex : permZ_[v];
  }
  std::uint32_t levelOf(std::uint32_t var) const { return var == kConstIndex ? kConstIndex : permZ_[var]; }
  std::uint32_t varAt(std::uint32_t level) const { return invpermZ_[level]; }
  const std::vector<std::uint32_t>& perm() const { return permZ_; }
  const std::vector<std::uint32_t>& invPerm() const { return invpermZ_; }
  unsigned zddVarCount() const { return static_cast<unsigned>(permZ_.size()); }
  unsigned bddVarCount() const { return static_cast<unsigned>(bddSub_.size()); }
  // One past the highest node id in use (for per-node side tables).
  std::size_t nodeCapacity() const { return pages_.size() << kPageBits; }

  // ---- Node creation -----------------------------------------------------
  // The unique node (v, t, e); t == kZero gives e. Unreferenced; kNull on
  // memory exhaustion. v must lie above the tops of t and e.
  NodeId getNode(std::uint32_t v, NodeId t, NodeId e) { return t == kZero ? e : uniqueNode(v, t, e); }
  // The same without the reduction rule (t must not be kZero).
  NodeId uniqueNode(std::uint32_t v, NodeId t, NodeId e);

  // ---- Reference counting ------------------------------------------------
  // Adds a reference; revives a dead node (and its dead descendants).
  void ref(NodeId n) {
    if (!isInternal(n)) return;
    Node& d = node(n);
    if (d.var & kDeadBit) revive(n);
    if (d.ref != kRefMax) ++d.ref;
  }
  // Removes a reference without freeing: hands a result back unreferenced.
  void derefNoFree(NodeId n) {
    if (!isInternal(n)) return;
    Node& d = node(n);
    if (d.ref != kRefMax && d.ref != 0) --d.ref;
  }
  // Removes a reference; at 0 the node dies and releases its children.
  void release(NodeId n);
  void bddRelease(NodeId n) { release(n); }
  // Reclaims dead and floating nodes and purges the cache entries naming them.
  void collectGarbage();
  // Nodes holding references from outside the package (0 when all released).
  std::size_t countReferencedNodes() const;

  std::size_t keys() const { return keysZ_; }         // nodes in the ZDD unique tables
  std::size_t dead() const { return deadZ_; }         // dead ZDD nodes among them
  std::size_t liveNodes() const { return keysZ_ - deadZ_; }
  std::size_t bddKeys() const { return keysB_; }
  std::size_t bddDead() const { return deadB_; }
  // Reorder trigger count: the live nodes (keys minus the dead ones), or all
  // keys once dead nodes are counted too.
  void setExcludeDeadFromTrigger(bool on) { excludeDead_ = on; }
  bool excludeDeadFromTrigger() const { return excludeDead_; }
  std::size_t triggerCount() const { return excludeDead_ ? keysZ_ - deadZ_ : keysZ_; }

  // ---- Computed table ----------------------------------------------------
  ComputedTable& cache() { return cache_; }
  const ComputedTable& cache() const { return cache_; }
  Tag registerTag(const std::string& name) { return cache_.registerTag(name); }

  // ---- ZDD set operations (unreferenced results, kNull on memory out) ----
  NodeId unite(NodeId p, NodeId q);
  NodeId minus(NodeId p, NodeId q);
  NodeId intersect(NodeId p, NodeId q);
  NodeId subset1(NodeId p, std::uint32_t v);  // members with v, v removed
  NodeId subset0(NodeId p, std::uint32_t v);  // members without v
  NodeId change(NodeId p, std::uint32_t v);   // v toggled in every member
  // The members of p split by two variables a != b: `none` those without
  // either, `onlyA` those with a and without b (a removed), `onlyB` those
  // with b and without a (b removed). One walk over the nodes above the two
  // levels, in place of the five subset walks; the three results are
  // unreferenced (reference all three before making nodes). nullopt on
  // memory out or a bad argument.
  struct Split {
    NodeId none, onlyA, onlyB;
  };
  std::optional<Split> splitBy(NodeId p, std::uint32_t a, std::uint32_t b);
  // One past the deepest level of a node reachable from p, 0 for a terminal:
  // no member of p holds a variable at or below that level. Kept per node
  // until the node is freed or a swap moves levels, so that asking again
  // after new nodes were made above costs only the new ones. kConstIndex
  // when memory ran out.
  std::uint32_t deepBelow(NodeId p);

  // ---- Counting ----------------------------------------------------------
  double count(NodeId p);                         // members; -1 on memory out
  std::size_t dagSize(NodeId p) const;               // internal nodes
  std::size_t dagSizeWithConstants(NodeId p) const;  // plus the terminals reached
  std::size_t sharingSize(std::span<const NodeId> roots) const;  // terminals included
  // Sorted variable indices labelling nodes reachable from p.
  std::optional<std::vector<std::uint32_t>> support(NodeId p);

  // ---- Variable order ----------------------------------------------------
  // A group of `size` consecutive levels starting at the level of firstVar.
  // Groups nest; returns nullptr when the range is out of bounds or crosses
  // an existing group.
  Group* makeGroup(unsigned firstVar, unsigned size, GroupKind kind);
  Group* groupRoot() { return &groups_.front(); }
  void printGroups(std::FILE* out) const;
  // Puts variable order[k] at level k. Returns 1 on success, 0 for an
  // invalid permutation, one that would split a group, or memory out.
  int shuffle(std::span<const unsigned> order);
  // Reorders unless fewer than minSize live nodes exist: collects, moves the
  // top-level groups as blocks (a fixed group keeps its inner order, a soft
  // one is reordered inside and stays contiguous), collects again, flushes
  // the cache, sets the reordered flag and the next threshold to
  // max(4096, 2 * live nodes). Never ends with more nodes than it began
  // with. Returns 1 on success (also when nothing was done), 0 when memory
  // ran out (the order reached is kept; every node keeps its family).
  int reorder(ReorderMethod method, std::size_t minSize);
  // Swaps the variables at levels l and l+1 in place (node ids keep their
  // families), after a collection; flushes the cache and sets the reordered
  // flag. Groups are not consulted. Returns false on memory out.
  bool swapAdjacent(unsigned l);
  // Counts level swaps: they rewrite nodes in place, so a side table built on
  // the children of node ids is stale once this changes.
  std::uint64_t swapEpoch() const { return swapEpoch_; }
  std::size_t reorderThreshold() const { return nextDyn_; }
  void setReorderThreshold(std::size_t n) { nextDyn_ = n; }
  // Records the method used by reorder(Same); the manager never reorders on
  // its own.
  void setAutoReorder(bool on, ReorderMethod m) { autoReorder_ = on; autoMethod_ = m; }
  bool autoReorder() const { return autoReorder_; }
  ReorderMethod reorderMethod() const { return autoMethod_; }
  bool reorderedFlag() const { return reordered_; }
  void clearReorderedFlag() { reordered_ = false; }
  void setReorderedFlag() { reordered_ = true; }
  void setReorderReporting(bool on) { reportReorder_ = on; }
  bool reorderReporting() const { return reportReorder_; }
  // Runs f() until no reordering happened during it; returns the last result.
  template <class F>
  NodeId retryWhileReordered(F&& f) {
    NodeId r;
    do {
      reordered_ = false;
      r = f();
    } while (reordered_);
    return r;
  }

  // ---- Errors ------------------------------------------------------------
  int errorCode() const { return error_; }
  void setErrorCode(int code) { error_ = code; }
  void clearErrorCode() { error_ = kNoError; }
  std::size_t maxMemory() const { return maxMemory_; }
  std::size_t memoryInUse() const;

  // ---- Statistics, printing, checks -------------------------------------
  Stats stats() const;
  void printInfo(std::FILE* out) const;
  // Consistency checks: print findings on `out`, return 0 when consistent.
  int checkKeys(std::FILE* out = stderr) const;
  int debugCheck(std::FILE* out = stderr) const;
  // One line per member, e.g. "{0 3}"; members with the top variable first.
  void printMembers(NodeId p, std::FILE* out = stdout) const;
  // One line per member: a character per variable index ('1' in, '0' out).
  void printCover(NodeId p, std::FILE* out = stdout) const;
  // Graph text for dot. Names may be empty (indices and "f%u" are used).
  // Internal nodes are named by their id in hexadecimal, or by `nodeName`.
  void dumpDot(std::span<const NodeId> roots, const std::vector<std::string>& inames,
               const std::vector<std::string>& onames, std::FILE* out,
               const std::function<std::string(NodeId)>& nodeName = {}) const;
  // Where reorder reports go (stdout by default).
  void setOutput(std::FILE* out) { out_ = out; }

  // ---- Random generator --------------------------------------------------
  void seedRandom(std::int32_t seed) { rng_.seed(seed); }
  std::int32_t random() { return rng_.next(); }

  // ---- BDD side ----------------------------------------------------------
  // Projection of BDD variable i (held by the manager; unreferenced).
  NodeId bddVar(unsigned i);
  NodeId bddAnd(NodeId f, NodeId g);
  NodeId bddOr(NodeId f, NodeId g);
  NodeId bddNot(NodeId f);
  // Satisfying assignments over n variables.
  double bddCountModels(NodeId f, unsigned n);
  // Ensures mult ZDD variables per BDD variable exist (block of BDD variable
  // i: mult*i .. mult*i+mult-1). Returns 1 on success.
  int makeZddVarsFromBdd(unsigned mult);
  // One member per model of f: 2i for x_i true, 2i+1 for x_i false.
  NodeId zddFromBdd(NodeId f);
  // Characteristic function: each member read as a cube of those literals.
  NodeId bddFromZdd(NodeId p);
  // One line per path to true: a character per BDD variable ('0','1','-').
  void bddPrintModels(NodeId f, std::FILE* out = stdout) const;
  // The unique BDD node (v, t, e); t == e gives t.
  NodeId bddNode(std::uint32_t v, NodeId t, NodeId e);
  bool isBdd(NodeId n) const { return (node(n).var & kBddBit) != 0; }

 private:
  friend class ManagerTestAccess;
  struct Node {
    std::uint32_t var;
    std::uint32_t ref;
    NodeId hi;
    NodeId lo;
    NodeId next;
  };
  // Chain heads of one level (a pointer and a count, so that a level's
  // record stays small).
  class Buckets {
   public:
    std::size_t size() const { return n_; }
    NodeId* begin() { return p_.get(); }
    NodeId* end() { return p_.get() + n_; }
    const NodeId* begin() const { return p_.get(); }
    const NodeId* end() const { return p_.get() + n_; }
    NodeId& operator[](std::size_t i) { return p_[i]; }
    NodeId operator[](std::size_t i) const { return p_[i]; }
    // n empty chains; throws std::bad_alloc.
    void assign(std::size_t n, NodeId v) {
      std::unique_ptr<NodeId[]> q(new NodeId[n]);
      std::fill(q.get(), q.get() + n, v);
      p_ = std::move(q);
      n_ = static_cast<std::uint32_t>(n);
    }
    void swap(Buckets& o) {
      p_.swap(o.p_);
      std::swap(n_, o.n_);
    }

   private:
    std::unique_ptr<NodeId[]> p_;
    std::uint32_t n_ = 0;
  };
  // A level's record: 32 bytes, two to a cache line, since killing, reviving
  // and creating nodes all touch it. Counts fit: the pool holds fewer than
  // 2^31 nodes.
  struct alignas(32) Subtable {
    Buckets buckets;
    std::uint32_t shift = 64;  // 64 - log2(buckets.size())
    std::uint32_t keys = 0;
    std::uint32_t dead = 0;
    bool listed = false;  // on deadLevels_
  };
  static_assert(sizeof(Subtable) == 32);

  static constexpr std::uint32_t kIndexMask = 0x3FFFFFFFu;
  static constexpr std::uint32_t kBddBit = 0x40000000u;
  static constexpr std::uint32_t kDeadBit = 0x80000000u;
  static constexpr std::uint32_t kFreeVar = 0xFFFFFFFFu;
  static constexpr std::uint32_t kRefMax = 0xFFFFFFFFu;
  static constexpr NodeId kFirstInternal = 4;
  static constexpr unsigned kPageBits = 14;
  static constexpr std::size_t kMinBuckets = 8;
  static constexpr std::size_t kCacheMinPerNode = 2;  // cache entries per node
  // Past 4 per node the hit-rate growth costs more in resizes than its hits save.
  static constexpr std::size_t kCacheMaxPerNode = 4;
  static constexpr std::size_t kCollectAnyway = std::size_t(1) << 20;  // pool nodes
  static constexpr std::size_t kCacheMinSlots = 1 << 14;
  static constexpr std::uint32_t kPageMask = (1u << kPageBits) - 1;

  Node& node(NodeId n) { return pages_[n >> kPageBits][n & kPageMask]; }
  const Node& node(NodeId n) const { return pages_[n >> kPageBits][n & kPageMask]; }
  static std::size_t hashOf(NodeId t, NodeId e, unsigned shift) {
    return static_cast<std::size_t>(((std::uint64_t(t) << 32) | e) * 0x9E3779B97F4A7C15ull >> shift);
  }
  Subtable& subtableOf(const Node& d) { return (d.var & kBddBit) ? bddSub_[d.var & kIndexMask] : zddSub_[d.var & kIndexMask]; }

  // Node store and unique table (Manager.cpp)
  NodeId findOrAdd(Subtable& st, std::uint32_t varWord, NodeId t, NodeId e, bool mayCollect);
  NodeId allocNode(bool mayCollect);
  bool addPage();
  bool reserveFree(std::size_t n);
  void resizeSubtable(Subtable& st, std::size_t buckets);
  void shrinkSubtable(Subtable& st);
  void revive(NodeId n);
  void kill(NodeId n);
  // Frees the dead nodes of one level (first killing floating ones if asked).
  void freeDeadIn(Subtable& st, bool killFloating = false);
  // Puts the dead node n (record d, in subtable st) on the free list and
  // takes it off the counts; its unique-table link is the caller's.
  void freeDeadNode(NodeId n, Node& d, Subtable& st);
  void noteSize();
  void fitCache();
  void resetUniverse();
  void addZddVars(unsigned n);
  std::uint32_t nextEpoch() const;

  // Builds (v, thenPart(), elsePart()) in the skeleton's order: each part is
  // referenced as soon as it exists, kNull unwinds releasing what is held,
  // and the result comes back unreferenced. When both parts are the
  // children of `same` (a ZDD node on v), the result is that node.
  template <class Then, class Else>
  NodeId branch(std::uint32_t v, bool bdd, Then thenPart, Else elsePart, NodeId same = kNull) {
    const NodeId t = thenPart();
    if (t == kNull) return kNull;
    ref(t);
    const NodeId e = elsePart();
    if (e == kNull) {
      release(t);
      return kNull;
    }
    ref(e);
    const NodeId r = same != kNull && t == hi(same) && e == lo(same) ? same
                     : bdd                                           ? bddNode(v, t, e)
                                                                     : getNode(v, t, e);
    if (r == kNull) {
      release(t);
      release(e);
      return kNull;
    }
    derefNoFree(t);
    derefNoFree(e);
    return r;
  }

  // The same with a then-child held by an operand (no reference taken).
  template <class Else>
  NodeId branchHeld(std::uint32_t v, NodeId heldThen, Else elsePart) {
    const NodeId e = elsePart();
    if (e == kNull) return kNull;
    ref(e);
    const NodeId r = getNode(v, heldThen, e);
    if (r == kNull) {
      release(e);
      return kNull;
    }
    derefNoFree(e);
    return r;
  }

  // Recursive cores (ManagerOps.cpp)
  NodeId uniteRec(NodeId p, NodeId q);
  NodeId minusRec(NodeId p, NodeId q);
  NodeId intersectRec(NodeId p, NodeId q);
  NodeId subset1Rec(NodeId p, std::uint32_t v, std::uint32_t lv);
  NodeId subset0Rec(NodeId p, std::uint32_t v, std::uint32_t lv);
  NodeId changeRec(NodeId p, std::uint32_t v, std::uint32_t lv);
  // splitBy's walk: the parts of q, referenced by the memo; false on memory out.
  bool splitRec(NodeId q, std::uint32_t a, std::uint32_t b, Split& out, bool thenChild);
  struct SplitEntry {
    NodeId key;  // kNull: empty
    Split parts;
  };
  SplitEntry* splitFind(NodeId q);
  bool splitInsert(NodeId q, const Split& parts);
  void splitClear();
  double countRec(NodeId p, std::uint32_t epoch);
  // Visits every node reachable from the roots once, terminals included.
  template <class Visit>
  void walk(std::span<const NodeId> roots, Visit visit) const {
    const std::uint32_t epoch = nextEpoch();
    // Pre-order, then-child first; a child already visited is not pushed.
    std::vector<NodeId>& todo = walkStack_;
    auto push = [&](NodeId n) {
      if (stamps_[n] != epoch) todo.push_back(n);
    };
    for (NodeId r : roots) {
      if (r == kNull) continue;
      push(r);
      while (!todo.empty()) {
        const NodeId n = todo.back();
        todo.pop_back();
        if (stamps_[n] == epoch) continue;
        stamps_[n] = epoch;
        visit(n);
        if (n >= kFirstInternal) {
          const Node& d = node(n);
          push(d.lo);
          push(d.hi);
        }
      }
    }
  }

  // BDD cores (ManagerBdd.cpp)
  NodeId bddApplyRec(bool isOr, NodeId f, NodeId g);
  NodeId bddNotRec(NodeId f);
  NodeId zddFromBddRec(NodeId f, unsigned i);
  NodeId bddFromZddRec(NodeId p);
  double bddCountRec(NodeId f, std::uint32_t epoch);

  // Reordering (ManagerReorder.cpp)
  struct Block {
    unsigned start;  // top level
    unsigned size;
    Group* group;  // nullptr for a single ungrouped variable
  };
  bool reorderWith(ReorderMethod method);
  // The swap itself. Frees the dead nodes of the two levels, so it may only
  // run when no dead node elsewhere can still be found (after a collection,
  // with only swaps since).
  bool swapLevels(unsigned l);
  bool siftGroup(Group* g, bool converge);
  bool siftBlocks(std::vector<Block>& blocks);
  bool randomExchanges(std::vector<Block>& blocks, bool pivot);
  bool exchangeBlocks(std::vector<Block>& blocks, std::size_t pos);
  std::size_t blockOf(const std::vector<Block>& blocks, std::uint32_t v) const;
  std::vector<Block> blocksOf(const Group& g) const;
  std::size_t levelNodes(unsigned l) const;
  std::size_t blockNodes(unsigned start, unsigned size) const;
  void shiftGroup(Group* g, int delta);
  void rebuildGroupIndex();
  void refreshGroups(Group* g);

  // Pool
  std::vector<std::unique_ptr<Node[]>> pages_;
  NodeId freeList_ = kNull;
  std::size_t freeCount_ = 0;
  std::size_t maxMemory_;

  // Unique tables
  std::vector<Subtable> zddSub_;
  std::vector<Subtable> bddSub_;
  std::vector<std::uint32_t> permZ_, invpermZ_;
  std::size_t keysZ_ = 0, deadZ_ = 0, keysB_ = 0, deadB_ = 0;
  std::size_t bucketBytes_ = 0;
  std::size_t cacheCapBytes_ = 0;
  std::size_t cacheMaxSlots_ = 0;
  std::size_t cacheGrowAt_ = 0;
  std::uint64_t gcAllocated_ = 0, gcReclaimed_ = 0;  // counts at the last collection  // node count at which the cache grows
  unsigned initialBuckets_;

  // Manager-held nodes
  std::vector<NodeId> universe_;  // by level; kNull = not built
  std::vector<NodeId> bddVars_;

  ComputedTable cache_;
  Tag tagUnion_, tagMinus_, tagIntersect_, tagSubset1_, tagSubset0_, tagChange_;
  Tag tagBddAnd_, tagBddOr_, tagBddNot_, tagZddFromBdd_, tagBddFromZdd_;

  // Groups (stable addresses; front() is the root)
  std::deque<Group> groups_;
  std::vector<Group*> innermost_;  // per level
  bool groupIndexStale_ = true;

  // Reordering state
  bool reordered_ = false;
  bool autoReorder_ = false;
  bool reportReorder_ = false;
  bool excludeDead_ = true;
  ReorderMethod autoMethod_ = ReorderMethod::Sift;
  std::size_t nextDyn_ = 4096;
  std::size_t swapBudget_ = 0;
  std::uint64_t swapEpoch_ = 0;

  int error_ = kNoError;
  std::FILE* out_ = stdout;
  Random rng_;
  mutable Stats stats_;

  // Traversal scratch
  mutable std::vector<std::uint32_t> stamps_;
  mutable std::uint32_t epoch_ = 0;
  mutable std::vector<NodeId> walkStack_;
  std::vector<double> dscratch_;
  std::vector<NodeId> stack_;
  std::vector<NodeId> reviveStack_;
  std::vector<NodeId> swapScratch_;  // nodes moving in one swap
  std::vector<std::uint64_t> freedBits_;  // nodes freed by the last collection
  std::vector<std::uint8_t> gcLevels_[2];   // ZDD, BDD levels a collection rebuilds
  // deepBelow's values by node page, then id in the page (0: not known),
  // valid for deepEpoch_; a page's values come with the first question about
  // one of its nodes.
  std::vector<std::unique_ptr<std::uint32_t[]>> deep_;
  std::uint32_t& deepOf(NodeId n);  // throws std::bad_alloc
  std::uint64_t deepEpoch_ = 0;
  std::vector<NodeId> deepStack_;
  // splitBy's memo (open addressing by node id), empty between calls.
  std::vector<SplitEntry> splitMemo_;
  std::size_t splitUsed_ = 0;
  // Levels that have had dead nodes since the last collection, by their
  // variable word (index, BDD flag); a collection looks at these only,
  // unless swaps ran since the last one.
  std::vector<std::uint32_t> deadLevels_;
  std::uint64_t swapEpochAtGc_ = 0;
};

}  // namespace ddk
