// DIMACS reading, the initial variable order and the clause diagram.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "solver/state.h"
#include "zdd/Manager.h"
#include "zdd/Zdd.h"

namespace vontra {

// A clause file that is not a well-formed DIMACS CNF text.
struct DimacsError : std::runtime_error {
  DimacsError(const std::string& path, int line, const std::string& what);
};

// Reads the clause lists of a DIMACS file (a bare "0" gives an empty list) and
// fills the run's pvarelimine and blockliste. The header line is "p cnf" and
// the two counts; after the declared clauses only white space, comment lines
// and the end marker (a line "%", then a line "0") may follow. Throws
// DimacsError on bad input; ends the run with status 1 when the file cannot be
// opened. Without `prints` it reads in silence.
std::vector<liste> lit_cnf_liste(Run& run, const std::string& path, int* nbv, int* nbc, bool prints = true);

// Prints each clause list as its values, each followed by a blank, one line each.
void affiche_clauses_liste(const std::vector<liste>& clauses);

// Lower-triangle adjacency bit matrix: row i holds bits 0..i.
using Matrix = std::vector<std::vector<unsigned char>>;
Matrix rempli_matrice_adj(const std::vector<liste>& clauses, int nbv);
int read_mat(const Matrix& m, int i, int j);
std::vector<int> compte_degres(const Matrix& m, int nbv);
// Prints the full square of 0/1 digits row by row.
void affiche_matrice_adj(const Matrix& m, int rows);
// Greedy degree orders: entry k is the 0-based variable placed at position k.
std::vector<int> plusgrand(const Matrix& m, const std::vector<int>& degres, int nbv);
std::vector<int> pluspetit(const Matrix& m, const std::vector<int>& degres, int nbv);


// Reads the file, chooses the order, creates the run's manager and tables, and
// returns the clause set.
Zdd lectureCNF(Run& run, const std::string& path);
// A manager for run.nbv variables (2 diagram variables each, 256 unique
// slots, 262144 cache entries, 524288000 bytes), its empty-clause set, the
// names "v1", ... and the variable groups; status 1 when it cannot be made.
void create_manager_for(Run& run);
// zbdd_clause_vide becomes the family {empty clause}.
void init_clause_vide(Run& run);
// One fixed group per variable pair, tabvars, tabheuri and the names.
void init_vars(Run& run);
// The one-clause family of a list of literals, printing its construction.
Zdd zdd_fromclause(Run& run, const liste& literals);
// The same clause without any printing.
Zdd zdd_fromclause_good(Run& run, const liste& literals);
// A clause from a text of at least nbv characters: "o" leaves variable i
// out, "p" takes its positive literal, any other character its negative one.
Zdd zdd_fromstring(Run& run, const std::string& text);
// Applies an order: entry k is the 0-based variable placed at position k.
int Reorder_ForCNF(ddk::Manager& m, const std::vector<int>& order, int nbv);
// Brings the group tree's lowest levels up to date after variables moved.
void zddFixTree(ddk::Manager& m, ddk::Group* g);

}  // namespace vontra
