// TPTP problems on disk: finding files, reading them with their includes expanded
// in place, and turning every reading failure into an error message.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "src/base/LexBuf.h"
#include "src/base/Result.h"
#include "src/base/Seq.h"
#include "src/parsers/Ast_tptp.h"

namespace tavrin::Util_tptp {

// The statements to keep from one file: those whose name is in the list.
using name_filter = std::optional<std::vector<Ast_tptp::name>>;
using untyped_seq = tavrin::Seq<Ast_tptp::Untyped::declaration>;

// An absolute name when it exists. A relative name is searched as dir joined with
// it, then under each ancestor of dir, then under $TPTP and its ancestors. Anything
// that exists counts, directories included; a status query that fails otherwise
// than with "no such file" raises SysError.
std::optional<std::string> find_file(const std::string& name, const std::string& dir);

// Reads the buffer to its end, keeping the statements that pass the filter and
// every include directive (never followed). A failure becomes an error message;
// lexer and grammar-action failures get the location of the last token appended.
result<untyped_seq> parse_lexbuf(const name_filter& only, LexBuf& b);

// Reads the file ("stdin" is the standard input) and, when recursive, expands
// each include in place: relative includes at every depth are looked up from the
// top file's directory (see find_file), a selective include keeps the named
// statements of that file only, and a file that includes itself directly or
// through others is an error. Locations name files as written. Any failure gives
// an error message and nothing read.
result<untyped_seq> parse_file(bool recursive, const std::string& file);

}  // namespace tavrin::Util_tptp
