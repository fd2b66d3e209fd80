/*
 * Packs a boolean matrix into one flat array of 64-bit words, each row starting on its own word.
 */
#include "src/logic/PartialOrder.h"

#include "src/terms/Exn.h"

namespace tavrin::PartialOrder {

// Columns round up to whole words, so 65 columns take 2 words per row.
BoolMatrix::BoolMatrix(int rows, int cols)
    : rows_(rows), cols_(cols), words_((static_cast<std::size_t>(cols) + 63) / 64) {
  TAVRIN_ASSERT(rows >= 0 && cols >= 0);
  cells_.assign(static_cast<std::size_t>(rows) * words_, 0);
}

std::size_t BoolMatrix::idx(int i, int j) const {
  // Without the column check, j = 70 of 65 columns would land on a padding bit.
  if (i < 0 || j < 0 || i >= rows_ || j >= cols_) throw InvalidArgument("index out of bounds");
  return static_cast<std::size_t>(i) * words_ + static_cast<std::size_t>(j) / 64;
}

bool BoolMatrix::get(int i, int j) const { return (cells_[idx(i, j)] >> (j % 64)) & 1; }

void BoolMatrix::set(int i, int j) { cells_[idx(i, j)] |= Word{1} << (j % 64); }

void BoolMatrix::transfer(const BoolMatrix& source, BoolMatrix& target) {
  TAVRIN_ASSERT(source.rows_ <= target.rows_ && source.cols_ <= target.cols_);
  for (int i = 0; i < source.rows_; ++i) {
    const Word* from = source.row(i);
    Word* to = target.row(i);
    // A bit's place depends only on its column, so rows of different widths merge unshifted.
    for (std::size_t w = 0; w < source.words_; ++w) to[w] |= from[w];
  }
}

}  // namespace tavrin::PartialOrder
