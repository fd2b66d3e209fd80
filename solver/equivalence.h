// Equivalence constraints read off the shape of a clause diagram: chains of
// literals tied by exclusive or, whose k literals make 2^(k-1) clauses, found
// as a forest whose root-to-leaf paths are the constraints.
#pragma once

#include "solver/state.h"

namespace vontra {

// Prints "Trouvés : %d Equivalency clauses (%g CNF clauses)" for the forest
// found in s, writes it to "equivalence.dot" in the current directory and
// ends the run with status 0 (1 when the file cannot be written).
[[noreturn]] void rechercheEquivalences(Run& run, NodeId s);

}  // namespace vontra
