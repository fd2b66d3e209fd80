#include "solver/divers.h"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "solver/global.h"
#include "solver/manip.h"
#include "solver/state.h"
#include "zdd/Zdd.h"

namespace vontra {

using ddk::kBase;
using ddk::kNull;
using ddk::kZero;

namespace {

// Walks every path to the one terminal, then-branch first. A path records
// the diagram variables it takes (mark 1) and those whose node has equal
// children (mark 2: the literal is optional); the levels it skips are not
// taken and print nothing.
struct Item {
  std::uint32_t var;
  int mark;
};

template <class Emit>
void walk_clauses(Manager& m, NodeId n, std::vector<Item>& path, const Emit& emit) {
  if (n == kZero) return;
  if (n == kBase) {
    emit(path);
    return;
  }
  std::uint32_t v = m.var(n);
  bool optional = m.hi(n) == m.lo(n);
  path.push_back({v, optional ? 2 : 1});
  walk_clauses(m, m.hi(n), path, emit);
  path.pop_back();
  if (!optional) walk_clauses(m, m.lo(n), path, emit);
}

template <class Emit>
void each_clause(Manager& m, NodeId s, const Emit& emit) {
  std::vector<Item> path;
  walk_clauses(m, s, path, emit);
}

// The items of one clause by diagram variable: the positive then the negative
// literal of variable 1, then of variable 2, and so on.
void clause_items(std::string& line, const std::vector<Item>& path, bool dimacs) {
  static std::vector<Item> items;
  items.assign(path.begin(), path.end());
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.var < b.var; });
  for (const Item& it : items) {
    int k = static_cast<int>(it.var / 2) + 1;
    bool neg = it.var % 2 == 1;
    if (it.mark == 1)
      line += dimacs ? (neg ? " -" : " ") : (neg ? " ~v" : " v");
    else
      line += neg ? " [~v" : " [v";
    append_int(line, k);
    if (it.mark != 1) line += ']';
  }
}

}  // namespace

int zddPrintMetaSomme(Manager& m, NodeId s) {
  if (s == kBase) {
    std::printf("()\n");
    return 1;
  }
  std::string line;
  each_clause(m, s, [&](const std::vector<Item>& rec) {
    line.clear();
    clause_items(line, rec, false);
    line += '\n';
    std::fputs(line.c_str(), stdout);
  });
  return 1;
}

int zddPrintMetaSommeCNF(Manager& m, NodeId s, std::FILE* out) {
  std::fprintf(out, "c The ZCNF has only %d nodes.\nc \n", static_cast<int>(m.dagSize(s)));
  std::fprintf(out, "p cnf %d %.0f\n", nbv, m.count(s));
  std::string line;
  each_clause(m, s, [&](const std::vector<Item>& rec) {
    line.clear();
    clause_items(line, rec, true);
    line += " 0\n";
    std::fputs(line.c_str(), out);
  });
  return 1;
}

void printTracesFile(Manager& m, NodeId s) {
  static int counter = 0;
  std::string name = *nomfichierCNF + ".out-" + std::to_string(counter) + ".cnf";
  double clauses = m.count(s);
  std::printf("Writing trace file (%.0f clauses) to %s.\n", clauses, name.c_str());
  std::fflush(stdout);
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "Cannot write the trace file %s: %s.\n", name.c_str(), std::strerror(errno));
    return;
  }
  std::fprintf(f, "c Trace of file:%s\nc Trace:%d Cpu:%d Cut:%d Clauses:%.0f Nodes:%d\n", name.c_str(), counter,
               get_cpu_time() / 100, totalcut, clauses, static_cast<int>(m.dagSize(s)));
  zddPrintMetaSommeCNF(m, s, f);
  if (std::fclose(f) != 0)
    std::fprintf(stderr, "Cannot write the trace file %s: %s.\n", name.c_str(), std::strerror(errno));
  counter++;
}

void print_order(Manager& m) {
  std::printf("%d variables ZDD\n", static_cast<int>(m.zddVarCount()));
  for (unsigned l = 0; l < m.zddVarCount(); l++) {
    std::uint32_t v = m.varAt(l);
    if (l > 0) std::printf("<");
    std::printf(v % 2 == 0 ? " v%d" : " ~v%d", static_cast<int>(v / 2) + 1);
  }
  std::printf("\n");
}

void print_clause(const std::vector<int>& entries) {
  std::printf("(");
  size_t half = entries.size() / 2;
  for (size_t i = 0; i < entries.size(); i++) {
    if (entries[i] == 0) continue;
    int k = static_cast<int>(i % half) + 1;
    const char* name = i < half ? "v" : "vb";
    std::printf(entries[i] > 0 ? " %s%d" : " ~%s%d", name, k);
  }
  std::printf(")\n");
}

int zddPrintMetaSommePigeons(Manager& m, NodeId s) {
  if (s == kBase) {
    std::printf("()\n");
    return 1;
  }
  std::string frame = "@" + std::string(static_cast<size_t>(std::max(0, nbpigeons + 1)), '~') + "\n";
  each_clause(m, s, [&](const std::vector<Item>& items) {
    std::string grid = frame;
    for (int p = 0; p < nbpigeons; p++) {
      grid += "@|";
      for (int h = 0; h < nbtrous; h++) {
        std::uint32_t pos = 2 * static_cast<std::uint32_t>(p * nbtrous + h);
        char c = ' ';
        for (const Item& it : items)
          if (it.mark == 1 && (it.var == pos || it.var == pos + 1)) c = it.var == pos ? '+' : '-';
        grid += c;
      }
      grid += "|\n";
    }
    grid += frame;
    std::fputs(grid.c_str(), stdout);
  });
  return 1;
}

int nbgarbage = 0;

int hook_pre_gc(Manager&, const char*, void*) {
  std::printf("(G->");
  std::fflush(stdout);
  return 1;
}

int hook_post_gc(Manager&, const char*, void*) {
  std::printf("G)");
  nbgarbage++;
  std::fflush(stdout);
  return 1;
}

void clear_variable(Manager& m, int) {
  m.cache().flush();
  m.collectGarbage();
}

namespace {

// Copies node by node, else-child first, through a table of copies held by
// the destination until the copy is done.
class Copier {
 public:
  Copier(Manager& src, Manager& dst) : src_(src), dst_(dst) {}
  ~Copier() {
    for (auto& [from, to] : copies_) dst_.release(to);
  }
  NodeId run(NodeId n) {
    if (n == kZero) return dst_.zero();
    if (n == kBase) return dst_.base();
    auto it = copies_.find(n);
    if (it != copies_.end()) return it->second;
    ddk::Hold e(dst_), t(dst_);
    if (!e.set(run(src_.lo(n))) || !t.set(run(src_.hi(n)))) return kNull;
    NodeId r = dst_.getNode(src_.var(n), t.get(), e.get());
    if (r == kNull) return kNull;
    dst_.ref(r);
    copies_.emplace(n, r);
    return r;
  }

 private:
  Manager& src_;
  Manager& dst_;
  std::map<NodeId, NodeId> copies_;
};

}  // namespace

NodeId Copy_zdd_from_manager(Manager& src, Manager& dst, NodeId s) {
  NodeId r;
  {
    Copier c(src, dst);
    r = c.run(s);
    if (r != kNull) dst.ref(r);
  }
  if (r == kNull) {
    dst.setErrorCode(ddk::kMemoryOut);
    return kNull;
  }
  dst.derefNoFree(r);
  return r;
}

void empile_zbdd(Manager& src, Manager& dst, NodeId s, std::deque<NodeId>& fifo) {
  NodeId copy = Copy_zdd_from_manager(src, dst, s);
  if (copy != kNull) dst.ref(copy);
  fifo.push_front(copy);
}

NodeId aux_sat_simple_bdd(Manager& m, NodeId s) {
  NodeId b = m.bddFromZdd(s);
  if (b != kNull) {
    m.ref(b);
    m.bddPrintModels(b, stdout);
    m.bddRelease(b);
  }
  return m.base();
}

void append_int(std::string& text, int k) {
  char digits[16];
  text.append(digits, std::to_chars(digits, digits + sizeof digits, k).ptr);
}

int get_cpu_time() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return static_cast<int>(u.ru_utime.tv_sec * 1000 + u.ru_utime.tv_usec / 1000);
}

namespace {

// Rebuilds the set keeping the paths that take at most two literals. Results
// are memoised by (node, literals so far) and held while the walk runs.
class Binary {
 public:
  explicit Binary(Manager& m) : m_(m) {}
  ~Binary() {
    for (auto& [key, r] : memo_) m_.release(r);
  }
  NodeId run(NodeId n, int taken) {
    if (m_.isConstant(n)) return n;
    if (taken == 2) return kZero;
    auto it = memo_.find({n, taken});
    if (it != memo_.end()) return it->second;
    ddk::Hold e(m_), t(m_);
    if (!e.set(run(m_.lo(n), taken)) || !t.set(run(m_.hi(n), taken + 1))) return kNull;
    NodeId r = m_.getNode(m_.var(n), t.get(), e.get());
    if (r == kNull) return kNull;
    m_.ref(r);
    memo_.emplace(std::make_pair(n, taken), r);
    return r;
  }

 private:
  Manager& m_;
  std::map<std::pair<NodeId, int>, NodeId> memo_;
};

class Dnf {
 public:
  explicit Dnf(Manager& m) : m_(m), tag_(m.registerTag("vontra.cnf2dnf")) {}
  NodeId run(NodeId n) {
    if (m_.isConstant(n)) return n;
    NodeId r;
    if (m_.cache().lookup1(tag_, n, r)) return r;
    ddk::Hold t(m_), u(m_), e(m_);
    if (!t.set(run(m_.lo(n)))) return kNull;
    if (!u.set(zdd_myunion(m_, m_.hi(n), m_.lo(n)))) return kNull;
    if (!e.set(run(u.get()))) return kNull;
    r = m_.getNode(m_.var(n), t.get(), e.get());
    if (r == kNull) return kNull;
    m_.ref(r);
    t.reset();
    u.reset();
    e.reset();
    m_.cache().insert1(tag_, n, r);
    m_.derefNoFree(r);
    return r;
  }

 private:
  Manager& m_;
  ddk::Tag tag_;
};

}  // namespace

int aux_sat_simple(Manager& m, NodeId s) {
  if (m.isConstant(s)) return s == kBase ? 1 : 0;
  std::uint32_t p = m.var(s) / 2 * 2, n = p + 1;
  // The clauses without the variable stay in both branches; a branch keeps
  // the clauses of the literal it makes false, that literal removed.
  NodeId x = held(m.subset0(s, p));
  NodeId sans = held(m.subset0(x, n));
  m.release(x);
  int unsat = 0;
  for (std::uint32_t lit : {p, n}) {
    NodeId with = held(m.subset1(s, lit));
    NodeId part = held(m.subset0(with, lit == p ? n : p));
    NodeId branch = held(m.unite(sans, part));
    m.release(with);
    m.release(part);
    unsat = aux_sat_simple(m, branch);
    m.release(branch);
    if (!unsat) break;
  }
  m.release(sans);
  return unsat;
}

int sat_simple(Manager& m, NodeId s) { return aux_sat_simple(m, s) ? 0 : 1; }

NodeId binaryClauses(Manager& m, NodeId s) {
  NodeId r;
  {
    Binary b(m);
    r = b.run(s, 0);
    if (r != kNull) m.ref(r);
  }
  if (r != kNull) m.derefNoFree(r);
  return r;
}

NodeId cnf2dnf(Manager& m, NodeId s) {
  Dnf d(m);
  return m.retryWhileReordered([&] { return d.run(s); });
}

}  // namespace vontra
