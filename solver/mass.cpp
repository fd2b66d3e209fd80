#include "solver/mass.h"

#include <algorithm>
#include <stdexcept>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "solver/boucle.h"
#include "solver/global.h"
#include "solver/lecture.h"
#include "solver/manip.h"
#include "solver/progress.h"
#include "solver/tison.h"

namespace vontra {

using ddk::Hold;
using ddk::kBase;
using ddk::kNull;
using ddk::kZero;

namespace {

int nodes(Manager& m, NodeId s) { return static_cast<int>(m.dagSize(s)); }

// The distribution of one clause over a set, memoised under its own tag.
class Distribution {
 public:
  explicit Distribution(Manager& m) : m_(m), tag_(m.registerTag("vontra.distrib_one")) {}

  NodeId run(NodeId c, NodeId z) {
    if (c == kZero || z == kZero) return kZero;
    if (z == kBase) return c;
    if (c == kBase) return z;
    NodeId r;
    if (m_.cache().lookup2(tag_, c, z, r)) return r;
    Hold h(m_);
    if (!body(h, c, z)) return kNull;
    m_.cache().insert2(tag_, c, z, h.get());
    return h.dropNoFree();
  }

 private:
  // The node (v, t, zero) with t held in `then`.
  bool single(Hold& out, std::uint32_t v, Hold& then) {
    if (!out.set(m_.getNode(v, then.get(), kZero))) return false;
    then.dropNoFree();
    return true;
  }
  // rest over a, united subsumption-free with rest over b.
  bool both(Hold& out, NodeId rest, NodeId a, NodeId b) {
    Hold x(m_), y(m_);
    if (!x.set(run(rest, a)) || !y.set(run(rest, b))) return false;
    return out.set(zdd_myunion(m_, x.get(), y.get()));
  }

  bool body(Hold& out, NodeId c, NodeId z) {
    const std::uint32_t vc = m_.var(c), vz = m_.var(z);
    const std::uint32_t lc = m_.level(c), lz = m_.level(z);
    const NodeId rest = m_.hi(c);
    const NodeId zlo = m_.lo(z);
    // z's clauses with its root's other literal and without the variable,
    // when z is rooted at x+.
    const bool z_pair = vz % 2 == 0 && !m_.isConstant(zlo) && m_.var(zlo) == vz + 1;
    Hold t(m_);
    if (lc / 2 == lz / 2) {
      if (vc % 2 == 1 && vz % 2 == 0) {
        // c holds x-, z's clauses with x+ would give tautologies.
        if (!(z_pair ? both(t, rest, m_.hi(zlo), m_.lo(zlo)) : t.set(run(rest, zlo)))) return false;
      } else if (vc % 2 == 0 && vz % 2 == 1) {
        if (!t.set(run(rest, zlo))) return false;  // c holds x+, z's clauses with x- dropped
      } else {
        // The same literal: with it, and without the variable.
        const NodeId without = z_pair ? m_.lo(zlo) : zlo;
        if (!both(t, rest, m_.hi(z), without)) return false;
      }
      return single(out, vc, t);
    }
    if (lc < lz) {
      if (!t.set(run(rest, z))) return false;
      return single(out, vc, t);
    }
    Hold e(m_);
    if (!t.set(run(c, m_.hi(z))) || !e.set(run(c, zlo))) return false;
    if (!out.set(m_.getNode(vz, t.get(), e.get()))) return false;
    t.dropNoFree();
    e.dropNoFree();
    return true;
  }

  Manager& m_;
  ddk::Tag tag_;
};

// Questions on a set and one clause that walk the nodes without making any.
// Pairs already answered no are stamped in a table by node id, one pair per
// node: a pair that another one pushed out is only walked again.
class Probe {
 public:
  explicit Probe(Manager& m) : m_(m) {}

  // Whether some clause of n is a subset of the clause c.
  bool subset(NodeId n, NodeId c) {
    start(1);
    return subset_rec(n, c);
  }
  // Whether some clause of n holds every literal of c.
  bool superset(NodeId n, NodeId c) {
    start(1);
    return superset_rec(n, c);
  }
  // Marks in `in` the diagram variables of n's nodes, each also listed in
  // `marked`.
  void mark_support(NodeId n, std::vector<unsigned char>& in, std::vector<std::uint32_t>& marked) {
    start(1);
    mark_rec(n, in, marked);
  }
  // Whether some clause of n holds only literals that `in` marks (by
  // diagram variable).
  bool within(NodeId n, const std::vector<unsigned char>& in) {
    start(1);
    return within_rec(n, in);
  }
  // Whether some clause of n holds the complement of exactly one literal of
  // c. Otherwise nothing resolves with c: a clause holding two complements
  // gives c's other literal and its complement.
  bool resolves(NodeId n, NodeId c) {
    start(2);
    complement_.assign(m_.zddVarCount(), 0);
    for (NodeId x = c; !m_.isConstant(x); x = m_.hi(x)) complement_[m_.var(x) ^ 1] = 1;
    return resolves_rec(n, 0);
  }

 private:
  // A new epoch for a walk with `per_node` slots per node.
  void start(std::size_t per_node) {
    const std::size_t size = per_node * m_.nodeCapacity();
    if (slots_.size() < size) slots_.resize(size, 0);
    if (++epoch_ == 0) {
      std::fill(slots_.begin(), slots_.end(), 0);
      epoch_ = 1;
    }
  }
  // Whether (slot, tag) was met in this walk; stamps it.
  bool met(std::size_t slot, NodeId tag) {
    const std::uint64_t stamp = std::uint64_t{epoch_} << 32 | tag;
    if (slots_[slot] == stamp) return true;
    slots_[slot] = stamp;
    return false;
  }

  bool subset_rec(NodeId n, NodeId c) {
    for (;;) {
      if (n == kZero) return false;
      if (n == kBase) return true;
      if (c == kBase) return false;  // n, a node, holds no empty clause beside others
      const std::uint32_t ln = m_.level(n), lc = m_.level(c);
      if (lc < ln) {
        c = m_.hi(c);
      } else if (ln < lc) {
        n = m_.lo(n);  // a clause with n's top literal is no subset of c
      } else {
        if (met(n, c)) return false;
        if (subset_rec(m_.hi(n), m_.hi(c))) return true;
        n = m_.lo(n);
        c = m_.hi(c);
      }
    }
  }

  bool superset_rec(NodeId n, NodeId c) {
    for (;;) {
      if (n == kZero) return false;
      if (c == kBase) return true;
      if (n == kBase) return false;
      const std::uint32_t ln = m_.level(n), lc = m_.level(c);
      if (lc < ln) return false;  // no clause of n holds c's top literal
      if (lc == ln) {
        n = m_.hi(n);
        c = m_.hi(c);
        continue;
      }
      if (met(n, c)) return false;
      if (superset_rec(m_.hi(n), c)) return true;
      n = m_.lo(n);
    }
  }

  void mark_rec(NodeId n, std::vector<unsigned char>& in, std::vector<std::uint32_t>& marked) {
    for (; !m_.isConstant(n) && !met(n, 0); n = m_.lo(n)) {
      if (!in[m_.var(n)]) marked.push_back(m_.var(n));
      in[m_.var(n)] = 1;
      mark_rec(m_.hi(n), in, marked);
    }
  }

  bool within_rec(NodeId n, const std::vector<unsigned char>& in) {
    for (;;) {
      if (n == kZero) return false;
      if (n == kBase) return true;
      if (met(n, 0)) return false;
      if (in[m_.var(n)] && within_rec(m_.hi(n), in)) return true;
      n = m_.lo(n);
    }
  }

  // k: the complements on the path so far (0 or 1).
  bool resolves_rec(NodeId n, unsigned k) {
    for (;;) {
      if (n == kZero) return false;
      if (n == kBase) return k == 1;
      if (met(2 * std::size_t{n} + k, 0)) return false;
      const unsigned with = k + complement_[m_.var(n)];
      if (with < 2 && resolves_rec(m_.hi(n), with)) return true;
      n = m_.lo(n);
    }
  }

  Manager& m_;
  std::vector<std::uint64_t> slots_;  // per node (or node and count): epoch and tag of a pair answered no
  std::uint32_t epoch_ = 0;
  std::vector<unsigned char> complement_;  // per diagram variable: the complement of a literal of c
};

// The prime implicates of n and the clause c together that n does not hold
// (n its own prime implicates), by the top literal l of c = l + c' on its
// variable x. With f the function of n and n = l.Ns + ~l.No + N0, the
// prime implicates of f with l false are U(Ns, N0); the new ones that c'
// adds there, R = fresh(c', U(Ns, N0)), keep l unless a clause of No subsumes them
// (they then follow from f with l true), and meet No in the resolvents on x:
//   fresh(c, n) = l.D(R, No) + D(R x No, N0).
// The six parts come from the children when x is n's top variable or lies
// above it; when n's top lies above x, one walk splits n.
class MassResolution {
 public:
  MassResolution(Manager& m, Probe& probe)
      : m_(m), probe_(probe), tag_(m.registerTag("vontra.massres")), in_(m.zddVarCount(), 0) {}

  NodeId fresh(NodeId c, NodeId n) {
    if (n == kBase || c == kZero) return kZero;
    if (n == kZero || c == kBase) return c;
    NodeId r;
    if (m_.cache().lookup2(tag_, c, n, r)) return r;
    Hold h(m_);
    if (!body(h, c, n)) return kNull;
    m_.cache().insert2(tag_, c, n, h.get());
    return h.dropNoFree();
  }

 private:
  // n split at its root variable: with x+, with x-, without x.
  struct Parts {
    NodeId pos, neg, none;
  };
  Parts parts(NodeId n) const {
    const NodeId lo = m_.lo(n);
    if (m_.level(n) % 2 == 1) return {kZero, m_.hi(n), lo};
    if (!m_.isConstant(lo) && m_.level(lo) == m_.level(n) + 1) return {m_.hi(n), m_.hi(lo), m_.lo(lo)};
    return {m_.hi(n), kZero, lo};
  }

  // The new ones of the side where a literal is false, the part with it
  // being `with`: fresh(c, U(with, none)).
  bool side(Hold& out, NodeId c, NodeId with, NodeId none) {
    Hold p(m_);
    if (!p.set(zdd_myunion(m_, with, none))) return false;
    return out.set(fresh(c, p.get()));
  }

  bool body(Hold& out, NodeId c, NodeId n) {
    const std::uint32_t lc = m_.level(c), ln = m_.level(n), l = m_.var(c);
    // n's parts with l, with its complement, without x.
    Hold same(m_), other(m_), none(m_);
    const bool top = lc / 2 <= ln / 2;
    if (lc / 2 < ln / 2) {
      same.set(kZero);
      other.set(kZero);
      none.set(n);
    } else if (top) {
      const Parts pn = parts(n);
      same.set(lc % 2 == 0 ? pn.pos : pn.neg);
      other.set(lc % 2 == 0 ? pn.neg : pn.pos);
      none.set(pn.none);
    } else {
      const auto split = m_.splitBy(n, l, l ^ 1);
      if (!split) return false;
      same.set(split->onlyA);
      other.set(split->onlyB);
      none.set(split->none);
    }
    Hold r(m_), t(m_), e(m_);
    if (m_.hi(c) == kBase) {
      // c = l: the side l false is empty, unless the set is false there.
      if (same.get() == kBase || none.get() == kBase) return out.set(kZero);
      r.set(kBase);
    } else if (!side(r, m_.hi(c), same.get(), none.get())) {
      return false;
    }
    same.reset();
    if (other.get() == kZero || r.get() == kZero) {
      t.set(r.get());
      e.set(kZero);
    } else {
      Hold x(m_);
      if (!diff(t, r.get(), other.get()) || !x.set(zdd_myproduct(m_, r.get(), other.get()))) return false;
      r.reset();
      if (!diff(e, x.get(), none.get())) return false;
    }
    if (top) return make(out, l, t, e);
    // Clauses with literals above x: l joins the first part by a walk.
    Hold tl(m_);
    if (!tl.set(m_.change(t.get(), l))) return false;
    return out.set(m_.unite(tl.get(), e.get()));
  }

  // The clauses of p that no clause of q subsumes, into `out`: p itself
  // when each clause of q holds a literal that p lacks.
  bool diff(Hold& out, NodeId p, NodeId q) {
    probe_.mark_support(p, in_, marked_);
    const bool within = probe_.within(q, in_);
    for (std::uint32_t v : marked_) in_[v] = 0;
    marked_.clear();
    return within ? out.set(zdd_mydiff(m_, p, q)) : out.set(p);
  }

  // Node (v, t, e) into `out`; the children's references pass to it.
  bool make(Hold& out, std::uint32_t v, Hold& t, Hold& e) {
    if (!out.set(m_.getNode(v, t.get(), e.get()))) return false;
    t.dropNoFree();
    e.dropNoFree();
    return true;
  }

  Manager& m_;
  Probe& probe_;
  ddk::Tag tag_;
  std::vector<unsigned char> in_;  // by diagram variable, clear between calls
  std::vector<std::uint32_t> marked_;
};

// The clause printer's text for the sets that the mode prints at every step,
// which grow with the prime implicates: the same lines, built in one buffer
// from each literal's text. Where the order keeps the variables sorted, a
// path's text is its prefix's text plus one literal; elsewhere the path's
// literals are sorted before each line.
class ClausePrinter {
 public:
  explicit ClausePrinter(Manager& m) : m_(m) {
    const unsigned n = m.zddVarCount();
    for (unsigned v = 0; v < n; v++) {
      const std::string k = std::to_string(v / 2 + 1);
      for (const std::string& t : {(v % 2 ? " ~v" : " v") + k, (v % 2 ? " [~v" : " [v") + k + "]"}) {
        start_.push_back(static_cast<std::uint32_t>(text_.size()));
        text_ += t;
      }
    }
    start_.push_back(static_cast<std::uint32_t>(text_.size()));
    // A path takes at most one form of each variable; copies run in blocks
    // of kBlock bytes, past the end of what they copy.
    prefix_.resize(text_.size() + 2 * kBlock);
    out_.resize(kChunk + prefix_.size() + 2 * kBlock);
    text_.append(kBlock, ' ');
  }
  ~ClausePrinter() { flush(); }

  void print(NodeId s) {
    if (s == kBase) {
      std::memcpy(out_.data() + used_, "()\n", 3);
      used_ += 3;
    } else {
      sorted_ = true;
      for (unsigned v = 1; v < m_.zddVarCount(); v++) sorted_ = sorted_ && m_.levelOf(v - 1) < m_.levelOf(v);
      len_ = 0;
      if (sorted_) {
        print_pieces(s);
      } else {
        walk(s);
      }
    }
    flush();
  }

 private:
  // n bytes from `from` to `to`, whole blocks at a time (both have room).
  static void copy(char* to, const char* from, std::size_t n) {
    std::memcpy(to, from, kBlock);
    for (std::size_t i = kBlock; i < n; i += kBlock) std::memcpy(to + i, from + i, kBlock);
  }
  void put(const char* text, std::size_t n) {
    copy(out_.data() + used_, text, n);
    used_ += n;
  }
  // The text of item k (2v for variable v, 2v + 1 for its optional form).
  void add(std::uint32_t k) {
    const std::uint32_t n = start_[k + 1] - start_[k];
    copy(prefix_.data() + len_, text_.data() + start_[k], n);
    len_ += n;
  }

  // In a sorted order the text of a set is, along its else-chain, the text
  // of each node's then-child with that node's literal in front of every
  // line. These pieces are kept by literal and then-child while no node was
  // freed or moved (ids then name the same sets), up to kMemoBytes, so that
  // a set printed again after a few new clauses is mostly copied. A piece
  // is kept only when its pair comes back in a later print: the first time
  // its lines are written straight, which is cheaper when the set's nodes
  // change at every step.
  void print_pieces(NodeId s) {
    const std::uint64_t freed = m_.stats().freed, swaps = m_.swapEpoch();
    if (freed != freed_ || swaps != swaps_ || memo_bytes_ > kMemoBytes) {
      pieces_.clear();
      if (++generation_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        generation_ = 1;
      }
      memo_bytes_ = 0;
      freed_ = freed;
      swaps_ = swaps;
    }
    for (NodeId x = s; x != kZero;) {
      if (x == kBase) {
        end_line();
        return;
      }
      const NodeId hi = m_.hi(x), lo = m_.lo(x);
      const std::uint32_t k = 2 * m_.var(x) + (hi == lo ? 1 : 0);
      const std::uint64_t key = std::uint64_t{hi} << 32 | k;
      if (auto it = pieces_.find(key); it != pieces_.end()) {
        emit(it->second.text);
      } else if (seen(hi, k)) {
        emit(piece(k, hi));
      } else {
        if (hi == kBase) {
          put(text_.data() + start_[k], start_[k + 1] - start_[k]);
          end_line();
        } else {
          len_ = 0;
          add(k);
          used_ = static_cast<std::size_t>(walk_sorted(hi, len_, out_.data() + used_) - out_.data());
        }
      }
      if (hi == lo) return;
      x = lo;
    }
  }

  // Whether the pair (item k, then-child h) was printed since the pieces
  // were last dropped; stamps it. One item per then-child is remembered: a
  // pair pushed out is only written straight once more.
  bool seen(NodeId h, std::uint32_t k) {
    if (seen_.size() <= h) seen_.resize(std::max<std::size_t>(m_.nodeCapacity(), std::size_t{h} + 1), 0);
    const std::uint64_t stamp = std::uint64_t{generation_} << 32 | (k + 1);
    if (seen_[h] == stamp) return true;
    seen_[h] = stamp;
    return false;
  }

  // The lines of the then-child h, each after the text of item k.
  struct Piece {
    std::string text;
    std::size_t lines = 0;
  };
  const std::string& piece(std::uint32_t k, NodeId h) { return piece_of(k, h).text; }
  const Piece& piece_of(std::uint32_t k, NodeId h) {
    const std::uint64_t key = std::uint64_t{h} << 32 | k;
    if (auto it = pieces_.find(key); it != pieces_.end()) return it->second;
    const char* item = text_.data() + start_[k];
    const std::size_t item_len = start_[k + 1] - start_[k];
    // The pieces of h's else-chain, then one pass that puts the item before
    // each of their lines.
    std::vector<std::pair<std::uint32_t, NodeId>> parts;
    bool empty_clause = false;
    for (NodeId y = h; y != kZero;) {
      if (y == kBase) {
        empty_clause = true;
        break;
      }
      const NodeId hi = m_.hi(y), lo = m_.lo(y);
      parts.push_back({2 * m_.var(y) + (hi == lo ? 1 : 0), hi});
      if (hi == lo) break;
      y = lo;
    }
    std::vector<const Piece*> below;
    for (const auto& [ky, hy] : parts) below.push_back(&piece_of(ky, hy));
    Piece out;
    std::size_t size = empty_clause ? item_len + 1 : 0;
    out.lines = empty_clause ? 1 : 0;
    for (const Piece* q : below) {
      size += q->text.size() + q->lines * item_len;
      out.lines += q->lines;
    }
    out.text.resize(size);
    char* to = out.text.data();
    for (const Piece* q : below) {
      const char* from = q->text.data();
      const char* const end = from + q->text.size();
      while (from < end) {
        const char* nl = static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from))) + 1;
        std::memcpy(to, item, item_len);
        to += item_len;
        std::memcpy(to, from, static_cast<std::size_t>(nl - from));
        to += nl - from;
        from = nl;
      }
    }
    if (empty_clause) {
      std::memcpy(to, item, item_len);
      to[item_len] = '\n';
    }
    memo_bytes_ += size;
    return pieces_.emplace(key, std::move(out)).first->second;
  }

  void emit(const std::string& text) {
    if (used_ + text.size() > kChunk) flush();
    if (text.size() >= kChunk) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      return;
    }
    std::memcpy(out_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }

  // In a sorted order: the prefix's text grows by one literal per node.
  // Writes the lines of n, each after the prefix's first len bytes, from o
  // on and returns where they end; locals keep the buffers' addresses, which
  // the byte stores would otherwise make the compiler read again.
  char* walk_sorted(NodeId n, std::size_t len, char* o) {
    char* const base = out_.data();
    char* const pre = prefix_.data();
    const char* const text = text_.data();
    const std::uint32_t* const start = start_.data();
    while (n != kZero) {
      if (n == kBase) {
        copy(o, pre, len);
        o += len;
        *o++ = '\n';
        if (static_cast<std::size_t>(o - base) >= kChunk) o = flush_at(o);
        return o;
      }
      const NodeId hi = m_.hi(n), lo = m_.lo(n);
      const std::uint32_t k = 2 * m_.var(n) + (hi == lo ? 1 : 0);
      const char* const item = text + start[k];
      const std::size_t item_len = start[k + 1] - start[k];
      if (hi == kBase) {
        copy(o, pre, len);
        o += len;
        copy(o, item, item_len);
        o += item_len;
        *o++ = '\n';
        if (static_cast<std::size_t>(o - base) >= kChunk) o = flush_at(o);
      } else {
        copy(pre + len, item, item_len);
        o = walk_sorted(hi, len + item_len, o);
      }
      if (hi == lo) return o;
      n = lo;
    }
    return o;
  }
  char* flush_at(char* o) {
    used_ = static_cast<std::size_t>(o - out_.data());
    flush();
    return out_.data();
  }

  // Elsewhere: the path's items, sorted at each line.
  void walk(NodeId n) {
    while (n != kZero) {
      if (n == kBase) {
        keys_ = path_;
        std::sort(keys_.begin(), keys_.end());
        len_ = 0;
        for (std::uint32_t k : keys_) add(k);
        put(prefix_.data(), len_);
        end_line();
        return;
      }
      const bool optional = m_.hi(n) == m_.lo(n);
      path_.push_back(2 * m_.var(n) + (optional ? 1 : 0));
      walk(m_.hi(n));
      path_.pop_back();
      if (optional) return;
      n = m_.lo(n);
    }
  }

  void end_line() {
    out_[used_++] = '\n';
    if (used_ >= kChunk) flush();
  }

  void flush() {
    if (used_ > 0) std::fwrite(out_.data(), 1, used_, stdout);
    used_ = 0;
  }

  static constexpr std::size_t kChunk = 1 << 16, kBlock = 16, kMemoBytes = std::size_t{1} << 27;
  Manager& m_;
  std::string text_;                  // every literal's text, then its optional form
  std::vector<std::uint32_t> start_;  // where item k's text starts in text_
  bool sorted_ = true;
  std::vector<char> prefix_, out_;
  std::size_t len_ = 0, used_ = 0;
  std::vector<std::uint32_t> path_, keys_;
  std::unordered_map<std::uint64_t, Piece> pieces_;  // by then-child and item
  std::vector<std::uint64_t> seen_;  // by then-child: generation and item of the pair printed last
  std::uint32_t generation_ = 1;     // of the kept pieces
  std::size_t memo_bytes_ = 0;
  std::uint64_t freed_ = 0, swaps_ = 0;
};

}  // namespace

NodeId distrib_one(Manager& m, NodeId c, NodeId z) {
  Distribution d(m);
  return m.retryWhileReordered([&] { return d.run(c, z); });
}

namespace {

// The prime implicates of n and c together that n does not hold. Where
// nothing resolves with c, c itself, unless a clause of n subsumes it.
Zdd fresh_implicates(Manager& m, Probe& probe, NodeId c, NodeId n) {
  if (!probe.resolves(n, c)) return Zdd(m, probe.subset(n, c) ? m.zero() : c);
  MassResolution mr(m, probe);
  return own(m, m.retryWhileReordered([&] { return mr.fresh(c, n); }));
}

// n with the one clause c added, rebuilding only the nodes on c's path (no
// memo: each node of that path is met once). Unreferenced; kNull when
// memory ran out.
NodeId add_one(Manager& m, NodeId n, NodeId c) {
  if (c == kBase && m.isConstant(n)) return kBase;
  if (n == kZero) return c;
  Hold part(m);
  const std::uint32_t ln = m.level(n), lc = m.level(c);
  if (c != kBase && lc < ln) return m.getNode(m.var(c), m.hi(c), n);
  if (c == kBase || ln < lc) {
    if (!part.set(add_one(m, m.lo(n), c))) return kNull;
    return m.getNode(m.var(n), m.hi(n), part.get());
  }
  if (!part.set(add_one(m, m.hi(n), m.hi(c)))) return kNull;
  return m.getNode(m.var(n), part.get(), m.lo(n));
}

// Whether every clause of `fresh` holds a literal that no clause of n holds,
// so that none of them subsumes a clause of n.
bool outside(Manager& m, Probe& probe, NodeId n, NodeId fresh) {
  const auto vars = m.support(n);
  if (!vars) return false;
  std::vector<unsigned char> in(m.zddVarCount(), 0);
  for (std::uint32_t v : *vars) in[v] = 1;
  return !probe.within(fresh, in);
}

// PI(n and c) from the new ones: the clauses of n that none of them
// subsumes, and the new ones, which no clause of n subsumes.
Zdd with_fresh(Manager& m, Probe& probe, NodeId n, NodeId fresh) {
  if (fresh == m.zero()) return Zdd(m, n);
  bool subsumes = fresh == m.base();
  if (!subsumes && m.count(fresh) > 8) {
    if (outside(m, probe, n, fresh)) return own(m, m.unite(n, fresh));
    subsumes = true;
  }
  for (Zdd rest(m, fresh); !subsumes && rest.id() != m.zero();) {
    Zdd next;
    Zdd clause = next_from_set(m, rest.id(), next);
    subsumes = probe.superset(n, clause.id());
    rest = std::move(next);
  }
  if (!subsumes) return own(m, m.count(fresh) == 1 ? add_one(m, n, fresh) : m.unite(n, fresh));
  Zdd kept = own(m, zdd_mydiff(m, n, fresh));
  return own(m, m.unite(kept.id(), fresh));
}

}  // namespace

Zdd massres(Manager& m, NodeId c, NodeId n) {
  if (m.isConstant(c) || m.isConstant(n)) return Zdd(m, m.zero());
  Probe probe(m);
  Zdd fresh = fresh_implicates(m, probe, c, n);
  return own(m, m.minus(fresh.id(), c));
}

Zdd next_from_set2(Manager& m, NodeId s) {
  Zdd rest;
  Zdd c = next_from_set(m, s, rest);
  return c;
}

namespace {

Zdd add_clause(Run& run, ClausePrinter& print, Probe& probe, NodeId c, NodeId n) {
  Manager& m = run.m();
  std::printf("Massres de ");
  print.print(c);
  std::printf("Sur :\n");
  print.print(n);
  Zdd fresh = fresh_implicates(m, probe, c, n);
  // The resolvents: c is among the new prime implicates unless one of
  // them or a clause of n subsumes it.
  Zdd r = run.own(m.minus(fresh.id(), c));
  std::printf("R\xE9sultat:\n");
  print.print(r.id());
  flush_progress();
  // U(U(r, c), n).
  return with_fresh(m, probe, n, fresh.id());
}

}  // namespace

void print_clause_set(Manager& m, NodeId s) {
  ClausePrinter print(m);
  print.print(s);
}

Zdd ajoute_clause_massive(Run& run, NodeId c, NodeId n) {
  ClausePrinter print(run.m());
  Probe probe(run.m());
  return add_clause(run, print, probe, c, n);
}

Zdd massive(Run& run, Zdd s) {
  Manager& m = run.m();
  Zdd pi(m, m.zero());
  ClausePrinter print(m);
  Probe probe(m);
  Zdd c = next_from_set2(m, s.id());
  for (int i = 1; s.id() != m.zero(); i++) {
    s = run.own(m.minus(s.id(), c.id()));
    pi = add_clause(run, print, probe, c.id(), pi.id());
    c = Zdd();
    std::printf("%d, PIs: %0.f C ( %d n), remains: %0.f C ( %d n)\n", i, m.count(pi.id()), nodes(m, pi.id()),
                m.count(s.id()), nodes(m, s.id()));
    flush_progress();
    fait_le_reordonnancement(m);
    c = next_from_set2(m, s.id());
  }
  std::printf("Done.\n");
  flush_progress();
  return pi;
}

Zdd zdd_fromclause2(Run& run, const liste& literals) {
  Manager& m = run.m();
  Zdd c = run.zbdd_clause_vide;
  for (int lit : literals) {
    const int i = std::abs(lit) - 1;
    c = run.own(m.change(c.id(), static_cast<std::uint32_t>(lit > 0 ? 2 * i : 2 * i + 1)));
  }
  return c;
}

void massive_bis(Run& run, const std::string& path) {
  try {
    lit_cnf_liste(run, path, &run.nbv, &run.nbc);
  } catch (const DimacsError& e) {
    std::printf("\n");
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", e.what());
    terminate_run(1);
  }
  std::printf("CUDD manager initialization...");
  std::fflush(stdout);
  create_manager_for(run);
  std::printf("Done.\n");
  std::fflush(stdout);
}

Zdd massres_aux_old(Manager& m, NodeId a, NodeId b) {
  if (m.isConstant(a) || m.isConstant(b)) return Zdd(m, m.zero());
  throw std::logic_error("massres_aux_old: no combination step for two internal operands");
}

}  // namespace vontra
