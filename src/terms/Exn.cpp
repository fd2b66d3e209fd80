#include "src/terms/Exn.h"

#include <execinfo.h>

#include <cstdlib>
#include <new>

namespace tavrin {

namespace {
bool recording = false;

std::string current_stack() {
  void* frames[64];
  const int n = ::backtrace(frames, 64);
  char** names = ::backtrace_symbols(frames, n);
  std::string out;
  // Frame 0 is this function and frame 1 the constructor.
  for (int i = 2; i < n; ++i) {
    out += names != nullptr ? names[i] : "?";
    out += '\n';
  }
  std::free(names);
  return out;
}
}  // namespace

void record_backtrace(bool on) { recording = on; }
bool backtrace_status() { return recording; }

Exception::Exception(std::string name, std::string text, bool has_text)
    : name_(std::move(name)), text_(std::move(text)), has_text_(has_text) {
  if (recording) backtrace_ = current_stack();
}

namespace {
// s in double quotes, with a backslash before each backslash and double quote; line
// feed, tab and carriage return as \n, \t and \r; other control bytes and DEL as a
// backslash and three decimal digits; every other byte as it is.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 32 || c == 127) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\%03u", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}
}  // namespace

std::string Exception::printed() const {
  if (!has_text_) return name_;
  return name_ + "(" + quoted(text_) + ")";
}

AssertFailure::AssertFailure(const char* file, int line, const char* cond, int column)
    : Exception("Assert_failure", std::string("assertion failed: ") + cond, true),
      file_(file),
      line_(line),
      column_(column) {}

std::string AssertFailure::printed() const {
  return "Assert_failure(\"" + file_ + "\", " + std::to_string(line_) + ", " + std::to_string(column_) + ")";
}

std::string printed_form(const std::exception& e) {
  if (auto* te = dynamic_cast<const Exception*>(&e)) return te->printed();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "Out_of_memory";
  return std::string("Failure(") + quoted(e.what()) + ")";
}

}  // namespace tavrin
