#include "src/base/Init.h"

#include "src/base/UtilDebug.h"

namespace tavrin {

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  // Module start-up steps, in dependency order.
  Util::init_debug();
}

}  // namespace tavrin
