// Saturation of a clause set read as a circuit of gates: an internal node N
// with literal l, then-child T and else-child E is the gate N = (l v T) ^ E,
// the base family being false and the empty family true. Each node formula
// and each variable is tried true and false with propagation; what both
// branches agree on, or what the surviving branch gives when the other one
// contradicts itself, rebuilds a smaller equivalent set. The root is not
// asserted, so only facts holding for every assignment are learned.
#pragma once

#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "solver/state.h"

namespace vontra {

// Sifts the manager's order once, then repeats learning passes on s until
// one learns nothing, rewriting "essai.dot" on each pass. Gives back the
// equivalent set (s itself when nothing was learned). Ends the run with
// status 20 when both branches of a trial contradict themselves, and with
// status 1 when the diagram breaks an invariant of the rebuild.
Zdd essai_stalmarck(Run& run, const Zdd& s);

// The rebuild of one pass over s, the facts given instead of learned: the
// nodes known true or false, and the values of pair positions (the positive
// literal's; the negative one gets the opposite). For tests of its paths.
Zdd rebuild_with_facts(Run& run, NodeId s, const std::vector<std::pair<NodeId, bool>>& nodes,
                       const std::vector<std::pair<int, bool>>& positions);

// Gate dumps of s for other solvers; the run calls neither. Node N of the
// gates is the record numbered i (creation order), variable k + 1 the one at
// pair position k. The clauses of "N <-> gate" in DIMACS form, node N being
// variable 2i + nbv + 1; or one formula in HeerHugo's syntax, N being
// nbv + i + 1. The file is created exclusively (an existing one, even a
// symbolic link, is left alone); the run then ends with status 0, or with
// status 1 after a message when the file cannot be created or written.
[[noreturn]] void affiche_Stal_cnf(Run& run, NodeId s, const std::string& path = "/tmp/stalout.cnf");
[[noreturn]] void affiche_Stal_heerhugo(Run& run, NodeId s, const std::string& path = "/tmp/heerhugo0.3/Ain-");

// The dot graph of the roots, each internal node named "<id> (<references>)"
// (its id in hexadecimal, then its reference count); nothing calls it.
void zddDumpDotStal(const ddk::Manager& m, std::span<const NodeId> roots, const std::vector<std::string>& inames,
                    const std::vector<std::string>& onames, std::FILE* fp);

}  // namespace vontra
