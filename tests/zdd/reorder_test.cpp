// Variable order: shuffle and reordering keep every held family, the fixed
// literal pairs and the node count bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>

#include "tests/zdd/ZddModel.h"
#include "zdd/Manager.h"

using namespace ddk_test;
using ddk::Manager;
using ddk::NodeId;
using ddk::ReorderMethod;

namespace {

// Checks that changing the variable order leaves the represented families alone while respecting
// groups and not growing the diagrams. Most tests hold several diagrams beside their set models,
// change the order by swap, shuffle or reorder, then read the diagrams back and compare. A shared
// fixture supplies clause-like families over fixed literal pairs, and one test walks the group
// tree recursively for other layouts. Node counts are taken after a collection, since dead nodes
// would otherwise inflate the starting figure.
constexpr unsigned kProps = 6;  // propositional variables: ZDD vars 2p, 2p+1

// The entry roots[i] represents families[i] and owns one reference, so both vectors must change
// together. A test that releases roots itself has to clear them, or the destructor releases them a
// second time.
struct Fixture {
  std::unique_ptr<Manager> m;
  std::vector<Family> families;
  std::vector<NodeId> roots;

  explicit Fixture(unsigned seed) {
    ddk::Config cfg;
    cfg.zddVars = 2 * kProps;
    cfg.cacheSlots = 1024;
    m = Manager::create(cfg);
    for (unsigned p = 0; p < kProps; ++p) EXPECT_NE(m->makeGroup(2 * p, 2, ddk::GroupKind::Fixed), nullptr);
    std::mt19937 rng(seed);
    for (int i = 0; i < 4; ++i) {
      // Clause-like members: at most one literal per variable.
      Family f;
      // The count is drawn once, from 0 to 29. Repeated members merge in the set, so a family can
      // be smaller than the count, or empty.
      for (unsigned k = rng() % 30; k > 0; --k) {
        Member s;
        // A variable is skipped about half the time and otherwise adds one of its literals: p = 2
        // adds 4 or 5.
        for (unsigned p = 0; p < kProps; ++p)
          if (rng() % 2) s.insert(2 * p + rng() % 2);
        f.insert(s);
      }
      families.push_back(f);
      roots.push_back(build(*m, f));
    }
  }
  // The body runs before the member m is destroyed, so the manager still exists for these
  // releases.
  ~Fixture() {
    for (NodeId r : roots) m->release(r);
  }

  void expectIntact(const char* what) {
    for (std::size_t i = 0; i < roots.size(); ++i) EXPECT_EQ(members(*m, roots[i]), families[i]) << what;
    for (unsigned p = 0; p < kProps; ++p) {
      // All twelve variables sit in pairs that move as blocks of two, so a pair can only start on
      // an even level; variables 6 and 7 may land on levels 0 and 1, but not on 1 and 2.
      const unsigned l = m->levelOf(2 * p);
      EXPECT_EQ(l % 2, 0u) << what << ": positive literal on an even level";
      EXPECT_EQ(m->levelOf(2 * p + 1), l + 1) << what << ": pair kept adjacent";
    }
    // The two maps between levels and variables must stay inverse to each other.
    for (unsigned l = 0; l < 2 * kProps; ++l) EXPECT_EQ(m->levelOf(m->varAt(l)), l);
    EXPECT_EQ(m->debugCheck(), 0) << what;
  }
};

}  // namespace

TEST(ZddReorder, SwapKeepsFamiliesAndIds) {
  ddk::Config cfg;
  cfg.zddVars = 5;
  auto m = Manager::create(cfg);
  std::mt19937 rng(3);
  std::vector<Family> fs;
  std::vector<NodeId> rs;
  for (int i = 0; i < 5; ++i) {
    fs.push_back(randomFamily(rng, 5, 10));
    rs.push_back(build(*m, fs.back()));
  }
  for (int k = 0; k < 40; ++k) {
    // Picks level 0 to 3 of five, so the chosen level has a neighbour after it.
    ASSERT_TRUE(m->swapAdjacent(rng() % 4));
    for (std::size_t i = 0; i < rs.size(); ++i) ASSERT_EQ(members(*m, rs[i]), fs[i]);
    ASSERT_EQ(m->debugCheck(), 0);
    for (std::size_t i = 0; i < rs.size(); ++i) {
      // build sorts by the current levels, so this constructs the family under the swapped order
      // and must still arrive at the old id.
      const NodeId again = build(*m, fs[i]);
      EXPECT_EQ(again, rs[i]) << "canonical after a swap";
      m->release(again);
    }
  }
  for (NodeId r : rs) m->release(r);
  m->collectGarbage();
  EXPECT_EQ(m->keys(), 0u);
}

TEST(ZddReorder, ShuffleAppliesPermutationAndRejectsBadOnes) {
  Fixture fx(11);
  // Pairs in reverse order, positive first.
  std::vector<unsigned> order;
  // The decrement inside the test lets an unsigned p run from 5 down to 0, giving the order 10,
  // 11, 8, 9 and so on to 0, 1.
  for (unsigned p = kProps; p-- > 0;) {
    order.push_back(2 * p);
    order.push_back(2 * p + 1);
  }
  // Cleared first, so that a set flag afterwards can only come from this shuffle.
  fx.m->clearReorderedFlag();
  ASSERT_EQ(fx.m->shuffle(order), 1);
  EXPECT_TRUE(fx.m->reorderedFlag());
  for (unsigned k = 0; k < order.size(); ++k) EXPECT_EQ(fx.m->varAt(k), order[k]);
  fx.expectIntact("shuffle");
  // The group tree must follow the move: the first child now starts with variable 2 * 5 = 10.
  EXPECT_EQ(fx.m->groupRoot()->child->firstVar, 2 * (kProps - 1));
  const std::vector<std::vector<unsigned>> bad = {
      {0, 1, 2},                                // too short
      {0, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},   // repeated
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12},   // out of range
      {1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11},   // splits a fixed pair
  };
  for (const auto& perm : bad) EXPECT_EQ(fx.m->shuffle(perm), 0);
  fx.expectIntact("rejected shuffles");
}

TEST(ZddReorder, EveryMethodKeepsFamiliesPairsAndSize) {
  const ReorderMethod methods[] = {ReorderMethod::Random, ReorderMethod::Sift, ReorderMethod::RandomPivot,
                                   ReorderMethod::SiftConverge};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    Fixture fx(seed);
    fx.m->seedRandom(static_cast<std::int32_t>(seed));
    // The methods run one after another on the same manager, so each starts from the order the
    // previous one left.
    for (ReorderMethod method : methods) {
      // keys also counts dead nodes, so without this collection the size bound below would be too
      // loose.
      fx.m->collectGarbage();
      const std::size_t before = fx.m->keys();
      fx.m->clearReorderedFlag();
      ASSERT_EQ(fx.m->reorder(method, 0), 1);
      EXPECT_TRUE(fx.m->reorderedFlag());
      EXPECT_LE(fx.m->keys(), before) << "method " << static_cast<int>(method);
      EXPECT_GE(fx.m->reorderThreshold(), 4096u);
      fx.expectIntact("reorder");
    }
  }
}

TEST(ZddReorder, SiftingFindsABetterOrder) {
  // The family {x_i x_{i+n}} needs exponential size with the halves apart
  // and linear size when each pair is adjacent.
  constexpr unsigned n = 5;
  ddk::Config cfg;
  cfg.zddVars = 2 * n;
  auto m = Manager::create(cfg);
  Family f = {{}};
  // Each round doubles the family by adding a copy of every member with the pair i, i + n: after i
  // = 0 it is {{}, {0, 5}}, and after five rounds it has 32 members.
  for (unsigned i = 0; i < n; ++i) {
    Family g;
    for (const Member& s : f) {
      g.insert(s);
      Member t = s;
      t.insert(i);
      t.insert(i + n);
      g.insert(t);
    }
    f = g;
  }
  const NodeId r = build(*m, f);
  m->collectGarbage();
  const std::size_t before = m->liveNodes();
  ASSERT_EQ(m->reorder(ReorderMethod::Sift, 0), 1);
  EXPECT_LT(m->liveNodes(), before);
  EXPECT_EQ(members(*m, r), f);
  m->release(r);
}

TEST(ZddReorder, MinimumSizeSkipsAndGroupsNest) {
  Fixture fx(5);
  fx.m->clearReorderedFlag();
  // The minimum size lies far above the node count, so the call reports success without reordering
  // and the flag stays clear.
  EXPECT_EQ(fx.m->reorder(ReorderMethod::Sift, 1u << 30), 1);
  EXPECT_FALSE(fx.m->reorderedFlag());
  // A soft block of two pairs holds the pair groups; a crossing group fails.
  ddk::Group* block = fx.m->makeGroup(0, 4, ddk::GroupKind::Soft);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->child->low, 0u);
  EXPECT_EQ(block->child->younger->low, 2u);
  // Variables 3 and 4 belong to two different pairs, so this group would cut through both.
  EXPECT_EQ(fx.m->makeGroup(3, 2, ddk::GroupKind::Fixed), nullptr);
  char buf[256] = {};
  std::FILE* out = fmemopen(buf, sizeof buf, "w");
  fx.m->printGroups(out);
  // Closing flushes the stream, so buf must not be read before this.
  std::fclose(out);
  // Each nested group prints its first level, its children, its last level and F or S for its
  // kind; the outermost one shows no kind.
  EXPECT_STREQ(buf, "(0 (0 (0 1 F) (2 3 F) 3 S) (4 5 F) (6 7 F) (8 9 F) (10 11 F) 11)\n");
  ASSERT_EQ(fx.m->reorder(ReorderMethod::SiftConverge, 0), 1);
  fx.expectIntact("nested groups");
  EXPECT_EQ(fx.m->levelOf(fx.m->varAt(block->low)), block->low);
  EXPECT_EQ(block->size, 4u);
}

namespace {

// Every group spans its levels with its own variables, nested in its parent.
void expectGroupsConsistent(Manager& m, const ddk::Group* g,
                            const std::map<const ddk::Group*, std::set<std::uint32_t>>& vars) {
  for (const ddk::Group* c = g->child; c; c = c->younger) {
    EXPECT_GE(c->low, g->low);
    EXPECT_LE(c->low + c->size, g->low + g->size);
    // An inequality, because free variables between two groups leave a gap, as between the pairs
    // at 0 and 4 in one layout below.
    if (c->younger) {
      EXPECT_LE(c->low + c->size, c->younger->low) << "children in level order";
    }
    // Compared as sets, since a soft group may reorder its contents. The lookup with at throws for
    // a group that was not recorded in vars.
    std::set<std::uint32_t> now;
    for (unsigned l = c->low; l < c->low + c->size; ++l) now.insert(m.varAt(l));
    EXPECT_EQ(now, vars.at(c)) << "a group keeps its variables together";
    EXPECT_EQ(c->firstVar, m.varAt(c->low));
    expectGroupsConsistent(m, c, vars);
  }
}

}  // namespace

TEST(ZddReorder, MixedGroupLayoutsStayConsistent) {
  struct GroupDef {
    unsigned first, size;
    ddk::GroupKind kind;
  };
  // No groups; some fixed pairs among free variables; a soft block holding a
  // fixed pair and free variables, beside a fixed triple.
  const std::vector<std::vector<GroupDef>> layouts = {
      {},
      {{0, 2, ddk::GroupKind::Fixed}, {4, 2, ddk::GroupKind::Fixed}},
      {{1, 5, ddk::GroupKind::Soft}, {2, 2, ddk::GroupKind::Fixed}, {7, 3, ddk::GroupKind::Fixed}},
  };
  const ReorderMethod methods[] = {ReorderMethod::Sift, ReorderMethod::Random, ReorderMethod::RandomPivot,
                                   ReorderMethod::SiftConverge};
  for (const auto& layout : layouts) {
    ddk::Config cfg;
    cfg.zddVars = 10;
    auto m = Manager::create(cfg);
    std::map<const ddk::Group*, std::set<std::uint32_t>> vars;
    for (const GroupDef& g : layout) {
      const ddk::Group* made = m->makeGroup(g.first, g.size, g.kind);
      ASSERT_NE(made, nullptr);
      // Records which variables the group starts with, keyed by its pointer, so the pointers must
      // stay valid across reorderings.
      for (unsigned v = g.first; v < g.first + g.size; ++v) vars[made].insert(v);
    }
    std::mt19937 rng(static_cast<unsigned>(layout.size()) + 17);
    std::vector<Family> fs;
    std::vector<NodeId> rs;
    for (int i = 0; i < 4; ++i) {
      fs.push_back(randomFamily(rng, 10, 25));
      rs.push_back(build(*m, fs.back()));
    }
    for (ReorderMethod method : methods) {
      m->collectGarbage();
      const std::size_t before = m->keys();
      ASSERT_EQ(m->reorder(method, 0), 1);
      EXPECT_LE(m->keys(), before);
      for (std::size_t i = 0; i < rs.size(); ++i) EXPECT_EQ(members(*m, rs[i]), fs[i]);
      expectGroupsConsistent(*m, m->groupRoot(), vars);
      // Fixed groups keep their inner order.
      for (const auto& [g, vs] : vars) {
        if (g->kind != ddk::GroupKind::Fixed) continue;
        // The variables of a group are consecutive, so the smallest plus k is the one expected at
        // offset k: the triple 7, 8, 9 keeps 8 in the middle wherever it moves.
        for (unsigned k = 0; k < g->size; ++k) EXPECT_EQ(m->varAt(g->low + k), *vs.begin() + k);
      }
      EXPECT_EQ(m->debugCheck(), 0);
    }
    for (NodeId r : rs) m->release(r);
  }
}

// The reorder trigger reads the live nodes: released diagrams waiting for
// collection do not make it fire.
TEST(ZddReorder, TriggerCountLeavesOutDeadNodes) {
  Fixture fx(7);
  for (NodeId r : fx.roots) fx.m->release(r);
  fx.roots.clear();
  fx.families.clear();
  // Without dead nodes the two trigger counts below would be equal and the test would show
  // nothing.
  ASSERT_GT(fx.m->dead(), 0u);
  EXPECT_EQ(fx.m->triggerCount(), fx.m->liveNodes());
  // With the exclusion off, the trigger reads all keys, dead ones included.
  fx.m->setExcludeDeadFromTrigger(false);
  EXPECT_EQ(fx.m->triggerCount(), fx.m->keys());
}
