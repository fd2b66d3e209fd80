// Mutable strict partial orders over a fixed finite set of elements, decided step
// by step: each comparison given to `enrich` decides only the pairs that are still
// open, and every decision is closed transitively at once, so earlier comparisons win.
//
// Element traits E, as used by Make<E>:
//   using t = ...;                                  // copyable element type
//   static bool eq(const t&, const t&);             // equality
//   static std::size_t hash(const t&);              // equal elements hash alike
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/terms/Comparison.h"
#include "src/terms/Exn.h"

namespace tavrin::PartialOrder {

// A rectangular matrix of booleans, every cell false until set; cells are never
// cleared. Rows are bitsets so that whole rows can be merged at once.
class BoolMatrix {
 public:
  using Word = std::uint64_t;

  BoolMatrix(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Cell access; a cell outside the matrix raises InvalidArgument("index out of bounds").
  bool get(int i, int j) const;
  void set(int i, int j);

  // Sets in target every cell set in source; source must not be larger.
  static void transfer(const BoolMatrix& source, BoolMatrix& target);

  // Row i as words_per_row() words; bit j % 64 of word j / 64 is cell (i, j).
  std::size_t words_per_row() const { return words_; }
  const Word* row(int i) const { return &cells_[static_cast<std::size_t>(i) * words_]; }
  Word* row(int i) { return &cells_[static_cast<std::size_t>(i) * words_]; }

 private:
  std::size_t idx(int i, int j) const;

  int rows_;
  int cols_;
  std::size_t words_;
  std::vector<Word> cells_;
};

template <class E>
struct Make {
  using elt = typename E::t;

  struct Hash {
    std::size_t operator()(const elt& x) const { return E::hash(x); }
  };
  struct Equal {
    bool operator()(const elt& x, const elt& y) const { return E::eq(x, y); }
  };
  using Table = std::unordered_map<elt, int, Hash, Equal>;

  // One order. Cell (i, j) is set when element i is greater than element j; two
  // distinct elements equal in the order have both cells set; the diagonal is
  // never set. `above` is the transpose of `matrix` (row j holds the elements
  // greater than j), kept so that columns are bitsets too; n_below and n_above
  // count the set cells of each row of the two. Copies share the immutable table
  // and element array.
  struct t {
    std::shared_ptr<const Table> table;
    std::shared_ptr<const std::vector<elt>> elements;
    bool total;
    int size;
    BoolMatrix matrix;
    BoolMatrix above;
    std::vector<int> n_below;
    std::vector<int> n_above;
  };

  // Answer of is_total_details; `pair` holds the first offending pair, the element
  // of the smaller index first.
  struct Details {
    enum Tag { total, eq, unordered } tag;
    std::optional<std::pair<elt, elt>> pair;
  };

  // A new order over the distinct elements of l (first occurrences), all unordered.
  static t create(const std::vector<elt>& l) {
    auto elements = std::make_shared<std::vector<elt>>();
    auto table = std::make_shared<Table>(15);
    add_new(*table, *elements, l);
    for (std::size_t k = 0; k < elements->size(); ++k) {
      TAVRIN_ASSERT(table->at((*elements)[k]) == static_cast<int>(k));
    }
    int n = static_cast<int>(elements->size());
    return t{std::move(table), std::move(elements), false, n, BoolMatrix(n, n), BoolMatrix(n, n), zeros(n), zeros(n)};
  }

  static t copy(const t& o) { return o; }

  static int size(const t& o) { return o.size; }

  // A new order over o's elements followed by the distinct elements of l that o
  // lacks, each counted once; o's relations are carried over, o is unchanged.
  static t extend(const t& o, const std::vector<elt>& l) {
    auto elements = std::make_shared<std::vector<elt>>(*o.elements);
    std::vector<elt> fresh;
    for (const elt& x : l) {
      if (!o.table->contains(x)) fresh.push_back(x);
    }
    auto table = std::make_shared<Table>(elements->size() + fresh.size());
    for (std::size_t k = 0; k < elements->size(); ++k) table->emplace((*elements)[k], static_cast<int>(k));
    add_new(*table, *elements, fresh);
    int n = static_cast<int>(elements->size());
    t res{std::move(table), std::move(elements), false, n, BoolMatrix(n, n), BoolMatrix(n, n), zeros(n), zeros(n)};
    BoolMatrix::transfer(o.matrix, res.matrix);
    BoolMatrix::transfer(o.above, res.above);
    std::copy(o.n_below.begin(), o.n_below.end(), res.n_below.begin());
    std::copy(o.n_above.begin(), o.n_above.end(), res.n_above.begin());
    return res;
  }

  static bool is_total(t& o) {
    if (o.total) return true;
    if (check_is_total(o).tag != Details::total) return false;
    o.total = true;
    return true;
  }

  static Details is_total_details(const t& o) { return check_is_total(o); }

  // Decides every still-open pair (i, j), i < j in row order, by cmp(e_i, e_j);
  // a pair closed by an earlier decision of the same pass is not asked.
  // Row i's open pairs are the clear bits of matrix row i | above row i; the word
  // is re-read after every decision, which may close pairs further along the row.
  template <class Cmp>
  static void enrich(t& o, Cmp&& cmp) {
    if (o.total) return;
    for (int i = 0; i < o.size; ++i) {
      const Word* gt = o.matrix.row(i);
      const Word* lt = o.above.row(i);
      int j = i + 1;
      while (j < o.size) {
        const std::size_t w = static_cast<std::size_t>(j) / 64;
        const Word open = ~(gt[w] | lt[w]) & from_bit(j) & valid_bits(o, w);
        if (open == 0) {
          j = static_cast<int>(w + 1) * 64;
          continue;
        }
        j = static_cast<int>(w) * 64 + std::countr_zero(open);
        decide(o, i, j, cmp((*o.elements)[i], (*o.elements)[j]));
        ++j;
      }
    }
  }

  // enrich through an integer comparison; 0 leaves the pair open.
  template <class F>
  static void complete(t& o, F&& f) {
    enrich(o, [&f](const elt& x, const elt& y) {
      auto c = f(x, y);
      if (c < 0) return Comparison::Lt;
      if (c > 0) return Comparison::Gt;
      return Comparison::Incomparable;
    });
  }

  // a's relation to b; NotFound for an element the order does not hold.
  static Comparison::t compare(const t& o, const elt& a, const elt& b) {
    int i = index(o, a);
    int j = index(o, b);
    return relation(o, i, j);
  }

  // Every pair (a, b) with a greater than b; the last found (scan i, then j,
  // increasing) comes first.
  static std::vector<std::pair<elt, elt>> pairs(const t& o) {
    std::vector<std::pair<elt, elt>> found;
    for (int i = 0; i < o.size; ++i) {
      for_each_bit(o.matrix.row(i), o.matrix.words_per_row(),
                   [&](int j) { found.emplace_back((*o.elements)[i], (*o.elements)[j]); });
    }
    return std::vector<std::pair<elt, elt>>(found.rbegin(), found.rend());
  }

  // The elements, greatest first, by a stable insertion sort: an element moves in
  // front of an earlier one only when it is strictly greater, so equal and
  // incomparable elements keep their index order. A total order is that sort's
  // unique result, so there each element goes straight to its rank, the number
  // of elements above it.
  static std::vector<elt> elements(const t& o) {
    std::vector<int> order;
    if (o.total) {
      order.assign(static_cast<std::size_t>(o.size), 0);
      for (int k = 0; k < o.size; ++k) order[static_cast<std::size_t>(o.n_above[static_cast<std::size_t>(k)])] = k;
    } else {
      for (int k = 0; k < o.size; ++k) {
        std::size_t pos = order.size();
        while (pos > 0 && Comparison::to_total(relation(o, order[pos - 1], k)) < 0) --pos;
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(pos), k);
      }
    }
    std::vector<elt> res;
    res.reserve(order.size());
    for (int k : order) res.push_back((*o.elements)[k]);
    return res;
  }

 private:
  using Word = BoolMatrix::Word;

  static Word bit(int j) { return Word{1} << (j % 64); }
  static bool test(const Word* row, int j) { return (row[static_cast<std::size_t>(j) / 64] & bit(j)) != 0; }
  static void mark(Word* row, int j) { row[static_cast<std::size_t>(j) / 64] |= bit(j); }
  // The bits of j's word from j on.
  static Word from_bit(int j) { return ~Word{0} << (j % 64); }
  // The bits of word w that stand for elements.
  static Word valid_bits(const t& o, std::size_t w) {
    const int rest = o.size - static_cast<int>(w) * 64;
    return rest >= 64 ? ~Word{0} : (Word{1} << rest) - 1;
  }

  template <class F>
  static void for_each_bit(const Word* row, std::size_t words, F&& f) {
    for (std::size_t w = 0; w < words; ++w) {
      for (Word x = row[w]; x != 0; x &= x - 1) f(static_cast<int>(w) * 64 + std::countr_zero(x));
    }
  }

  static std::vector<int> zeros(int n) { return std::vector<int>(static_cast<std::size_t>(n), 0); }

  static void decide(t& o, int i, int j, Comparison::t c) {
    switch (c) {
      case Comparison::Gt:
        propagate(o, i, j);
        break;
      case Comparison::Lt:
        propagate(o, j, i);
        break;
      case Comparison::Eq:
        propagate(o, i, j);
        propagate(o, j, i);
        break;
      case Comparison::Incomparable:
        break;
    }
  }

  // Makes element i greater than element j and closes transitively: every element
  // at or above i becomes greater than every element at or below j (never itself).
  // Only the cells not yet set are written, in both matrices, walking the smaller
  // of the two sides.
  static void propagate(t& o, int i, int j) {
    TAVRIN_ASSERT(i != j);
    if (test(o.matrix.row(i), j)) return;
    if (o.n_above[static_cast<std::size_t>(i)] <= o.n_below[static_cast<std::size_t>(j)]) {
      join(o.matrix, o.n_below, o.above, o.n_above, i, j);
    } else {
      join(o.above, o.n_above, o.matrix, o.n_below, j, i);
    }
  }

  // For every k in row i of mt plus i itself: sets in row k of m every cell of
  // row j of m plus j (but k), and marks k in row l of mt, m's transpose, for every
  // cell (k, l) newly set. Neither source row changes on the way: row i of mt
  // gains only cells (i, k) already set, and row j of m, when walked, only its own.
  static void join(BoolMatrix& m, std::vector<int>& m_count, BoolMatrix& mt, std::vector<int>& mt_count, int i, int j) {
    const std::size_t words = m.words_per_row();
    const std::size_t jw = static_cast<std::size_t>(j) / 64;
    const Word* to = m.row(j);
    auto add = [&](int k) {
      Word* r = m.row(k);
      if (test(r, j)) return;  // closed: row k already covers row j
      const std::size_t kw = static_cast<std::size_t>(k) / 64;
      int added = 0;
      for (std::size_t w = 0; w < words; ++w) {
        Word fresh = (w == jw ? to[w] | bit(j) : to[w]) & ~r[w];
        if (fresh == 0) continue;
        if (w == kw) fresh &= ~bit(k);
        r[w] |= fresh;
        for (; fresh != 0; fresh &= fresh - 1) {
          const int l = static_cast<int>(w) * 64 + std::countr_zero(fresh);
          mark(mt.row(l), k);
          ++mt_count[static_cast<std::size_t>(l)];
          ++added;
        }
      }
      m_count[static_cast<std::size_t>(k)] += added;
    };
    add(i);
    for_each_bit(mt.row(i), words, add);
  }

  static void add_new(Table& table, std::vector<elt>& elements, const std::vector<elt>& l) {
    for (const elt& x : l) {
      if (table.emplace(x, static_cast<int>(elements.size())).second) elements.push_back(x);
    }
  }

  static int index(const t& o, const elt& x) {
    auto it = o.table->find(x);
    if (it == o.table->end()) throw NotFound();
    return it->second;
  }

  static Comparison::t relation(const t& o, int i, int j) {
    bool gt = test(o.matrix.row(i), j);
    bool lt = test(o.above.row(i), j);
    if (gt && lt) return Comparison::Eq;
    if (gt) return Comparison::Gt;
    if (lt) return Comparison::Lt;
    return Comparison::Incomparable;
  }

  // The first pair (i, j), i < j, set both ways or neither: in row i these are the
  // clear bits of matrix row i xor above row i.
  static Details check_is_total(const t& o) {
    for (int i = 0; i < o.size; ++i) {
      const Word* gt = o.matrix.row(i);
      const Word* lt = o.above.row(i);
      for (std::size_t w = static_cast<std::size_t>(i + 1) / 64; static_cast<int>(w) * 64 < o.size; ++w) {
        Word bad = ~(gt[w] ^ lt[w]) & valid_bits(o, w);
        if (w == static_cast<std::size_t>(i + 1) / 64) bad &= from_bit(i + 1);
        if (bad == 0) continue;
        const int j = static_cast<int>(w) * 64 + std::countr_zero(bad);
        auto tag = test(gt, j) ? Details::eq : Details::unordered;
        return Details{tag, std::make_pair((*o.elements)[i], (*o.elements)[j])};
      }
    }
    return Details{Details::total, std::nullopt};
  }
};

}  // namespace tavrin::PartialOrder
