// The variable heuristics of the elimination loop.
#pragma once

#include <vector>

#include "zdd/Manager.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// Prints "h" and returns the 0-based variable marked 1 in tabvars with the best
// score under heuristic `h` (ties to the lowest index), or -1 when none is
// marked. `score` (nbv + 1 entries) receives the scores.
int heuristique(int h, Manager& m, const std::vector<int>& tabvars, std::vector<double>& score, NodeId s, int nbv);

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
