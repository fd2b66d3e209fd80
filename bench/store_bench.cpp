// Store round trip: builds a clause set of a given node count directly with
// the node constructor, writes it in text mode, loads it into a new manager,
// and prints MB/s written and loaded, bytes per node of the file, and the
// loader's extra memory per node (peak resident memory during the load above
// the memory before it, minus the loaded manager's own). Figures go to
// standard error, the store's own messages to standard output.
//
//   build/bench/store_bench [nodes ...]     (default: 100000 1000000 10000000)
//
// The loading manager starts with 8 unique slots a variable (the solver asks
// 256): the parity chains have millions of variables, and 256 slots each
// would fill the loader's 500 MB bound before any node.
//
// Families: "layer", a layered diagram (any family of sets; the format holds
// at most 65534 support variables, so large diagrams need many nodes a
// level), and for 10^5 nodes "xor", the Tseitin clauses of a parity chain
// (8 nodes a block), and "rand3", random 3-literal clauses over 64 variables.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "solver/store_read.h"
#include "solver/store_write.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace {

using ddk::NodeId;
using ddk::Zdd;

long status_kb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atol(line.c_str() + std::string(key).size());
  return 0;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// t_i = t_{i-1} xor x_i for i = 1..blocks, variables t_0, x_1, t_1, ... each a
// pair of literals, built from the bottom block up.
Zdd xor_chain(ddk::Manager& m, unsigned blocks) {
  auto lit = [](unsigned var, bool neg) { return 2 * var + (neg ? 1 : 0); };
  Zdd below(m, m.zero());
  for (unsigned i = blocks; i >= 1; i--) {
    const unsigned tp = 2 * (i - 1), x = 2 * i - 1, t = 2 * i;
    Zdd tpos(m, m.getNode(lit(t, false), m.base(), m.zero()));
    Zdd tneg(m, m.getNode(lit(t, true), m.base(), m.zero()));
    // After t_{i-1}: {x, ~t}, {~x, t}; after ~t_{i-1}: {~x, ~t}, {x, t}.
    Zdd p2(m, m.getNode(lit(x, true), tpos.id(), m.zero()));
    Zdd p(m, m.getNode(lit(x, false), tneg.id(), p2.id()));
    Zdd n2(m, m.getNode(lit(x, true), tneg.id(), m.zero()));
    Zdd n(m, m.getNode(lit(x, false), tpos.id(), n2.id()));
    Zdd r2(m, m.getNode(lit(tp, true), n.id(), below.id()));
    below = Zdd(m, m.getNode(lit(tp, false), p.id(), r2.id()));
  }
  return below;
}

// A layered diagram of about `nodes` nodes on few enough variables for the
// format (at most 65534 in the support): level l holds up to W distinct
// nodes over the s distinct nodes of the level below, node j with children
// (j, j + 1) or, past s, (j - s, j - s + 2) (mod s); the root's cone widens
// by two nodes a level.
Zdd layered(ddk::Manager& m, unsigned levels, unsigned width) {
  std::vector<Zdd> below = {Zdd(m, m.base())}, here;
  for (unsigned l = levels; l-- > 1;) {
    here.clear();
    const std::size_t sz = below.size();
    const std::size_t w = std::min<std::size_t>(width, sz < 3 ? sz + 1 : 2 * sz);
    for (std::size_t j = 0; j < w; j++) {
      const std::size_t a = j < sz ? j : j - sz, b = j < sz ? (j + 1) % sz : (j - sz + 2) % sz;
      const NodeId e = sz < 3 && j == sz ? m.zero() : below[b].id();
      here.emplace_back(m, m.getNode(l, below[a].id(), e));
    }
    std::swap(below, here);
  }
  return Zdd(m, m.getNode(0, below.front().id(), below.back().id()));
}

Zdd random3(ddk::Manager& m, unsigned vars, std::size_t nodes, std::mt19937& rng) {
  Zdd s(m, m.zero());
  while (m.dagSize(s.id()) < nodes) {
    for (int k = 0; k < 64; k++) {
      Zdd c(m, m.base());
      unsigned a = rng() % vars, b = rng() % vars, d = rng() % vars;
      if (a == b || b == d || a == d) continue;
      for (unsigned v : {a, b, d}) c = Zdd(m, m.change(c.id(), 2 * v + rng() % 2));
      s = Zdd(m, m.unite(s.id(), c.id()));
    }
  }
  return s;
}

void round_trip(const char* family, ddk::Manager& m, const Zdd& s, unsigned pairs) {
  std::vector<std::string> vnames, metas;
  for (unsigned v = 0; v < pairs; v++) {
    metas.push_back("v" + std::to_string(v + 1));
    vnames.push_back("+" + metas.back());
    vnames.push_back("-" + metas.back());
  }
  vontra::StoreRequest req;
  req.varnames = &vnames;
  req.metanames = &metas;
  req.varinfo = vontra::kStoreVarNames;
  const std::string path = "/tmp/store_bench_" + std::to_string(getpid()) + ".zbdd";
  const std::size_t nodes = m.dagSizeWithConstants(s.id());
  double t0 = now();
  if (!vontra::store_zdd(m, s.id(), req, path)) std::exit(1);
  double tw = now() - t0;
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  const double bytes = static_cast<double>(f.tellg());
  std::fflush(stdout);
  reset_peak();
  const long before = status_kb("VmRSS:");
  t0 = now();
  std::optional<vontra::LoadedManager> lm = vontra::load_store_manager(
      vontra::kLoadRootsByList, nullptr, vontra::kLoadMatchIds, 'A', path, nullptr, 8, 262144);
  double tl = now() - t0;
  std::fflush(stdout);
  const long peak = status_kb("VmHWM:");
  std::remove(path.c_str());
  if (!lm) {
    std::fprintf(stderr, "%-6s %10zu  load failed (memory bound of the loading manager?)\n", family, nodes);
    return;
  }
  const double extra =
      (static_cast<double>(peak - before) * 1024 - static_cast<double>(lm->manager->memoryInUse())) / nodes;
  std::fprintf(stderr, "%-6s %10zu %8.1f %10.1f %10.1f %8.1f %9.1f %8.1f\n", family, nodes, bytes / 1e6,
               bytes / 1e6 / tw, bytes / 1e6 / tl, bytes / nodes, extra, tw + tl);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::size_t> sizes;
  for (int i = 1; i < argc; i++) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
  if (sizes.empty()) sizes = {100000, 1000000, 10000000};
  std::fprintf(stderr, "%-6s %10s %8s %10s %10s %8s %9s %8s\n", "family", "nodes", "file_MB", "write_MB/s",
               "load_MB/s", "B/node", "extraB/n", "total_s");
  for (std::size_t n : sizes) {
    {
      unsigned levels = 2;
      while (static_cast<std::size_t>(levels) * levels / 4 < n) levels += 2;
      ddk::Config cfg;
      cfg.zddVars = levels;
      ddk::Manager m(cfg);
      Zdd s = layered(m, levels, static_cast<unsigned>(n / levels + n / levels / 3));
      round_trip("layer", m, s, levels / 2);
    }
    if (n > 100000) continue;
    const unsigned blocks = static_cast<unsigned>(n / 8 + 1);
    ddk::Config cfg;
    cfg.zddVars = 2 * (2 * blocks + 1);
    {
      ddk::Manager m(cfg);
      Zdd s = xor_chain(m, blocks);
      round_trip("xor", m, s, 2 * blocks + 1);
    }
    {
      cfg.zddVars = 2 * 64;
      ddk::Manager m(cfg);
      std::mt19937 rng(42);
      Zdd s = random3(m, 64, n, rng);
      round_trip("rand3", m, s, 64);
    }
  }
  return 0;
}
