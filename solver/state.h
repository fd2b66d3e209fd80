// Working state of one vontra run: the diagram manager, the variable tables
// and names, the family holding only the empty clause, the loop's counters
// and the scratch buffers that the hot paths reuse from call to call.
//
// A propositional variable v (from 1) is the pair of diagram variables
// 2(v-1) (its positive literal) and 2(v-1)+1 (its negative literal), kept as
// one fixed group with the positive one on the even level. A clause is the
// set of its literals' diagram variables; a clause set is a family of such
// sets. The empty family is satisfiable, the family {empty clause} is not.
//
// Every diagram that the solver keeps is a ddk::Zdd handle; a function that
// takes over a set takes a handle by value, one that gives a set back returns
// a handle. Sets passed only to be looked at go as plain node ids.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "solver/comptage.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

using ddk::NodeId;
using ddk::Zdd;

using liste = std::vector<int>;     // literals of a clause, or variables of a block
using lliste = std::vector<liste>;  // blocks of variables

// A quantifier block of a Q-DIMACS prefix: its type (1 universal, 2
// existential, 3 random) and its variables by their new numbers, in file order.
struct QbfBlock {
  int quant = 0;
  liste val;
};

struct Run {
  Run() = default;
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  // Declared first, so that it goes last: the handles below refer to it.
  std::unique_ptr<ddk::Manager> manager;
  int nbv = 0;
  int nbc = 0;
  Zdd zbdd_clause_vide;
  // Per variable: 1 eliminate now, 2 not now, 0 eliminated; entry nbv is 1.
  std::vector<int> tabvars;
  std::vector<double> tabheuri;
  std::vector<std::string> nomvars;    // "v1", "v2", ...
  std::vector<std::string> nomNoeudZ;  // "+v1", "-v1", "+v2", ...
  // Variables named by "cd" lines (1-based, file order) and "cb" blocks.
  liste pvarelimine;
  lliste blockliste;
  // Under -QBF, each with nbv+1 entries: the new number of a file variable;
  // the type (QbfBlock::quant, 0 for none) and the prefix line (from 0) of a
  // new number. The blocks, innermost first.
  std::vector<int> qbfpermut;
  std::vector<int> qbfvartype;
  std::vector<int> qbfvarlevel;
  std::vector<QbfBlock> qbfliste;

  // Elimination-loop counters.
  int numcoupure = 0;
  int totalcut = 0;
  int lastReportStep = 0;
  int lastReportSeconds = 0;
  // Largest clause count and node count that the loop met.
  double nbmaxclauses = 0;
  int nbmaxnoeuds = 0;
  // Assignments made by the search steps.
  int assignments = 0;
  // Trace files written so far: the number of the next one.
  int trace_files = 0;

  // Resolution with filtering functions: the dead clauses (style with dead
  // clauses), the step key of the one-argument filters, the keys of the
  // bounded filter per count, and the filters whose steps killed clauses
  // (bit n for filter n, bit 0 for filter 3 at depth 1).
  Zdd dead_clauses;
  Zdd markup_node;
  std::vector<Zdd> markup_depth;
  unsigned dead_filters = 0;

  // Scratch: the counts' memos, the nodes of a clause above a literal, a
  // clause's literals for printing, a line of the construction trace.
  Comptes comptes;
  std::vector<NodeId> above;
  std::vector<std::pair<std::uint32_t, int>> items;
  std::string line;

  ddk::Manager& m() const { return *manager; }
  // A handle on a fresh result of the run's manager (see own below).
  Zdd own(NodeId fresh) const;
};

// Ends the run with status 1 after "Internal Error(%d).\n" (the manager's
// error code) when a diagram operation gave no result.
[[noreturn]] void internal_error(const ddk::Manager* m);
// A handle on a fresh result; ends the run as above when there is none.
Zdd own(ddk::Manager& m, NodeId fresh);

}  // namespace vontra
