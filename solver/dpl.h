// Davis-Putnam-Logemann-Loveland search that finishes a run on the clause set
// left by the elimination loop. The diagram is copied once into per-level
// lists of node records; every change of the partial assignment recounts two
// weighted passes over them (paths top-down, remaining clauses bottom-up),
// from which conflicts, unit clauses, pure literals and branching scores come.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "solver/state.h"

namespace vontra {

// Searches s (the caller's; nothing is released) in the manager's current
// order, prints the verdict and the model, writes "resultat.cnf" when s is
// satisfiable, and ends the run with status 10 or 20 (1 when the diagram
// breaks an invariant of the search, such as the base family as else-child).
[[noreturn]] void essai_listeDPL(Run& run, NodeId s);

// What the search keeps about one node.
struct DplRecord {
  int id = 0;  // creation number
  int level = 0;
  int pluscourt = 0;
  double nbclauses = 0, nbchemins = 0;
  bool reachable = false, leaf = false;
};

// The search's table of s (held by the caller) with a partial assignment,
// and the debugging aids over it; the run itself calls none of them. Made
// with nothing assigned and counted once. Levels are those of the current
// order; pair position k covers levels 2k and 2k + 1.
class DplTable {
 public:
  DplTable(Run& run, NodeId s);
  ~DplTable();
  DplTable(const DplTable&) = delete;
  DplTable& operator=(const DplTable&) = delete;

  // Pair position k becomes false (0), true (1) or unassigned (2); the
  // counts stay as they were until `recount`.
  void assign(int k, int value);
  void recount();
  double frequency(int level) const;  // the literal score at a level
  double valh1() const;
  double valhpas() const;
  std::optional<DplRecord> record(NodeId n) const;

  // Recomputes the literal scores clause by clause below `node` and compares
  // them with the kept ones at every unassigned level: 0 when all agree, 1
  // for the base family, 2 on a remaining clause with one unassigned literal,
  // 3 at a node whose children are equal, -(L + 1) after reporting a
  // difference at level L.
  int verifie_tabFreq(NodeId node);
  // Every remaining clause below `node`, a line each, by its unassigned literals.
  void zddPrintMetaSommeDPL(NodeId node);
  // The records, level by level.
  void affiche_DPL();
  // The decorated graph of the set, written to `fname`; false (reported)
  // when the file cannot be opened, written or closed.
  bool dumpForDebug(const std::string& fname);
  // The decorated graph of `roots` (each in the table) for dot. Empty name
  // lists give variable indices and root numbers. False when a write fails
  // or a node has no record; the caller owns `fp`.
  bool my_zddDumpDot(std::span<const NodeId> roots, const std::vector<std::string>& inames,
                     const std::vector<std::string>& onames, std::FILE* fp);
  // The path count that ignores the assignment: weights from the root, the
  // reachable flag along else-edges, the leaf flag at a then-edge to the base
  // family; gives per level the weight of the clauses ending there.
  std::vector<double> compte_chemins_liste();
  // Clears `pluscourt` on the records of the unassigned pairs.
  void tabdpl2zdd();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vontra
