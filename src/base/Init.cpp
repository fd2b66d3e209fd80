#include "src/base/Init.h"

namespace tavrin {

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  // Module start-up steps, in dependency order, are called here.
}

}  // namespace tavrin
