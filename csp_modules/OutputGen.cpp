/*
 * Writes clause lists as numbered cnf lines into files named after the input file, without its
 * directory or last extension. A new file is normally filled under a temporary name and renamed
 * only after it has been written and closed, while output_clauses appends straight to an existing
 * one. A whole list goes through print_list_in_output, and LineWriter takes clauses one at a time
 * as ready text; both collect lines in memory and write them in large chunks. Failures surface as
 * SysError carrying the final file name.
 */
#include "csp_modules/OutputGen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/Format.h"

namespace tavrin::OutputGen {

namespace {

// Takes the error number as an argument so that callers can save errno before another call
// overwrites it.
[[noreturn]] void sys_error(const std::string& path, int err) {
  throw SysError(path + ": " + std::strerror(err));
}

// An open clause file; every write is checked, and close reports a failed flush.
class File {
 public:
  // Errors name `shown`, the file's final name, when given.
  File(const std::string& path, bool create, const std::string& shown = "") : path_(shown.empty() ? path : shown) {
    // Without create the file must already exist, since O_CREAT is left out, and its contents are
    // kept. O_APPEND matches the "a" mode given to fdopen below.
    const int flags = O_WRONLY | O_APPEND | (create ? O_CREAT | O_TRUNC : 0);
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) sys_error(path_, errno);
    out_ = ::fdopen(fd, "a");
    if (out_ == nullptr) {
      // Saved first because close may change errno.
      int err = errno;
      ::close(fd);
      sys_error(path_, err);
    }
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    // A destructor has no way to report a failed flush, so this only releases the stream; a writer
    // that cares calls close first.
    if (out_ != nullptr) std::fclose(out_);
  }
  std::FILE* get() { return out_; }
  void write(const std::string& s) {
    if (std::fwrite(s.data(), 1, s.size(), out_) != s.size()) sys_error(path_, errno);
  }
  void close() {
    // Cleared before fclose, which ends the stream even when it fails, so the destructor cannot
    // close it again. Call close at most once: afterwards there is no stream left.
    std::FILE* f = out_;
    out_ = nullptr;
    // Must be read while the stream is still open. The errno of that earlier failure is gone by
    // now, so EIO is reported for it.
    const bool failed_before = std::ferror(f) != 0;
    if (std::fclose(f) != 0) sys_error(path_, errno);
    if (failed_before) sys_error(path_, EIO);
  }

 private:
  std::string path_;
  std::FILE* out_ = nullptr;
};

void write_into(File& f, const std::string& path, const std::string& header, const ClauseFun::clauses& cs) {
  f.write(header);
  try {
    // print_list_in_output knows only the stream and throws the bare reason, so the path is put in
    // front here. The header is written outside the try because File::write already names the
    // path.
    detail::print_list_in_output(f.get(), 0, cs);
  } catch (const SysError& e) {
    throw SysError(path + ": " + e.text());
  }
  f.close();
}

// A new file written under a temporary name beside its final one and renamed when
// complete, so that a failure never leaves a partial file under that name; the
// temporary file goes when the holder goes without commit. A name that stands for
// something else than a regular file (a link, a device) is written through as it is.
class Fresh {
 public:
  explicit Fresh(std::string path) : path_(std::move(path)) {
    struct stat st {};
    // lstat looks at the link itself, so a symbolic link counts as not regular and is opened under
    // its own name. A missing file makes lstat fail and takes the temporary route.
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
      file_.emplace(path_, true);
      return;
    }
    for (int i = 0;; ++i) {
      // For x.pi in process 42 the first candidate is x.pi.tmp42_0, then x.pi.tmp42_1 if that
      // exists. O_EXCL makes the check and the creation one step, so two writers cannot obtain the
      // same name.
      temp_ = path_ + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(i);
      const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      if (fd >= 0) {
        ::close(fd);
        break;
      }
      if (errno != EEXIST) {
        temp_.clear();
        sys_error(path_, errno);
      }
    }
    // If this throws, the constructor has not finished and ~Fresh will not run, so the temporary
    // file has to be removed here.
    try {
      file_.emplace(temp_, false, path_);
    } catch (...) {
      ::unlink(temp_.c_str());
      throw;
    }
  }
  Fresh(const Fresh&) = delete;
  Fresh& operator=(const Fresh&) = delete;
  ~Fresh() {
    // The stream is closed before its file is removed. An empty temp_ means the file was committed
    // or written through, and then nothing is deleted.
    file_.reset();
    if (!temp_.empty()) ::unlink(temp_.c_str());
  }
  void write(const std::string& header, const ClauseFun::clauses& cs) { write_into(*file_, path_, header, cs); }
  void write_text(const std::string& text) { file_->write(text); }
  void close() { file_->close(); }
  // Gives the file its final name.
  void commit() {
    // Call only after the file is closed, or buffered text may be missing under the final name. If
    // rename fails, temp_ stays set and the destructor removes the temporary file.
    if (temp_.empty()) return;
    if (::rename(temp_.c_str(), path_.c_str()) != 0) sys_error(path_, errno);
    temp_.clear();
  }

 private:
  std::string path_, temp_;
  std::optional<File> file_;
};

void write_file(const std::string& path, bool create, const std::string& header, const ClauseFun::clauses& cs) {
  if (create) {
    Fresh f(path);
    f.write(header, cs);
    f.commit();
    return;
  }
  File f(path, false);
  write_into(f, path, header, cs);
}

}  // namespace

namespace detail {

// Trailing slashes are dropped first, so "dir/a.p/" gives "a.p". The loop keeps a lone "/", for
// which the result is empty.
std::string last_component(const std::string& file) {
  std::string s = file;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

// Only the last extension goes: "dir/a.b.p" gives "a.b". As the directory is dropped too, output
// names are relative to the current directory.
std::string base_name(const std::string& file) {
  std::string c = last_component(file);
  std::size_t dot = c.rfind('.');
  return dot == std::string::npos ? c : c.substr(0, dot);
}

namespace {

void write_text(std::FILE* out, const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) throw SysError(std::strerror(errno));
}

}  // namespace

// A clause is a disjunction, so one without literals is $false, while a clause that holds no
// literal list is written as $true. The literals a != b and c = d come out as a!=b|c=d.
void append_clause_text(std::string& line, const ClauseFun::t& c) {
  const auto* l = std::get_if<ClauseFun::Literals>(&c);
  if (l == nullptr) {
    line += "$true";
  } else if (l->lits.empty()) {
    line += "$false";
  } else {
    for (std::size_t i = 0; i < l->lits.size(); ++i) {
      if (i > 0) line += '|';
      const LitFun::equation* e = LitFun::as_equation(l->lits[i]);
      if (e == nullptr) {
        line += std::holds_alternative<LitFun::False>(l->lits[i]) ? "$false" : "$true";
        continue;
      }
      FOTerm::TPTP::pp(line, e->lhs);
      line += e->negative ? "!=" : "=";
      FOTerm::TPTP::pp(line, e->rhs);
    }
  }
}

namespace {

// The line of print_clause_an_in_output appended to line, built in place.
void append_clause_line(std::string& line, const std::string& name, const std::string& role, const ClauseFun::t& c) {
  line += "cnf(";
  line += name;
  line += ',';
  line += role;
  line += ',';
  append_clause_text(line, c);
  line += ").\n";
}

}  // namespace

void print_clause_an_in_output(std::FILE* out, const std::string& name, const std::string& role,
                               const ClauseFun::t& c) {
  std::string line;
  append_clause_line(line, name, role, c);
  write_text(out, line);
}

// Clauses are numbered from first: 0 gives pi0, pi1 and so on. The buffer is written once it
// reaches 65536 bytes, tested after a complete line, so a chunk can be somewhat larger. The last
// write takes the remainder, and an empty one passes because zero bytes are both asked for and
// written.
void print_list_in_output(std::FILE* out, int first, const ClauseFun::clauses& cs) {
  int n = first;
  std::string lines, name;
  for (const ClauseFun::t& c : cs) {
    name = "pi";
    name += std::to_string(n++);
    append_clause_line(lines, name, "plain", c);
    if (lines.size() >= (1u << 16)) {
      write_text(out, lines);
      lines.clear();
    }
  }
  write_text(out, lines);
}

}  // namespace detail

void output_generation(const std::string& file, const std::string& text, const ClauseFun::clauses& cs) {
  write_file(detail::base_name(file) + ".pi", true,
             format("%%--- result of Molvex for %s with %s\n\n", detail::last_component(file), text), cs);
}

// Needs the .pi file to exist already, and text goes in as it stands before the clauses.
void output_clauses(const std::string& file, const std::string& text, const ClauseFun::clauses& cs) {
  write_file(detail::base_name(file) + ".pi", false, text, cs);
}

void decomp_files_gen(const std::string& file, const ClauseFun::clauses& def, const ClauseFun::clauses& op) {
  const std::string base = detail::base_name(file);
  const std::string def_name = base + ".def";
  const std::string op_name = base + ".op";
  const std::string shown = detail::last_component(file);
  // Both written before either is named, so a failure leaves neither.
  Fresh d(def_name), o(op_name);
  d.write(format("%%--- axioms and definitional part of %s after flattening\n\n", shown), def);
  o.write(format("%%--- operational part of %s after flattening\n\n", shown), op);
  d.commit();
  o.commit();
}

// Shared by gen_inst_input and inst_writer, so that the file starts the same whether it is written
// at once or line by line.
std::string inst_header(const std::string& file) {
  return format("%%--- saturated and instanciated formula extracted from %s\n\n", detail::last_component(file));
}

void gen_inst_input(const std::string& file, const ClauseFun::clauses& cs) {
  write_file(detail::base_name(file) + "_inst.tptp", true, inst_header(file), cs);
}

// Creating the Impl already opens the output, so a path that cannot be written fails in the
// LineWriter constructor and not at the first line.
struct LineWriter::Impl {
  explicit Impl(const std::string& p) : path(p), file(p) {}
  std::string path;
  Fresh file;
  std::string lines;
  int next = 0;
};

LineWriter::LineWriter(const std::string& path, const std::string& header) : impl_(std::make_unique<Impl>(path)) {
  // The header only enters the buffer here and reaches the file with the first flush.
  impl_->lines = header;
}

// Defined here, where Impl is complete, as unique_ptr needs to delete it. Without a commit,
// buffered lines are lost and Fresh removes its temporary file.
LineWriter::~LineWriter() = default;

// text is the clause body alone. Name, role and line ending must match what append_clause_line
// produces for print_list_in_output.
void LineWriter::line(std::string_view text) {
  std::string& lines = impl_->lines;
  lines += "cnf(pi";
  lines += std::to_string(impl_->next++);
  lines += ",plain,";
  lines += text;
  lines += ").\n";
  if (lines.size() >= (1u << 16)) flush();
}

void LineWriter::flush() {
  impl_->file.write_text(impl_->lines);
  impl_->lines.clear();
}

// The order matters: the remaining lines go out, close reports any failed write, and only then
// does the file get its final name. No line may be added afterwards, since the stream is closed.
void LineWriter::commit() {
  flush();
  impl_->file.close();
  impl_->file.commit();
}

LineWriter inst_writer(const std::string& file) {
  return LineWriter(detail::base_name(file) + "_inst.tptp", inst_header(file));
}

}  // namespace tavrin::OutputGen
