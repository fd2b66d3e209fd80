// The variable heuristics of the elimination loop.
#pragma once

#include <vector>

#include "solver/choix_nbc.h"
#include "zdd/Manager.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

struct Run;

// Prints "h" and returns the 0-based variable marked 1 in the run's tabvars
// with the best score under heuristic `h` (ties to the lowest index), or -1
// when none is marked. `score` (nbv + 1 entries) receives the scores.
int heuristique(int h, Run& run, std::vector<double>& score, NodeId s);

// The loop's choices: heuristique's result and output, with the heuristics
// whose score depends on the variable alone (7, 8, 9) served in amortised
// constant time from one ordering of the variables marked 1 when it is made,
// and heuristic 20 (the first of the lowest random scores) drawn in
// logarithmic time with the same distribution from fewer random numbers.
// While it is in use, only the variable it returned last may leave the
// mark 1 in tabvars.
class Choix {
 public:
  Choix(int h, Run& run);
  int next(std::vector<double>& score, NodeId s);
  // The set went from `from` to `to`, both still referenced.
  void moved(NodeId from, NodeId to);

 private:
  enum class Mode { Scan, Fixed, Random };
  int next_random();
  int h_;
  Run& run_;
  const std::vector<int>& tabvars_;
  int nbv_;
  Mode mode_;
  std::vector<int> order_;  // Fixed: best first, ties by index
  std::size_t cursor_ = 0;
  std::vector<int> tree_;   // Random: a Fenwick tree of the marked variables
  int marked_ = 0;
  int last_ = -1;
  ChoixNbc nbc_;  // heuristics 1 and 12
};

// Score of heuristic 10: the nodes that the positive and the negative
// occurrences of v do not share.
double melange_pos_neg_var(Manager& m, NodeId s, int v);

// A random integer from 1 to max.
int getrand(int max);
// Seeds the generator from the time, the processor clock and the process ids.
void init_heuri_rand();

// Signed literal imbalance of variable v, for the search's branching choice.
int cout_choix(Manager& m, NodeId s, int v);
// The 0-based variable, signed by its heavier literal, whose one literal has
// over 1000 times as many clauses as the other (the largest imbalance), or 0
// when there is none (variable 0 cannot be told from none).
int passage_en_DPL(Manager& m, const std::vector<int>& tabvars, NodeId s, int nbv);

// Measures of a literal's weight and of compression; nothing in the loop calls them.
// choix >= 1: the positive literal of variable choix, <= 0 the negative one of -choix.
int complexite_litteral(Manager& m, NodeId s, int choix);
int compression_ratio(Manager& m, NodeId s);
int nb_nouveaux_noeuds(Manager& m, NodeId s, int v);

}  // namespace vontra
