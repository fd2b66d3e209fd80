/*
 * Chooses the variable that the next elimination step works on and measures clause sets for
 * related decisions. heuristique scores every variable still marked 1 in tabvars and takes the
 * best. Choix gives choices over a whole run and avoids the full scan where it can: a sorted order
 * for scores that do not depend on the set, a counting tree for random choice, and its nbc_ member
 * for heuristics 1 and 12. Its state follows tabvars from one call to the next, so one object
 * should serve the successive steps of a run.
 */
#include "solver/heuri.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "solver/comptage.h"
#include "solver/global.h"
#include "solver/progress.h"
#include "solver/state.h"

namespace vontra {

namespace {

unsigned graine = 0;

// The clauses holding a literal of v, with the literal removed.
struct Halves {
  Manager& m;
  Zdd pos_set, neg_set;
  // Plain ids of the two sets above, valid as long as this object lives. They are initialised from
  // pos_set and neg_set, so they must stay declared after them.
  NodeId pos, neg;
  Halves(Manager& mm, NodeId s, int v)
      : m(mm), pos_set(own(m, m.subset1(s, 2 * v))), neg_set(own(m, m.subset1(s, 2 * v + 1))),
        pos(pos_set.id()), neg(neg_set.id()) {}
  double dag_pos() const { return static_cast<double>(m.dagSize(pos)); }
  double dag_neg() const { return static_cast<double>(m.dagSize(neg)); }
};

double score_of(int h, Run& run, NodeId s, int v, int nbv) {
  Manager& m = run.m();
  switch (h) {
    case 2: {
      Halves x(m, s, v);
      double np = m.count(x.pos), nn = m.count(x.neg);
      // The largest possible number of resolvents less the parents: 3 and 4 clauses give 12 - 7 =
      // 5.
      return np * nn - np - nn;
    }
    case 3: {
      Halves x(m, s, v);
      // The second term is far below one node and only separates variables with equal differences,
      // in favour of the smaller positive half.
      return std::fabs(x.dag_pos() - x.dag_neg()) + x.dag_pos() / 1e10;
    }
    case 4:
    case 5: {
      Halves x(m, s, v);
      double d = std::fabs(Poids_Level(run, x.pos) / x.dag_pos() - Poids_Level(run, x.neg) / x.dag_neg());
      // Small differences get a size term that orders near-equal variables; under 5, a difference
      // above 3 is replaced by a clause product.
      if (d < 1) d += x.dag_pos() / (h == 4 ? 100000.0 : 1000000.0);
      if (h == 5 && d > 3) d = m.count(x.pos) * m.count(x.neg) + 2;
      return d;
    }
    case 6: {
      Halves x(m, s, v);
      return x.dag_pos() * x.dag_neg() - x.dag_pos() - x.dag_neg();
    }
    case 7:
      return v;
    case 8: {
      int q = v / nbtrous, r = v % nbtrous;
      return static_cast<double>(r + 1) * nbpigeons + q + 1;
    }
    case 9: {
      // Numbers the grid of q and r in shells, each a row followed by a column. With nbtrous 3 and
      // nbpigeons 4, variables 0, 1, 2 score 1 to 3, variables 3, 6, 9 score 4 to 6, and variable
      // 4 opens the next shell with 7.
      int q = v / nbtrous, r = v % nbtrous, mn = std::min(q, r);
      double H = nbtrous, P = nbpigeons;
      double val = (r + 1 - mn) + (P - mn + H) * mn;
      if (r < q) val += (q + 1) - mn + (H - mn - 2);
      return val;
    }
    case 10:
      return melange_pos_neg_var(m, s, v);
    case 20:
      return getrand(2 * nbv);
    default:
      return 0;
  }
}

}  // namespace

// score must have room for nbv entries, and tabvars needs an extra entry of 1 at index nbv to end
// the first scan. Comparisons are strict, so the lowest index wins a tie; -1 means that no
// variable is marked.
int heuristique(int h, Run& run, std::vector<double>& score, NodeId s) {
  const std::vector<int>& tabvars = run.tabvars;
  const int nbv = run.nbv;
  std::printf("h");
  flush_progress();
  if (h == 1) {
    liste_for_heuri_nbc(run, s, nbv, score);
  } else if (h == 12) {
    liste_for_heuri_nbcBIS(run, s, nbv, score);
  } else {
    for (int i = 0; i < nbv; i++) score[i] = -9e99;
    for (int i = 0; i < nbv; i++)
      if (tabvars[i] == 1) score[i] = score_of(h, run, s, i, nbv);
  }
  int choice = 0;
  while (tabvars[choice] != 1) choice++;  // the sentinel at nbv stops the scan
  if (choice == nbv) return -1;
  bool maximum = h == 2 || h == 8;
  for (int i = choice + 1; i < nbv; i++)
    if (tabvars[i] == 1 && (maximum ? score[i] > score[choice] : score[i] < score[choice])) choice = i;
  return choice;
}

Choix::Choix(int h, Run& run)
    : h_(h),
      run_(run),
      tabvars_(run.tabvars),
      nbv_(run.nbv),
      mode_(h == 7 || h == 8 || h == 9 ? Mode::Fixed : h == 20 ? Mode::Random : Mode::Scan),
      nbc_(h, run) {
  const std::vector<int>& tabvars = run.tabvars;
  const int nbv = run.nbv;
  if (mode_ == Mode::Fixed) {
    std::vector<double> key(nbv);
    for (int i = 0; i < nbv; i++)
      if (tabvars[i] == 1) {
        order_.push_back(i);
        // kNull can stand for the set because the scores of 7, 8 and 9 use only the index and the
        // grid sizes.
        key[i] = score_of(h, run, ddk::kNull, i, nbv);
      }
    bool maximum = h == 8;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return maximum ? key[a] > key[b] : key[a] < key[b]; });
  } else if (mode_ == Mode::Random) {
    tree_.assign(nbv + 1, 0);
    for (int i = 0; i < nbv; i++)
      if (tabvars[i] == 1) {
        marked_++;
        // A binary indexed tree with 1-based positions: each marked variable adds one to every
        // block that covers it, so counts and updates take logarithmic time.
        for (int k = i + 1; k <= nbv; k += k & -k) tree_[k]++;
      }
  }
}

void Choix::moved(NodeId from, NodeId to) { nbc_.moved(from, to); }

int Choix::next(std::vector<double>& score, NodeId s) {
  if (mode_ == Mode::Scan && (h_ == 1 || h_ == 12)) return nbc_.next(score, s);
  if (mode_ == Mode::Scan) return heuristique(h_, run_, score, s);
  std::printf("h");
  flush_progress();
  if (mode_ == Mode::Random) return next_random();
  while (cursor_ < order_.size() && tabvars_[order_[cursor_]] != 1) cursor_++;
  // The cursor moves only forward past variables no longer marked. A choice that stays marked is
  // returned again.
  return cursor_ == order_.size() ? -1 : order_[cursor_];
}

namespace {

// Uniform in [0, 1) from two draws of the generator.
double uniform() {
  double hi = std::rand(), lo = std::rand();
  return (hi * 2147483648.0 + lo) / 4611686018427387904.0;
}

}  // namespace

// The scan draws getrand(2 nbv) for each of the n marked variables and keeps
// the first of the lowest. The same choice in two steps: the lowest value k
// (P(all >= k) = S(k)^n, S(k) = P(getrand >= k)), then the position of the
// first draw equal to k among n draws that are all >= k and not all > k (a
// geometric law cut at n).
int Choix::next_random() {
  // Only the variable handed out last is checked and taken out of the tree; other changes to
  // tabvars between two calls do not reach it.
  if (last_ >= 0 && tabvars_[last_] != 1) {
    marked_--;
    for (int k = last_ + 1; k <= nbv_; k += k & -k) tree_[k]--;
  }
  last_ = -1;
  if (marked_ == 0) return -1;
  const long long max = 2LL * nbv_;
  // The draws r (0 <= r < 2^31) with 1 + r max / 2^31 >= k.
  auto at_least = [&](long long k) {
    // The first such r, rounded up. For max 4 and k 2 it is 2^29, which leaves three quarters of
    // the draws; k = max + 1 leaves none.
    long long first = ((k - 1) * 2147483648LL + max - 1) / max;
    return static_cast<double>(2147483648LL - first);
  };
  const double n = marked_;
  const double target = std::log1p(-uniform());  // log of a uniform in (0, 1]
  long long lo = 1, hi = max;  // the largest k with n log S(k) >= target
  while (lo < hi) {
    // Rounding up makes lo = mid always advance. The search can start at lo = 1, where S is 1 and
    // its logarithm 0.
    long long mid = lo + (hi - lo + 1) / 2;
    if (n * std::log(at_least(mid) / 2147483648.0) >= target)
      lo = mid;
    else
      hi = mid - 1;
  }
  // The chance that a draw equals lo given that it is at least lo: for max 4 and lo 2, 1/3. At lo
  // = max it is 1, so the first variable is taken without a second draw.
  const double p = (at_least(lo) - at_least(lo + 1)) / at_least(lo);
  long long j = 1;
  if (p < 1) {
    // The chance that one of the n draws equals lo, used to cut the law. For p = 1/3 and n = 2 it
    // is 5/9, so j is 1 with chance 3/5. The clamp below catches rounding.
    double cut = -std::expm1(n * std::log1p(-p));
    j = 1 + static_cast<long long>(std::floor(std::log1p(-uniform() * cut) / std::log1p(-p)));
    j = std::clamp<long long>(j, 1, marked_);
  }
  // The j-th marked variable in index order.
  int pos = 0;
  // Jumps over blocks holding fewer than j marks. With variables 1 and 3 marked out of 4 and j =
  // 2, it skips two positions and one mark, then one more position, and ends at index 3.
  for (int step = std::bit_floor(static_cast<unsigned>(nbv_)); step > 0; step >>= 1)
    if (pos + step <= nbv_ && tree_[pos + step] < j) {
      pos += step;
      j -= tree_[pos];
    }
  last_ = pos;
  return pos;
}

double melange_pos_neg_var(Manager& m, NodeId s, int v) {
  // The clauses with one literal of v and not the other, the literal kept.
  Zdd without_neg = own(m, m.subset0(s, 2 * v + 1));
  Zdd a1 = own(m, m.subset1(without_neg.id(), 2 * v));
  Zdd a_set = own(m, m.change(a1.id(), 2 * v));
  a1 = Zdd();
  without_neg = Zdd();
  Zdd without_pos = own(m, m.subset0(s, 2 * v));
  Zdd b1 = own(m, m.subset1(without_pos.id(), 2 * v + 1));
  Zdd b_set = own(m, m.change(b1.id(), 2 * v + 1));
  b1 = Zdd();
  without_pos = Zdd();
  NodeId a = a_set.id(), b = b_set.id();
  NodeId both[2] = {a, b};
  double na = static_cast<double>(m.sharingSize({&a, 1}));
  double nb = static_cast<double>(m.sharingSize({&b, 1}));
  double nab = static_cast<double>(m.sharingSize(both));
  double shared = na + nb - nab;
  // Counts the nodes that belong to just one of the two sets: sizes 10 and 8 with 15 together
  // share 3, which gives 12.
  return na + nb - 2 * shared;
}

// The result runs from 1 to max: half of the range with max 10 gives 1 + 5 = 6.
int getrand(int max) { return 1 + static_cast<int>(std::rand() * static_cast<double>(max) / 2147483648.0); }

void init_heuri_rand() {
  graine = static_cast<unsigned>(std::time(nullptr) + std::clock() + (getppid() << 8) + getpid());
  std::srand(graine);
}

int cout_choix(Manager& m, NodeId s, int v) {
  Halves x(m, s, v);
  double np = m.count(x.pos), nn = m.count(x.neg);
  if (np == 9.9e100 || nn == 9.9e100) {
    std::fflush(stdout);
    std::fprintf(stderr, "Too many clauses to count for variable %d.\n", v + 1);
    terminate_run(1);
  }
  if (np == 0 || nn == 0) return 0;
  // Leans to a side only when it has over 1000 times the clauses of the other, positive for the
  // positive half. 5000 against 2 gives ln 2500, cut to 7; the mirrored case gives -7.
  if (nn < np) return np / nn > 1000 ? static_cast<int>(std::log(np / nn)) : 0;
  return nn / np > 1000 ? -static_cast<int>(std::log(nn / np)) : 0;
}

int passage_en_DPL(Manager& m, const std::vector<int>& tabvars, NodeId s, int nbv) {
  int best = 0, candidate = 0;
  for (int i = 0; i < nbv; i++) {
    if (tabvars[i] != 1) continue;
    int c = cout_choix(m, s, i);
    // The strict comparison keeps the earliest variable among equal strengths.
    if (std::abs(c) > best) {
      best = std::abs(c);
      candidate = c < 0 ? -i : i;
    }
  }
  return best < 1 ? 0 : candidate;
}

int complexite_litteral(Manager& m, NodeId s, int choix) {
  double size = static_cast<double>(m.dagSize(s));
  if (size == 0) return 100000;
  // choix is a signed number counted from 1: 3 means diagram variable 4, and -3 means 5.
  std::uint32_t lit = choix >= 1 ? 2 * (choix - 1) : 2 * (-choix - 1) + 1;
  std::uint32_t other = lit % 2 == 0 ? lit + 1 : lit - 1;
  // L: the clauses with the literal and without its complement, literal kept.
  Zdd without_other = own(m, m.subset0(s, other));
  Zdd with = own(m, m.subset1(without_other.id(), lit));
  Zdd l = own(m, m.change(with.id(), lit));
  Zdd rest = own(m, m.minus(s, l.id()));
  double kept = static_cast<double>(m.dagSize(rest.id()));
  // The share of nodes saved by taking those clauses out, in units of 1/100000: 150 nodes left of
  // 200 give 25000. It is negative when the rest needs more nodes than the whole.
  return 100000 - static_cast<int>(kept * 100000 / size);
}

int compression_ratio(Manager& m, NodeId s) {
  // Nodes per clause times 10000: 50 nodes for 200 clauses give 2500.
  return static_cast<int>(static_cast<double>(m.dagSize(s)) / m.count(s) * 10000);
}

int nb_nouveaux_noeuds(Manager& m, NodeId s, int v) {
  Zdd x = own(m, m.subset0(s, 2 * v));
  Zdd without = own(m, m.subset0(x.id(), 2 * v + 1));
  x = Zdd();
  Halves h(m, s, v);
  NodeId both[2] = {h.pos, h.neg};
  long long s0 = static_cast<long long>(m.dagSizeWithConstants(without.id()));
  long long sp = static_cast<long long>(m.dagSizeWithConstants(h.pos));
  long long sn = static_cast<long long>(m.dagSizeWithConstants(h.neg));
  long long c = sp + sn - static_cast<long long>(m.sharingSize(both));
  long long t = static_cast<long long>(m.dagSizeWithConstants(s));
  // c is what the two halves share. With s0 = 10, sp = 6, sn = 5, c = 2 and t = 18 the estimate is
  // (3 + 4) * 2 + 2 - 16 + 10 = 10.
  return static_cast<int>((sn - c + sp - c) * 2 + c - (t - s0) * 2 + s0);
}

}  // namespace vontra
