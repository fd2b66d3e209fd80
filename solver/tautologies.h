// The clauses of a set that hold both literals of some variable.
#pragma once

#include "zdd/Manager.h"

namespace vontra {

using ddk::Manager;
using ddk::NodeId;

// Unreferenced; kNull when memory ran out.
NodeId tautologies(Manager& m, NodeId s);

}  // namespace vontra
