// A small term-building notation for scoped-term tests: first-order terms over one
// base type, with variables, bound variables and binders.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "src/terms/ScopedTerm.h"
#include "src/terms/Symbol.h"

namespace scoped_fixture {

namespace ST = tavrin::ScopedTerm;
using ST::t;

inline tavrin::Symbol::t sym(const std::string& name) { return tavrin::Symbol::of_string(name); }
inline tavrin::Symbol::t forall_sym() { return tavrin::Symbol::Base::forall; }

inline constexpr ST::Kind::t K = ST::Kind::FOTerm;

// The base type "i".
inline t iota() { return ST::const_(ST::Kind::Type, ST::tType(), sym("i")); }
// A type constant.
inline t tcon(const std::string& name) { return ST::const_(ST::Kind::Type, ST::tType(), sym(name)); }
inline t c(const std::string& name) { return ST::const_(K, iota(), sym(name)); }
inline t x(std::int64_t i) { return ST::var(K, iota(), i); }
inline t b(std::int64_t i) { return ST::bvar(K, iota(), i); }
inline t f(const std::string& name, std::vector<t> args) { return ST::app(K, iota(), c(name), args); }
inline t all(t body) { return ST::bind(K, iota(), iota(), forall_sym(), body); }

// The number of terms made so far: the identity number the next new term gets.
inline std::int64_t next_id() { return ST::hashcons_stats().entries; }

// The printed form of what f throws: "assert" for an internal assertion, "none" when
// it returns.
inline std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const tavrin::AssertFailure&) {
    return "assert";
  } catch (const tavrin::Exception& e) {
    return e.printed();
  }
  return "none";
}

}  // namespace scoped_fixture
