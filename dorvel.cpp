// dorvel: preprocessing of array problems in two steps.
//
//   dorvel -arr1 p.tptp           writes p.def (clauses with variables and the
//                                 definitions of "store" terms) and p.op (the rest
//                                 of the flattened ground clauses);
//   dorvel -arr2 p.sdef p.op      reads the saturated definitional part and the
//                                 operational part and writes p_inst.tptp, the
//                                 ground problem with the array axioms instantiated.
//
// Exit status: 0 after a step, the help or the usage text; 1 when a file cannot be
// read or typed; 2 for a bad option or any failure that escapes.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "csp_modules/ClauseFun.h"
#include "csp_modules/ClauseFunArrays.h"
#include "csp_modules/Flattener.h"
#include "csp_modules/LitFun.h"
#include "csp_modules/OutputGen.h"
#include "common/BigStack.h"
#include "src/logic/Cnf.h"
#include "src/terms/Exn.h"
#include "src/terms/FOTerm.h"
#include "src/terms/Format.h"
#include "src/logic/Formula.h"
#include "src/logic/Init.h"
#include "src/terms/Options.h"
#include "src/logic/Precedence.h"
#include "src/terms/Result.h"
#include "src/terms/Signature.h"
#include "src/logic/Skolem.h"
#include "src/terms/Symbol.h"
#include "src/terms/UtilDebug.h"
#include "src/parsers/Util_tptp.h"

namespace tavrin::Dorvel {

// Raised by no operation.
class Unsat : public NamedException {
 public:
  Unsat() : NamedException("Dorvel.Unsat") {}
};

// Ends the run with a status, unwinding to the outermost handler.
struct Exit {
  int status;
};

// ---- Module state ----

std::optional<std::string> input_file;
std::optional<std::string> sdef_file;
std::optional<std::string> op_file;
Signature::t signature;
ClauseFun::clauses axioms;
bool arr1 = false;
bool arr2 = false;
std::vector<Precedence::constr> constraints;
std::vector<Options::Entry> options;
const std::string usage =
    "usage: dorvel.native [options] { -arr1 <file>.tptp | -arr2 <sat_def_file>.sdef <op_file>.op | -help }";

void init() {
  signature = Signature::TPTP::base();
  constraints = {Precedence::Default::Constr::min({Symbol::Base::false_, Symbol::Base::true_}),
                 Precedence::Default::Constr::alpha};
  options = {
      {"-arr1", Options::SetFlag{&arr1},
       " <file>.tptp : First step to preprocess inputs from the array theory - decomposition in operational and "
       "definitional parts."},
      {"-arr2", Options::SetFlag{&arr2},
       " <sat_def_file>.sdef <op_file>.op : Second step to preprocess inputs from the array theory - "
       "instanciation after saturation of the definitional part."},
  };
  const std::vector<Options::Entry>& global = Options::global_opts();
  options.insert(options.end(), global.begin(), global.end());
}

// ---- Texts ----

std::string help_text() {
  std::string s = usage + "\n";
  for (const Options::Entry& e : options)
    if (!e.doc.empty()) s += "  " + e.key + " " + e.doc + "\n";
  s += "  -help  Display this list of options\n";
  s += "  --help  Display this list of options\n";
  return s;
}

// The texts of the elements joined by sep.
template <class T, class F>
std::string join(const std::vector<T>& l, const char* sep, F text) {
  std::string s;
  for (std::size_t i = 0; i < l.size(); ++i) s += (i == 0 ? "" : sep) + text(l[i]);
  return s;
}

std::string symb_list_to_string(const std::vector<Symbol::t>& l) {
  return join(l, " < ", [](Symbol::t s) { return Symbol::to_string(s); });
}

std::string term_list_to_string(const std::vector<FOTerm::t>& l) {
  return join(l, " < ", [](FOTerm::t u) { return FOTerm::to_string(u); });
}

std::string clauses_to_string(const ClauseFun::clauses& cs) { return join(cs, "\n ", ClauseFun::to_string); }

std::string symbols_to_string(const std::vector<Symbol::t>& l) {
  return join(l, ", ", [](Symbol::t s) { return Symbol::to_string(s); });
}

// Whether a debug line of that level prints (its text is then worth building).
bool debug_on(int level) { return level <= Util::Section::cur_level(Util::Section::root()); }

// ---- Command line ----

void print_line(const std::string& s) { std::printf("%s\n", s.c_str()); }

[[noreturn]] void bad_option(const std::string& msg) {
  std::fflush(stdout);
  std::fputs(msg.c_str(), stderr);
  std::fputs(help_text().c_str(), stderr);
  throw Exit{2};
}

void _set_file(const std::string& name) {
  auto ends_with = [&name](const std::string& suffix) {
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  const bool sdef = ends_with(".sdef"), op = ends_with(".op"), tptp = ends_with(".tptp");
  if (sdef) {
    Util::debug(0, "file %s is seen as a saturated definition file", name);
    if (sdef_file) throw Failure("can only deal with one saturated definition file");
    sdef_file = name;
  } else if (op) {
    Util::debug(0, "file %s is seen as an operational file", name);
    if (op_file) throw Failure("can only deal with one operational file");
    op_file = name;
  } else if (tptp) {
    Util::debug(0, "file %s is seen as an input file", name);
    if (input_file) throw Failure("can only deal with one file");
    input_file = name;
  } else {
    throw Failure("unknown extension");
  }
}

// Runs the action of an option; a value is taken from the next argument.
void run_option(const std::string& prog, const Options::Entry& e, int& i, int argc, char** argv) {
  auto value = [&]() -> std::string {
    if (i + 1 >= argc) bad_option(format("%s: option '%s' needs an argument.\n", prog, e.key));
    return argv[++i];
  };
  auto wrong = [&](const std::string& v, const char* what) {
    bad_option(format("%s: wrong argument '%s'; option '%s' expects %s.\n", prog, v, e.key, what));
  };
  if (const auto* unit = std::get_if<Options::Unit>(&e.act)) {
    unit->f();
  } else if (const auto* flag = std::get_if<Options::SetFlag>(&e.act)) {
    *flag->cell = true;
  } else if (const auto* str = std::get_if<Options::String>(&e.act)) {
    str->f(value());
  } else if (const auto* num = std::get_if<Options::Int>(&e.act)) {
    const std::string v = value();
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || std::isspace(static_cast<unsigned char>(v[0])) || *end != '\0' || errno == ERANGE)
      wrong(v, "an integer");
    num->f(n);
  } else if (const auto* boolean = std::get_if<Options::Bool>(&e.act)) {
    const std::string v = value();
    if (v != "true" && v != "false") wrong(v, "a boolean");
    boolean->f(v == "true");
  }
}

void parse_command_line(int argc, char** argv) {
  const std::string prog = argc > 0 ? argv[0] : "dorvel";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.empty() || arg[0] != '-') {
      _set_file(arg);
      continue;
    }
    const Options::Entry* found = nullptr;
    for (const Options::Entry& e : options)
      if (e.key == arg) found = &e;
    if (found != nullptr) {
      run_option(prog, *found, i, argc, argv);
    } else if (arg == "-help" || arg == "--help") {
      std::fputs(help_text().c_str(), stdout);
      throw Exit{0};
    } else {
      bad_option(format("%s: unknown option '%s'.\n", prog, arg));
    }
  }
}

// ---- Reading a file ----

struct ReadFile {
  std::vector<Formula::FO::t> formulas;
  Signature::t signature;
};

// The file read with its includes and typed against sig, or the error message.
result<ReadFile> read_file(const std::string& file, const Signature::t& sig) {
  auto parsed = Util_tptp::parse_file(true, file);
  if (!parsed.ok()) return result<ReadFile>::Error(parsed.error());
  auto typed = Util_tptp::infer_types(Util_tptp::init::sign(sig), parsed.value());
  if (!typed.ok()) return result<ReadFile>::Error(typed.error());
  ReadFile r;
  r.signature = typed.value().first;
  Util_tptp::Typed::formulas(typed.value().second)([&r](const Formula::FO::t& f) { r.formulas.push_back(f); });
  return result<ReadFile>::Ok(std::move(r));
}

std::vector<Symbol::t> signature_symbols(const Signature::t& sig) {
  std::vector<Symbol::t> l = seq_to_vector(Signature::Seq::symbols(sig));
  LitFun::merge_sort(l, Symbol::cmp);
  return l;
}

// One entry per formula that holds the symbol, sorted by Symbol::cmp.
std::vector<Symbol::t> occurrences(const std::vector<Formula::FO::t>& fs) {
  std::vector<Symbol::t> l;
  for (const Formula::FO::t& f : fs)
    for (Symbol::t s : Formula::FO::symbols(f)) l.push_back(s);
  LitFun::merge_sort(l, Symbol::cmp);
  return l;
}

// The file's clauses in normal-form order, under a Skolem context over its signature.
ClauseFun::clauses clauses_of(const ReadFile& r) {
  Skolem::ctx ctx = Skolem::create(r.signature, std::nullopt, "sk");
  ClauseFun::clauses out;
  for (const Cnf::clause& c : Cnf::cnf_of_list(r.formulas, {}, &ctx)) out.push_back(ClauseFun::_of_forms(c));
  return out;
}

void split_ground(const ClauseFun::clauses& cs, ClauseFun::clauses& ground, ClauseFun::clauses& with_vars) {
  for (const ClauseFun::t& c : cs) (ClauseFun::is_ground(c) ? ground : with_vars).push_back(c);
}

// ---- Step 1 ----

bool is_def(const ClauseFun::t& c) {
  if (!ClauseFun::is_unit_pos(c)) return false;
  const LitFun::t& lit = ClauseFun::get_first_lit(c);
  FOTerm::t l = LitFun::get_lhs(lit);
  FOTerm::t r = LitFun::get_rhs(lit);
  const std::string lt = Symbol::to_string(FOTerm::head_exn(l));
  const std::string rt = Symbol::to_string(FOTerm::head_exn(r));
  return lt == "store" || rt == "store";
}

enum class Done { Done };

Done _decompose(const ClauseFun::clauses& ground) {
  const ClauseFun::clauses flat = Flattener::flatten(ground, signature);
  ClauseFun::clauses def = axioms, op;
  for (const ClauseFun::t& c : flat) (is_def(c) ? def : op).push_back(c);
  OutputGen::decomp_files_gen(*input_file, def, op);
  return Done::Done;
}

void preprocess_file(const std::string& file) {
  Util::debug(2, "process file %s...", file);
  result<ReadFile> r = read_file(file, signature);
  if (!r.ok()) {
    print_line(r.error());
    throw Exit{1};
  }
  signature = r.value().signature;
  const std::vector<Symbol::t> symbols = signature_symbols(signature);
  const std::vector<Symbol::t> occs = occurrences(r.value().formulas);
  if (debug_on(5)) Util::debug(5, "symbols : %s\n", symbols_to_string(occs));
  constraints.insert(constraints.begin(), Precedence::Default::Constr::invfreq(seq_of_vector(occs)));
  LitFun::kbo_init(constraints, symbols);

  ClauseFun::clauses ground;
  split_ground(clauses_of(r.value()), ground, axioms);
  std::vector<FOTerm::t> terms = ClauseFun::scan_clauses_for_terms(ground);
  LitFun::sort_uniq(terms, LitFun::kbo_cmp);

  if (debug_on(1)) Util::debug(1, "order of the symbols: %s", symb_list_to_string(symbols));
  if (debug_on(2)) {
    Util::debug(2, "axioms with variables:\n %s\n", clauses_to_string(axioms));
    Util::debug(2, "ground clauses:\n %s\n", clauses_to_string(ground));
  }
  Util::debug(0, "kbo order of the terms: %s", term_list_to_string(terms));
  if (axioms.empty()) throw Failure("Nothing to preprocess");
  _decompose(ground);
  print_line("decomposition done");
}

// ---- Step 2 ----

// The working lists of step 2.
struct Step2 {
  std::vector<Symbol::t> symbols;
  ClauseFun::clauses ground;
  ClauseFun::clauses with_vars;
  std::vector<Symbol::t> occurrences;
};

void per_file_work(Step2& w, const ReadFile& r, bool first) {
  signature = r.signature;
  w.symbols = signature_symbols(signature);
  std::vector<Symbol::t> occs = occurrences(r.formulas);
  occs.insert(occs.end(), w.occurrences.begin(), w.occurrences.end());
  w.occurrences = std::move(occs);
  if (debug_on(5)) Util::debug(5, "symbols : %s\n", symbols_to_string(w.occurrences));
  Precedence::constr invfreq = Precedence::Default::Constr::invfreq(seq_of_vector(w.occurrences));
  if (first)
    constraints.insert(constraints.begin(), invfreq);
  else
    constraints.front() = invfreq;
  LitFun::kbo_init(constraints, w.symbols);
  ClauseFun::clauses ground, with_vars;
  split_ground(clauses_of(r), ground, with_vars);
  if (first) {
    w.ground = std::move(ground);
    w.with_vars = std::move(with_vars);
  } else {
    w.ground.insert(w.ground.end(), ground.begin(), ground.end());
    w.with_vars.insert(w.with_vars.end(), with_vars.begin(), with_vars.end());
  }
}

void preprocess_file2(const std::string& sdef, const std::string& op) {
  Util::debug(2, "process files %s and %s...", sdef, op);
  Step2 w;
  result<ReadFile> rs = read_file(sdef, signature);
  if (rs.ok()) per_file_work(w, rs.value(), true);
  result<ReadFile> ro = read_file(op, signature);
  if (ro.ok()) per_file_work(w, ro.value(), false);
  for (const result<ReadFile>* r : {&rs, &ro})
    if (!r->ok()) {
      print_line(r->error());
      throw Exit{1};
    }

  ClauseFun::clauses filtered;
  for (const ClauseFun::t& c : w.with_vars)
    if (ClauseFun::has_cst(c)) filtered.push_back(c);
  std::vector<FOTerm::t> arrays;
  for (const ClauseFun::t& c : filtered) ClauseFun::find_arrays_in_select(arrays, c);
  LitFun::sort_uniq(arrays, LitFun::kbo_cmp);
  std::vector<FOTerm::t> indices;
  for (const ClauseFun::t& c : w.ground) ClauseFun::find_indices_in_select(arrays, indices, c);
  LitFun::sort_uniq(indices, LitFun::kbo_cmp);
  ClauseFun::clauses out = w.ground;
  const ClauseFun::clauses instances = ClauseFun::instanciate_all_with_all(filtered, indices);
  out.insert(out.end(), instances.begin(), instances.end());
  OutputGen::gen_inst_input(sdef, out);
  print_line("recomposition done");
}

// ---- Entry ----

int main(int argc, char** argv) {
  parse_command_line(argc, argv);
  if (input_file) {
    if (!arr1) {
      print_line("Input file does not match selected option.");
      print_line(usage);
      return 0;
    }
    preprocess_file(*input_file);
  } else if (!sdef_file || !op_file) {
    print_line(usage);
  } else if (arr2) {
    preprocess_file2(*sdef_file, *op_file);
  } else {
    print_line("Input file does not match selected option.");
    print_line(usage);
  }
  return 0;
}

}  // namespace tavrin::Dorvel

int main(int argc, char** argv) {
  return tavrin::run_with_big_stack([argc, argv]() -> int {
    try {
      tavrin::init();
      tavrin::Dorvel::init();
      const int status = tavrin::Dorvel::main(argc, argv);
      std::fflush(stdout);
      return status;
    } catch (const tavrin::Dorvel::Exit& e) {
      std::fflush(stdout);
      return e.status;
    } catch (const tavrin::Fatal& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s\n", e.text().c_str());
      return e.status();
    } catch (const std::exception& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "Fatal error: exception %s\n", tavrin::printed_form(e).c_str());
      const auto* te = dynamic_cast<const tavrin::Exception*>(&e);
      if (tavrin::backtrace_status() && te != nullptr) std::fputs(te->backtrace().c_str(), stderr);
      return 2;
    }
  });
}
