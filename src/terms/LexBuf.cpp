#include "src/terms/LexBuf.h"

#include <unordered_set>

namespace tavrin {

namespace {
const std::string* intern(std::string_view name) {
  // Never freed: locations may outlive every buffer.
  static auto* names = new std::unordered_set<std::string>();
  return &*names->emplace(name).first;
}
}  // namespace

FileName::FileName() : FileName(std::string_view()) {}

FileName::FileName(std::string_view name) : p_(intern(name)) {}

}  // namespace tavrin
