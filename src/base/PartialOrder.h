// Mutable strict partial orders over a fixed finite set of elements, decided step
// by step: each comparison given to `enrich` decides only the pairs that are still
// open, and every decision is closed transitively at once, so earlier comparisons win.
//
// Element traits E, as used by Make<E>:
//   using t = ...;                                  // copyable element type
//   static bool eq(const t&, const t&);             // equality
//   static std::size_t hash(const t&);              // equal elements hash alike
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "src/base/Comparison.h"
#include "src/base/Exn.h"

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
  // never set. Copies share the immutable table and element array.
  struct t {
    std::shared_ptr<const Table> table;
    std::shared_ptr<const std::vector<elt>> elements;
    bool total;
    int size;
    BoolMatrix matrix;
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
    return t{std::move(table), std::move(elements), false, n, BoolMatrix(n, n)};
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
    t res{std::move(table), std::move(elements), false, n, BoolMatrix(n, n)};
    BoolMatrix::transfer(o.matrix, res.matrix);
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
  template <class Cmp>
  static void enrich(t& o, Cmp&& cmp) {
    if (o.total) return;
    for (int i = 0; i < o.size; ++i) {
      for (int j = i + 1; j < o.size; ++j) {
        if (o.matrix.get(i, j) || o.matrix.get(j, i)) continue;
        switch (cmp((*o.elements)[i], (*o.elements)[j])) {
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
      for (int j = 0; j < o.size; ++j) {
        if (i != j && o.matrix.get(i, j)) found.emplace_back((*o.elements)[i], (*o.elements)[j]);
      }
    }
    return std::vector<std::pair<elt, elt>>(found.rbegin(), found.rend());
  }

  // The elements, greatest first, by a stable insertion sort: an element moves in
  // front of an earlier one only when it is strictly greater, so equal and
  // incomparable elements keep their index order.
  static std::vector<elt> elements(const t& o) {
    std::vector<int> order;
    for (int k = 0; k < o.size; ++k) {
      std::size_t pos = order.size();
      while (pos > 0 && Comparison::to_total(relation(o, order[pos - 1], k)) < 0) --pos;
      order.insert(order.begin() + static_cast<std::ptrdiff_t>(pos), k);
    }
    std::vector<elt> res;
    res.reserve(order.size());
    for (int k : order) res.push_back((*o.elements)[k]);
    return res;
  }

 private:
  // Makes element i greater than element j and closes transitively: every element
  // at or above i becomes greater than every element at or below j (never itself).
  static void propagate(t& o, int i, int j) {
    TAVRIN_ASSERT(i != j);
    BoolMatrix& m = o.matrix;
    if (m.get(i, j)) return;
    const std::size_t words = m.words_per_row();
    std::vector<BoolMatrix::Word> below(m.row(j), m.row(j) + words);
    below[static_cast<std::size_t>(j) / 64] |= BoolMatrix::Word{1} << (j % 64);
    for (int k = 0; k < o.size; ++k) {
      if (k != i && !m.get(k, i)) continue;
      BoolMatrix::Word* r = m.row(k);
      for (std::size_t w = 0; w < words; ++w) r[w] |= below[w];
      r[static_cast<std::size_t>(k) / 64] &= ~(BoolMatrix::Word{1} << (k % 64));
    }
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
    bool gt = o.matrix.get(i, j);
    bool lt = o.matrix.get(j, i);
    if (gt && lt) return Comparison::Eq;
    if (gt) return Comparison::Gt;
    if (lt) return Comparison::Lt;
    return Comparison::Incomparable;
  }

  static Details check_is_total(const t& o) {
    for (int i = 0; i < o.size; ++i) {
      for (int j = i + 1; j < o.size; ++j) {
        bool gt = o.matrix.get(i, j);
        bool lt = o.matrix.get(j, i);
        if (gt != lt) continue;
        auto tag = gt ? Details::eq : Details::unordered;
        return Details{tag, std::make_pair((*o.elements)[i], (*o.elements)[j])};
      }
    }
    return Details{Details::total, std::nullopt};
  }
};

}  // namespace tavrin::PartialOrder
