/*
 * Renders clause sets held as zero-suppressed diagrams, and copies, filters, tests, saves and
 * loads them. Diagram variable 2i is the positive literal of variable i + 1 and 2i + 1 the
 * negative one, so a path to the one terminal spells a clause. The clause printers share one
 * depth-first walk that hands each finished path to a callback. The rebuilding classes recurse on
 * both children, hold partial results while later steps may allocate, and pass kNull up when
 * memory runs out. Their wrappers return that failure as an empty handle, except the disjunctive
 * form, which returns the bare node.
 */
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
#include "solver/store_read.h"
#include "solver/store_write.h"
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

// The path must be empty at the top call; each call leaves it as it found it. The callback
// receives the live vector by reference, so it must use or copy the items before returning.
template <class Emit>
void walk_clauses(Manager& m, NodeId n, std::vector<Item>& path, const Emit& emit) {
  if (n == kZero) return;
  if (n == kBase) {
    emit(path);
    return;
  }
  std::uint32_t v = m.var(n);
  // Equal children mean that every clause below occurs both with and without this literal. Walking
  // one child is enough: {v1, v2} and {v2}, with v1 on top, give the single path [v1] v2.
  bool optional = m.hi(n) == m.lo(n);
  path.push_back({v, optional ? 2 : 1});
  walk_clauses(m, m.hi(n), path, emit);
  // The item must go before the else branch is walked, since clauses found there do not contain
  // this literal.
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
// `items` is the run's scratch buffer.
void clause_items(std::string& line, std::vector<std::pair<std::uint32_t, int>>& items,
                  const std::vector<Item>& path, bool dimacs) {
  items.clear();
  for (const Item& it : path) items.emplace_back(it.var, it.mark);
  // The path follows the diagram's levels, which need not be in variable order. Sorting makes the
  // text independent of the order; a path meets a variable once at most, so there are no ties.
  std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [var, mark] : items) {
    // Variable 4 gives k = 3 and a positive literal, variable 5 gives k = 3 and a negative one.
    int k = static_cast<int>(var / 2) + 1;
    bool neg = var % 2 == 1;
    if (mark == 1)
      line += dimacs ? (neg ? " -" : " ") : (neg ? " ~v" : " v");
    else
      line += neg ? " [~v" : " [v";
    append_int(line, k);
    if (mark != 1) line += ']';
  }
}

}  // namespace

int zddPrintMetaSomme(Run& run, NodeId s) {
  // The empty clause has an empty path, which would otherwise print as a bare newline.
  if (s == kBase) {
    std::printf("()\n");
    return 1;
  }
  std::string line;
  each_clause(run.m(), s, [&](const std::vector<Item>& rec) {
    line.clear();
    clause_items(line, run.items, rec, false);
    line += '\n';
    std::fputs(line.c_str(), stdout);
  });
  return 1;
}

int zddPrintMetaSommeCNF(Run& run, NodeId s, std::FILE* out) {
  Manager& m = run.m();
  std::fprintf(out, "c The ZCNF has only %d nodes.\nc \n", static_cast<int>(m.dagSize(s)));
  std::fprintf(out, "p cnf %d %.0f\n", run.nbv, m.count(s));
  std::string line;
  each_clause(m, s, [&](const std::vector<Item>& rec) {
    line.clear();
    clause_items(line, run.items, rec, true);
    line += " 0\n";
    std::fputs(line.c_str(), out);
  });
  return 1;
}

void printTracesFile(Run& run, NodeId s) {
  Manager& m = run.m();
  // The number advances only after a file was opened and written, so a failed open leaves it free
  // for the next trace.
  const int counter = run.trace_files;
  std::string name = *nomfichierCNF + ".out-" + std::to_string(counter) + ".cnf";
  double clauses = m.count(s);
  std::printf("Writing trace file (%.0f clauses) to %s.\n", clauses, name.c_str());
  std::fflush(stdout);
  std::FILE* f = std::fopen(name.c_str(), "w");
  if (!f) {
    std::fprintf(stderr, "Cannot write the trace file %s: %s.\n", name.c_str(), std::strerror(errno));
    return;
  }
  // Processor time is given in tenths of a second: 2500 ms is written as 25.
  std::fprintf(f, "c Trace of file:%s\nc Trace:%d Cpu:%d Cut:%d Clauses:%.0f Nodes:%d\n", name.c_str(), counter,
               get_cpu_time() / 100, run.totalcut, clauses, static_cast<int>(m.dagSize(s)));
  zddPrintMetaSommeCNF(run, s, f);
  // Output is buffered, so a full disk may show up only when closing flushes it.
  if (std::fclose(f) != 0)
    std::fprintf(stderr, "Cannot write the trace file %s: %s.\n", name.c_str(), std::strerror(errno));
  run.trace_files++;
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
  // The first half holds the v entries, the second the vb entries. With six entries half is 3, and
  // index 5 prints as vb3. An empty array skips the loop, so the modulo never sees a zero half.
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
  // The frame is nbpigeons + 2 characters wide and a row nbtrous + 3, so they line up when there
  // is one hole fewer than pigeons. The max keeps a negative count from becoming a huge unsigned
  // length.
  std::string frame = "@" + std::string(static_cast<size_t>(std::max(0, nbpigeons + 1)), '~') + "\n";
  each_clause(m, s, [&](const std::vector<Item>& items) {
    std::string grid = frame;
    for (int p = 0; p < nbpigeons; p++) {
      grid += "@|";
      for (int h = 0; h < nbtrous; h++) {
        // With three holes, row 1 and hole 2 give cell 5: variable 10 is its positive literal and
        // 11 its negative one.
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
  // The int argument is not read: the whole table is emptied whichever variable is passed.
  m.cache().flush();
  m.collectGarbage();
}

namespace {

// Copies node by node, else-child first, through a table of copies held by
// the destination until the copy is done.
class Copier {
 public:
  Copier(Manager& src, Manager& dst) : src_(src), dst_(dst) {}
  // The copy of n, held by the table; kNull on memory out.
  NodeId run(NodeId n) {
    if (n == kZero) return dst_.zero();
    if (n == kBase) return dst_.base();
    // Shared nodes are copied once; without this lookup the work would grow with the number of
    // paths instead of nodes.
    auto it = copies_.find(n);
    if (it != copies_.end()) return it->second.id();
    ddk::Hold e(dst_), t(dst_);
    if (!e.set(run(src_.lo(n))) || !t.set(run(src_.hi(n)))) return kNull;
    // Variable indices are carried over unchanged, so the destination must order these variables
    // as the source does.
    NodeId r = dst_.getNode(src_.var(n), t.get(), e.get());
    if (r == kNull) return kNull;
    copies_.emplace(n, Zdd(dst_, r));
    return r;
  }

 private:
  Manager& src_;
  Manager& dst_;
  std::map<NodeId, Zdd> copies_;
};

}  // namespace

Zdd Copy_zdd_from_manager(Manager& src, Manager& dst, NodeId s) {
  Zdd r;
  {
    // The result takes its own handle inside this block, before the copier and its table of
    // references are destroyed.
    Copier c(src, dst);
    NodeId n = c.run(s);
    if (n != kNull) r = Zdd(dst, n);
  }
  if (!r) dst.setErrorCode(ddk::kMemoryOut);
  return r;
}

void empile_zbdd(Manager& src, Manager& dst, NodeId s, std::deque<Zdd>& fifo) {
  fifo.push_front(Copy_zdd_from_manager(src, dst, s));
}

NodeId aux_sat_simple_bdd(Manager& m, NodeId s) {
  Zdd b(m, m.bddFromZdd(s));
  if (b) m.bddPrintModels(b.id(), stdout);
  return m.base();
}

void append_int(std::string& text, int k) {
  char digits[16];
  // Sixteen characters hold any 32-bit int with its sign. No terminator is needed, because
  // to_chars returns the end of the digits.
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
  NodeId run(NodeId n, int taken) {
    if (m_.isConstant(n)) return n;
    if (taken == 2) return kZero;
    // The same node can be reached with zero or one literal taken, and what may still be kept
    // below it differs, so the count is part of the key.
    auto it = memo_.find({n, taken});
    if (it != memo_.end()) return it->second.id();
    ddk::Hold e(m_), t(m_);
    // Only the then branch takes the literal; the else branch passes the count on unchanged.
    if (!e.set(run(m_.lo(n), taken)) || !t.set(run(m_.hi(n), taken + 1))) return kNull;
    NodeId r = m_.getNode(m_.var(n), t.get(), e.get());
    if (r == kNull) return kNull;
    memo_.emplace(std::make_pair(n, taken), Zdd(m_, r));
    return r;
  }

 private:
  Manager& m_;
  std::map<std::pair<NodeId, int>, Zdd> memo_;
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
    // The union may be a node found nowhere under n, so u must hold it until the recursion on it
    // has ended.
    if (!u.set(zdd_myunion(m_, m_.hi(n), m_.lo(n)))) return kNull;
    if (!e.set(run(u.get()))) return kNull;
    ddk::Hold h(m_);
    if (!h.set(m_.getNode(m_.var(n), t.get(), e.get()))) return kNull;
    t.reset();
    u.reset();
    e.reset();
    m_.cache().insert1(tag_, n, h.get());
    return h.dropNoFree();
  }

 private:
  Manager& m_;
  ddk::Tag tag_;
};

}  // namespace

int aux_sat_simple(Manager& m, NodeId s) {
  // The family {empty clause} cannot be satisfied and gives 1; the empty family has no clause to
  // violate and gives 0.
  if (m.isConstant(s)) return s == kBase ? 1 : 0;
  // Rounding down to even finds the positive literal whichever of the two is on top: 7 gives p = 6
  // and n = 7.
  std::uint32_t p = m.var(s) / 2 * 2, n = p + 1;
  // The clauses without the variable stay in both branches; a branch keeps
  // the clauses of the literal it makes false, that literal removed.
  Zdd x = own(m, m.subset0(s, p));
  Zdd sans = own(m, m.subset0(x.id(), n));
  x = Zdd();
  int unsat = 0;
  for (std::uint32_t lit : {p, n}) {
    Zdd with = own(m, m.subset1(s, lit));
    // Clauses with both literals are true either way, so they enter neither branch. For {v1} and
    // {~v1}, sans is empty and each branch is {empty clause}, so both report 1 and the set is
    // unsatisfiable.
    Zdd part = own(m, m.subset0(with.id(), lit == p ? n : p));
    Zdd branch = own(m, m.unite(sans.id(), part.id()));
    // The intermediate sets are released before recursing, so that each depth keeps only sans and
    // its branch alive.
    with = Zdd();
    part = Zdd();
    unsat = aux_sat_simple(m, branch.id());
    branch = Zdd();
    // One satisfiable branch settles the answer, so the second is tried only when the first
    // failed.
    if (!unsat) break;
  }
  return unsat;
}

int sat_simple(Manager& m, NodeId s) { return aux_sat_simple(m, s) ? 0 : 1; }

int sat_simple_with_table(Manager& m, NodeId s, const void*) { return sat_simple(m, s); }

Zdd binaryClauses(Manager& m, NodeId s) {
  Zdd r;
  {
    // As in the copy above, the root is referenced before the memo goes out of scope and drops its
    // handles.
    Binary b(m);
    NodeId n = b.run(s, 0);
    if (n != kNull) r = Zdd(m, n);
  }
  return r;
}

NodeId cnf2dnf(Manager& m, NodeId s) {
  Dnf d(m);
  return m.retryWhileReordered([&] { return d.run(s); });
}

int save_zbdd(Run& run, NodeId s, const std::string& fname) {
  std::printf("Saving bdd from zbdd to %s...", fname.c_str());
  std::fflush(stdout);
  StoreRequest req;
  // The request stores pointers to the run's name tables, which must stay in place until the store
  // returns.
  req.varnames = &run.nomNoeudZ;
  req.metanames = &run.nomvars;
  req.mode = 'A';
  req.varinfo = kStoreVarNames;
  const int ok = store_zdd(run.m(), s, req, fname);
  if (ok) std::printf(" Done.\n");
  std::fflush(stdout);
  return ok;
}

void save_zbdd_and_stop(Run& run, NodeId s, const std::string& fname) {
  if (save_zbdd(run, s, fname)) terminate_run(0);
  std::fprintf(stderr, "The clause set could not be stored in %s.\n", fname.c_str());
  terminate_run(1);
}

Zdd load_zbdd(Run& run, const std::string& fname) {
  std::printf("Loading ZBDD from file %s...", fname.c_str());
  std::fflush(stdout);
  return load_zdd(run.m(), kLoadMatchPermIds, 'A', fname);
}

}  // namespace vontra
