/*
 * Every internal ZDD node becomes a record whose truth value n obeys the gate n = (l or T) and E,
 * with l its literal and T and E its children. A Pass builds the records, tries both values of
 * each node and variable, propagates them through the gates and keeps what the two branches agree
 * on. The learned facts then drive a bottom-up rebuild of the set, and essai_stalmarck repeats
 * this with a fresh Pass until a round learns nothing. The same records can also be written out as
 * gate formulas, or given facts from outside.
 */
#include "solver/stalmarck.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "solver/divers.h"
#include "solver/global.h"
#include "solver/manip.h"
#include "zdd/Manager.h"

namespace vontra {

namespace {

// Values in a branch slot.
constexpr unsigned char kUnset = 0, kOne = 1, kNil = 2, kBoth = 3;
// Slot 0 takes the branch that assumes true and, after the merge, the learned facts; slot 1 takes
// the branch that assumes false.
constexpr int kSlots = 4;
constexpr int kTerminal = -1;  // a child that is a terminal

using Slots = std::array<unsigned char, kSlots>;

// One internal node of the set.
struct Record {
  int status = 0;
  int level = 0;
  NodeId zdd = 0;
  // Filled by rebuildFromStal and kept referenced here, since several parents may still need it.
  Zdd newzdd;
  int T = kTerminal, E = kTerminal;  // record numbers of the children
  Slots valstal{};
  std::vector<int> peresT, peresE;  // records having this one as then-/else-child
};

[[noreturn]] void broken(const char* what) {
  std::fflush(stdout);
  std::fprintf(stderr, "Stalmarck saturation: broken invariant: %s.\n", what);
  terminate_run(1);
}

// Records keep bare node ids and the levels found at construction, so the caller must keep the set
// referenced while the pass is in use.
class Pass {
 public:
  Pass(Run& run, NodeId s) : run_(run), m_(run.m()), s_(s), nbv_(run.nbv) { build(); }

  int nbn() const { return static_cast<int>(rec_.size()); }
  NodeId node(int i) const { return rec_[i].zdd; }
  // Runs the trials: 1 when one of them learned a fact.
  int do_stalmarck();
  // The set rebuilt from the learned facts.
  Zdd rebuildFromStal();
  // Facts in slot 0 as if learned.
  void assume_node(NodeId n, bool value) {
    // A node without a record is ignored silently.
    for (Record& r : rec_)
      if (r.zdd == n) r.valstal[0] = value ? kOne : kNil;
  }
  void assume_position(int k, bool value) {
    // Both literals of the position are written together, with opposite values, as setl and the
    // trials do.
    valvar_.at(2 * k)[0] = value ? kOne : kNil;
    valvar_.at(2 * k + 1)[0] = value ? kNil : kOne;
  }

 private:
  void build();
  void clear_all();
  void videQueue() {
    for (int i : queue_) queued_[i] = 0;
    queue_.clear();
  }
  void ajouteListe(int i) {
    // The flag keeps a record from being queued twice; it is cleared when the record is taken out,
    // so later changes can bring it back.
    if (queued_[i]) return;
    queued_[i] = 1;
    queue_.push_back(i);
  }
  // Queues the record, its record children and its parents: every gate that
  // mentions the record's value.
  void ajouteVoisins(int i) {
    const Record& r = rec_[i];
    ajouteListe(i);
    if (r.T >= 0) ajouteListe(r.T);
    if (r.E >= 0) ajouteListe(r.E);
    for (int p : r.peresT) ajouteListe(p);
    for (int p : r.peresE) ajouteListe(p);
  }
  void queue_level(int level) {
    for (int i : levels_[level]) ajouteVoisins(i);
  }
  // Assigns v in a slot; false on a contradiction with a known value.
  bool assign(unsigned char& slot, unsigned char v) {
    // Only a newly filled slot returns true, which is the callers' signal to queue neighbours.
    // Repeating a known value returns false without a contradiction, and this is what lets
    // propagation come to an end.
    if (slot == kUnset) {
      slot = v;
      return true;
    }
    if (slot != v) {
      slot = kBoth;
      contradiction_ = true;
    }
    return false;
  }
  void setf(int num, int i, unsigned char v) {
    if (assign(rec_[i].valstal[num], v)) ajouteVoisins(i);
  }
  // The then-child (a terminal one is the base family) or the else-child (a
  // terminal one is the empty family or the base family, by its node).
  void setA(int num, int i, unsigned char v) {
    const Record& r = rec_[i];
    if (r.T >= 0) return setf(num, r.T, v);
    // A terminal has a fixed value and can only be compared. A unit clause has the base family as
    // then-child, which is false, so demanding true here is a contradiction.
    if (terminal_value(m_.hi(r.zdd)) != v) contradiction_ = true;
  }
  void setB(int num, int i, unsigned char v) {
    const Record& r = rec_[i];
    if (r.E >= 0) return setf(num, r.E, v);
    if (terminal_value(m_.lo(r.zdd)) != v) contradiction_ = true;
  }
  void setl(int num, int i, unsigned char v) {
    int level = rec_[i].level;
    if (!assign(valvar_[level][num], v)) return;
    // Levels 6 and 7 are partners, since flipping the lowest bit leads from one to the other. The
    // partner needs no check: the two are always written together, so it was unset as well.
    int other = level ^ 1;
    valvar_[other][num] = v == kOne ? kNil : kOne;
    queue_level(level);
    queue_level(other);
  }
  // The empty family has no clause to satisfy and counts as true; the base family holds the empty
  // clause and counts as false.
  static unsigned char terminal_value(NodeId t) { return t == ddk::kZero ? kOne : kNil; }
  unsigned char valT(int num, const Record& r) const {
    return r.T >= 0 ? rec_[r.T].valstal[num] : terminal_value(m_.hi(r.zdd));
  }
  unsigned char valE(int num, const Record& r) const {
    return r.E >= 0 ? rec_[r.E].valstal[num] : terminal_value(m_.lo(r.zdd));
  }
  bool propagate_stalmarck(int num);
  void affiche_Stal() const;

 public:
  // The gates as text, level by level; false when a write fails.
  bool affiche_Stal_cnf(std::FILE* out) const;
  bool affiche_Stal_heerhugo(std::FILE* out) const;

 private:
  Run& run_;
  ddk::Manager& m_;
  NodeId s_;
  int nbv_;
  std::vector<Record> rec_;
  std::vector<std::vector<int>> levels_;  // record numbers per level
  std::vector<Slots> valvar_;             // literal values per level
  std::vector<int> queue_;                // last in, first out
  std::vector<char> queued_;
  // Raised by assign, setA and setB, and lowered at the start of each propagation.
  bool contradiction_ = false;
  // Stays -1 for a constant set, which has no records.
  int root_ = -1;
};

// Records in creation order: a node gets its record when the walk first
// meets it, before its children; the else-child is built before the
// then-child, and each child gets its parent cell once it is built.
void Pass::build() {
  const int nlevels = 2 * nbv_;
  levels_.assign(nlevels, {});
  valvar_.assign(nlevels, Slots{});
  if (m_.isConstant(s_)) return;
  // Indexed by node id, hence sized by the manager's capacity and not by the set; -1 means not met
  // yet.
  std::vector<int> index(m_.nodeCapacity(), -1);
  rec_.reserve(m_.dagSize(s_));
  // Frames: a node and its stage (0 enter, 1 else-child built, 2 then-child built).
  std::vector<std::pair<NodeId, int>> stack{{s_, 0}};
  while (!stack.empty()) {
    auto [n, stage] = stack.back();
    stack.pop_back();
    if (stage == 0) {
      // A shared node is pushed once by each parent; later visits find its record and stop here.
      if (m_.isConstant(n) || index[n] >= 0) continue;
      std::uint32_t var = m_.var(n);
      std::uint32_t level = m_.levelOf(var);
      // Even levels must hold positive literals and odd levels negative ones, because the rest of
      // the class finds the complement of a literal by flipping the lowest bit of its level.
      if (level >= static_cast<std::uint32_t>(nlevels) || (level & 1) != (var & 1))
        broken("a literal lies outside its variable's pair of levels");
      int r = nbn();
      index[n] = r;
      Record& x = rec_.emplace_back();
      x.level = static_cast<int>(level);
      x.zdd = n;
      levels_[level].push_back(r);
      stack.push_back({n, 1});
      stack.push_back({m_.lo(n), 0});
      continue;
    }
    int r = index[n];
    if (stage == 1) {
      // The else-child was pushed above this frame, so its whole subgraph has been walked and its
      // record exists by now.
      NodeId e = m_.lo(n);
      if (!m_.isConstant(e)) {
        rec_[r].E = index[e];
        rec_[index[e]].peresE.push_back(r);
      }
      stack.push_back({n, 2});
      stack.push_back({m_.hi(n), 0});
      continue;
    }
    NodeId t = m_.hi(n);
    if (!m_.isConstant(t)) {
      rec_[r].T = index[t];
      rec_[index[t]].peresT.push_back(r);
    }
  }
  root_ = index[s_];
  queued_.assign(rec_.size(), 0);
}

void Pass::clear_all() {
  for (Record& r : rec_) {
    r.status = 0;
    r.valstal = Slots{};
  }
  for (Slots& v : valvar_) v = Slots{};
  videQueue();
}

bool Pass::propagate_stalmarck(int num) {
  contradiction_ = false;
  // A contradiction can leave records in the queue, so the next branch must empty it before it
  // starts.
  while (!queue_.empty() && !contradiction_) {
    int i = queue_.back();
    queue_.pop_back();
    queued_[i] = 0;
    const Record& r = rec_[i];
    unsigned char n = r.valstal[num];
    unsigned char l = valvar_[r.level][num];
    unsigned char t = valT(num, r);
    unsigned char e = valE(num, r);
    // Upwards: a recorded else-child that is false makes n false, and so do l and T when both are
    // false; n is true once E is true together with l or T.
    if (n == kUnset) {
      if (r.E >= 0 && e == kNil)
        setf(num, i, kNil);
      else if (l == kNil && t == kNil)
        setf(num, i, kNil);
      else if (e == kOne && (l == kOne || (r.T >= 0 && t == kOne)))
        setf(num, i, kOne);
    } else if (n == kOne) {
      // A true n needs E true and at least one of l and T, so if one is false the other is forced.
      // For a unit clause T is false and E true, so a true n makes its literal true.
      setB(num, i, kOne);
      if (t == kNil) setl(num, i, kOne);
      if (l == kNil) setA(num, i, kOne);
    } else if (n == kNil) {
      // A false n with l or T true forces E false; with E true, it forces both l and T false.
      if (l == kOne || (r.T >= 0 && t == kOne)) setB(num, i, kNil);
      if (e == kOne) {
        setl(num, i, kNil);
        setA(num, i, kNil);
      }
    }
  }
  return contradiction_;
}

// Printed just before the run ends, when slots 0 and 1 still hold the two contradicting branches,
// not yet merged.
void Pass::affiche_Stal() const {
  auto child = [&](int c, NodeId n) { return static_cast<unsigned long>(c >= 0 ? rec_[c].zdd : n); };
  auto level_line = [&](int k, int level, char side, const char* lead) {
    const Slots& v = valvar_[level];
    std::printf("%sNiveau %d.%c [%d,%d,%d,%d]: ", lead, k, side, v[0], v[1], v[2], v[3]);
    for (int i : levels_[level]) {
      const Record& r = rec_[i];
      std::printf("(P=0x%lx (0x%lx) status=%d (%d,%d,%d,%d) [T=0x%lx E=0x%lx]) ", static_cast<unsigned long>(i),
                  static_cast<unsigned long>(r.zdd), r.status, r.valstal[0], r.valstal[1], r.valstal[2], r.valstal[3],
                  child(r.T, m_.hi(r.zdd)), child(r.E, m_.lo(r.zdd)));
    }
  };
  std::printf("\n");
  for (int k = 0; k < nbv_; k++) {
    level_line(k, 2 * k, 'a', "");
    level_line(k, 2 * k + 1, 'b', "\n");
    std::printf("\n");
  }
}

int Pass::do_stalmarck() {
  const int nbn_ = nbn();
  // Nodes are tried first, then variable positions: with 5 nodes and 3 variables, trial 6 has k =
  // 1 and assumes values on levels 2 and 3.
  for (int t = 0; t < nbn_ + nbv_; t++) {
    const bool node = t < nbn_;
    const int k = t - nbn_;
    bool c[2];
    for (int num = 0; num < 2; num++) {
      // The first branch wipes every slot. The second only empties the queue, since slot 0 must
      // survive for the merge and slot 1 is still unset.
      if (num == 0)
        clear_all();
      else
        videQueue();
      if (node) {
        rec_[t].valstal[num] = num == 0 ? kOne : kNil;
        ajouteVoisins(t);
      } else {
        valvar_[2 * k][num] = num == 0 ? kOne : kNil;
        valvar_[2 * k + 1][num] = num == 0 ? kNil : kOne;
        queue_level(2 * k);
        queue_level(2 * k + 1);
      }
      c[num] = propagate_stalmarck(num);
    }
    // With both assumptions refuted there is no branch left to learn from, so the run stops.
    if (c[0] && c[1]) {
      // No node is on trial for a variable: 0 stands in its place.
      std::printf("ALL IS 1-CONTRADICTORY WITH %d:0x%lx,)\n", t, static_cast<unsigned long>(node ? rec_[t].zdd : 0));
      affiche_Stal();
      terminate_run(20);
    }
    // Merge into slot 0: a branch that contradicted agrees with anything.
    auto merge = [&](Slots& v) {
      // Values (one, one) stay one and (one, nil) become unset; if the first branch contradicted,
      // (one, nil) becomes nil, copied from slot 1.
      v[0] = c[0] ? v[1] : c[1] ? v[0] : (v[0] == v[1] ? v[0] : kUnset);
      return v[0] != kUnset;
    };
    bool learned = false;
    // The merge must run on every record, even after one has learned something; a short-circuiting
    // test would leave plain assumptions in slot 0, where the rebuild reads facts.
    for (Record& r : rec_) learned |= merge(r.valstal);
    for (int j = 0; j < nbv_; j++) {
      Slots& pos = valvar_[2 * j];
      Slots& neg = valvar_[2 * j + 1];
      if (merge(pos)) {
        neg[0] = pos[0] == kOne ? kNil : kOne;
        std::printf("#");
        learned = true;
      } else {
        neg[0] = kUnset;
      }
    }
    // Stops at the first trial that learns, because the next one would clear slot 0 before
    // rebuildFromStal could use it.
    if (learned) return 1;
  }
  return 0;
}

Zdd Pass::rebuildFromStal() {
  auto new_child = [&](int c, NodeId n) { return c >= 0 ? rec_[c].newzdd : Zdd(m_, n); };
  auto below = [&](const Zdd& c, int level) {
    return m_.isConstant(c.id()) || static_cast<int>(m_.levelOf(m_.var(c.id()))) > level;
  };
  // From the deepest level upwards, so that both children of a record are rebuilt before the
  // record itself.
  for (int k = nbv_ - 1; k >= 0; k--)
    for (int level : {2 * k + 1, 2 * k})
      for (int i : levels_[level]) {
        Record& r = rec_[i];
        unsigned char f = r.valstal[0];
        unsigned char l = valvar_[level][0];
        // A true node imposes nothing and becomes the empty family; a false one becomes the family
        // of the empty clause.
        if (f == kOne) {
          r.newzdd = Zdd(m_, ddk::kZero);
        } else if (f == kNil) {
          r.newzdd = Zdd(m_, ddk::kBase);
        } else {
          Zdd t = new_child(r.T, m_.hi(r.zdd));
          Zdd e = new_child(r.E, m_.lo(r.zdd));
          // A true literal satisfies the clauses that contain it, so only the else part remains; a
          // false one is dropped from its clauses, and the shortened ones join the else part.
          if (l == kOne) {
            r.newzdd = e;
          } else if (l == kNil) {
            r.newzdd = run_.own(zdd_myunion(m_, t.id(), e.id()));
          } else {
            // A positive literal may have its own negative literal as
            // then-child: a tautological clause, which lies below it.
            if (!below(t, level) || !below(e, level)) broken("a rebuilt child lies above its node");
            r.newzdd = run_.own(m_.getNode(m_.var(r.zdd), t.id(), e.id()));
          }
        }
      }
  if (root_ < 0) broken("the set's root has no record");
  Zdd result = rec_[root_].newzdd;
  return result;
}

// The literal of a level as a sign and the number of its pair position.
struct GateLiteral {
  const char* sign;
  const char* opposite;
  int var;
};
// Level 4 is printed as 3 and level 5 as -3; the opposite sign serves the clauses that need the
// literal negated.
GateLiteral gate_literal(int level) { return {(level & 1) ? "-" : "", (level & 1) ? "" : "-", level / 2 + 1}; }

bool Pass::affiche_Stal_cnf(std::FILE* out) const {
  CheckedWriter put{out};
  // Numbers 1 to nbv belong to the variable positions; with nbv = 3 the records get 4, 6, 8 and so
  // on.
  auto N = [&](int i) { return 2 * i + nbv_ + 1; };
  int clauses = 0;
  // These counts must match the four cases below: four clauses with two recorded children, two
  // with none, three with one.
  for (const Record& r : rec_) clauses += r.T >= 0 && r.E >= 0 ? 4 : r.T < 0 && r.E < 0 ? 2 : 3;
  for (const std::vector<int>& level : levels_)
    for (int i : level) put("c %d is node 0x%lx\n", N(i), static_cast<unsigned long>(rec_[i].zdd));
  put("p cnf %d %d\n", 2 * nbn() + nbv_, clauses);
  for (const std::vector<int>& level : levels_)
    for (int i : level) {
      const Record& r = rec_[i];
      const GateLiteral l = gate_literal(r.level);
      const int n = N(i);
      // An else-child without a record counts as true, leaving n = l or T: one clause for n
      // implies l or T, and one each for l implies n and T implies n.
      if (r.T >= 0 && r.E < 0) {
        put("%d %s%d %d 0\n", -n, l.sign, l.var, N(r.T));
        put("%d %s%d 0\n", n, l.opposite, l.var);
        put("%d %d 0\n", n, -N(r.T));
      } else if (r.T < 0 && r.E >= 0) {
        // A terminal then-child is false, leaving n = l and E.
        put("%d %s%d %d 0\n", n, l.opposite, l.var, -N(r.E));
        put("%d %s%d 0\n", -n, l.sign, l.var);
        put("%d %d 0\n", -n, N(r.E));
      } else if (r.T >= 0) {
        // The full gate: the first two clauses derive n from E with l or with T, the last two give
        // what n implies.
        put("%d %s%d %d 0\n", n, l.opposite, l.var, -N(r.E));
        put("%d %d %d 0\n", n, -N(r.T), -N(r.E));
        put("%d %s%d %d 0\n", -n, l.sign, l.var, N(r.T));
        put("%d %d 0\n", -n, N(r.E));
      } else {
        put("%d %s%d 0\n", n, l.opposite, l.var);
        put("%d %s%d 0\n", -n, l.sign, l.var);
      }
    }
  return put.ok;
}

bool Pass::affiche_Stal_heerhugo(std::FILE* out) const {
  CheckedWriter put{out};
  // Records are numbered without gaps here, unlike in the CNF form, so a node generally has
  // different numbers in the two outputs.
  auto N = [&](int i) { return nbv_ + i + 1; };
  put("%%p cnf %d %d\n", 2 * nbn() + nbv_, 6 * nbn());
  for (const std::vector<int>& level : levels_)
    for (int i : level) {
      const Record& r = rec_[i];
      const GateLiteral l = gate_literal(r.level);
      if (r.T >= 0 && r.E < 0)
        put("(%d <-> ( %s%d | %d )) &\n", N(i), l.sign, l.var, N(r.T));
      else if (r.T < 0 && r.E >= 0)
        put("(%d <-> ( %s%d  & %d )) &\n", N(i), l.sign, l.var, N(r.E));
      else if (r.T >= 0)
        put("(%d <-> (( %s%d | %d ) & %d )) &\n", N(i), l.sign, l.var, N(r.T), N(r.E));
      else
        put("(%d <->  %s%d) &\n", N(i), l.sign, l.var);
    }
  return put.ok;
}

// Creates path exclusively, writes the gates of s into it and ends the run.
[[noreturn]] void dump_gates(Run& run, NodeId s, const std::string& path, bool cnf) {
  Pass pass(run, s);
  // The gate formulas read a terminal else-child as true.
  for (int i = 0; i < pass.nbn(); i++)
    if (run.m().lo(pass.node(i)) == ddk::kBase) broken("a node has the base family as else-child");
  std::fflush(stdout);
  // O_EXCL makes the call fail on an existing file, so nothing is overwritten and a later unlink
  // removes only a file created here.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  std::FILE* out = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
  // Saved at once, as close and unlink may change errno.
  int err = errno;
  if (!out) {
    if (fd >= 0) {
      ::close(fd);
      ::unlink(path.c_str());
    }
    std::fprintf(stderr, "Cannot create the file %s: %s\n", path.c_str(), std::strerror(err));
    terminate_run(1);
  }
  bool ok = cnf ? pass.affiche_Stal_cnf(out) : pass.affiche_Stal_heerhugo(out);
  if (!ok) err = errno;
  // Buffered data may fail only when it reaches the disk, so flush and close are checked too; err
  // keeps the first failure for the message.
  if (std::fflush(out) != 0 || std::ferror(out)) {
    if (ok) err = errno;
    ok = false;
  }
  if (std::fclose(out) != 0) {
    if (ok) err = errno;
    ok = false;
  }
  if (!ok) {
    ::unlink(path.c_str());
    std::fprintf(stderr, "Cannot write the file %s: %s\n", path.c_str(), std::strerror(err));
    terminate_run(1);
  }
  terminate_run(0);
}

}  // namespace

void affiche_Stal_cnf(Run& run, NodeId s, const std::string& path) { dump_gates(run, s, path, true); }
void affiche_Stal_heerhugo(Run& run, NodeId s, const std::string& path) { dump_gates(run, s, path, false); }

Zdd rebuild_with_facts(Run& run, NodeId s, const std::vector<std::pair<NodeId, bool>>& nodes,
                       const std::vector<std::pair<int, bool>>& positions) {
  Pass pass(run, s);
  // A constant set has no records for facts to act on and is returned unchanged.
  if (pass.nbn() == 0) return Zdd(run.m(), s);
  // The facts are written straight into slot 0 without propagation or a check against each other;
  // for the same node, the last one wins.
  for (auto [n, value] : nodes) pass.assume_node(n, value);
  for (auto [k, value] : positions) pass.assume_position(k, value);
  return pass.rebuildFromStal();
}

Zdd essai_stalmarck(Run& run, const Zdd& s) {
  ddk::Manager& m = run.m();
  std::printf(" | %d ", static_cast<int>(m.dagSizeWithConstants(s.id())));
  std::fflush(stdout);
  // Reordering comes before the first pass, because the records store levels.
  m.reorder(ddk::ReorderMethod::Sift, static_cast<std::size_t>(run.nbv));
  Zdd cur = s;
  bool changed = false;
  for (;;) {
    // A rebuilt set has other nodes, so each round needs new records.
    Pass pass(run, cur.id());
    // The file is rewritten in every round and ends up showing the final set; a failure only
    // prints a warning.
    if (std::FILE* out = std::fopen("essai.dot", "w")) {
      NodeId roots[] = {cur.id()};
      m.dumpDot(roots, run.nomNoeudZ, {}, out);
      bool failed = std::ferror(out) != 0;
      if (std::fclose(out) != 0 || failed) std::fprintf(stderr, "Cannot write the file essai.dot.\n");
    } else {
      std::fprintf(stderr, "Cannot open the file essai.dot.\n");
    }
    if (!pass.do_stalmarck()) break;
    std::printf(".");
    std::fflush(stdout);
    cur = pass.rebuildFromStal();
    changed = true;
  }
  if (changed)
    std::printf("> %d ", static_cast<int>(m.dagSizeWithConstants(cur.id())));
  else
    std::printf("- --");
  std::fflush(stdout);
  return cur;
}

void zddDumpDotStal(const ddk::Manager& m, std::span<const NodeId> roots, const std::vector<std::string>& inames,
                    const std::vector<std::string>& onames, std::FILE* fp) {
  m.dumpDot(roots, inames, onames, fp, [&](NodeId n) {
    // Node 0x1f with 3 references is labelled "1f (3)"; two 32-bit values need at most 21
    // characters.
    char buf[48];
    std::snprintf(buf, sizeof buf, "%x (%u)", n, m.refCount(n));
    return std::string(buf);
  });
}

}  // namespace vontra
