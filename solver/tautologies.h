// The clauses of a set that hold both literals of some variable.
#pragma once

#include "zdd/Manager.h"

namespace vontra {

// Relies on each variable's positive literal lying directly above its
// negative one. Unreferenced; kNull on memory out.
ddk::NodeId tautologies(ddk::Manager& m, ddk::NodeId s);

}  // namespace vontra
