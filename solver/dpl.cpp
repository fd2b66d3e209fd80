#include "solver/dpl.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "solver/divers.h"
#include "solver/global.h"
#include "zdd/Manager.h"

namespace vontra {

namespace {

// Flushes and closes a file written so far with `ok`; the first failure sets
// `ok` false and keeps its errno in `err`.
void close_checked(std::FILE* f, bool& ok, int& err) {
  if (std::fflush(f) != 0 || std::ferror(f)) {
    if (ok) err = errno;
    ok = false;
  }
  if (std::fclose(f) != 0) {
    if (ok) err = errno;
    ok = false;
  }
}

// Child marks beside record indices.
constexpr int kZeroMark = -1;  // the empty family
constexpr int kBaseMark = -2;  // the base family {empty clause}

enum Value : int { kFalse = 0, kTrue = 1, kFree = 2 };
enum Status : int { kRunning = 0, kSatisfied = 1, kConflict = 2 };

// One internal node of the diagram.
struct Record {
  double nbclauses = 0;  // weighted remaining clauses below the node
  double nbchemins = 0;  // weighted open paths from the root to the node
  int level = 0;
  // 0: an all-false remaining clause continues from the node; 1 (at a free
  // literal): the literal completes a clause whose other literals below are
  // false; -1: no remaining clause lies along the path; else a length bound.
  int pluscourt = 0;
  NodeId zdd = 0;
  // Reachable through else-edges and then-edges of false literals only.
  bool reachable = false;
  // The then-child is the base family (set by the assignment-free count).
  bool leaf = false;
  // Exact facts beside the weights, which can underflow, overflow or turn
  // into NaN: some path from the root with no then-edge of a true literal
  // reaches the node; some remaining clause lies below it.
  bool open = false;
  bool remains = false;
  int E = kZeroMark, T = kZeroMark;
  int next = -1;                 // next record of the same level
  int peresE = -1, peresT = -1;  // first parent cells
};

struct Cell {
  int val;
  int next;
};

[[noreturn]] void broken(const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr, "DPL search: broken invariant: %s.\n", what);
  terminate_run(1);
}

class Search {
 public:
  Search(Run& run, NodeId s) : run_(run), m_(run.m()), s_(s), nbv_(run.nbv) {}

  // The whole search: the verdict, 1 (satisfiable) or 0.
  int solve();

  // The state with nothing assigned; for an internal set also the table and
  // the weights (the opening lines printed when asked), counted once.
  void prepare(bool print);
  void recount() {
    compte_chemins();
    compte_clauses();
  }
  void set_value(int k, int value) { tabAffect_.at(k) = value; }
  double frequency(int level) const { return tabFreq_.at(level); }
  double valh1() const { return valh1_; }
  double valhpas() const { return valhpas_; }
  // The record of a node of the table, or -1.
  int record_of(NodeId n) const {
    return n < index_.size() && index_[n] >= 0 && rec_[index_[n]].zdd == n ? index_[n] : -1;
  }
  const Record& record_at(int r) const { return rec_[r]; }

  // Debugging aids (nothing in the run calls them).
  int verifie_tabFreq(NodeId node);
  void zddPrintMetaSommeDPL(NodeId node) const;
  void affiche_DPL() const;
  bool dumpForDebug(const std::string& fname);
  bool my_zddDumpDot(std::span<const NodeId> roots, const std::vector<std::string>& inames,
                     const std::vector<std::string>& onames, std::FILE* fp) const;
  std::vector<double> compte_chemins_liste();
  void tabdpl2zdd();

 private:
  Value value_at(int level) const {
    int a = tabAffect_[level >> 1];
    if (a == kFree) return kFree;
    bool positive = (level & 1) == 0;
    return (a == kTrue) == positive ? kTrue : kFalse;
  }

  void build();
  int longest_clause() const;
  // The first level that holds a record, whose one record is the root: counted
  // once and reachable.
  int start_at_root();
  void compte_chemins();
  void compte_clauses();
  void detecte_unitaires(const Record& r);
  void push_pending(int level);
  void affect_variables_unitaires();
  void invalide_unitaires();
  int choisi_var() const;
  void push_trail(int k, int value, bool open) {
    tabbacktrack_[++indexbacktrack_] = 4 * k + 2 * value + (open ? 1 : 0);
  }
  int trail_size() const { return indexbacktrack_ + 1; }
  int do_dpl();
  void affiche_affect() const;
  void affiche_tabbacktrack() const;
  const std::string& name_at(int k) const { return run_.nomvars[m_.varAt(2 * k) / 2]; }
  bool eliminated_at(int k) const { return run_.tabvars[m_.varAt(2 * k) / 2] == 0; }
  // The literal at a level: "~" before the variable's name on odd levels.
  std::string nomdelevel(int level) const { return ((level & 1) ? "~" : "") + name_at(level >> 1); }
  int level_of(NodeId n) const { return static_cast<int>(m_.levelOf(m_.var(n))); }
  int walk_clauses(NodeId n, std::vector<int>& free_levels, int true_literals, std::vector<double>& freq) const;
  void print_clauses(NodeId n, std::vector<std::pair<int, bool>>& free_literals, int true_literals) const;

  Run& run_;
  ddk::Manager& m_;
  NodeId s_;
  int nbv_;

  std::vector<Record> rec_;
  std::vector<Cell> cells_;
  std::vector<int> head_, tail_;  // per level
  std::vector<int> index_;        // node -> record, -1 for none

  std::vector<int> tabAffect_;
  std::vector<int> tabbacktrack_;
  int indexbacktrack_ = -1;
  std::vector<int> unitaires_;  // levels of literals to make false
  int indexunitaires_ = -1;
  std::vector<char> invpropunit_;
  std::vector<double> tabFreq_;
  int status_ = kRunning;
  double valh1_ = 1, valhpas_ = 1;
  int backtracks_ = 0;
};

// Copies the diagram into records, depth-first with the else-child first, so
// that records are created in the order of a recursive walk.
void Search::build() {
  const int levels = 2 * nbv_;
  head_.assign(levels, -1);
  tail_.assign(levels, -1);
  std::size_t nodes = m_.dagSize(s_);
  rec_.reserve(nodes);
  cells_.reserve(2 * nodes);
  index_.assign(m_.nodeCapacity(), -1);
  std::vector<int>& index = index_;
  std::vector<NodeId> stack;
  stack.reserve(2 * nodes + 1);
  stack.push_back(s_);
  while (!stack.empty()) {
    NodeId n = stack.back();
    stack.pop_back();
    if (m_.isConstant(n) || index[n] >= 0) continue;
    std::uint32_t var = m_.var(n);
    std::uint32_t level = m_.levelOf(var);
    if (level >= static_cast<std::uint32_t>(levels) || (level & 1) != (var & 1))
      broken("a literal lies outside its variable's pair of levels");
    if (m_.lo(n) == ddk::kBase) broken("a node has the base family as else-child");
    int r = static_cast<int>(rec_.size());
    index[n] = r;
    Record& x = rec_.emplace_back();
    x.level = static_cast<int>(level);
    x.zdd = n;
    if (tail_[level] < 0)
      head_[level] = r;
    else
      rec_[tail_[level]].next = r;
    tail_[level] = r;
    stack.push_back(m_.hi(n));
    stack.push_back(m_.lo(n));
  }
  auto mark = [&](NodeId c) { return c == ddk::kZero ? kZeroMark : c == ddk::kBase ? kBaseMark : index[c]; };
  for (int r = 0; r < static_cast<int>(rec_.size()); r++) {
    Record& x = rec_[r];
    x.E = mark(m_.lo(x.zdd));
    x.T = mark(m_.hi(x.zdd));
    if (x.E >= 0) {
      cells_.push_back({r, rec_[x.E].peresE});
      rec_[x.E].peresE = static_cast<int>(cells_.size()) - 1;
    }
    if (x.T >= 0) {
      cells_.push_back({r, rec_[x.T].peresT});
      rec_[x.T].peresT = static_cast<int>(cells_.size()) - 1;
    }
  }
}

// The largest number of then-edges on a path from the root to the base
// family, level by level from the bottom (children lie on deeper levels).
int Search::longest_clause() const {
  std::vector<int> depth(rec_.size(), -1);
  int root = 0;
  for (int level = 2 * nbv_ - 1; level >= 0; level--)
    for (int r = head_[level]; r >= 0; r = rec_[r].next) {
      const Record& x = rec_[r];
      int t = x.T == kBaseMark ? 1 : depth[x.T] + 1;
      int e = x.E >= 0 ? depth[x.E] : -1;
      depth[r] = t > e ? t : e;
      root = r;
    }
  return depth[root];
}

int Search::start_at_root() {
  int first = 0;
  while (head_[first] < 0) first++;
  Record& root = rec_[head_[first]];
  if (root.next >= 0) broken("the top level holds more than the root");
  root.nbchemins = 1;
  root.reachable = true;
  return first;
}

void Search::compte_chemins() {
  const int first = start_at_root();
  rec_[head_[first]].open = true;
  for (int level = first + 1; level < 2 * nbv_; level++)
    for (int r = head_[level]; r >= 0; r = rec_[r].next) {
      Record& x = rec_[r];
      double paths = 0;
      bool reachable = false, open = false;
      for (int c = x.peresE; c >= 0; c = cells_[c].next) {
        const Record& p = rec_[cells_[c].val];
        paths += p.nbchemins;
        reachable |= p.reachable;
        open |= p.open;
      }
      for (int c = x.peresT; c >= 0; c = cells_[c].next) {
        const Record& p = rec_[cells_[c].val];
        switch (value_at(p.level)) {
          case kFalse:
            paths += p.nbchemins;
            reachable |= p.reachable;
            open |= p.open;
            break;
          case kFree:
            paths += p.nbchemins * valhpas_;
            open |= p.open;
            break;
          case kTrue: break;
        }
      }
      x.nbchemins = paths;
      x.reachable = reachable;
      x.open = open;
    }
}

void Search::compte_clauses() {
  for (int level = 2 * nbv_ - 1; level >= 0; level--) {
    tabFreq_[level] = 0;
    const Value v = value_at(level);
    // The literal lies in a remaining clause: an open path reaches one of
    // its nodes, and a remaining clause continues through the then-edge.
    bool in_clause = false;
    for (int r = head_[level]; r >= 0; r = rec_[r].next) {
      Record& x = rec_[r];
      const Record* e = x.E >= 0 ? &rec_[x.E] : nullptr;
      const Record* t = x.T >= 0 ? &rec_[x.T] : nullptr;
      const double ce = e ? e->nbclauses : 0;
      const bool re = e && e->remains;
      switch (v) {
        case kTrue:
          x.nbclauses = ce;
          x.pluscourt = e ? e->pluscourt : -1;
          x.remains = re;
          break;
        case kFalse:
          if (x.E == kBaseMark) broken("a false literal has the base family as else-child");
          x.nbclauses = ce + (t ? t->nbclauses : valh1_ / valhpas_);
          x.pluscourt = t ? t->pluscourt : 0;
          if (e && e->pluscourt == 0) x.pluscourt = 0;
          x.remains = re || !t || t->remains;
          break;
        case kFree: {
          const double ct = t ? valhpas_ * t->nbclauses : valh1_;
          x.nbclauses = ce + ct;
          x.pluscourt = !t ? 1 : t->pluscourt == -1 ? -1 : t->pluscourt + 1;
          if (e && e->pluscourt == 0) x.pluscourt = 0;
          tabFreq_[level] += x.nbchemins * ct;
          const bool through_then = !t || t->remains;
          x.remains = re || through_then;
          if (x.open && through_then) in_clause = true;
          break;
        }
      }
      detecte_unitaires(x);
    }
    // A literal in no remaining clause is made false: its opposite is pure.
    if (v == kFree && !in_clause && !invpropunit_[level >> 1]) push_pending(level);
  }
}

void Search::push_pending(int level) {
  if (indexunitaires_ + 1 >= static_cast<int>(unitaires_.size())) broken("the pending list is full");
  unitaires_[++indexunitaires_] = level;
  invpropunit_[level >> 1] = 1;
}

void Search::detecte_unitaires(const Record& r) {
  if (!r.reachable) return;
  const int k = r.level >> 1;
  if (tabAffect_[k] == kFree && r.pluscourt == 1 && !invpropunit_[k])
    push_pending(r.level ^ 1);
  else if (r.pluscourt == 0)
    status_ = kConflict;
}

void Search::affect_variables_unitaires() {
  while (indexunitaires_ >= 0 && status_ != kConflict) {
    while (indexunitaires_ >= 0) {
      const int level = unitaires_[indexunitaires_--];
      const int k = level >> 1;
      invpropunit_[k] = 0;
      if (tabAffect_[k] == kFree) {
        const int value = (level & 1) ? kTrue : kFalse;
        tabAffect_[k] = value;
        push_trail(k, value, false);
      }
    }
    recount();
  }
  if (status_ == kConflict) {
    for (; indexunitaires_ >= 0; indexunitaires_--) invpropunit_[unitaires_[indexunitaires_] >> 1] = 0;
  }
}

void Search::invalide_unitaires() {
  for (; indexunitaires_ >= 0; indexunitaires_--) {
    const int k = unitaires_[indexunitaires_] >> 1;
    if (!invpropunit_[k]) broken("a pending pair lost its mark");
    invpropunit_[k] = 0;
  }
}

// The free pair with the largest score, ties to the lowest position; true
// when its positive literal scores strictly more. A NaN sum counts 0, so a
// free pair is always found.
int Search::choisi_var() const {
  double best = -1.0;
  int chosen = -1;
  for (int k = 0; k < nbv_; k++) {
    if (tabAffect_[k] != kFree) continue;
    double sum = tabFreq_[2 * k] + tabFreq_[2 * k + 1];
    if (std::isnan(sum)) sum = 0;
    if (sum > best) {
      best = sum;
      chosen = k;
    }
  }
  if (chosen < 0) return nbv_ + 1;
  return tabFreq_[2 * chosen] > tabFreq_[2 * chosen + 1] ? chosen + 1 : -(chosen + 1);
}

int Search::do_dpl() {
  status_ = kRunning;
  affect_variables_unitaires();
  if (trail_size() == nbv_ && status_ != kConflict) status_ = kSatisfied;
  while (status_ == kRunning) {
    const int lit = choisi_var();
    if (lit == nbv_ + 1) broken("no free pair is left while the search runs");
    const int k = (lit > 0 ? lit : -lit) - 1;
    const int value = lit > 0 ? kTrue : kFalse;
    tabAffect_[k] = value;
    recount();
    if (status_ == kConflict) {
      // Wrong at once: the other value, closed, and no backtrack counted.
      invalide_unitaires();
      status_ = kRunning;
      tabAffect_[k] = 1 - value;
      recount();
      push_trail(k, 1 - value, false);
    } else {
      push_trail(k, value, true);
    }
    affect_variables_unitaires();
    if (trail_size() == nbv_ && status_ != kConflict) status_ = kSatisfied;
    while (status_ == kConflict && trail_size() > 0) {
      while (trail_size() > 0 && !(tabbacktrack_[indexbacktrack_] & 1)) {
        tabAffect_[tabbacktrack_[indexbacktrack_--] >> 2] = kFree;
        recount();
      }
      if (trail_size() == 0) break;
      int& top = tabbacktrack_[indexbacktrack_];
      const int j = top >> 2;
      const int other = 1 - ((top >> 1) & 1);
      top = 4 * j + 2 * other;
      status_ = kRunning;
      invalide_unitaires();
      tabAffect_[j] = other;
      recount();
      if (++backtracks_ % 1000 == 0) {
        std::printf("%d backs. ", backtracks_);
        affiche_tabbacktrack();
      }
      if (status_ == kConflict) {
        tabAffect_[j] = kFree;
        recount();
        invalide_unitaires();
        indexbacktrack_--;
      } else {
        affect_variables_unitaires();
      }
    }
    if (trail_size() == nbv_ && status_ != kConflict) status_ = kSatisfied;
  }
  std::printf("%d backtracks.\n", backtracks_);
  if (status_ == kSatisfied) {
    std::printf("Formule Satisfiable.\n");
    affiche_affect();
    return 1;
  }
  std::printf("Formule Insatisfiable.\n");
  return 0;
}

void Search::affiche_tabbacktrack() const {
  std::printf("[");
  for (int i = 0; i <= indexbacktrack_; i++) {
    const int e = tabbacktrack_[i];
    const bool open = e & 1;
    std::printf("%s%s%s%s ", open ? "(" : "", (e >> 1) & 1 ? "" : "~", name_at(e >> 2).c_str(), open ? ")" : "");
  }
  std::printf("]\n");
  std::fflush(stdout);
}

// The model, then "resultat.cnf": one unit line per assigned variable that
// resolution did not eliminate. A file that cannot be written is reported;
// the verdict stands.
void Search::affiche_affect() const {
  std::printf("[");
  for (int k = 0; k < nbv_; k++) {
    if (tabAffect_[k] == kFree) continue;
    const char* sign = tabAffect_[k] == kTrue ? "" : "~";
    if (eliminated_at(k))
      std::printf("{%s%s} ", sign, name_at(k).c_str());
    else
      std::printf("%s%s ", sign, name_at(k).c_str());
  }
  std::printf("]\n");
  std::fflush(stdout);
  const char* file = "resultat.cnf";
  std::FILE* out = std::fopen(file, "w");
  bool ok = out != nullptr;
  int err = errno;
  for (int k = 0; ok && k < nbv_; k++) {
    if (tabAffect_[k] == kFree || eliminated_at(k)) continue;
    const std::string& name = name_at(k);
    const char* number = name.c_str() + (name.empty() ? 0 : 1);
    if (std::fprintf(out, "%s%s 0\n", tabAffect_[k] == kTrue ? "" : "-", number) < 0) {
      ok = false;
      err = errno;
    }
  }
  if (out) close_checked(out, ok, err);
  if (!ok) std::fprintf(stderr, "Cannot write the model file %s: %s\n", file, std::strerror(err));
}

void Search::prepare(bool print) {
  tabAffect_.assign(nbv_, kFree);
  tabbacktrack_.assign(nbv_, 0);
  unitaires_.assign(2 * nbv_, 0);
  invpropunit_.assign(nbv_, 0);
  tabFreq_.assign(2 * nbv_, 0.0);
  if (m_.isConstant(s_)) return;

  build();
  const int maxlen = longest_clause();
  if (print) std::printf("Longueur de la clause la plus longue : %d\n", maxlen);
  const double nbc = m_.count(s_);
  if (nbc < 0) internal_error(&m_);
  const double gamma = nbc / 2;
  valh1_ = std::pow(gamma, maxlen - 1);
  valhpas_ = 1 / gamma;
  if (print) {
    std::printf("Heuristiques (pour nbc=%g et gamma=%g) : initial = %g, pas = %g\n", nbc, gamma, valh1_, valhpas_);
    std::printf("Construction de la table de listes...");
    std::fflush(stdout);
    std::printf("Done. D\351coration des chemins...\n");
    std::fflush(stdout);
  }
  recount();
}

int Search::solve() {
  // A terminal set needs no search: the empty family is satisfied by any
  // assignment (all true here), {empty clause} by none.
  if (m_.isConstant(s_)) {
    prepare(true);
    std::printf("0 backtracks.\n");
    if (s_ == ddk::kZero) {
      std::printf("Formule Satisfiable.\n");
      tabAffect_.assign(nbv_, kTrue);
      affiche_affect();
      return 1;
    }
    std::printf("Formule Insatisfiable.\n");
    return 0;
  }
  prepare(true);
  return do_dpl();
}

// ---- Debugging aids ------------------------------------------------------

// Walks the clauses below n, then-edge first. Each remaining clause (no true
// literal) with L >= 1 unassigned literals adds valh1 * valhpas^(L - 1) to
// the score of each of them. Stops with 2 on a remaining unit clause and 3 at
// a node whose two children are equal; 0 otherwise.
int Search::walk_clauses(NodeId n, std::vector<int>& free_levels, int true_literals, std::vector<double>& freq) const {
  if (n == ddk::kZero) return 0;
  if (n == ddk::kBase) {
    if (true_literals > 0 || free_levels.empty()) return 0;
    if (free_levels.size() == 1) return 2;
    const double w = valh1_ * std::pow(valhpas_, static_cast<double>(free_levels.size() - 1));
    for (int level : free_levels) freq[level] += w;
    return 0;
  }
  const NodeId t = m_.hi(n), e = m_.lo(n);
  if (t == e) return 3;
  const int level = level_of(n);
  const Value v = value_at(level);
  if (v == kFree) free_levels.push_back(level);
  int r = walk_clauses(t, free_levels, true_literals + (v == kTrue ? 1 : 0), freq);
  if (v == kFree) free_levels.pop_back();
  if (r != 0) return r;
  return walk_clauses(e, free_levels, true_literals, freq);
}

int Search::verifie_tabFreq(NodeId node) {
  if (node == ddk::kBase) return 1;
  std::vector<double> freq(2 * nbv_, 0.0);
  std::vector<int> free_levels;
  free_levels.reserve(2 * nbv_);
  if (int r = walk_clauses(node, free_levels, 0, freq); r != 0) return r;
  for (int level = 0; level < 2 * nbv_; level++) {
    if (value_at(level) != kFree) continue;
    if (std::fabs(tabFreq_[level] - freq[level]) > 1e-10) {
      std::printf("Erreur de diff\351rence de fr\351quences dans %s (%g et %g).\n", nomdelevel(level).c_str(),
                  tabFreq_[level], freq[level]);
      return -(level + 1);
    }
  }
  return 0;
}

void Search::print_clauses(NodeId n, std::vector<std::pair<int, bool>>& free_literals, int true_literals) const {
  if (n == ddk::kZero) return;
  if (n == ddk::kBase) {
    if (true_literals > 0) return;
    for (const auto& [level, same] : free_literals) std::printf(same ? " [%s]" : " %s", nomdelevel(level).c_str());
    if (free_literals.empty()) std::printf("()");
    std::printf("\n");
    return;
  }
  const NodeId t = m_.hi(n), e = m_.lo(n);
  const int level = level_of(n);
  const Value v = value_at(level);
  if (v == kFree) free_literals.emplace_back(level, t == e);
  print_clauses(t, free_literals, true_literals + (v == kTrue ? 1 : 0));
  if (v == kFree) free_literals.pop_back();
  print_clauses(e, free_literals, true_literals);
}

void Search::zddPrintMetaSommeDPL(NodeId node) const {
  std::vector<std::pair<int, bool>> free_literals;
  print_clauses(node, free_literals, 0);
  std::fflush(stdout);
}

void Search::affiche_DPL() const {
  auto list = [&](int level) {
    for (int r = head_.empty() ? -1 : head_[level]; r >= 0; r = rec_[r].next) {
      const Record& x = rec_[r];
      std::printf("P=0x%lx (0x%lx) nbcl=%f , nbch=%f\n", static_cast<unsigned long>(r),
                  static_cast<unsigned long>(x.zdd), x.nbclauses, x.nbchemins);
    }
  };
  for (int k = 0; k < nbv_; k++) {
    std::printf("Niveau %d.a : ", k);
    list(2 * k);
    std::printf("Niveau %d.b : ", k);
    list(2 * k + 1);
  }
  std::fflush(stdout);
}

// Dot text of the decorated graph: the levels of the roots' support top-down,
// the nodes of a level in the order of a depth-first walk from the roots in
// turn (else-child first, as the table is built).
bool Search::my_zddDumpDot(std::span<const NodeId> roots, const std::vector<std::string>& inames,
                           const std::vector<std::string>& onames, std::FILE* fp) const {
  const int levels = 2 * nbv_;
  std::vector<std::vector<NodeId>> byLevel(levels);
  bool terminal[2] = {false, false};
  std::vector<char> seen(m_.nodeCapacity(), 0);
  std::vector<NodeId> stack;
  for (NodeId root : roots) {
    stack.push_back(root);
    while (!stack.empty()) {
      const NodeId n = stack.back();
      stack.pop_back();
      if (m_.isConstant(n)) {
        terminal[n] = true;
        continue;
      }
      if (seen[n]) continue;
      seen[n] = 1;
      // Every node needs its record for its label.
      if (record_of(n) < 0) return false;
      byLevel[level_of(n)].push_back(n);
      stack.push_back(m_.hi(n));
      stack.push_back(m_.lo(n));
    }
  }
  CheckedWriter out{fp};
  const bool names = !inames.empty();
  auto level_name = [&](int level) {
    if (names) return out("\" %s \"", inames[m_.varAt(level)].c_str());
    out("\" %d \"", static_cast<int>(m_.varAt(level)));
  };
  auto root_name = [&](std::size_t i) {
    if (onames.empty())
      out("\"F%d\"", static_cast<int>(i));
    else
      out("\"  %s  \"", onames[i].c_str());
  };
  auto id = [](NodeId n) { return static_cast<unsigned long>(n); };
  // The label of an arc leaving a node, by its literal's value.
  auto arc = [&](int level, const char* when_false, const char* when_true) {
    const Value v = value_at(level);
    return v == kFalse ? when_false : v == kTrue ? when_true : "";
  };

  out("digraph \"ZDD\" {\n");
  out("size = \"7.5,10\"\ncenter = true;\nedge [dir = none];\n");
  out("{ node [shape = plaintext];\n");
  out("  edge [style = invis];\n");
  out("  \"CONST NODES\" [style = invis];\n");
  for (int level = 0; level < levels; level++) {
    if (byLevel[level].empty()) continue;
    level_name(level);
    out(" -> ");
  }
  out("\"CONST NODES\"; \n");
  if (names) {
    for (int level = 0; level < levels; level++) {
      if (byLevel[level].empty()) continue;
      const std::string& name = inames[m_.varAt(level)];
      out("\" %s \" [label=\" %d : %sv%s ", name.c_str(), level, (level & 1) ? "-" : "+",
          name.empty() ? "" : name.c_str() + 1);
      out("  (%g) ", tabFreq_[level]);
      if (tabAffect_[level >> 1] == kFree)
        out("\"];\n");
      else
        out("(%s) \"];\n", value_at(level) == kTrue ? "T" : "F");
    }
  }
  out("}\n");
  out("{ rank = same; node [shape = box]; edge [style = invis];\n");
  for (std::size_t i = 0; i < roots.size(); i++) {
    if (i > 0) out(" -> ");
    root_name(i);
  }
  out("; }\n");
  for (int level = 0; level < levels; level++) {
    if (byLevel[level].empty()) continue;
    out("{ rank = same; ");
    level_name(level);
    out(";\n");
    for (NodeId n : byLevel[level]) out("\"%lx\";\n", id(n));
    out("}\n");
  }
  out("{ rank = same; \"CONST NODES\";\n{ node [shape = box]; ");
  for (NodeId t = 0; t < 2; t++)
    if (terminal[t]) out("\"%lx\";\n", id(t));
  out("}\n}\n");
  for (std::size_t i = 0; i < roots.size(); i++) {
    root_name(i);
    out(" -> \"%lx\" [style = solid];\n", id(roots[i]));
  }
  for (int level = 0; level < levels; level++) {
    for (NodeId n : byLevel[level]) {
      const Record& x = rec_[record_of(n)];
      out("\"%lx\" -> \"%lx\" %s;\n", id(n), id(m_.hi(n)), arc(level, "[label=\"(R)\"]", "[label=\"(E)\"]"));
      const char* flags = x.leaf && x.reachable ? "(FL)" : x.leaf ? " (L)" : x.reachable ? " (F)" : "";
      out("\"%lx\" [%slabel=\"(ch=%g) \\n%s%lx%s (%d)\\n(cl=%g)\"];\n", id(n),
          tabAffect_[level >> 1] == kFree ? "" : "shape=box,", x.nbchemins, x.leaf && x.reachable ? " (PU)" : "",
          static_cast<unsigned long>(record_of(n)), flags, x.pluscourt, x.nbclauses);
      out("\"%lx\" -> \"%lx\" [style = dashed%s];\n", id(n), id(m_.lo(n)),
          arc(level, ", label=\"(R)\"", ",label=\"(E)\""));
    }
  }
  for (NodeId t = 0; t < 2; t++)
    if (terminal[t]) out("\"%lx\" [label = \"%g\"];\n", id(t), static_cast<double>(t));
  out("}\n");
  return out.ok && !std::ferror(fp);
}

bool Search::dumpForDebug(const std::string& fname) {
  std::FILE* fp = std::fopen(fname.c_str(), "w");
  int err = errno;
  bool ok = fp != nullptr;
  if (ok) {
    const NodeId root[1] = {s_};
    if (!my_zddDumpDot(root, run_.nomNoeudZ, {}, fp)) {
      ok = false;
      err = errno;
    }
    close_checked(fp, ok, err);
  }
  if (!ok) {
    std::fflush(stdout);
    std::fprintf(stderr, "Cannot write the decorated diagram to %s: %s\n", fname.c_str(), std::strerror(err));
    return false;
  }
  std::printf("Sauvegarde du zdd d\351cor\351 dans %s. OK.\n", fname.c_str());
  std::fflush(stdout);
  return true;
}

std::vector<double> Search::compte_chemins_liste() {
  std::vector<double> leaves(2 * nbv_, 0.0);
  if (rec_.empty()) return leaves;
  for (Record& x : rec_) {
    x.nbchemins = 0;
    x.reachable = false;
    x.leaf = false;
  }
  const int first = start_at_root();
  for (int level = first; level < 2 * nbv_; level++)
    for (int r = head_[level]; r >= 0; r = rec_[r].next) {
      Record& x = rec_[r];
      if (x.E >= 0) {
        Record& e = rec_[x.E];
        if (x.reachable) e.reachable = true;
        e.nbchemins += x.nbchemins;
      }
      if (x.T == kBaseMark) {
        x.leaf = true;
        leaves[level] += x.nbchemins * valh1_;
      } else {
        rec_[x.T].nbchemins += valhpas_ * x.nbchemins;
      }
    }
  return leaves;
}

void Search::tabdpl2zdd() {
  for (int level = 0; level < 2 * nbv_; level++) {
    if (tabAffect_[level >> 1] != kFree) continue;
    for (int r = head_.empty() ? -1 : head_[level]; r >= 0; r = rec_[r].next) rec_[r].pluscourt = 0;
  }
}

}  // namespace

void essai_listeDPL(Run& run, NodeId s) {
  int result;
  {
    Search search(run, s);
    result = search.solve();
  }
  std::printf("%d\n", result);
  std::fflush(stdout);
  terminate_run(result == 1 ? 10 : 20);
}

struct DplTable::Impl {
  Impl(Run& run, NodeId s) : search(run, s) {}
  Search search;
};

DplTable::DplTable(Run& run, NodeId s) : impl_(std::make_unique<Impl>(run, s)) { impl_->search.prepare(false); }
DplTable::~DplTable() = default;

void DplTable::assign(int k, int value) { impl_->search.set_value(k, value); }
void DplTable::recount() { impl_->search.recount(); }
double DplTable::frequency(int level) const { return impl_->search.frequency(level); }
double DplTable::valh1() const { return impl_->search.valh1(); }
double DplTable::valhpas() const { return impl_->search.valhpas(); }

std::optional<DplRecord> DplTable::record(NodeId n) const {
  const int r = impl_->search.record_of(n);
  if (r < 0) return std::nullopt;
  const auto& x = impl_->search.record_at(r);
  return DplRecord{r, x.level, x.pluscourt, x.nbclauses, x.nbchemins, x.reachable, x.leaf};
}

int DplTable::verifie_tabFreq(NodeId node) { return impl_->search.verifie_tabFreq(node); }
void DplTable::zddPrintMetaSommeDPL(NodeId node) { impl_->search.zddPrintMetaSommeDPL(node); }
void DplTable::affiche_DPL() { impl_->search.affiche_DPL(); }
bool DplTable::dumpForDebug(const std::string& fname) { return impl_->search.dumpForDebug(fname); }
bool DplTable::my_zddDumpDot(std::span<const NodeId> roots, const std::vector<std::string>& inames,
                             const std::vector<std::string>& onames, std::FILE* fp) {
  return impl_->search.my_zddDumpDot(roots, inames, onames, fp);
}
std::vector<double> DplTable::compte_chemins_liste() { return impl_->search.compte_chemins_liste(); }
void DplTable::tabdpl2zdd() { impl_->search.tabdpl2zdd(); }

}  // namespace vontra
