// Explicit start-up of the toolkit. Each module initialises its own state in a fixed
// order, which fixes the identity numbers of the symbols and terms made before any
// input is read. Call once, first thing in main (tests call it from their main).
#pragma once

namespace tavrin {

void init();

}  // namespace tavrin
