// The toolkit's exceptions. Every exception has a printed form, the text that the
// outermost handler writes after "Fatal error: exception ": the printed name, then
// the payload in parentheses and double quotes when it carries a text.
#pragma once

#include <exception>
#include <string>

namespace tavrin {

class Exception : public std::exception {
 public:
  Exception(std::string name, std::string text, bool has_text);
  const char* what() const noexcept override { return text_.c_str(); }
  // The payload text ("" when the exception carries none).
  const std::string& text() const { return text_; }
  const std::string& name() const { return name_; }
  // "Name" or "Name(\"text\")".
  virtual std::string printed() const;
  // The call stack where the exception was made, one frame a line; empty unless
  // backtraces were recorded then.
  const std::string& backtrace() const { return backtrace_; }

 private:
  std::string name_;
  std::string text_;
  bool has_text_;
  std::string backtrace_;
};

// Whether exceptions made from now on record their call stack (the option "-bt").
void record_backtrace(bool on);
bool backtrace_status();

// A general failure with a text.
class Failure : public Exception {
 public:
  explicit Failure(std::string msg) : Exception("Failure", std::move(msg), true) {}
};

// An invalid-argument error with a text.
class InvalidArgument : public Exception {
 public:
  explicit InvalidArgument(std::string msg) : Exception("Invalid_argument", std::move(msg), true) {}
};

// A missing key; carries no text.
class NotFound : public Exception {
 public:
  NotFound() : Exception("Not_found", "", false) {}
};

// A violated internal precondition, carrying the source position of the check
// (the column is 0 unless a check names one).
class AssertFailure : public Exception {
 public:
  AssertFailure(const char* file, int line, const char* cond, int column = 0);
  std::string printed() const override;
  const std::string& file() const { return file_; }
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  std::string file_;
  int line_;
  int column_;
};

class DivisionByZero : public Exception {
 public:
  DivisionByZero() : Exception("Division_by_zero", "", false) {}
};

// A failed system call, with the system's message.
class SysError : public Exception {
 public:
  explicit SysError(std::string msg) : Exception("Sys_error", std::move(msg), true) {}
};

// The toolkit cannot go on with what the program asked for (a resource limit
// refused). The program's outermost handler writes the text and a line break on
// standard error, as they are, and exits with the status.
class Fatal : public Exception {
 public:
  Fatal(std::string msg, int status) : Exception("Fatal", std::move(msg), true), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

class OutOfMemory : public Exception {
 public:
  OutOfMemory() : Exception("Out_of_memory", "", false) {}
};

// A module's own exception without payload, printed by its registered name
// (for example "LitFun.Tautology_detected_in_NF").
class NamedException : public Exception {
 public:
  explicit NamedException(std::string name) : Exception(std::move(name), "", false) {}
};

// The printed form of any exception that reaches an outermost handler.
std::string printed_form(const std::exception& e);

}  // namespace tavrin

// Internal invariant check: always evaluated, always throws on failure.
#define TAVRIN_ASSERT(cond)                                         \
  do {                                                              \
    if (!(cond)) throw ::tavrin::AssertFailure(__FILE__, __LINE__, #cond); \
  } while (0)
