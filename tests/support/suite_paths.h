// Where the tests find the source tree (fixtures) and the build tree (programs),
// fixed when the tests are configured.
#pragma once

#include <string>

namespace suite_test {

inline std::string source_dir() { return SUITE_SOURCE_DIR_PATH; }
inline std::string binary_dir() { return SUITE_BINARY_DIR_PATH; }

}  // namespace suite_test
