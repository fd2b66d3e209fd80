// The vontra driver: options, input, preprocessing, the chosen mode and the report.
#pragma once

#include "solver/state.h"
#include "zdd/Manager.h"

namespace vontra {

// Runs the whole program and returns its exit status.
int vontra_main(int argc, const char* const* argv);

// A self-test of the manager's conventions on a separate four-variable manager.
void checkcheck(Run& run);
// The graph of one diagram, on standard output.
void print_zdd(ddk::Manager& m, ddk::NodeId s);

}  // namespace vontra
