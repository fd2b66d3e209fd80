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

// The clauses holding a literal of v, with the literal removed; referenced.
struct Halves {
  Manager& m;
  NodeId pos, neg;
  Halves(Manager& mm, NodeId s, int v) : m(mm) {
    pos = held(m.subset1(s, 2 * v));
    neg = held(m.subset1(s, 2 * v + 1));
  }
  ~Halves() {
    m.release(pos);
    m.release(neg);
  }
  double dag_pos() const { return static_cast<double>(m.dagSize(pos)); }
  double dag_neg() const { return static_cast<double>(m.dagSize(neg)); }
};

double score_of(int h, Manager& m, NodeId s, int v, int nbv) {
  switch (h) {
    case 2: {
      Halves x(m, s, v);
      double np = m.count(x.pos), nn = m.count(x.neg);
      return np * nn - np - nn;
    }
    case 3: {
      Halves x(m, s, v);
      return std::fabs(x.dag_pos() - x.dag_neg()) + x.dag_pos() / 1e10;
    }
    case 4:
    case 5: {
      Halves x(m, s, v);
      double d = std::fabs(Poids_Level(m, x.pos) / x.dag_pos() - Poids_Level(m, x.neg) / x.dag_neg());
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

int heuristique(int h, Manager& m, const std::vector<int>& tabvars, std::vector<double>& score, NodeId s,
                int nbv) {
  std::printf("h");
  flush_progress();
  if (h == 1) {
    liste_for_heuri_nbc(m, s, nbv, score);
  } else if (h == 12) {
    liste_for_heuri_nbcBIS(m, s, nbv, score);
  } else {
    for (int i = 0; i < nbv; i++) score[i] = -9e99;
    for (int i = 0; i < nbv; i++)
      if (tabvars[i] == 1) score[i] = score_of(h, m, s, i, nbv);
  }
  int choice = 0;
  while (tabvars[choice] != 1) choice++;  // the sentinel at nbv stops the scan
  if (choice == nbv) return -1;
  bool maximum = h == 2 || h == 8;
  for (int i = choice + 1; i < nbv; i++)
    if (tabvars[i] == 1 && (maximum ? score[i] > score[choice] : score[i] < score[choice])) choice = i;
  return choice;
}

Choix::Choix(int h, Manager& m, const std::vector<int>& tabvars, int nbv)
    : h_(h),
      tabvars_(tabvars),
      nbv_(nbv),
      mode_(h == 7 || h == 8 || h == 9 ? Mode::Fixed : h == 20 ? Mode::Random : Mode::Scan),
      nbc_(h, tabvars, nbv) {
  if (mode_ == Mode::Fixed) {
    std::vector<double> key(nbv);
    for (int i = 0; i < nbv; i++)
      if (tabvars[i] == 1) {
        order_.push_back(i);
        key[i] = score_of(h, m, ddk::kNull, i, nbv);
      }
    bool maximum = h == 8;
    std::stable_sort(order_.begin(), order_.end(),
                     [&](int a, int b) { return maximum ? key[a] > key[b] : key[a] < key[b]; });
  } else if (mode_ == Mode::Random) {
    tree_.assign(nbv + 1, 0);
    for (int i = 0; i < nbv; i++)
      if (tabvars[i] == 1) {
        marked_++;
        for (int k = i + 1; k <= nbv; k += k & -k) tree_[k]++;
      }
  }
}

int Choix::next(Manager& m, std::vector<double>& score, NodeId s) {
  if (mode_ == Mode::Scan && (h_ == 1 || h_ == 12)) return nbc_.next(m, score, s);
  if (mode_ == Mode::Scan) return heuristique(h_, m, tabvars_, score, s, nbv_);
  std::printf("h");
  flush_progress();
  if (mode_ == Mode::Random) return next_random();
  while (cursor_ < order_.size() && tabvars_[order_[cursor_]] != 1) cursor_++;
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
  if (last_ >= 0 && tabvars_[last_] != 1) {
    marked_--;
    for (int k = last_ + 1; k <= nbv_; k += k & -k) tree_[k]--;
  }
  last_ = -1;
  if (marked_ == 0) return -1;
  const long long max = 2LL * nbv_;
  // The draws r (0 <= r < 2^31) with 1 + r max / 2^31 >= k.
  auto at_least = [&](long long k) {
    long long first = ((k - 1) * 2147483648LL + max - 1) / max;
    return static_cast<double>(2147483648LL - first);
  };
  const double n = marked_;
  const double target = std::log1p(-uniform());  // log of a uniform in (0, 1]
  long long lo = 1, hi = max;  // the largest k with n log S(k) >= target
  while (lo < hi) {
    long long mid = lo + (hi - lo + 1) / 2;
    if (n * std::log(at_least(mid) / 2147483648.0) >= target)
      lo = mid;
    else
      hi = mid - 1;
  }
  const double p = (at_least(lo) - at_least(lo + 1)) / at_least(lo);
  long long j = 1;
  if (p < 1) {
    double cut = -std::expm1(n * std::log1p(-p));
    j = 1 + static_cast<long long>(std::floor(std::log1p(-uniform() * cut) / std::log1p(-p)));
    j = std::clamp<long long>(j, 1, marked_);
  }
  // The j-th marked variable in index order.
  int pos = 0;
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
  NodeId without_neg = held(m.subset0(s, 2 * v + 1));
  NodeId a1 = held(m.subset1(without_neg, 2 * v));
  NodeId a = held(m.change(a1, 2 * v));
  m.release(a1);
  m.release(without_neg);
  NodeId without_pos = held(m.subset0(s, 2 * v));
  NodeId b1 = held(m.subset1(without_pos, 2 * v + 1));
  NodeId b = held(m.change(b1, 2 * v + 1));
  m.release(b1);
  m.release(without_pos);
  NodeId both[2] = {a, b};
  double na = static_cast<double>(m.sharingSize({&a, 1}));
  double nb = static_cast<double>(m.sharingSize({&b, 1}));
  double nab = static_cast<double>(m.sharingSize(both));
  m.release(a);
  m.release(b);
  double shared = na + nb - nab;
  return na + nb - 2 * shared;
}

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
  if (nn < np) return np / nn > 1000 ? static_cast<int>(std::log(np / nn)) : 0;
  return nn / np > 1000 ? -static_cast<int>(std::log(nn / np)) : 0;
}

int passage_en_DPL(Manager& m, const std::vector<int>& tabvars, NodeId s, int nbv) {
  int best = 0, candidate = 0;
  for (int i = 0; i < nbv; i++) {
    if (tabvars[i] != 1) continue;
    int c = cout_choix(m, s, i);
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
  std::uint32_t lit = choix >= 1 ? 2 * (choix - 1) : 2 * (-choix - 1) + 1;
  std::uint32_t other = lit % 2 == 0 ? lit + 1 : lit - 1;
  // L: the clauses with the literal and without its complement, literal kept.
  NodeId without_other = held(m.subset0(s, other));
  NodeId with = held(m.subset1(without_other, lit));
  NodeId l = held(m.change(with, lit));
  NodeId rest = held(m.minus(s, l));
  double kept = static_cast<double>(m.dagSize(rest));
  for (NodeId x : {without_other, with, l, rest}) m.release(x);
  return 100000 - static_cast<int>(kept * 100000 / size);
}

int compression_ratio(Manager& m, NodeId s) {
  return static_cast<int>(static_cast<double>(m.dagSize(s)) / m.count(s) * 10000);
}

int nb_nouveaux_noeuds(Manager& m, NodeId s, int v) {
  NodeId x = held(m.subset0(s, 2 * v));
  NodeId without = held(m.subset0(x, 2 * v + 1));
  m.release(x);
  Halves h(m, s, v);
  NodeId both[2] = {h.pos, h.neg};
  long long s0 = static_cast<long long>(m.dagSizeWithConstants(without));
  long long sp = static_cast<long long>(m.dagSizeWithConstants(h.pos));
  long long sn = static_cast<long long>(m.dagSizeWithConstants(h.neg));
  long long c = sp + sn - static_cast<long long>(m.sharingSize(both));
  long long t = static_cast<long long>(m.dagSizeWithConstants(s));
  m.release(without);
  return static_cast<int>((sn - c + sp - c) * 2 + c - (t - s0) * 2 + s0);
}

}  // namespace vontra
