/*
 * Supplies the single explicit instantiation that the header's extern template declaration relies
 * on.
 */
#include "src/logic/RPO6.h"

namespace tavrin::RPO6 {

template struct Make<Precedence::Default>;

}  // namespace tavrin::RPO6
