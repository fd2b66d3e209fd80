#include "src/terms/UtilResource.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

extern char** environ;

namespace tavrin::Util {

namespace resource_detail {

namespace {

// A whole-file POSIX record lock from the current position to the end and beyond.
int set_lock(int fd, short type, int cmd) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_CUR;
  fl.l_start = 0;
  fl.l_len = 0;
  int r;
  do {
    r = fcntl(fd, cmd, &fl);
  } while (r == -1 && errno == EINTR);
  return r;
}

}  // namespace

int open_lock_file(const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw SysError(name + ": " + std::strerror(errno));
  if (set_lock(fd, F_WRLCK, F_SETLKW) != 0) {
    const int e = errno;
    close(fd);
    throw SysError(name + ": " + std::strerror(e));
  }
  return fd;
}

void unlock_close(int fd) {
  set_lock(fd, F_UNLCK, F_SETLK);
  close(fd);
}

std::FILE* open_or_null(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }

bool close_checked(std::FILE* f) {
  const bool had_error = std::ferror(f) != 0;
  return std::fclose(f) == 0 && !had_error;
}

}  // namespace resource_detail

std::string slurp(std::FILE* in) {
  std::string buf;
  buf.reserve(120);
  char block[128];
  for (;;) {
    const size_t n = std::fread(block, 1, sizeof block, in);
    buf.append(block, n);
    if (n < sizeof block) {
      if (std::ferror(in)) throw SysError(std::strerror(errno));
      return buf;
    }
  }
}

namespace {

// The descriptors and child of one popen call. Releasing closes every pipe end
// first, so that the child sees end of input and a closed output, then waits.
struct Pipes {
  int to_child_r = -1, to_child_w = -1, from_child_r = -1, from_child_w = -1;
  pid_t pid = -1;

  static void close_fd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  void close_all() {
    close_fd(to_child_r);
    close_fd(to_child_w);
    close_fd(from_child_r);
    close_fd(from_child_w);
  }
  // 0, or the error number of waitpid.
  int wait_child() {
    if (pid < 0) return 0;
    int status;
    pid_t r;
    do {
      r = waitpid(pid, &status, 0);
    } while (r == -1 && errno == EINTR);
    pid = -1;
    return r == -1 ? errno : 0;
  }
  ~Pipes() {
    close_all();
    wait_child();
  }
};

// SIGPIPE ignored for the lifetime of the guard, so that writing to a command
// that stopped reading gives EPIPE instead of killing us.
struct SigpipeIgnored {
  struct sigaction old {};
  SigpipeIgnored() {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    sigaction(SIGPIPE, &ign, &old);
  }
  ~SigpipeIgnored() { sigaction(SIGPIPE, &old, nullptr); }
  bool was_ignored() const { return (old.sa_flags & SA_SIGINFO) == 0 && old.sa_handler == SIG_IGN; }
};

int set_nonblocking(int fd) {
  const int fl = fcntl(fd, F_GETFL);
  if (fl == -1 || fcntl(fd, F_SETFL, fl | O_NONBLOCK) == -1) return errno;
  return 0;
}

// Starts /bin/sh -c command with the given standard input and output; 0 or an
// error number. The child gets SIGPIPE's disposition from before the call and,
// with own_group, leads a new process group.
int spawn_shell(const std::string& command, Pipes& p, bool keep_sigpipe_ignored, bool own_group = false) {
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  if (int e = posix_spawn_file_actions_init(&fa)) return e;
  if (int e = posix_spawnattr_init(&attr)) {
    posix_spawn_file_actions_destroy(&fa);
    return e;
  }
  int e = posix_spawn_file_actions_adddup2(&fa, p.to_child_r, STDIN_FILENO);
  if (e == 0) e = posix_spawn_file_actions_adddup2(&fa, p.from_child_w, STDOUT_FILENO);
  if (e == 0 && !keep_sigpipe_ignored) {
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    e = posix_spawnattr_setsigdefault(&attr, &def);
  }
  if (e == 0 && own_group) e = posix_spawnattr_setpgroup(&attr, 0);
  if (e == 0) {
    short flags = 0;
    if (!keep_sigpipe_ignored) flags |= POSIX_SPAWN_SETSIGDEF;
    if (own_group) flags |= POSIX_SPAWN_SETPGROUP;
    e = posix_spawnattr_setflags(&attr, flags);
  }
  if (e == 0) {
    char sh[] = "/bin/sh", dash_c[] = "-c";
    std::string cmd = command;
    char* argv[] = {sh, dash_c, cmd.data(), nullptr};
    e = posix_spawn(&p.pid, "/bin/sh", &fa, &attr, argv, environ);
    if (e != 0) p.pid = -1;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  return e;
}

// Feeds input and drains output together until the output ends. 0, or the error
// number of a failed poll; read and write errors raise SysError.
int pump(Pipes& p, const std::string& input, std::string& output) {
  size_t sent = 0;
  if (input.empty()) Pipes::close_fd(p.to_child_w);
  char block[65536];
  while (p.from_child_r >= 0) {
    struct pollfd fds[2];
    nfds_t n = 0;
    fds[n++] = {p.from_child_r, POLLIN, 0};
    if (p.to_child_w >= 0) fds[n++] = {p.to_child_w, POLLOUT, 0};
    if (poll(fds, n, -1) == -1) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 2 && fds[1].revents != 0) {
      const ssize_t w = write(p.to_child_w, input.data() + sent, input.size() - sent);
      if (w >= 0) {
        sent += static_cast<size_t>(w);
      } else if (errno == EPIPE) {
        sent = input.size();  // the command stopped reading
      } else if (errno != EAGAIN && errno != EINTR) {
        throw SysError(std::strerror(errno));
      }
      if (sent == input.size()) Pipes::close_fd(p.to_child_w);
    }
    if (fds[0].revents != 0) {
      const ssize_t r = read(p.from_child_r, block, sizeof block);
      if (r > 0) {
        output.append(block, static_cast<size_t>(r));
      } else if (r == 0) {
        Pipes::close_fd(p.from_child_r);
      } else if (errno != EAGAIN && errno != EINTR) {
        throw SysError(std::strerror(errno));
      }
    }
  }
  return 0;
}

using Clock = std::chrono::steady_clock;

// A descriptor that becomes readable when the process ends, or -1 where the
// kernel has none (the pump then looks every 10 ms).
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Whether the process has ended. It is left unreaped, so that neither its id nor
// its group's can be given to another process while we may still signal the group.
bool has_ended(pid_t pid) {
  siginfo_t si{};
  int r;
  do {
    r = waitid(P_PID, static_cast<id_t>(pid), &si, WEXITED | WNOHANG | WNOWAIT);
  } while (r == -1 && errno == EINTR);
  return r == 0 && si.si_pid == pid;
}

// One popen_status child: its pipes, its end-of-life descriptor, and its group,
// which is killed if the run is left early (an exception while pumping) so that
// the final wait cannot hang.
struct GroupRun {
  Pipes p;
  int pidfd = -1;
  bool done = false;
  ~GroupRun() {
    if (!done && p.pid > 0) kill(-p.pid, SIGKILL);
    if (pidfd >= 0) close(pidfd);
  }
};

// Asks for huge pages over the whole 2 MiB pages inside [p, p + n), so that a long
// output takes a few hundred page faults rather than tens of thousands.
void advise_huge(void* p, size_t n) {
  constexpr uintptr_t huge = uintptr_t{1} << 21;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(p) + huge - 1) & ~(huge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(p) + n) & ~(huge - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// Output gathered in one anonymous mapping that grows by remapping its pages,
// never by copying them.
struct OutBuf {
  char* p = nullptr;
  size_t size = 0, cap = 0;
  OutBuf() = default;
  OutBuf(const OutBuf&) = delete;
  OutBuf& operator=(const OutBuf&) = delete;
  ~OutBuf() {
    if (p != nullptr) munmap(p, cap);
  }
  // Room for at least `want` more bytes after the end.
  char* room(size_t want) {
    if (cap - size < want) {
      const size_t n = std::max(cap * 2, size + want);
      void* q = p == nullptr ? mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : mremap(p, cap, n, MREMAP_MAYMOVE);
      if (q == MAP_FAILED) throw std::bad_alloc();
      p = static_cast<char*>(q);
      cap = n;
      if (cap >= (8u << 20)) advise_huge(p, cap);
    }
    return p + size;
  }
  // The bytes into `s`, copied in slices; each slice's pages are handed back as
  // soon as it is copied, so that the string's new pages can reuse them and a
  // long output never needs twice its size in fresh memory.
  void move_to(std::string& s) {
    constexpr size_t slice = size_t{1} << 21;
    s.clear();
    if (size == 0) return;
    s.reserve(size);
    if (size >= (8u << 20)) advise_huge(s.data(), size);
    // Slices end on the mapping's 2 MiB boundaries, so that no huge page is split.
    const uintptr_t base = reinterpret_cast<uintptr_t>(p);
    for (size_t at = 0; at < size;) {
      const size_t end = std::min(size, static_cast<size_t>(((base + at) / slice + 1) * slice - base));
      s.append(p + at, end - at);
      if (end < size) madvise(p + at, end - at, MADV_DONTNEED);
      at = end;
    }
  }
};

int poll_timeout_ms(Clock::time_point now, std::optional<Clock::time_point> limit) {
  if (!limit) return -1;
  if (*limit <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*limit - now).count();
  return static_cast<int>(std::min<long long>(ms, 1 << 30));
}

// Feeds input and drains output until the output has ended and the shell too,
// killing the group at the deadline, or once the shell has ended and the output
// stays open for another second. 0, or the error number of a failed poll.
int pump_bounded(GroupRun& g, const std::string& input, command_run& run,
                 std::optional<Clock::time_point> deadline) {
  Pipes& p = g.p;
  constexpr size_t block_size = 1 << 20;
  OutBuf out;
  size_t sent = 0;
  if (input.empty()) Pipes::close_fd(p.to_child_w);
  bool ended = false;
  std::optional<Clock::time_point> grace_end;
  const auto kill_group = [&] { kill(-p.pid, SIGKILL); };
  while (p.from_child_r >= 0 || !ended) {
    const auto now = Clock::now();
    if (deadline && !run.timed_out && now >= *deadline) {
      kill_group();
      run.timed_out = true;
      grace_end = now + std::chrono::seconds(1);  // for a holder outside the group
    }
    if (grace_end && now >= *grace_end) {
      kill_group();
      if (p.from_child_r < 0) {
        // The shell itself is past its time (it may have left the group).
        kill(p.pid, SIGKILL);
        grace_end.reset();
      }
      Pipes::close_fd(p.from_child_r);
      Pipes::close_fd(p.to_child_w);
      continue;
    }
    std::optional<Clock::time_point> limit = run.timed_out ? std::nullopt : deadline;
    if (grace_end && (!limit || *grace_end < *limit)) limit = grace_end;
    int timeout = poll_timeout_ms(now, limit);
    if (!ended && g.pidfd < 0 && (timeout < 0 || timeout > 10)) timeout = 10;

    struct pollfd fds[3];
    nfds_t n = 0;
    int out_i = -1, in_i = -1, end_i = -1;
    if (p.from_child_r >= 0) {
      out_i = static_cast<int>(n);
      fds[n++] = {p.from_child_r, POLLIN, 0};
    }
    if (p.to_child_w >= 0) {
      in_i = static_cast<int>(n);
      fds[n++] = {p.to_child_w, POLLOUT, 0};
    }
    if (!ended && g.pidfd >= 0) {
      end_i = static_cast<int>(n);
      fds[n++] = {g.pidfd, POLLIN, 0};
    }
    if (poll(fds, n, timeout) == -1) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (in_i >= 0 && fds[in_i].revents != 0) {
      const ssize_t w = write(p.to_child_w, input.data() + sent, input.size() - sent);
      if (w >= 0) {
        sent += static_cast<size_t>(w);
      } else if (errno == EPIPE) {
        sent = input.size();  // nothing reads any more
      } else if (errno != EAGAIN && errno != EINTR) {
        throw SysError(std::strerror(errno));
      }
      if (sent == input.size()) Pipes::close_fd(p.to_child_w);
    }
    if (out_i >= 0 && fds[out_i].revents != 0) {
      const ssize_t r = read(p.from_child_r, out.room(block_size), block_size);
      if (r > 0) {
        out.size += static_cast<size_t>(r);
      } else if (r == 0) {
        Pipes::close_fd(p.from_child_r);
      } else if (errno != EAGAIN && errno != EINTR) {
        throw SysError(std::strerror(errno));
      }
    }
    if (!ended && (end_i >= 0 ? fds[end_i].revents != 0 : has_ended(p.pid))) {
      ended = true;
      const auto t = Clock::now() + std::chrono::seconds(1);
      if (!grace_end || t < *grace_end) grace_end = t;
    }
  }
  out.move_to(run.output);
  return 0;
}

}  // namespace

result<std::string> popen(const std::string& command, const std::string& input) {
  using R = result<std::string>;
  SigpipeIgnored sigpipe;
  Pipes p;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return R::Error(std::strerror(errno));
  p.to_child_r = fds[0];
  p.to_child_w = fds[1];
  if (pipe2(fds, O_CLOEXEC) != 0) return R::Error(std::strerror(errno));
  p.from_child_r = fds[0];
  p.from_child_w = fds[1];
  int e = set_nonblocking(p.to_child_w);
  if (e == 0) e = set_nonblocking(p.from_child_r);
  if (e == 0) e = spawn_shell(command, p, sigpipe.was_ignored());
  if (e != 0) return R::Error(std::strerror(e));
  Pipes::close_fd(p.to_child_r);
  Pipes::close_fd(p.from_child_w);
  std::string output;
  e = pump(p, input, output);
  p.close_all();
  if (int w = p.wait_child(); e == 0) e = w;
  if (e != 0) return R::Error(std::strerror(e));
  return R::Ok(std::move(output));
}

}  // namespace tavrin::Util

namespace tavrin::Util {

result<command_run> popen_status(const std::string& command, const std::string& input,
                                 std::optional<double> deadline) {
  using R = result<command_run>;
  const auto start = Clock::now();
  SigpipeIgnored sigpipe;
  GroupRun g;
  Pipes& p = g.p;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return R::Error(std::strerror(errno));
  p.to_child_r = fds[0];
  p.to_child_w = fds[1];
  if (pipe2(fds, O_CLOEXEC) != 0) return R::Error(std::strerror(errno));
  p.from_child_r = fds[0];
  p.from_child_w = fds[1];
  fcntl(p.from_child_r, F_SETPIPE_SZ, 1 << 20);  // fewer wake-ups on long outputs; best effort
  int e = set_nonblocking(p.to_child_w);
  if (e == 0) e = set_nonblocking(p.from_child_r);
  if (e == 0) e = spawn_shell(command, p, sigpipe.was_ignored(), true);
  if (e != 0) return R::Error(std::strerror(e));
  Pipes::close_fd(p.to_child_r);
  Pipes::close_fd(p.from_child_w);
  g.pidfd = open_pidfd(p.pid);
  if (g.pidfd >= 0) fcntl(g.pidfd, F_SETFD, FD_CLOEXEC);
  std::optional<Clock::time_point> until;
  if (deadline) until = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*deadline));
  command_run run;
  e = pump_bounded(g, input, run, until);
  if (e != 0) return R::Error(std::strerror(e));  // the guard kills the group before the wait
  p.close_all();
  int status = 0;
  pid_t r;
  do {
    r = waitpid(p.pid, &status, 0);
  } while (r == -1 && errno == EINTR);
  p.pid = -1;
  g.done = true;
  if (r == -1) return R::Error(std::strerror(errno));
  run.status = status;
  return R::Ok(std::move(run));
}

}  // namespace tavrin::Util
