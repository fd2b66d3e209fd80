// A stand-in for the host's Clause and NclausalTree modules, for the tests of
// ConsClause. A literal is a sign and a label; a tree is a list of clauses that
// entails a clause when it holds one that compares 0 with it. Every call of a host
// operation is recorded with its arguments as text.
#pragma once

#include <string>
#include <vector>

#include "constrained/host/Clause.h"
#include "constrained/host/NclausalTree.h"

struct Clause::literal_rep {
  bool positive;
  std::string label;
};

struct NclausalTree::tree {
  std::vector<Clause::t> clauses;
};

namespace standin {

// "p" for a positive literal labelled p, "~p" for a negative one.
Clause::literal lit(const std::string& text);
Clause::t clause(const std::vector<Clause::literal>& lits);
// The constant case.
Clause::t constant();

// "p" or "~p".
std::string show(const Clause::literal& l);
// "C" for the constant case, else "[l1 v l2]".
std::string show(const Clause::t& c);

// The host calls made since the last clear, each as "op(arg, arg)".
std::vector<std::string>& calls();

}  // namespace standin
