// The vontra driver: options, input, preprocessing, the chosen mode and the report.
#pragma once

#include "zdd/Manager.h"

namespace vontra {

// Runs the whole program and returns its exit status.
int vontra_main(int argc, const char* const* argv);

// A self-test of the manager's conventions on a separate four-variable manager.
void checkcheck();
// The graph of one diagram of the run's manager, on standard output.
void print_zdd(ddk::NodeId s);

}  // namespace vontra
