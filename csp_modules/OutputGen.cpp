#include "csp_modules/OutputGen.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "src/terms/Exn.h"
#include "src/terms/Format.h"

namespace tavrin::OutputGen {

namespace {

[[noreturn]] void sys_error(const std::string& path, int err) {
  throw SysError(path + ": " + std::strerror(err));
}

// An open clause file; every write is checked, and close reports a failed flush.
class File {
 public:
  File(const std::string& path, bool create) : path_(path) {
    const int flags = O_WRONLY | O_APPEND | (create ? O_CREAT | O_TRUNC : 0);
    int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) sys_error(path, errno);
    out_ = ::fdopen(fd, "a");
    if (out_ == nullptr) {
      int err = errno;
      ::close(fd);
      sys_error(path, err);
    }
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (out_ != nullptr) std::fclose(out_);
  }
  std::FILE* get() { return out_; }
  void write(const std::string& s) {
    if (std::fwrite(s.data(), 1, s.size(), out_) != s.size()) sys_error(path_, errno);
  }
  void close() {
    std::FILE* f = out_;
    out_ = nullptr;
    const bool failed_before = std::ferror(f) != 0;
    if (std::fclose(f) != 0) sys_error(path_, errno);
    if (failed_before) sys_error(path_, EIO);
  }

 private:
  std::string path_;
  std::FILE* out_ = nullptr;
};

void write_file(const std::string& path, bool create, const std::string& header, const ClauseFun::clauses& cs) {
  File f(path, create);
  f.write(header);
  try {
    detail::print_list_in_output(f.get(), 0, cs);
  } catch (const SysError& e) {
    throw SysError(path + ": " + e.text());
  }
  f.close();
}

}  // namespace

namespace detail {

std::string last_component(const std::string& file) {
  std::string s = file;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  std::size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string base_name(const std::string& file) {
  std::string c = last_component(file);
  std::size_t dot = c.rfind('.');
  return dot == std::string::npos ? c : c.substr(0, dot);
}

void print_clause_an_in_output(std::FILE* out, const std::string& name, const std::string& role,
                               const ClauseFun::t& c) {
  std::string line = format("cnf(%s,%s,%s).\n", name, role, ClauseFun::to_tptp_string(c));
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) throw SysError(std::strerror(errno));
}

void print_list_in_output(std::FILE* out, int first, const ClauseFun::clauses& cs) {
  int n = first;
  for (const ClauseFun::t& c : cs) print_clause_an_in_output(out, format("pi%i", n++), "plain", c);
}

}  // namespace detail

void output_generation(const std::string& file, const std::string& text, const ClauseFun::clauses& cs) {
  write_file(detail::base_name(file) + ".pi", true,
             format("%%--- result of Molvex for %s with %s\n\n", detail::last_component(file), text), cs);
}

void output_clauses(const std::string& file, const std::string& text, const ClauseFun::clauses& cs) {
  write_file(detail::base_name(file) + ".pi", false, text, cs);
}

void decomp_files_gen(const std::string& file, const ClauseFun::clauses& def, const ClauseFun::clauses& op) {
  const std::string base = detail::base_name(file);
  const std::string def_name = base + ".def";
  const std::string op_name = base + ".op";
  const std::string shown = detail::last_component(file);
  write_file(def_name, true, format("%%--- axioms and definitional part of %s after flattening\n\n", shown), def);
  write_file(op_name, true, format("%%--- operational part of %s after flattening\n\n", shown), op);
}

void gen_inst_input(const std::string& file, const ClauseFun::clauses& cs) {
  write_file(detail::base_name(file) + "_inst.tptp", true,
             format("%%--- saturated and instanciated formula extracted from %s\n\n", detail::last_component(file)),
             cs);
}

}  // namespace tavrin::OutputGen
