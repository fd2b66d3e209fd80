// The formula module's start-up values and node builders, shared by its sources.
#pragma once

#include <cstdint>
#include <span>

#include "src/base/Formula.h"
#include "src/base/UtilProfile.h"

namespace tavrin::Formula::FO::detail {

struct State {
  Util::profiler* simplify_prof = nullptr;
  t prop;
  t true_;
  t false_;
  std::int64_t simplified = 0;  // the flag bit of simplified formulas
};

State& state();

// A connective node of type prop over args.
t node(Symbol::t s, std::span<const t> args);
// A binder of type prop over a body in de Bruijn form.
t binder(Symbol::t s, Type::t ty, t body);

}  // namespace tavrin::Formula::FO::detail
