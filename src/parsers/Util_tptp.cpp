#include "src/parsers/Util_tptp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "src/terms/Exn.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/UtilDebug.h"
#include "src/parsers/Lex_tptp.h"
#include "src/parsers/Parse_tptp.h"

namespace tavrin::Util_tptp {

namespace {

namespace U = Ast_tptp::Untyped;

std::string sys_message() { return std::strerror(errno); }

// POSIX dirname: "." without a directory part, "/" for the root and directly under it.
std::string dirname(std::string_view p) {
  size_t end = p.size();
  while (end > 1 && p[end - 1] == '/') --end;
  size_t slash = p.substr(0, end).rfind('/');
  if (slash == std::string_view::npos) return p.empty() || p[0] != '/' ? "." : "/";
  while (slash > 0 && p[slash - 1] == '/') --slash;
  return slash == 0 ? "/" : std::string(p.substr(0, slash));
}

std::string join(const std::string& dir, const std::string& name) {
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

bool exists(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT) return false;
  throw SysError(path + ": " + sys_message());
}

bool exists_as(const std::string& name, const std::string& candidate) {
  Util::debug(2, "search %s as %s", name, candidate);
  return exists(candidate);
}

// The candidates dir/name, then under each ancestor of dir.
std::optional<std::string> search(const std::string& name, std::string dir) {
  for (;;) {
    std::string candidate = join(dir, name);
    if (exists_as(name, candidate)) return candidate;
    std::string parent = dirname(dir);
    if (parent == dir) return std::nullopt;
    dir = std::move(parent);
  }
}

// A descriptor closed when the holder goes, unless it is the standard input.
class Input {
 public:
  Input(int fd, bool owned) : fd_(fd), owned_(owned) {}
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (owned_) ::close(fd_);
  }
  int fd() const { return fd_; }
  // Closes now, reporting a failure.
  void close() {
    if (!std::exchange(owned_, false)) return;
    if (::close(fd_) != 0) throw SysError(sys_message());
  }

 private:
  int fd_;
  bool owned_;
};

std::string read_all(int fd, const struct stat& st) {
  std::string text;
  if (S_ISREG(st.st_mode) && st.st_size > 0) text.reserve(static_cast<size_t>(st.st_size));
  char block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw SysError(sys_message());
    }
    if (n == 0) return text;
    text.append(block, static_cast<size_t>(n));
  }
}

std::string location_text(const LexBuf& b) { return ParseLocation::to_string(ParseLocation::of_lexbuf(b)); }

// The statements of b. A syntax error becomes a Failure with "parse error at" and
// the location of the offending token; with `locate`, other failures get the
// location of the last token appended.
// Without `locate`, grammar-action failures get the location of their token and
// lexer failures that of the offending byte, as "<text> at <location>". Input
// refused with a reason is located so under both. `where` receives each
// statement's location.
std::vector<U::declaration> parse_statements(LexBuf& b, bool locate,
                                             std::vector<ParseLocation::t>* where = nullptr) {
  auto at = [](std::string text, const ParseLocation::t& l) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return Failure(text + " at " + ParseLocation::to_string(l));
  };
  try {
    return Parse_tptp::parse_declarations(Lex_tptp::token, b, where);
  } catch (const Ast_tptp::ParseError& e) {
    throw Failure("parse error at " + ParseLocation::to_string(e.loc()));
  } catch (const Parse_tptp::Error&) {
    throw Failure("parse error at " + location_text(b));
  } catch (const Parse_tptp::Refused& e) {
    throw at(e.text(), e.loc());
  } catch (const Parse_tptp::ActionFailure& e) {
    if (locate) throw Failure(e.text() + location_text(b));
    throw at(e.text(), e.loc());
  } catch (const Failure& e) {
    if (locate) throw Failure(e.text() + location_text(b));
    throw at(e.text(), ParseLocation::of_lexbuf(b));
  }
}

bool selected(const name_filter& only, const U::declaration& d) {
  if (!only) return true;
  const Ast_tptp::name n = U::get_name(d);
  for (const Ast_tptp::name& m : *only)
    if (m == n) return true;
  return false;
}

bool is_include(const U::declaration& d) {
  return std::holds_alternative<Ast_tptp::Include>(d) || std::holds_alternative<Ast_tptp::IncludeOnly>(d);
}

untyped_seq seq_of(std::vector<U::declaration> ds) {
  auto q = std::make_shared<const std::vector<U::declaration>>(std::move(ds));
  return [q](const std::function<void(const U::declaration&)>& k) {
    for (const U::declaration& d : *q) k(d);
  };
}

// Failures give their text, system errors their message, anything else its printed form.
template <class F>
result<untyped_seq> guarded(F f) {
  try {
    return result<untyped_seq>::Ok(f());
  } catch (const Failure& e) {
    return result<untyped_seq>::Error(e.text());
  } catch (const SysError& e) {
    return result<untyped_seq>::Error(e.text());
  } catch (const std::exception& e) {
    return result<untyped_seq>::Error(printed_form(e));
  }
}

// One reading with its base directory, its output and the files being read.
class Reader {
 public:
  Reader(bool recursive, std::string base) : recursive_(recursive), base_(std::move(base)) {}

  // `from` is the location of the include directive that names the file.
  void read(const name_filter& only, const std::string& name, bool top,
            const std::optional<ParseLocation::t>& from = std::nullopt) {
    struct stat st;
    std::vector<ParseLocation::t> where;
    std::vector<U::declaration> ds = statements(name, top, st, from, where);
    reading_.emplace_back(st.st_dev, st.st_ino);
    for (std::size_t i = 0; i < ds.size(); ++i) {
      U::declaration& d = ds[i];
      if (recursive_ && std::holds_alternative<Ast_tptp::Include>(d)) {
        read(std::nullopt, std::get<Ast_tptp::Include>(d).file, false, where[i]);
      } else if (recursive_ && std::holds_alternative<Ast_tptp::IncludeOnly>(d)) {
        const auto& x = std::get<Ast_tptp::IncludeOnly>(d);
        read(x.names, x.file, false, where[i]);
      } else if (is_include(d) || selected(only, d)) {
        if (out_.capacity() - out_.size() < ds.size() - i) out_.reserve(out_.size() + (ds.size() - i));
        out_.push_back(std::move(d));
      }
    }
    reading_.pop_back();
  }

  std::vector<U::declaration> take() { return std::move(out_); }

  // The statements that read would keep, handed to k one at a time as each is
  // parsed; failures are raised as they come, without the locations and the
  // order of statements() (the caller reads again for those).
  void walk(const name_filter& only, const std::string& name, bool top,
            const std::function<void(const U::declaration&)>& k) {
    struct stat st;
    LexBuf b = text_of(name, top, st, std::nullopt);
    reading_.emplace_back(st.st_dev, st.st_ino);
    Parse_tptp::each_declaration(Lex_tptp::token, b, [&](U::declaration d, const ParseLocation::t&) {
      if (recursive_ && std::holds_alternative<Ast_tptp::Include>(d)) {
        walk(std::nullopt, std::get<Ast_tptp::Include>(d).file, false, k);
      } else if (recursive_ && std::holds_alternative<Ast_tptp::IncludeOnly>(d)) {
        const auto& x = std::get<Ast_tptp::IncludeOnly>(d);
        walk(x.names, x.file, false, k);
      } else if (is_include(d) || selected(only, d)) {
        const U::declaration taken = std::move(d);
        k(taken);
      }
    });
    reading_.pop_back();
  }

 private:
  // The statements of one file, read whole and closed; st identifies the file.
  std::vector<U::declaration> statements(const std::string& name, bool top, struct stat& st,
                                         const std::optional<ParseLocation::t>& from,
                                         std::vector<ParseLocation::t>& where) {
    LexBuf b = text_of(name, top, st, from);
    return parse_statements(b, false, &where);
  }

  // The text of one file, read whole and closed, named for locations; st
  // identifies the file.
  LexBuf text_of(const std::string& name, bool top, struct stat& st, const std::optional<ParseLocation::t>& from) {
    Input in = open(name, top);
    if (::fstat(in.fd(), &st) != 0) throw SysError(sys_message());
    if (S_ISDIR(st.st_mode)) {
      std::string msg = name + ": " + std::strerror(EISDIR);
      if (from) msg += " at " + ParseLocation::to_string(*from);
      throw Failure(msg);
    }
    for (const auto& [dev, ino] : reading_)
      if (dev == st.st_dev && ino == st.st_ino) throw Failure("include cycle: file " + name + " includes itself");
    LexBuf b = LexBuf::of_string(read_all(in.fd(), st));
    in.close();
    ParseLocation::set_file(b, name);
    return b;
  }

  Input open(const std::string& name, bool top) {
    if (name == "stdin") return Input(STDIN_FILENO, false);
    // A top file named with a directory part is first taken as given.
    const bool as_given = top && name.find('/') != std::string::npos && name[0] != '/' && exists_as(name, name);
    const std::optional<std::string> path = as_given ? std::optional<std::string>(name) : find_file(name, base_);
    if (!path) throw Failure("could not find file " + name);
    const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Failure("error when opening file " + *path + " : " + sys_message());
    return Input(fd, true);
  }

  bool recursive_;
  std::string base_;
  std::vector<U::declaration> out_;
  std::vector<std::pair<dev_t, ino_t>> reading_;
};

}  // namespace

std::optional<std::string> find_file(const std::string& name, const std::string& dir) {
  if (!name.empty() && name[0] == '/') return exists(name) ? std::optional<std::string>(name) : std::nullopt;
  if (auto found = search(name, dir)) return found;
  if (const char* root = std::getenv("TPTP")) return search(name, root);
  return std::nullopt;
}

result<untyped_seq> parse_lexbuf(const name_filter& only, LexBuf& b) {
  return guarded([&] {
    std::vector<U::declaration> ds = parse_statements(b, true);
    std::vector<U::declaration> kept;
    for (U::declaration& d : ds)
      if (is_include(d) || selected(only, d)) kept.push_back(std::move(d));
    return seq_of(std::move(kept));
  });
}

result<untyped_seq> parse_file(bool recursive, const std::string& file) {
  return guarded([&] {
    Reader r(recursive, dirname(file));
    r.read(std::nullopt, file, true);
    return seq_of(r.take());
  });
}

untyped_seq parse_file_streamed(bool recursive, const std::string& file) {
  return [recursive, file](const std::function<void(const U::declaration&)>& k) {
    if (file == "stdin") {  // read once: no second reading for the message
      const result<untyped_seq> r = parse_file(recursive, file);
      if (!r.ok()) throw ReadFailure(r.error());
      r.value()(k);
      return;
    }
    // What k raises waits until the reading is known to be sound, as when the
    // whole file is read before its statements are used.
    struct Stop {};
    std::exception_ptr raised;
    try {
      Reader r(recursive, dirname(file));
      r.walk(std::nullopt, file, true, [&](const U::declaration& d) {
        try {
          k(d);
        } catch (...) {
          raised = std::current_exception();
          throw Stop{};
        }
      });
      return;
    } catch (const Stop&) {
    } catch (...) {
      if (!raised) raised = std::current_exception();
    }
    const result<untyped_seq> again = parse_file(recursive, file);
    if (!again.ok()) throw ReadFailure(again.error());
    std::rethrow_exception(raised);
  };
}

}  // namespace tavrin::Util_tptp
