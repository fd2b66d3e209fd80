/*
 * Compiles the KBO templates for the default precedence in this one source.
 */
#include "src/base/KBO.h"

namespace tavrin::KBO {

template struct Make<Precedence::Default>;

}  // namespace tavrin::KBO
