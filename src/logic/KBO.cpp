/*
 * Holds the single instantiation that the header's extern template declaration relies on.
 */
#include "src/logic/KBO.h"

namespace tavrin::KBO {

template struct Make<Precedence::Default>;

}  // namespace tavrin::KBO
