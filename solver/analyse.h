// Shape of a clause-set diagram level by level: eight measures per node and
// five statistics of each per level, written as plot files (one row per level).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "zdd/Manager.h"

namespace vontra {

// Mean, standard deviation, median, minimum and maximum of one measure over
// the nodes of one level.
template <class Real, class Value>
struct Statistique {
  Real moyenne = 0, ecartType = 0, mediane = 0;
  Value min = 0, max = 0;
};
using StatistiqueAnalyseZdd = Statistique<float, unsigned>;
using StatistiqueAnalyseZddDouble = Statistique<double, double>;

// Counts in single precision: each difference is cut to float before it is
// squared; the deviation divides by n - 1 under the root (n > 1).
StatistiqueAnalyseZdd statistique(std::vector<unsigned> values);
StatistiqueAnalyseZddDouble statistique(std::vector<double> values);

// The measures of one node.
struct DdNodeAnalyse {
  unsigned nombrePeres = 0;  // arcs from the diagram's nodes (T = E once); 0 for the root
  unsigned longueurArcAlors = 0;
  unsigned longueurArcSinon = 0;
  double compression = 0;
  double nombreMinterms = 0;
  unsigned nombreNoeudsAlors = 0;
  unsigned nombreNoeudsSinon = 0;
  unsigned nombreNoeudsPartages = 0;
  ddk::NodeId noeud = 0;
};

// One level: its nodes in the order a depth-first walk from the root first
// meets them (then-child first), and the statistics of each measure.
struct NiveauAnalyseZdd {
  std::vector<DdNodeAnalyse> noeuds;
  StatistiqueAnalyseZdd stat_peres, stat_lg_Alors, stat_lg_Sinon;
  StatistiqueAnalyseZddDouble stat_compression, stat_nombreMinterms;
  StatistiqueAnalyseZdd stat_nn_Alors, stat_nn_Sinon, stat_nn_Partages;
};

struct ZddAnalyse {
  unsigned nombreNiveaux = 0;    // the deepest level holding a node
  unsigned nombreLitteraux = 0;  // nombreNiveaux / 2 + 1
  unsigned nombreNoeuds = 0;
  std::vector<NiveauAnalyseZdd> niveaux;  // levels 0 .. nombreNiveaux
};

// The analysis of s; none, after a message on standard error, for a missing
// diagram (kNull) or a terminal.
std::optional<ZddAnalyse> analyseZdd(ddk::Manager& m, ddk::NodeId s);

// Prints an analysis on standard output (nothing in the run calls it); a
// missing one is reported on standard error.
void afficheZddAnalyse(const ZddAnalyse* za);

// Writes the 41 plot files "<prefix>.<measure>[.<statistic>].gp" of s. Every
// failure (a terminal set, a file that cannot be written) is reported on
// standard error; the other files are still written. Returns 0, or 1 after a
// failure.
int go_analyse(ddk::Manager& m, ddk::NodeId s, const std::string& prefix);

}  // namespace vontra
