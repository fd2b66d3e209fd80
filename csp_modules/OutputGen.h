// Clause files: a "%" header line, an empty line, then one "cnf(piN,plain,...)."
// line per clause, numbered from 0. Files are named after the base name of the
// given file (last path component less its extension) and written into the current
// directory. A file that cannot be opened, written in full or closed raises
// SysError naming it and the system's reason. A new file is written under a
// temporary name beside it and renamed when complete, so a failure (of the system
// or of printing) leaves no partial file.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "csp_modules/ClauseFun.h"

namespace tavrin::OutputGen {

// base + ".pi", headed "%--- result of Molvex for <file> with <text>".
void output_generation(const std::string& file, const std::string& text, const ClauseFun::clauses& cs);
// Appends the text and the clause lines to the existing base + ".pi".
void output_clauses(const std::string& file, const std::string& text, const ClauseFun::clauses& cs);
// base + ".def" from def, then base + ".op" from op.
void decomp_files_gen(const std::string& file, const ClauseFun::clauses& def, const ClauseFun::clauses& op);
// base + "_inst.tptp".
void gen_inst_input(const std::string& file, const ClauseFun::clauses& cs);

// A new clause file written a line at a time, without holding its clauses: under
// a temporary name until commit, which gives it its name; dropped without commit,
// it leaves nothing.
class LineWriter {
 public:
  LineWriter(const std::string& path, const std::string& header);
  LineWriter(LineWriter&&) noexcept = default;
  ~LineWriter();
  // The line "cnf(piN,plain,<text>)." numbered after the lines before it.
  void line(std::string_view text);
  void commit();

 private:
  void flush();
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
// The writer of the file of gen_inst_input, with its header.
LineWriter inst_writer(const std::string& file);

namespace detail {
// The clause's text in clause lines appended to line: "$true", "$false" when
// empty, else the literals joined by "|" (as ClauseFun::to_tptp_string).
void append_clause_text(std::string& line, const ClauseFun::t& c);
// The last path component (trailing "/" ignored).
std::string last_component(const std::string& file);
// last_component less everything from its last ".".
std::string base_name(const std::string& file);
void print_clause_an_in_output(std::FILE* out, const std::string& name, const std::string& role,
                               const ClauseFun::t& c);
void print_list_in_output(std::FILE* out, int first, const ClauseFun::clauses& cs);
}  // namespace detail

}  // namespace tavrin::OutputGen
