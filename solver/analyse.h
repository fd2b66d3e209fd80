// Shape of a clause-set diagram level by level: eight measures per node and
// five statistics of each per level, written as plot files (one row per level).
#pragma once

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

// Writes the 41 plot files "<prefix>.<measure>[.<statistic>].gp" of s. Every
// failure (a terminal set, a file that cannot be written) is reported on
// standard error; the other files are still written. Returns 0, or 1 after a
// failure.
int go_analyse(ddk::Manager& m, ddk::NodeId s, const std::string& prefix);

}  // namespace vontra
