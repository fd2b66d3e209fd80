// Working state of vontra: the one diagram manager, the variable tables and
// names, and the family holding only the empty clause.
//
// A propositional variable v (from 1) is the pair of diagram variables
// 2(v-1) (its positive literal) and 2(v-1)+1 (its negative literal), kept as
// one fixed group with the positive one on the even level. A clause is the
// set of its literals' diagram variables; a clause set is a family of such
// sets. The empty family is satisfiable, the family {empty clause} is not.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zdd/Manager.h"

namespace vontra {

using ddk::NodeId;

extern std::unique_ptr<ddk::Manager> manager;
extern int nbv;
extern int nbc;
extern NodeId zbdd_clause_vide;
// Per variable: 1 eliminate now, 2 not now, 0 eliminated; entry nbv is 1.
extern std::vector<int> tabvars;
extern std::vector<double> tabheuri;
extern std::vector<std::string> nomvars;    // "v1", "v2", ...
extern std::vector<std::string> nomNoeudZ;  // "+v1", "-v1", "+v2", ...

// Elimination-loop counters.
extern int numcoupure;
extern int totalcut;
extern int lastReportStep;
extern int lastReportSeconds;

// Ends the run with status 1 after "Internal Error(%d).\n" when a diagram
// operation gave no result; otherwise returns it.
NodeId checked(NodeId r);
[[noreturn]] void internal_error();

// References a fresh result (ending the run when there is none) and returns it.
NodeId held(NodeId r);
// Releases a referenced diagram.
void lacher(NodeId n);

}  // namespace vontra
