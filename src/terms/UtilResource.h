// Work run around an operating-system resource that is released afterwards:
// finalisers, file locks, files opened for reading or writing, and external
// commands fed through pipes.
//
// Channels are stdio streams. An input/output error is a `SysError`: `slurp`
// raises it on a read error, and `with_input`/`with_output` turn it (and a
// failed open, a write error left on the stream, a failed close) into an absent
// result.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/terms/Exn.h"
#include "src/terms/Result.h"

namespace tavrin::Util {

namespace resource_detail {

// The value type of a body: its result, or std::monostate for a void body.
template <class F, class... A>
using Value = std::conditional_t<std::is_void_v<std::invoke_result_t<F, A...>>, std::monostate,
                                 std::invoke_result_t<F, A...>>;

template <class F, class... A>
Value<F, A...> call(F& f, A... a) {
  if constexpr (std::is_void_v<std::invoke_result_t<F, A...>>) {
    f(a...);
    return std::monostate{};
  } else {
    return f(a...);
  }
}

// Lock and unlock the whole of an open file; raise SysError naming the file.
int open_lock_file(const std::string& name);
void unlock_close(int fd);

std::FILE* open_or_null(const std::string& name, const char* mode);
// Closes the stream; false when a write error was pending or closing failed.
bool close_checked(std::FILE* f);

// f's result on an opened stream (none for a null stream, an input/output error
// or a failed close); the stream is closed in every case.
template <class F>
std::optional<Value<F, std::FILE*>> run_on(std::FILE* s, F& f) {
  if (s == nullptr) return std::nullopt;
  std::optional<Value<F, std::FILE*>> v;
  try {
    v.emplace(call(f, s));
  } catch (const SysError&) {
    std::fclose(s);
    return std::nullopt;
  } catch (...) {
    std::fclose(s);
    throw;
  }
  if (!close_checked(s)) return std::nullopt;
  return v;
}

}  // namespace resource_detail

// Runs f, then h, and returns f's result. If f raises, h runs and the exception
// is raised again. h runs under the same handler as f: if h raises after f
// returned, h runs a second time before its exception propagates.
template <class H, class F>
auto finally(H h, F f) -> decltype(f()) {
  try {
    if constexpr (std::is_void_v<decltype(f())>) {
      f();
      h();
    } else {
      auto r = f();
      h();
      return r;
    }
  } catch (...) {
    h();
    throw;
  }
}

// Runs f while holding an exclusive advisory lock on the whole file `name`
// (created with mode 0644 if missing, never truncated). Failures to open or lock
// raise SysError before f runs; the lock is released and the file closed when f
// returns or raises.
template <class F>
auto with_lock_file(const std::string& name, F f) -> decltype(f()) {
  const int fd = resource_detail::open_lock_file(name);
  return finally([fd] { resource_detail::unlock_close(fd); }, f);
}

// f's result on the file opened for reading, or none when the file cannot be
// opened or f fails with an input/output error. Other exceptions pass through;
// the file is closed in every case.
template <class F>
auto with_input(const std::string& name, F f) -> std::optional<resource_detail::Value<F, std::FILE*>> {
  return resource_detail::run_on(resource_detail::open_or_null(name, "re"), f);
}

// f's result on the file opened for writing (created with mode 0666 under the
// umask, truncated if present), or none when the file cannot be created, f fails
// with an input/output error, or the stream cannot be flushed and closed.
template <class F>
auto with_output(const std::string& name, F f) -> std::optional<resource_detail::Value<F, std::FILE*>> {
  return resource_detail::run_on(resource_detail::open_or_null(name, "we"), f);
}

// The rest of the stream as one string, read in blocks of 128 bytes.
// A read error raises SysError.
std::string slurp(std::FILE* in);

// Runs "/bin/sh -c command" with `input` on its standard input and returns
// everything it wrote on its standard output; its standard error is ours and its
// exit status is ignored. Input is fed and output drained together, so a command
// that writes before reading all its input cannot deadlock; a command that stops
// reading ends the feeding (SIGPIPE is ignored during the call, the command
// itself keeps our disposition). The command is always waited for. A failed
// system call (pipes, start, poll, wait) gives Error with the system's message;
// a read or write error on the pipes raises SysError.
result<std::string> popen(const std::string& command, const std::string& input);

// What a command run by popen_status left behind.
struct command_run {
  std::string output;      // everything read from its standard output
  int status = 0;          // the shell's wait status (as waitpid gives it)
  bool timed_out = false;  // the deadline passed and the command's group was killed
};

// popen's sibling for commands that may misbehave: the same shell, pipes and
// feeding, but the shell runs as the leader of a process group of its own and
// its wait status is returned. When `deadline` (seconds) passes, the whole group
// is killed. Once the shell has ended, whatever still holds its output (a
// leftover descendant) gets at most one second more to close it; then the group
// is killed and the output read so far is the result. EPIPE ends the feeding; a
// failed system call gives Error with the system's message, and a read or write
// error on the pipes raises SysError.
result<command_run> popen_status(const std::string& command, const std::string& input,
                                 std::optional<double> deadline = std::nullopt);

}  // namespace tavrin::Util
