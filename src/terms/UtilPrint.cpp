/*
 * Writes formatted buffers to a stream and words source positions, with columns counted from 0.
 */
#include "src/terms/UtilPrint.h"

namespace tavrin::Util {

void write_all(std::FILE* out, const Buffer& b) {
  if (!b.empty()) std::fwrite(b.data(), 1, b.size(), out);
}

std::string pp_pos(const SourcePos& p) { return Util::sprintf("line %d, column %d", p.line, p.cnum - p.bol); }

}  // namespace tavrin::Util
