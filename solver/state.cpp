/*
 * Wraps fresh node ids in handles, ending the run on a null one.
 */
#include "solver/state.h"

#include <cstdio>

#include "solver/global.h"

namespace vontra {

void internal_error(const ddk::Manager* m) {
  // Flushed first so that earlier output precedes the message.
  std::fflush(stdout);
  std::fprintf(stderr, "Internal Error(%d).\n", m ? m->errorCode() : ddk::kMemoryOut);
  terminate_run(1);
}

Zdd own(ddk::Manager& m, NodeId fresh) {
  if (fresh == ddk::kNull) internal_error(&m);
  return Zdd(m, fresh);
}

Zdd Run::own(NodeId fresh) const { return vontra::own(*manager, fresh); }

}  // namespace vontra
