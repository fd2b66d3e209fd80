// The vontra driver: options, input, preprocessing, the chosen mode and the report.
#pragma once

namespace vontra {

// Runs the whole program and returns its exit status.
int vontra_main(int argc, const char* const* argv);

}  // namespace vontra
