/*
 * Keeps the debug section in a file-local pointer that init must set before section is called,
 * which section asserts.
 */
#include "src/logic/Precedence.h"

namespace tavrin::Precedence {

namespace {
Util::Section::t* precedence_section = nullptr;
}  // namespace

Util::Section::t& section() {
  TAVRIN_ASSERT(precedence_section != nullptr);
  return *precedence_section;
}

void init() { precedence_section = &Util::Section::make("precedence", Util::Section::tavrin()); }

}  // namespace tavrin::Precedence
