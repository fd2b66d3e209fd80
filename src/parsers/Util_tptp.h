// TPTP problems on disk: finding files, reading them with their includes expanded
// in place, and turning every reading failure into an error message; writing
// statement sequences, the signature their type declarations state, and type
// declarations for the symbols of a signature.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "src/logic/Cnf.h"
#include "src/terms/Format.h"
#include "src/terms/LexBuf.h"
#include "src/terms/Result.h"
#include "src/terms/Seq.h"
#include "src/terms/Signature.h"
#include "src/terms/Sourced.h"
#include "src/logic/TypeInference.h"
#include "src/logic/TypeInferenceFO.h"
#include "src/parsers/Ast_tptp.h"
#include "src/parsers/Ast_tptpTyped.h"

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

// A reading failure met while walking a sequence of parse_file_streamed; its text
// is the error message of parse_file.
class ReadFailure : public Failure {
 public:
  using Failure::Failure;
};

// The statements of parse_file, each parsed only when the walk reaches it and
// released once the walk has passed it, so that the trees of a large file are
// never all held. A file that parse_file cannot read raises ReadFailure with
// parse_file's message during the walk, also when the walk has already raised
// something else (which is raised only when the reading is sound); the
// statements before the failure have then been walked. "stdin" is read whole
// first.
untyped_seq parse_file_streamed(bool recursive, const std::string& file);

// The name of the i-th generated type declaration: "'ty_decl_%d_%s'" with i and
// the symbol's name, the quotes being part of the name.
using naming = std::function<Ast_tptp::name(std::int64_t, const std::string&)>;
Ast_tptp::name name_symbol(std::int64_t i, const std::string& sym);

namespace Untyped {

using declaration = Ast_tptp::Untyped::declaration;
using seq = untyped_seq;

// Each statement and a newline, in order, then a flush. A write error raises SysError.
void print_into(std::FILE* out, const seq& s);
// The file is created or truncated (mode 0666 under the umask) and closed, also when
// writing fails. Failing to create it or to write raises SysError.
void print_into_file(const std::string& file, const seq& s);
void print_into_buf(Buffer& b, const seq& s);
bool has_includes(const seq& s);
// The symbols of the TypeDecl statements, declared in order into the empty
// signature (one type-variable table for the whole sequence). A declared type that
// is not a type raises Type::Error "expected type, got ..."; the errors of
// Signature::declare pass through.
Signature::t declared_signature(const seq& s);
// A TypeDecl for each symbol of sig outside the TPTP base signature, in symbol
// order, numbered from 0 and named by n (name_symbol when absent) on every walk.
seq declare_symbols(const naming& n, const Signature::t& sig);

}  // namespace Untyped

// The same over typed statements, whose declared types are used as they are.
namespace Typed {

using declaration = Ast_tptp::Typed::declaration;
using seq = tavrin::Seq<declaration>;

void print_into(std::FILE* out, const seq& s);
void print_into_file(const std::string& file, const seq& s);
void print_into_buf(Buffer& b, const seq& s);
bool has_includes(const seq& s);
Signature::t declared_signature(const seq& s);
seq declare_symbols(const naming& n, const Signature::t& sig);

}  // namespace Typed

// ---- Typing, formulas and clausal form ----

using typed_seq = Typed::seq;
// Typing starts from a new inference context over a signature, or goes on in an
// existing one (which keeps what the call adds, also when it fails).
using init = TypeInference::FO::seq_init;

// Types the statements one by one in input order; type declarations are entered in
// the context's signature as they come. Leftover type variables are then defaulted
// and the result holds the context's signature. Only type errors become error
// messages.
result<std::pair<Signature::t, typed_seq>> infer_types(const init& i, const untyped_seq& s);
// The signature only: a type error inside a formula is dropped, one in a type
// declaration is the error; higher-order statements are passed over.
result<Signature::t> infer_signature(const init& i, const untyped_seq& s);
// The typed statements written back as untyped trees, each when the sequence
// reaches it; a higher-order statement raises Failure "type conversion for HO Term:
// not implemented".
untyped_seq erase_types(const typed_seq& s);
// The untyped trees with the types inference gives them.
result<untyped_seq> annotate_types(const init& i, const untyped_seq& s);
// Each formula statement turned into clause statements of its name (a conjecture
// negated, its clauses negated conjectures), under one Skolem context with the
// default names over sig; other statements kept in place. Returns the context's
// signature. A higher-order statement raises Failure "cnf_of_tptp cannot deal with
// HO terms right now.".
std::pair<Signature::t, typed_seq> to_cnf(const std::vector<Cnf::option>& opts, const Signature::t& sig,
                                          const typed_seq& s);

// Which roles have their formulas negated.
using negate_test = std::function<bool(const Ast_tptp::role&)>;
// The role conjecture (not negated_conjecture).
bool is_conjecture(const Ast_tptp::role& r);
inline const std::string unknown_file = "unknown_file";

namespace Untyped {
// One formula per clause or formula statement, in order: a clause as a disjunction
// node over its literals (also for none or one), negated when t holds of the role.
tavrin::Seq<PrologTerm::t> formulas(const seq& s, const negate_test& t = is_conjecture);
// The same with the file, the statement's name and whether it is a conjecture.
tavrin::Seq<Sourced::t<PrologTerm::t>> sourced_formulas(const seq& s, const negate_test& t = is_conjecture,
                                                        const std::string& file = unknown_file);
}  // namespace Untyped

namespace Typed {
// As the untyped form; a clause of no literal is false and one of one literal is
// that literal.
tavrin::Seq<Formula::FO::t> formulas(const seq& s, const negate_test& t = is_conjecture);
tavrin::Seq<Sourced::t<Formula::FO::t>> sourced_formulas(const seq& s, const negate_test& t = is_conjecture,
                                                         const std::string& file = unknown_file);
}  // namespace Typed

}  // namespace tavrin::Util_tptp
