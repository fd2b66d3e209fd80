#include "solver/choix_nbc.h"

#include <algorithm>
#include <cstdio>

#include "solver/comptage.h"
#include "solver/progress.h"
#include "solver/state.h"
#include "zdd/Zdd.h"

namespace vontra {

namespace {

// Integers up to this are exact in a double, and so are their sums below it.
constexpr double kExact = 9007199254740992.0;  // 2^53

}  // namespace

ChoixNbc::ChoixNbc(int h, Run& run) : h_(h), run_(run), tabvars_(run.tabvars), nbv_(run.nbv) {}

int ChoixNbc::next(std::vector<double>& score, ddk::NodeId s) {
  ddk::Manager& m = run_.m();
  std::printf("h");
  flush_progress();
  if (!valid_ || s != root_) {
    recount(m, score, s);
  } else if (m.swapEpoch() != swap_epoch_) {
    // The counts hold per diagram variable; a score pairs the two levels of a variable.
    rescore_all(m, score);
  } else {
    for (std::uint32_t x : touched_) rescore(m, score, x);
  }
  for (std::uint32_t x : touched_) is_touched_[x] = 0;
  touched_.clear();
  while (!queue_.empty() && tabvars_[queue_.begin()->second] != 1) queue_.erase(queue_.begin());
  return queue_.empty() ? -1 : queue_.begin()->second;
}

void ChoixNbc::recount(ddk::Manager& m, std::vector<double>& score, ddk::NodeId s) {
  const std::vector<double> per_level = compte_chemins_liste(run_, s);
  literal_.assign(m.zddVarCount(), 0);
  for (std::uint32_t l = 0; l < per_level.size(); ++l) literal_[m.varAt(l)] = per_level[l];
  rescore_all(m, score);
  root_ = s;
  total_ = m.count(s);
  valid_ = total_ >= 0 && total_ < kExact;
}

void ChoixNbc::rescore_all(ddk::Manager& m, std::vector<double>& score) {
  swap_epoch_ = m.swapEpoch();
  current_.assign(nbv_, 0);
  queue_.clear();
  for (int k = 0; k < nbv_; k++) {
    const int v = static_cast<int>(m.varAt(2 * k) / 2);
    current_[v] = score[v] = score_of(literal_[m.varAt(2 * k)], literal_[m.varAt(2 * k + 1)]);
  }
  for (int v = 0; v < nbv_; v++)
    if (tabvars_[v] == 1) queue_.insert({current_[v], v});
}

// The variable on the pair of levels of diagram variable x gets its score again.
void ChoixNbc::rescore(ddk::Manager& m, std::vector<double>& score, std::uint32_t x) {
  const std::uint32_t k = m.levelOf(x) / 2;
  const int v = static_cast<int>(m.varAt(2 * k) / 2);
  const double now = score_of(literal_[m.varAt(2 * k)], literal_[m.varAt(2 * k + 1)]);
  score[v] = now;
  if (now != current_[v] && queue_.erase({current_[v], v}) != 0) queue_.insert({now, v});
  current_[v] = now;
}

void ChoixNbc::moved(ddk::NodeId from, ddk::NodeId to) {
  ddk::Manager& m = run_.m();
  if (!valid_ || from != root_) {
    valid_ = false;
    return;
  }
  if (from == to) return;
  const ddk::Zdd added(m, m.minus(to, from));
  if (!added) {
    valid_ = false;
    return;
  }
  const ddk::Zdd removed(m, m.minus(from, to));
  if (!removed) {
    valid_ = false;
    return;
  }
  is_touched_.resize(literal_.size(), 0);
  valid_ = add(m, added.id(), 1) && add(m, removed.id(), -1);
  root_ = to;
}

bool ChoixNbc::add(ddk::Manager& m, ddk::NodeId d, double sign) {
  if (m.isConstant(d)) {
    total_ += sign * (d == ddk::kBase ? 1 : 0);
    return true;  // the empty clause holds no literal
  }
  const std::size_t cap = m.nodeCapacity();
  if (stamp_.size() < cap) {
    stamp_.resize(cap, 0);
    below_.resize(cap);
    paths_.resize(cap);
  }
  if (++epoch_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    epoch_ = 1;
  }
  auto below = [&](ddk::NodeId n) { return n == ddk::kBase ? 1.0 : n == ddk::kZero ? 0.0 : below_[n]; };
  // Post-order, else child first, without recursion: a node is pushed once
  // more (marked by its top bit) to be finished after its children.
  order_.clear();
  stack_.clear();
  stack_.push_back(d);
  while (!stack_.empty()) {
    const ddk::NodeId n = stack_.back();
    stack_.pop_back();
    if (n & 0x80000000u) {
      const ddk::NodeId x = n & 0x7FFFFFFFu;
      below_[x] = below(m.lo(x)) + below(m.hi(x));
      paths_[x] = 0;
      order_.push_back(x);
      continue;
    }
    if (m.isConstant(n) || stamp_[n] == epoch_) continue;
    stamp_[n] = epoch_;
    stack_.push_back(n | 0x80000000u);
    stack_.push_back(m.hi(n));
    stack_.push_back(m.lo(n));
  }
  // Every partial count stays below the larger of the two sets' sizes.
  const double count = below_[d];
  if (count >= kExact || total_ + count >= kExact) return false;
  total_ += sign * count;
  paths_[d] = 1;
  for (auto it = order_.rbegin(); it != order_.rend(); ++it) {
    const ddk::NodeId n = *it;
    const double p = paths_[n];
    const ddk::NodeId t = m.hi(n), e = m.lo(n);
    if (!m.isConstant(e)) paths_[e] += p;
    if (!m.isConstant(t)) paths_[t] += p;
    const std::uint32_t x = m.var(n);
    literal_[x] += sign * p * below(t);
    if (!is_touched_[x]) {
      is_touched_[x] = 1;
      touched_.push_back(x);
    }
  }
  return true;
}

}  // namespace vontra
