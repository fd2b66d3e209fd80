#include "src/logic/Init.h"

#include "src/logic/Cnf.h"
#include "src/terms/FOTerm.h"
#include "src/logic/Formula.h"
#include "src/terms/HOTerm.h"
#include "src/terms/Options.h"
#include "src/logic/Ordering.h"
#include "src/logic/Precedence.h"
#include "src/terms/ScopedTerm.h"
#include "src/terms/Signature.h"
#include "src/logic/Skolem.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"
#include "src/logic/TypeInference.h"
#include "src/logic/Unif.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilProfile.h"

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
