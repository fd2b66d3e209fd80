// Test helpers for typing: the built-in types and a short notation for untyped trees.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "src/terms/PrologTerm.h"
#include "src/terms/Symbol.h"
#include "src/terms/Type.h"

namespace test_support {

inline tavrin::Type::t ty_i() { return tavrin::Type::TPTP::i(); }
inline tavrin::Type::t ty_o() { return tavrin::Type::TPTP::o(); }
inline tavrin::Type::t ty_int() { return tavrin::Type::TPTP::int_(); }
inline tavrin::Symbol::t sym(const std::string& s) { return tavrin::Symbol::of_string(s); }

// The constant, the variable and the application named s.
inline tavrin::PrologTerm::t c(const std::string& s) { return tavrin::PrologTerm::const_(sym(s)); }
inline tavrin::PrologTerm::t v(const std::string& s) { return tavrin::PrologTerm::var(s); }
inline tavrin::PrologTerm::t ap(const std::string& f, std::vector<tavrin::PrologTerm::t> args) {
  return tavrin::PrologTerm::app(c(f), std::move(args));
}

}  // namespace test_support
