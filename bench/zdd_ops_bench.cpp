// Decision-diagram package: node creation and look-up rate, union,
// difference, clause-set product and sifting on random 3-CNF and
// pigeon-hole clause sets. Clauses use the solver's literal coding: ZDD
// variable 2v for the positive and 2v+1 for the negative literal of v.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "zdd/Manager.h"

namespace {

using ddk::Manager;
using ddk::NodeId;

// Gives each proposition two adjacent variables, 2p and 2p+1, and ties them in a fixed group of
// size two. The memory bound is 2097152000 bytes, which still fits a 32-bit unsigned product.
std::unique_ptr<Manager> makeManager(unsigned props) {
  ddk::Config cfg;
  cfg.zddVars = 2 * props;
  cfg.maxMemory = 2000u * 1024 * 1024;
  auto m = Manager::create(cfg);
  for (unsigned p = 0; p < props; ++p) m->makeGroup(2 * p, 2, ddk::GroupKind::Fixed);
  return m;
}

using Clause = std::vector<unsigned>;

// The same seed gives the same clauses. A draw that repeats a proposition is thrown away before
// any sign is drawn, so each clause has three distinct propositions; props must be at least 3 or
// the loop never ends. The same clause may turn up twice.
std::vector<Clause> random3Cnf(unsigned props, unsigned clauses, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Clause> out;
  while (out.size() < clauses) {
    unsigned a = rng() % props, b = rng() % props, c = rng() % props;
    if (a == b || b == c || a == c) continue;
    // The literal signs, drawn in list order.
    unsigned sa = static_cast<unsigned>(rng() % 2);
    unsigned sb = static_cast<unsigned>(rng() % 2);
    unsigned sc = static_cast<unsigned>(rng() % 2);
    // Proposition 5 with sign 1 becomes literal 11, the negative one; with sign 0 it becomes 10.
    out.push_back({2 * a + sa, 2 * b + sb, 2 * c + sc});
  }
  return out;
}

// Pigeon-hole: n+1 pigeons, n holes; p(i, j) is variable i*n + j.
std::vector<Clause> pigeonHole(unsigned n, unsigned& props) {
  // Also reports the number of propositions to the caller, who needs it to size the manager. For n
  // = 4 that is 20, with 5 clauses saying that each pigeon has a hole and 4 * 10 = 40 saying that
  // no two share one.
  props = (n + 1) * n;
  std::vector<Clause> out;
  for (unsigned i = 0; i <= n; ++i) {
    Clause c;
    for (unsigned j = 0; j < n; ++j) c.push_back(2 * (i * n + j));
    out.push_back(c);
  }
  for (unsigned j = 0; j < n; ++j)
    for (unsigned i = 0; i <= n; ++i)
      for (unsigned k = i + 1; k <= n; ++k) out.push_back({2 * (i * n + j) + 1, 2 * (k * n + j) + 1});
  return out;
}

// Plain union of the clauses, one at a time (the load-time pattern).
NodeId buildSet(Manager& m, const std::vector<Clause>& clauses) {
  // Starts from the empty family and adds one cube per clause. The caller must release the
  // returned node when done with it.
  NodeId s = m.zero();
  for (const Clause& c : clauses) {
    NodeId cube = m.base();
    m.ref(cube);
    for (unsigned lit : c) {
      // Starting from the set holding only the empty clause, each change adds one literal, as the
      // literals of a clause are distinct. The new cube is referenced before the old one is
      // released, because the two may share nodes.
      const NodeId n = m.change(cube, lit);
      m.ref(n);
      m.release(cube);
      cube = n;
    }
    const NodeId u = m.unite(s, cube);
    m.ref(u);
    m.release(cube);
    m.release(s);
    s = u;
  }
  return s;
}

// Every union of a member of p with a member of q, written in the solver's
// pattern on the package's computed table.
struct Join {
  Manager& m;
  // Keeps this operation's entries in the shared computed table apart from others, and lets
  // productOf clear them alone.
  ddk::Tag tag;
  explicit Join(Manager& mm) : m(mm), tag(mm.registerTag("bench.join")) {}

  // The result comes back without a reference of its own, so the caller must take one before any
  // further operation that might free nodes.
  NodeId operator()(NodeId p, NodeId q) {
    // An empty family has no member to pair, so the product is empty. The base holds only the
    // empty set, whose union with any member is that member, so the other operand is the answer.
    if (p == ddk::kZero || q == ddk::kZero) return ddk::kZero;
    if (p == ddk::kBase) return q;
    if (q == ddk::kBase) return p;
    // The product is symmetric, so ordering the operands lets (p, q) and (q, p) share one table
    // entry.
    if (p > q) std::swap(p, q);
    NodeId r;
    if (m.cache().lookup2(tag, p, q, r)) return r;
    const unsigned lp = m.level(p), lq = m.level(q);
    NodeId t, e;
    if (lp != lq) {
      // The variable nearer the top does not occur at the root of the other operand, so that
      // operand is joined whole with both children.
      const NodeId top = lp < lq ? p : q, other = lp < lq ? q : p;
      t = (*this)(m.hi(top), other);
      m.ref(t);
      e = (*this)(m.lo(top), other);
      m.ref(e);
      r = m.getNode(m.var(top), t, e);
    } else {
      // A union contains the variable when at least one of its two members does, which gives three
      // joins for the high child; only low with low leaves it out. For example, {{x}, {}} joined
      // with {{x}} gives {{x}}: a and c are both {{}}, while b and e are empty.
      const NodeId a = (*this)(m.hi(p), m.hi(q));
      m.ref(a);
      const NodeId b = (*this)(m.hi(p), m.lo(q));
      m.ref(b);
      const NodeId c = (*this)(m.lo(p), m.hi(q));
      m.ref(c);
      const NodeId ab = m.unite(a, b);
      m.ref(ab);
      t = m.unite(ab, c);
      m.ref(t);
      // The partial results may share nodes with t, so they are released only once t is
      // referenced.
      for (NodeId x : {a, b, c, ab}) m.release(x);
      e = (*this)(m.lo(p), m.lo(q));
      m.ref(e);
      r = m.getNode(m.var(p), t, e);
    }
    // r is held while the references to its children are dropped, then that hold is given up
    // without freeing r, so that it can be stored and returned.
    m.ref(r);
    m.release(t);
    m.release(e);
    m.derefNoFree(r);
    m.cache().insert2(tag, p, q, r);
    return r;
  }
};

// The rate is nodesPerIter times the iterations over the elapsed time. Bytes per node is left out
// when the manager has no keys, to avoid dividing by zero.
void reportNodes(benchmark::State& state, Manager& m, double nodesPerIter) {
  state.counters["nodes/s"] = benchmark::Counter(nodesPerIter, benchmark::Counter::kIsIterationInvariantRate);
  if (m.keys()) state.counters["bytes/node"] = static_cast<double>(m.memoryInUse()) / static_cast<double>(m.keys());
}

// Level by level, K nodes whose children are random nodes of the level below.
void BM_NodeCreateAndLookup(benchmark::State& state) {
  const unsigned levels = 64, width = static_cast<unsigned>(state.range(0));
  const bool lookup = state.range(1) != 0;
  auto m = makeManager(levels / 2);
  std::mt19937 rng(1);
  // The random choices are drawn up front, which keeps the generator out of the timing and makes
  // every run ask for the same nodes.
  std::vector<std::pair<unsigned, unsigned>> picks(std::size_t(levels) * width);
  for (auto& p : picks) p = {static_cast<unsigned>(rng()), static_cast<unsigned>(rng())};
  std::vector<NodeId> prev, cur, all;
  auto run = [&] {
    // Goes from the deepest level, 63, up to 0, so children exist before their parents. The first
    // level can only choose between the two constants.
    prev = {ddk::kBase, ddk::kZero};
    std::size_t k = 0;
    for (unsigned l = levels; l-- > 0;) {
      cur.clear();
      for (unsigned i = 0; i < width; ++i, ++k) {
        NodeId t = prev[picks[k].first % prev.size()];
        // A zero-suppressed diagram has no node whose high child is the empty family, so base
        // takes its place.
        if (t == ddk::kZero) t = ddk::kBase;
        const NodeId n = m->uniqueNode(l, t, prev[picks[k].second % prev.size()]);
        m->ref(n);
        cur.push_back(n);
        // Equal picks can return the same node twice. It is then referenced and listed twice,
        // which keeps the later releases in balance.
        all.push_back(n);
      }
      std::swap(prev, cur);
    }
  };
  if (lookup) run();  // then every timed call is a look-up of a known node
  for (auto _ : state) {
    run();
    state.PauseTiming();
    if (!lookup) {
      // In creation mode the nodes must go before the next run, or it would merely look them up.
      // In look-up mode the references are kept on purpose.
      for (NodeId x : all) m->release(x);
      m->collectGarbage();
    }
    all.clear();
    state.ResumeTiming();
  }
  reportNodes(state, *m, static_cast<double>(levels) * width);
}
BENCHMARK(BM_NodeCreateAndLookup)->Args({1000, 0})->Args({20000, 0})->Args({1000, 1})->Args({20000, 1});

void BM_UnionLoad3Cnf(benchmark::State& state) {
  const unsigned clauses = static_cast<unsigned>(state.range(0)), props = clauses / 4;
  const auto cnf = random3Cnf(props, clauses, 7);
  auto m = makeManager(props);
  for (auto _ : state) {
    const NodeId s = buildSet(*m, cnf);
    benchmark::DoNotOptimize(s);
    state.PauseTiming();
    state.counters["setNodes"] = static_cast<double>(m->dagSize(s));
    // Releasing the set and collecting garbage outside the timing makes the next iteration build
    // its nodes again.
    m->release(s);
    m->collectGarbage();
    state.ResumeTiming();
  }
  state.counters["clauses/s"] = benchmark::Counter(clauses, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_UnionLoad3Cnf)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

void BM_Difference3Cnf(benchmark::State& state) {
  const unsigned clauses = static_cast<unsigned>(state.range(0)), props = clauses / 4;
  auto m = makeManager(props);
  const NodeId a = buildSet(*m, random3Cnf(props, clauses, 1));
  const NodeId b = buildSet(*m, random3Cnf(props, clauses, 2));
  for (auto _ : state) {
    const NodeId d = m->minus(a, b);
    benchmark::DoNotOptimize(d);
    state.PauseTiming();
    // Without this, later iterations could be answered from the differences remembered under this
    // tag.
    m->cache().invalidate(m->registerTag("ddk.diff"));
    state.ResumeTiming();
  }
  // The rate counts the nodes of the two operands, not those of the result.
  reportNodes(state, *m, static_cast<double>(m->dagSize(a) + m->dagSize(b)));
}
BENCHMARK(BM_Difference3Cnf)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

// The product of two clause sets (every union of a clause of one with a
// clause of the other); only the product's own memo is cleared per run.
void productOf(benchmark::State& state, Manager& m, NodeId a, NodeId b) {
  Join join(m);
  std::size_t resultNodes = 0;
  double members = 0;
  for (auto _ : state) {
    const NodeId r = join(a, b);
    // The result is held while it is measured, since join returns it unreferenced.
    m.ref(r);
    state.PauseTiming();
    resultNodes = m.dagSize(r);
    members = m.count(r);
    m.release(r);
    m.cache().invalidate(join.tag);
    state.ResumeTiming();
  }
  state.counters["resultNodes"] = static_cast<double>(resultNodes);
  state.counters["resultClauses"] = members;
}

void BM_Product3Cnf(benchmark::State& state) {
  const unsigned clauses = static_cast<unsigned>(state.range(0)), props = 50;
  auto m = makeManager(props);
  const NodeId a = buildSet(*m, random3Cnf(props, clauses, 3));
  const NodeId b = buildSet(*m, random3Cnf(props, clauses, 4));
  productOf(state, *m, a, b);
  m->release(a);
  m->release(b);
}
BENCHMARK(BM_Product3Cnf)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_ProductPigeonHole(benchmark::State& state) {
  unsigned props = 0;
  // pigeonHole sets props, so it has to run before the manager is made.
  const auto cnf = pigeonHole(static_cast<unsigned>(state.range(0)), props);
  auto m = makeManager(props);
  const NodeId s = buildSet(*m, cnf);
  productOf(state, *m, s, s);
  m->release(s);
}
BENCHMARK(BM_ProductPigeonHole)->Arg(4)->Arg(6)->Arg(8)->Unit(benchmark::kMillisecond);

// Sifting from a scrambled order of the literal pairs.
void BM_Sift(benchmark::State& state) {
  unsigned props = 0;
  const bool hole = state.range(1) != 0;
  // Both branches set props before the manager is sized: {1000, 0} gives 1000 clauses over 250
  // propositions, and {7, 1} gives 7 holes and 56 propositions.
  const auto cnf = hole ? pigeonHole(static_cast<unsigned>(state.range(0)), props)
                        : random3Cnf(props = static_cast<unsigned>(state.range(0)) / 4,
                                     static_cast<unsigned>(state.range(0)), 5);
  auto m = makeManager(props);
  std::mt19937 rng(9);
  std::size_t before = 0, after = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<unsigned> pairs(props);
    for (unsigned p = 0; p < props; ++p) pairs[p] = p;
    std::shuffle(pairs.begin(), pairs.end(), rng);
    std::vector<unsigned> order;
    // Only whole pairs are permuted, because the fixed groups need both literals side by side:
    // pairs 2, 0, 1 become the order 4, 5, 0, 1, 2, 3.
    for (unsigned p : pairs) {
      order.push_back(2 * p);
      order.push_back(2 * p + 1);
    }
    m->shuffle(order);
    const NodeId s = buildSet(*m, cnf);
    // Clears the leftovers of building, so that sifting starts from the set itself.
    m->collectGarbage();
    before = m->liveNodes();
    state.ResumeTiming();
    m->reorder(ddk::ReorderMethod::Sift, 0);
    state.PauseTiming();
    after = m->liveNodes();
    m->release(s);
    m->collectGarbage();
    state.ResumeTiming();
  }
  state.counters["nodesBefore"] = static_cast<double>(before);
  state.counters["nodesAfter"] = static_cast<double>(after);
  // The manager outlives the iterations and its swap count is a running total, hence the division
  // by the number of iterations.
  state.counters["swaps/iter"] =
      benchmark::Counter(static_cast<double>(m->stats().swaps), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_Sift)->Args({1000, 0})->Args({4000, 0})->Args({7, 1})->Args({10, 1})->Unit(benchmark::kMillisecond);

// Manager start-up as the solver does it: 2n variables, one fixed group per
// literal pair.
void BM_CreateWithPairGroups(benchmark::State& state) {
  const unsigned props = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    // The manager is destroyed at the end of each pass, so tearing it down is timed along with
    // creating it.
    auto m = makeManager(props);
    benchmark::DoNotOptimize(m->groupRoot()->child);
  }
  state.counters["groups/s"] = benchmark::Counter(props, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_CreateWithPairGroups)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
