// Printers of clause sets (clause notation and DIMACS text), trace files,
// processor time and small diagram utilities.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

// Formatted writes to a file that stop at the first failure; `ok` tells
// whether every write so far succeeded. A text without arguments is written
// as it stands.
struct CheckedWriter {
  std::FILE* fp;
  bool ok = true;
  template <class... A>
  void operator()(const char* format, A... args) {
    if (!ok) return;
    if constexpr (sizeof...(A) == 0)
      ok = std::fputs(format, fp) >= 0;
    else
      ok = std::fprintf(fp, format, args...) >= 0;
  }
};

using ddk::Manager;
using ddk::NodeId;
using ddk::Zdd;

struct Run;

// One clause per line: " v1 ~v2" by variable number, " [v3]" for an optional
// literal; "()" for the family {empty clause}, nothing for the empty family.
int zddPrintMetaSomme(Run& run, NodeId s);
// The set as DIMACS text over the run's variables.
int zddPrintMetaSommeCNF(Run& run, NodeId s, std::FILE* out);
// Writes the next trace file "<input>.out-<n>.cnf"; a file that cannot be
// opened is reported on standard error and skipped.
void printTracesFile(Run& run, NodeId s);
// "%d variables ZDD" and the diagram variable at every level, "<" between.
void print_order(Manager& m);
// A clause given as an array of 2 nbv signs: "( v1 ~v2 vb1)".
void print_clause(const std::vector<int>& entries);
// Each clause as a grid of nbpigeons rows and nbtrous holes: "+" for a
// positive literal of cell p * nbtrous + h, "-" for a negative one.
int zddPrintMetaSommePigeons(Manager& m, NodeId s);
// Garbage-collection hooks: "(G->" before, "G)" after, counted in nbgarbage.
extern int nbgarbage;
int hook_pre_gc(Manager& m, const char* a, void* b);
int hook_post_gc(Manager& m, const char* a, void* b);
// Empties the computed table and collects garbage.
void clear_variable(Manager& m, int v);
// A copy of a diagram of one manager in another (an empty handle when the
// destination runs out of memory).
Zdd Copy_zdd_from_manager(Manager& src, Manager& dst, NodeId s);
// Copies and pushes the copy in front of the list.
void empile_zbdd(Manager& src, Manager& dst, NodeId s, std::deque<Zdd>& fifo);
// Prints the models of the set's characteristic function; returns the one terminal.
NodeId aux_sat_simple_bdd(Manager& m, NodeId s);

// Appends k in decimal, as printf's "%d" writes it.
void append_int(std::string& text, int k);

// User processor time in milliseconds.
int get_cpu_time();
// The clauses of at most two literals (an empty handle on memory out).
Zdd binaryClauses(Manager& m, NodeId s);
// Naive satisfiability test by splitting on the top variable: 1 when s is
// unsatisfiable, 0 otherwise; the set is held by the caller.
int aux_sat_simple(Manager& m, NodeId s);
// 1 when s is satisfiable, 0 otherwise.
int sat_simple(Manager& m, NodeId s);
// The same; the table is not read.
int sat_simple_with_table(Manager& m, NodeId s, const void* table);
// Stores the set in text mode, the names of nomNoeudZ on the node records and
// nomvars as meta names: "Saving bdd from zbdd to %s..." and, on success only,
// " Done.\n". Returns 1 on success, 0 on failure.
int save_zbdd(Run& run, NodeId s, const std::string& fname);
// Ends the run after a store by save_zbdd: status 0, or 1 with a line naming
// the file on standard error when the store failed.
[[noreturn]] void save_zbdd_and_stop(Run& run, NodeId s, const std::string& fname);
// "Loading ZBDD from file %s..." and the first root of a stored file, loaded
// into the run's manager with variables matched by level; an empty handle
// when the load fails.
Zdd load_zbdd(Run& run, const std::string& fname);
// The disjunctive form of a clause set (unreferenced; kNull on memory out).
NodeId cnf2dnf(Manager& m, NodeId s);

}  // namespace vontra
