// Printing, statistics and consistency checks.
#include <algorithm>
#include <charconv>
#include <string>
#include <vector>

#include "zdd/Manager.h"

namespace ddk {

// Reports on the manager, checks its unique tables, and prints diagrams as text or as a DOT graph.
// checkKeys recounts the table chains against the stored counters; debugCheck tests the structure
// of the same chains and calls checkKeys only when it found no problem. The text printers walk
// depth-first, then-child before else-child, and edit one shared path or row in place, so each
// step must leave it fit for the next branch. dumpDot instead collects the reachable nodes by
// level first and writes its sections from that.
void Manager::printInfo(std::FILE* out) const {
  const Stats s = stats();
  std::fprintf(out, "**** Decision-diagram manager parameters ****\n");
  std::fprintf(out, "ZDD variables: %u\n", zddVarCount());
  std::fprintf(out, "BDD variables: %u\n", bddVarCount());
  std::fprintf(out, "Memory bound (bytes): %zu\n", maxMemory_);
  std::fprintf(out, "Memory in use (bytes): %zu\n", memoryInUse());
  std::fprintf(out, "Node size (bytes): %zu\n", sizeof(Node));
  std::fprintf(out, "Node capacity: %zu\n", nodeCapacity());
  std::fprintf(out, "Cache slots: %zu\n", cache_.slots());
  std::fprintf(out, "Reordering reports: %s\n", reportReorder_ ? "yes" : "no");
  std::fprintf(out, "Next reordering threshold: %zu\n", nextDyn_);
  std::fprintf(out, "**** Decision-diagram manager statistics ****\n");
  std::fprintf(out, "ZDD nodes in unique tables: %zu\n", keysZ_);
  std::fprintf(out, "ZDD dead nodes: %zu\n", deadZ_);
  std::fprintf(out, "BDD nodes in unique tables: %zu\n", keysB_);
  std::fprintf(out, "BDD dead nodes: %zu\n", deadB_);
  std::fprintf(out, "Peak nodes: %llu\n", static_cast<unsigned long long>(s.peakNodes));
  std::fprintf(out, "Peak live nodes: %llu\n", static_cast<unsigned long long>(s.peakLive));
  std::fprintf(out, "Nodes allocated: %llu\n", static_cast<unsigned long long>(s.allocated));
  std::fprintf(out, "Nodes reclaimed: %llu\n", static_cast<unsigned long long>(s.reclaimed));
  std::fprintf(out, "Nodes freed: %llu\n", static_cast<unsigned long long>(s.freed));
  std::fprintf(out, "Garbage collections: %llu\n", static_cast<unsigned long long>(s.gcCount));
  std::fprintf(out, "Time for garbage collection: %.2f ms\n", s.gcMs);
  std::fprintf(out, "Reorderings: %llu\n", static_cast<unsigned long long>(s.reorderings));
  std::fprintf(out, "Swaps: %llu\n", static_cast<unsigned long long>(s.swaps));
  std::fprintf(out, "Time for reordering: %.2f ms\n", s.reorderMs);
  std::fprintf(out, "Cache look-ups: %llu\n", static_cast<unsigned long long>(s.cacheLookups));
  std::fprintf(out, "Cache hits: %llu\n", static_cast<unsigned long long>(s.cacheHits));
  std::fprintf(out, "Cache misses: %llu\n", static_cast<unsigned long long>(s.cacheMisses));
  std::fprintf(out, "Cache insertions: %llu\n", static_cast<unsigned long long>(s.cacheInserts));
  std::fprintf(out, "Cache deletions: %llu\n", static_cast<unsigned long long>(s.cacheDeletions));
  std::fprintf(out, "Error code: %d\n", error_);
}

// Returns the number of mismatches, at most one for each subtable and one for each kind's totals.
// Dead nodes still hang in the chains, so they count among the keys as well as among the dead.
int Manager::checkKeys(std::FILE* out) const {
  int problems = 0;
  std::size_t totals[2][2] = {{0, 0}, {0, 0}};  // [bdd][keys, dead]
  for (int bdd = 0; bdd < 2; ++bdd) {
    const std::vector<Subtable>& tables = bdd ? bddSub_ : zddSub_;
    for (std::size_t v = 0; v < tables.size(); ++v) {
      const Subtable& st = tables[v];
      std::size_t keys = 0, dead = 0;
      for (NodeId head : st.buckets)
        for (NodeId n = head; n != kNull; n = node(n).next) {
          ++keys;
          dead += isDead(n);
        }
      if (keys != st.keys || dead != st.dead) {
        std::fprintf(out, "Wrong count in %s subtable %zu: keys %zu (recorded %zu), dead %zu (recorded %zu)\n",
                     bdd ? "BDD" : "ZDD", v, keys, std::size_t(st.keys), dead, std::size_t(st.dead));
        ++problems;
      }
      // Totals add up the recounted values, not the recorded ones, so a wrong subtable counter
      // does not carry over into the comparison with the manager's totals.
      totals[bdd][0] += keys;
      totals[bdd][1] += dead;
    }
  }
  if (totals[0][0] != keysZ_ || totals[0][1] != deadZ_) {
    std::fprintf(out, "Wrong ZDD totals: keys %zu (recorded %zu), dead %zu (recorded %zu)\n", totals[0][0], keysZ_,
                 totals[0][1], deadZ_);
    ++problems;
  }
  if (totals[1][0] != keysB_ || totals[1][1] != deadB_) {
    std::fprintf(out, "Wrong BDD totals: keys %zu (recorded %zu), dead %zu (recorded %zu)\n", totals[1][0], keysB_,
                 totals[1][1], deadB_);
    ++problems;
  }
  return problems;
}

// Returns the number of problems. The first pass checks each chained node and counts the arcs from
// live parents; the second compares these counts with the stored references, so it must wait until
// the first has seen both kinds of table.
int Manager::debugCheck(std::FILE* out) const {
  int problems = 0;
  std::vector<std::uint32_t> parents(nodeCapacity(), 0);
  auto bad = [&](NodeId n, const char* what) {
    // Only the first 20 problems are printed, but the return value counts them all.
    if (problems < 20) std::fprintf(out, "Node %x: %s\n", n, what);
    ++problems;
  };
  for (int bdd = 0; bdd < 2; ++bdd) {
    const std::vector<Subtable>& tables = bdd ? bddSub_ : zddSub_;
    for (std::size_t v = 0; v < tables.size(); ++v) {
      const Subtable& st = tables[v];
      for (std::size_t b = 0; b < st.buckets.size(); ++b)
        for (NodeId n = st.buckets[b]; n != kNull; n = node(n).next) {
          const Node& d = node(n);
          if (n >= nodeCapacity() || d.var == kFreeVar) {
            bad(n, "free node in a unique table");
            // The link of a free node cannot be trusted to continue this chain, so the rest of the
            // bucket is skipped.
            break;
          }
          if (var(n) != v || isBdd(n) != (bdd == 1)) bad(n, "in the wrong subtable");
          // A look-up searches only the bucket its children hash to; a node elsewhere would be
          // missed and created a second time.
          if (hashOf(d.hi, d.lo, st.shift) != b) bad(n, "in the wrong bucket");
          if (isDead(n)) {
            if (d.ref != 0) bad(n, "dead with references");
            // Arcs of dead nodes are not counted as parents, and their children are not checked.
            continue;
          }
          for (NodeId c : {d.hi, d.lo}) {
            // The range test comes first because node(c) may be read only for an id within
            // capacity.
            if (c >= nodeCapacity() || node(c).var == kFreeVar) {
              bad(n, "child is not a node");
              continue;
            }
            if (isDead(c)) bad(n, "live node with a dead child");
            if (c >= kFirstInternal) ++parents[c];
            if (isBdd(c) != (bdd == 1) && c >= kFirstInternal) bad(n, "child of the other kind");
          }
          if (!bdd) {
            // ZDD order is compared by level, which reordering can change, while the BDD branch
            // compares variable indices and exempts terminals.
            if (d.hi == kZero) bad(n, "then-child is the empty family");
            if (level(d.hi) <= level(n) || level(d.lo) <= level(n)) bad(n, "child not below its parent");
          } else {
            if (d.hi == d.lo) bad(n, "equal children");
            if ((d.hi >= kFirstInternal && var(d.hi) <= v) || (d.lo >= kFirstInternal && var(d.lo) <= v))
              bad(n, "child not below its parent");
          }
          // Looking only at later nodes of this chain is enough: equal children hash to the same
          // bucket, and a node outside its bucket is reported above.
          for (NodeId m = node(n).next; m != kNull; m = node(m).next)
            if (node(m).hi == d.hi && node(m).lo == d.lo) bad(n, "duplicate node");
        }
    }
  }
  for (int bdd = 0; bdd < 2; ++bdd)
    for (const Subtable& st : bdd ? bddSub_ : zddSub_)
      for (NodeId head : st.buckets)
        for (NodeId n = head; n != kNull; n = node(n).next)
          if (!isDead(n) && node(n).ref != kRefMax && node(n).ref < parents[n]) bad(n, "fewer references than parents");
  if (problems == 0) problems = checkKeys(out);
  return problems;
}

namespace {

// Prints one line for each path to kBase, that is, for each member. The empty set prints as {},
// the empty family prints nothing.
void membersRec(const Manager& m, NodeId p, std::vector<std::uint32_t>& path, std::FILE* out) {
  if (p == kZero) return;
  if (p == kBase) {
    // The path follows level order, which may differ from index order. A copy is sorted because
    // the callers still pop their own variables off the end of path.
    std::vector<std::uint32_t> s = path;
    std::sort(s.begin(), s.end());
    std::string line = "{";
    char digits[16];
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (i) line += ' ';
      line.append(digits, std::to_chars(digits, digits + sizeof digits, s[i]).ptr);
    }
    line += "}\n";
    std::fputs(line.c_str(), out);
    return;
  }
  path.push_back(m.var(p));
  membersRec(m, m.hi(p), path, out);
  // The else-child's sets lack this variable, so it must leave the path before that walk.
  path.pop_back();
  membersRec(m, m.lo(p), path, out);
}

// The row is indexed by variable, not level, and starts as all zeros. Writing '0' before the else
// walk also restores the row for the caller: with three variables, {0,2} prints "101 1" and leaves
// "000".
void coverRec(const Manager& m, NodeId p, std::string& row, std::FILE* out) {
  if (p == kZero) return;
  if (p == kBase) {
    std::fprintf(out, "%s 1\n", row.c_str());
    return;
  }
  row[m.var(p)] = '1';
  coverRec(m, m.hi(p), row, out);
  row[m.var(p)] = '0';
  coverRec(m, m.lo(p), row, out);
}

// Prints one line for each path to true, not for each model. For x0 OR x2 over three variables the
// lines are "1-- 1" and "0-1 1", where a dash stands for either value.
void bddModelsRec(const Manager& m, NodeId f, std::string& row, std::FILE* out) {
  if (f == kBddFalse) return;
  if (f == kBddTrue) {
    std::fprintf(out, "%s 1\n", row.c_str());
    return;
  }
  const std::uint32_t v = m.var(f);
  row[v] = '1';
  bddModelsRec(m, m.hi(f), row, out);
  row[v] = '0';
  bddModelsRec(m, m.lo(f), row, out);
  // Other paths may skip v, so its dash must be back before returning.
  row[v] = '-';
}

}  // namespace

void Manager::printMembers(NodeId p, std::FILE* out) const {
  if (p == kNull) return;
  std::vector<std::uint32_t> path;
  membersRec(*this, p, path, out);
}

void Manager::printCover(NodeId p, std::FILE* out) const {
  if (p == kNull) return;
  std::string row(zddVarCount(), '0');
  coverRec(*this, p, row, out);
}

void Manager::bddPrintModels(NodeId f, std::FILE* out) const {
  if (f == kNull) return;
  std::string row(bddVarCount(), '-');
  bddModelsRec(*this, f, row, out);
}

// Input names are looked up by variable index and output names by position in roots; where a list
// is too short, the number or "F" plus the position is used.
void Manager::dumpDot(std::span<const NodeId> roots, const std::vector<std::string>& inames,
                      const std::vector<std::string>& onames, std::FILE* out,
                      const std::function<std::string(NodeId)>& nodeName) const {
  // Nodes reachable from the roots, by level.
  std::vector<std::vector<NodeId>> byLevel(zddVarCount());
  bool terms[2] = {false, false};
  walk(roots, [&](NodeId n) {
    if (n >= kFirstInternal) {
      // Grouping by level lets each level be drawn as one row, and empty levels are left out
      // below.
      byLevel[level(n)].push_back(n);
    } else if (n <= kBase) {
      terms[n] = true;
    }
  });
  auto vname = [&](std::uint32_t v) { return v < inames.size() ? inames[v] : std::to_string(v); };
  // A terminal keeps its number; an internal node its id or the given name.
  auto nname = [&](NodeId n) {
    if (n >= kFirstInternal && nodeName) return nodeName(n);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", n);
    return std::string(buf);
  };
  std::fprintf(out, "digraph \"ZDD\" {\nsize = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n");
  std::fprintf(out, "{ node [shape = plaintext];\n  edge [style = invis];\n  \"CONST NODES\" [style = invis];\n");
  // The invisible chain of level labels, ending at CONST NODES, sets the vertical order. The
  // spaces around a label keep it apart from node names: variable 1 is " 1 ", while the terminal
  // is "1".
  for (unsigned l = 0; l < byLevel.size(); ++l)
    if (!byLevel[l].empty()) std::fprintf(out, "\" %s \" -> ", vname(varAt(l)).c_str());
  std::fprintf(out, "\"CONST NODES\";\n}\n");
  std::fprintf(out, "{ rank = same; node [shape = box]; edge [style = invis];\n");
  // Invisible edges between the root boxes keep them in the order given.
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const std::string name = i < onames.size() ? onames[i] : "F" + std::to_string(i);
    std::fprintf(out, "\"%s\"%s", name.c_str(), i + 1 < roots.size() ? " -> " : ";\n");
  }
  std::fprintf(out, "}\n");
  for (unsigned l = 0; l < byLevel.size(); ++l) {
    if (byLevel[l].empty()) continue;
    std::fprintf(out, "{ rank = same; \" %s \";\n", vname(varAt(l)).c_str());
    for (NodeId n : byLevel[l]) std::fprintf(out, "\"%s\";\n", nname(n).c_str());
    std::fprintf(out, "}\n");
  }
  std::fprintf(out, "{ rank = same; \"CONST NODES\";\n{ node [shape = box];");
  for (NodeId t = 0; t < 2; ++t)
    if (terms[t]) std::fprintf(out, " \"%x\";", t);
  std::fprintf(out, "\n}\n}\n");
  for (std::size_t i = 0; i < roots.size(); ++i) {
    // A kNull root keeps its box but gets no edge.
    if (roots[i] == kNull) continue;
    const std::string name = i < onames.size() ? onames[i] : "F" + std::to_string(i);
    std::fprintf(out, "\"%s\" -> \"%s\" [style = solid];\n", name.c_str(), nname(roots[i]).c_str());
  }
  for (const auto& lv : byLevel)
    for (NodeId n : lv) {
      // Then-arcs are drawn solid and else-arcs dashed.
      std::fprintf(out, "\"%s\" -> \"%s\";\n", nname(n).c_str(), nname(hi(n)).c_str());
      std::fprintf(out, "\"%s\" -> \"%s\" [style = dashed];\n", nname(n).c_str(), nname(lo(n)).c_str());
    }
  for (NodeId t = 0; t < 2; ++t)
    if (terms[t]) std::fprintf(out, "\"%x\" [label = \"%u\"];\n", t, t);
  std::fprintf(out, "}\n");
}

}  // namespace ddk
