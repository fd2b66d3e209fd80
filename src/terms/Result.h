// The outcome of reading, typing, running provers and reading proofs: a value or an
// error message.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "src/terms/Exn.h"

namespace tavrin {

template <class T>
class result {
 public:
  static result Ok(T v) { return result(std::in_place_index<0>, std::move(v)); }
  static result Error(std::string msg) { return result(std::in_place_index<1>, std::move(msg)); }

  bool ok() const { return v_.index() == 0; }
  const T& value() const {
    TAVRIN_ASSERT(ok());
    return std::get<0>(v_);
  }
  T& value() {
    TAVRIN_ASSERT(ok());
    return std::get<0>(v_);
  }
  const std::string& error() const {
    TAVRIN_ASSERT(!ok());
    return std::get<1>(v_);
  }

 private:
  template <size_t I, class V>
  result(std::in_place_index_t<I> i, V&& v) : v_(i, std::forward<V>(v)) {}
  std::variant<T, std::string> v_;
};

}  // namespace tavrin
