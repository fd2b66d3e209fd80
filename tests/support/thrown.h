// Test helper: the printed form of the toolkit exception that a call throws.
#pragma once

#include <functional>
#include <string>

#include "src/terms/Exn.h"

namespace test_support {

// The printed form of what f throws, or "none" when it returns.
inline std::string thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const tavrin::Exception& e) {
    return e.printed();
  }
  return "none";
}

}  // namespace test_support
