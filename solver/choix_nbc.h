// The clause-count heuristics (1 and 12) of the elimination loop, kept up to
// date from step to step instead of recounted over the whole set.
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "zdd/Manager.h"

namespace vontra {

struct Run;

// Holds, for the set it last saw, the clauses per literal and the score of
// every variable, and the variables marked 1 ordered by (score, index). A
// step moves them by the clauses that entered and left the set; the first
// call, a set it did not see move, a count past exact integers in a double,
// all count the whole set as heuristique does. Choices and scores are the
// same as heuristique's: the counts are exact integers either way. It holds
// no reference: the loop tells it of each move while both sets are alive.
class ChoixNbc {
 public:
  ChoixNbc(int h, Run& run);
  // Prints "h" and returns heuristique's choice on s.
  int next(std::vector<double>& score, ddk::NodeId s);
  // The set went from `from` to `to` (both referenced).
  void moved(ddk::NodeId from, ddk::NodeId to);

 private:
  double score_of(double np, double nn) const { return h_ == 12 ? np * nn : np * nn - np - nn; }
  void recount(ddk::Manager& m, std::vector<double>& score, ddk::NodeId s);
  void rescore(ddk::Manager& m, std::vector<double>& score, std::uint32_t x);
  void rescore_all(ddk::Manager& m, std::vector<double>& score);
  // Adds `sign` times the clause counts of d to the literal counts; false
  // when a count is past exact integers.
  bool add(ddk::Manager& m, ddk::NodeId d, double sign);

  int h_;
  Run& run_;
  const std::vector<int>& tabvars_;
  int nbv_;
  bool valid_ = false;
  ddk::NodeId root_ = ddk::kNull;
  std::uint64_t swap_epoch_ = 0;
  double total_ = 0;                     // clauses of root_
  std::vector<double> literal_;          // clauses per diagram variable
  std::vector<double> current_;          // the queued score of each variable
  std::set<std::pair<double, int>> queue_;  // marked variables by (score, index)
  std::vector<std::uint32_t> touched_;   // diagram variables whose count moved
  std::vector<char> is_touched_;
  // Traversal scratch, by node id.
  std::vector<std::uint32_t> stamp_;
  std::uint32_t epoch_ = 0;
  std::vector<double> below_, paths_;
  std::vector<ddk::NodeId> order_, stack_;
};

}  // namespace vontra
