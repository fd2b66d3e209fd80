// One-pass counts over a clause diagram: clauses per literal and literal
// occurrences; and measures over its sub-diagrams that nothing in the solver
// calls: a search for sub-diagrams contradictory on their own, ranked by size
// and depth, counts restricted by level, the per-level lists, and the
// shortening of pairs of clauses x or c, not x or c into c.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "zdd/Manager.h"
#include "zdd/NodeMap.h"
#include "zdd/Zdd.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// Per-node scratch values for one traversal, reset in O(1) by an epoch.
template <class T>
class NodeMemo {
 public:
  void begin(std::size_t capacity) {
    grow(capacity);
    next_epoch();
  }
  // Keeps the values of the previous traversals while `generation` stays the
  // same: for values that a node's family alone decides.
  void resume(std::size_t capacity, std::uint64_t generation) {
    grow(capacity);
    if (epoch_ == 0 || generation != generation_) next_epoch();
    generation_ = generation;
  }
  // The next resume starts afresh.
  void forget() { generation_ = ~std::uint64_t{0}; }
  bool has(NodeId n) const { return stamp_[n] == epoch_; }
  T& operator[](NodeId n) { return val_[n]; }
  const T& operator[](NodeId n) const { return val_[n]; }
  void set(NodeId n, const T& v) {
    stamp_[n] = epoch_;
    val_[n] = v;
  }

 private:
  void grow(std::size_t capacity) {
    if (stamp_.size() < capacity) {
      stamp_.resize(capacity, 0);
      val_.resize(capacity);
    }
  }
  void next_epoch() {
    if (++epoch_ == 0) {
      std::fill(stamp_.begin(), stamp_.end(), 0);
      epoch_ = 1;
    }
  }
  std::vector<std::uint32_t> stamp_;
  std::vector<T> val_;
  std::uint32_t epoch_ = 0;
  std::uint64_t generation_ = 0;
};

// The counts' working memory, one per run.
struct Comptes {
  struct Record {
    double nbclauses;  // clauses below the node
    double nbchemins;  // paths from the root to the node
  };
  NodeMemo<Record> records;
  // (literals, clauses) below a node: they depend on the node's family alone,
  // so they are kept from step to step until the manager frees a node (whose
  // id may then come back for another family).
  NodeMemo<std::pair<double, double>> litt;
  const Manager* litt_manager = nullptr;  // the manager whose nodes litt describes
  NodeMemo<char> seen;
  std::vector<NodeId> order;  // kept from call to call: no regrowth per step
};

struct Run;

// For every level, the number of clauses of s that hold that level's literal.
std::vector<double> compte_chemins_liste(Run& run, NodeId s);
// score[v] = n+ * n- - n+ - n- for every variable v, from the one-pass counts.
void liste_for_heuri_nbc(Run& run, NodeId s, int nbv, std::vector<double>& score);
// score[v] = n+ * n-.
void liste_for_heuri_nbcBIS(Run& run, NodeId s, int nbv, std::vector<double>& score);
// Literal occurrences over all clauses.
double compteLitt(Run& run, NodeId s);
// The number of clauses (as the manager counts them), from the same memo.
double compteClauses(Run& run, NodeId s);
// Forgets the kept counts: to be called when the run's manager is created.
void oublie_comptes(Run& run);
// Sum of the levels of the distinct nodes of s.
double Poids_Level(Run& run, NodeId s);

// ---- Sub-diagram measures ------------------------------------------------

// The measures of one sub-diagram.
struct Compte_Multi {
  int nbn;              // nodes, terminals included
  double nbc;           // clauses
  int prof;             // depth in nodes
  double nblitpos;      // occurrences of positive literals
  double nblitneg;      // occurrences of negative literals
  double nbvarmelange;  // clauses below nodes where both literals of a variable meet
};
// The same with the node they describe.
struct Multi_Meilleur {
  int nbn;
  double nbc;
  int prof;
  double nblitpos;
  double nblitneg;
  double nbvarmelange;
  NodeId zdd;
};
inline constexpr Compte_Multi Multi_Zero{0, 0, 0, 0, 0, 0};  // the empty family
inline constexpr Compte_Multi Multi_Un{0, 1, 0, 0, 0, 0};    // the empty clause
// An entry of a search that no record has filled.
inline constexpr Multi_Meilleur kMeilleurVide{1, 0, 32768, 0, 0, 0, ddk::kZero};
// Printed one character per examined entry.
inline constexpr char chaine_youpi[] = "Finding Unconsistent SubTree... ";
inline constexpr int longueur_chaine_youpi = 32;

// The records of the internal nodes of one diagram, in the order they were
// made (children first, else child before then child).
class TableCompteMulti {
 public:
  const Compte_Multi* find(NodeId n) const;
  void insert(NodeId n, const Compte_Multi& c);
  const std::vector<std::pair<NodeId, Compte_Multi>>& entries() const { return entries_; }

 private:
  ddk::NodeMap<std::uint32_t> index_;
  std::vector<std::pair<NodeId, Compte_Multi>> entries_;
};

// Fills the table with the record of every node of s; 0 (a failed allocation
// throws std::bad_alloc, which ends the run with "Internal Error(1).").
int Initialise_RechercheSubTree(Manager& m, NodeId s, TableCompteMulti& table);
// The record of n, made (with those below it) when the table lacks it.
Compte_Multi Aux_RechercheSubTree(Manager& m, NodeId n, TableCompteMulti& table);
// 0 above depth 15, else (15 - prof) * nbc + 2 * nbn.
double Evalue_Compte_Multi(int nbn, double nbc, int prof, double nblitpos, double nblitneg, double nbvarmelange);
// Overwrites the first entry whose score is below the record's (truncated).
void st_Compte_Multi_Meilleurs(NodeId n, const Compte_Multi& c, std::vector<Multi_Meilleur>& meilleurs);
// Ranks the nodes of s into k entries and looks among them, in order, for one
// whose sub-diagram is unsatisfiable: 1 and that node in *out (unreferenced,
// part of s), its clauses printed; else 0. *out becomes the empty family when
// some entry was filled.
int Find_UnconsistentSubTree(Run& run, NodeId s, int k, NodeId* out);
// The best-scoring sub-diagram of s, or the empty family when none scores.
ddk::Zdd SearchDoubleNegateSubTree(Run& run, NodeId s);
// The clauses of s when its root lies at or above the level, else 0; a
// terminal gives its own count (0 or 1); -1 when memory ran out.
double zdd_myCountDoubleSupport(Run& run, NodeId s, unsigned level);
// A node count of n towards the level of the diagram variable `index`; each
// node visited gets " : <count>" added to its variable's printed name.
int my_zddDagSize(Run& run, NodeId n, unsigned index);

// The per-level lists of the one-pass count: a record per internal node,
// pushed at the head of its level's list as the depth-first walk (else child
// first) makes it.
struct ListeNoeuds {
  double nbclauses;  // clauses below the node
  double nbchemins;  // paths from the root to the node
  NodeId zdd;
  int E, T;  // the children's records, -1 for a terminal
  int next;  // the next record of the level, -1 at the end
};
struct ListesNiveaux {
  std::vector<ListeNoeuds> records;
  std::vector<int> heads;  // per level, -1 for an empty one
};
// The lists of s with the clause counts below each node and the path counts.
ListesNiveaux zdd_to_liste(Manager& m, NodeId s);
// One line per record of the list starting at `head`, records numbered from 1
// (0 for none) and nodes by id.
void affiche_tmp_list(const ListesNiveaux& lists, int head);
// " v%d:(%.0f, %.0f) " per position: the clauses holding its two literals.
void essai_liste(Run& run, NodeId s, int nbv);
// For every variable x, replaces each pair of clauses x or c, not x or c by c
// ("%.0f clauses à raccourcir." when some are); returns the new set.
ddk::Zdd detecte_raccour(Run& run, NodeId s);

}  // namespace vontra
