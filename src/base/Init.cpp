#include "src/base/Init.h"

#include "src/base/Cnf.h"
#include "src/base/FOTerm.h"
#include "src/base/Formula.h"
#include "src/base/HOTerm.h"
#include "src/base/Options.h"
#include "src/base/Ordering.h"
#include "src/base/Precedence.h"
#include "src/base/ScopedTerm.h"
#include "src/base/Signature.h"
#include "src/base/Skolem.h"
#include "src/base/Symbol.h"
#include "src/base/Type.h"
#include "src/base/TypeInference.h"
#include "src/base/Unif.h"
#include "src/base/UtilDebug.h"
#include "src/base/UtilProfile.h"

namespace tavrin {

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  // Module start-up steps, in dependency order. Hashcons has no module state: each
  // instance makes its default table at its owner's start-up.
  Util::init_debug();
  Util::init_profile();
  Symbol::init();
  ScopedTerm::init();
  Type::init();
  FOTerm::init();
  HOTerm::init();
  Formula::FO::init();
  Signature::init();
  // Substs keeps no start-up state.
  Unif::init();
  Skolem::init();
  Cnf::init();
  Precedence::init();
  Ordering::init();
  // The option table lists the debug sections made so far; Sourced starts next, the
  // type inference last.
  Options::init();
  TypeInference::init();
}

}  // namespace tavrin
