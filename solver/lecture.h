// DIMACS reading, the initial variable order and the clause diagram.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace vontra {

using liste = std::vector<int>;     // literals of a clause, or variables of a block
using lliste = std::vector<liste>;  // blocks of variables

// A clause file that is not a well-formed DIMACS CNF text.
struct DimacsError : std::runtime_error {
  DimacsError(const std::string& path, int line, const std::string& what);
};

// Variables named by "cd" lines (1-based, file order) and "cb" blocks.
extern liste pvarelimine;
extern lliste blockliste;

// Reads the clause lists of a DIMACS file (a bare "0" gives an empty list) and
// fills pvarelimine and blockliste. Throws DimacsError on bad input; ends the run
// with status 1 when the file cannot be opened.
std::vector<liste> lit_cnf_liste(const std::string& path, int* nbv, int* nbc);

// Lower-triangle adjacency bit matrix: row i holds bits 0..i.
using Matrix = std::vector<std::vector<unsigned char>>;
Matrix rempli_matrice_adj(const std::vector<liste>& clauses, int nbv);
int read_mat(const Matrix& m, int i, int j);
std::vector<int> compte_degres(const Matrix& m, int nbv);
// Greedy degree orders: entry k is the 0-based variable placed at position k.
std::vector<int> plusgrand(const Matrix& m, const std::vector<int>& degres, int nbv);
std::vector<int> pluspetit(const Matrix& m, const std::vector<int>& degres, int nbv);

}  // namespace vontra
