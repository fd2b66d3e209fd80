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
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "csp_modules/ClauseFun.h"
#include "csp_modules/ClauseFunArrays.h"
#include "csp_modules/Flattener.h"
#include "csp_modules/LitFun.h"
#include "csp_modules/LitFunSelect.h"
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
#include "src/terms/Type.h"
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
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) s += sep;
    s += text(l[i]);
  }
  return s;
}

std::string symb_list_to_string(const std::vector<Symbol::t>& l) {
  return join(l, " < ", [](Symbol::t s) { return Symbol::to_string(s); });
}

std::string term_list_to_string(const std::vector<FOTerm::t>& l) {
  Buffer b;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (i > 0) b += " < ";
    FOTerm::pp(b, l[i]);
  }
  return b;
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
// Each statement is parsed when typing reaches it and its tree goes once typed.
result<ReadFile> read_file(const std::string& file, const Signature::t& sig) {
  std::optional<result<std::pair<Signature::t, Util_tptp::typed_seq>>> typed;
  try {
    typed.emplace(Util_tptp::infer_types(Util_tptp::init::sign(sig), Util_tptp::parse_file_streamed(true, file)));
  } catch (const Util_tptp::ReadFailure& e) {
    return result<ReadFile>::Error(e.text());
  }
  if (!typed->ok()) return result<ReadFile>::Error(typed->error());
  ReadFile r;
  r.signature = typed->value().first;
  Util_tptp::Typed::formulas(typed->value().second)([&r](const Formula::FO::t& f) { r.formulas.push_back(f); });
  return result<ReadFile>::Ok(std::move(r));
}

std::vector<Symbol::t> signature_symbols(const Signature::t& sig) {
  std::vector<Symbol::t> l = seq_to_vector(Signature::Seq::symbols(sig));
  LitFun::merge_sort(l, Symbol::cmp);
  return l;
}

// One entry per formula that holds the symbol, sorted by Symbol::cmp when asked
// (the counts alone order the symbols; the sorted list is only ever printed).
std::vector<Symbol::t> occurrences(const std::vector<Formula::FO::t>& fs, bool sorted) {
  std::vector<Symbol::t> l;
  const auto by_rep = [](Symbol::t a, Symbol::t b) { return std::less<>()(a.rep(), b.rep()); };
  for (const Formula::FO::t& f : fs) {
    const std::size_t start = l.size();
    Formula::FO::Seq::symbols(f)([&l](const Symbol::t& s) { l.push_back(s); });
    std::sort(l.begin() + static_cast<std::ptrdiff_t>(start), l.end(), by_rep);
    l.erase(std::unique(l.begin() + static_cast<std::ptrdiff_t>(start), l.end()), l.end());
  }
  if (sorted) LitFun::merge_sort(l, Symbol::cmp);
  return l;
}

// The symbols of u as ScopedTerm::Seq::symbols finds them (Bind, Const and SimpleApp
// nodes, a Bind's variable type included, node types not searched), in some order.
template <class K>
void each_symbol(ScopedTerm::t u, std::vector<ScopedTerm::t>& stack, K k) {
  using ScopedTerm::Node;
  stack.clear();
  stack.push_back(u);
  // The records of a large problem are mostly out of cache: the children's loads are
  // started together when they are stacked.
  auto push_all = [&stack](std::span<const ScopedTerm::t> l) {
    for (const ScopedTerm::t& a : l) {
      __builtin_prefetch(a.rec());
      stack.push_back(a);
    }
  };
  while (!stack.empty()) {
    const ScopedTerm::t v = stack.back();
    stack.pop_back();
    switch (v.node()) {
      case Node::Bind:
        k(v.symbol());
        stack.push_back(v.varty());
        __builtin_prefetch(v.body().rec());
        stack.push_back(v.body());
        break;
      case Node::Const:
        k(v.symbol());
        break;
      case Node::SimpleApp:
        k(v.symbol());
        push_all(v.args());
        break;
      case Node::Multiset:
        push_all(v.args());
        break;
      case Node::App:
        stack.push_back(v.head());
        push_all(v.args());
        break;
      case Node::At:
        stack.push_back(v.fn());
        stack.push_back(v.arg());
        break;
      case Node::Record:
        if (const std::optional<ScopedTerm::t> r = v.rest()) stack.push_back(*r);
        for (const ScopedTerm::Field& fl : v.fields()) stack.push_back(fl.value);
        break;
      case Node::RecordGet:
        stack.push_back(v.record());
        break;
      case Node::RecordSet:
        stack.push_back(v.record());
        stack.push_back(v.value());
        break;
      default:
        break;
    }
  }
}

// How many formulas hold each symbol, in the order in which occurrences() lists the
// symbols first: by formula, and within one formula by representation. One flat
// table by representation address, which stays in cache where a node map would not.
std::vector<std::pair<Symbol::t, std::size_t>> occurrence_counts(const std::vector<Formula::FO::t>& fs) {
  struct Slot {
    const void* rep = nullptr;
    std::size_t last = 0;               // 1 + the formula that counted it last
    std::size_t index = ~std::size_t{0};  // its place in counts
  };
  std::vector<Slot> slots(1024);
  std::size_t used = 0;
  auto find = [&slots](const void* rep) -> Slot& {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = (reinterpret_cast<std::uintptr_t>(rep) >> 3) * 0x9E3779B97F4A7C15ull >> 20 & mask;
    while (slots[i].rep != nullptr && slots[i].rep != rep) i = (i + 1) & mask;
    return slots[i];
  };
  // Grown before a new key could fill it: a probe ends only at an empty slot or its key.
  auto grow = [&slots, &find] {
    std::vector<Slot> old(2 * slots.size());
    old.swap(slots);
    for (const Slot& sl : old)
      if (sl.rep != nullptr) find(sl.rep) = sl;
  };
  std::vector<std::pair<Symbol::t, std::size_t>> counts;
  std::vector<Symbol::t> fresh;
  std::vector<ScopedTerm::t> stack;
  for (std::size_t n = 0; n < fs.size(); ++n) {
    fresh.clear();
    if (n + 4 < fs.size()) __builtin_prefetch(fs[n + 4].rec());
    each_symbol(fs[n], stack, [&](const Symbol::t& sym) {
      Slot* sl = &find(sym.rep());
      if (sl->rep == nullptr) {
        if (4 * (used + 1) > 3 * slots.size()) {
          grow();
          sl = &find(sym.rep());
        }
        sl->rep = sym.rep();
        ++used;
      } else if (sl->last == n + 1) {
        return;
      }
      sl->last = n + 1;
      if (sl->index == ~std::size_t{0}) {
        fresh.push_back(sym);
      } else {
        ++counts[sl->index].second;
      }
    });
    std::sort(fresh.begin(), fresh.end(), [](Symbol::t a, Symbol::t b) { return std::less<>()(a.rep(), b.rep()); });
    for (const Symbol::t& sym : fresh) {
      find(sym.rep()).index = counts.size();
      counts.emplace_back(sym, 1);
    }
  }
  return counts;
}

// The file's clauses in normal-form order, under a Skolem context over its signature.
ClauseFun::clauses clauses_of(const ReadFile& r) {
  Skolem::ctx ctx = Skolem::create(r.signature, std::nullopt, "sk");
  ClauseFun::clauses out;
  for (const Cnf::clause& c : Cnf::cnf_of_list(r.formulas, {}, &ctx)) out.push_back(ClauseFun::_of_forms(c));
  return out;
}

// A unit clause of the true literal is dropped and one of the false literal becomes
// the empty clause: clausal form leaves them for t = t and t != t.
ClauseFun::clauses without_constant_units(const ClauseFun::clauses& cs) {
  ClauseFun::clauses out;
  for (const ClauseFun::t& c : cs) {
    const auto* l = std::get_if<ClauseFun::Literals>(&c);
    if (l == nullptr || l->lits.size() != 1) {
      out.push_back(c);
    } else if (std::holds_alternative<LitFun::False>(l->lits.front())) {
      out.push_back(ClauseFun::empty_clause());
    } else if (!std::holds_alternative<LitFun::True>(l->lits.front())) {
      out.push_back(c);
    }
  }
  return out;
}

void split_ground(const ClauseFun::clauses& cs, ClauseFun::clauses& ground, ClauseFun::clauses& with_vars) {
  for (const ClauseFun::t& c : cs) (ClauseFun::is_ground(c) ? ground : with_vars).push_back(c);
}

// ---- Step 1 ----

// Whether ty is built from the individuals and the Booleans by arrows alone.
bool over_i_and_o(Type::t ty) {
  if (ty == Type::tType()) return false;
  const Type::view_t v = Type::view(ty);
  if (const auto* f = std::get_if<Type::Fun>(&v)) return over_i_and_o(f->arg) && over_i_and_o(f->ret);
  return ty == Type::TPTP::i() || ty == Type::TPTP::o();
}

// The clause files are untyped clauses, which E reads only over the individuals:
// the first symbol of the problem (in symbol order) whose type is another one
// ends the run before anything is written.
void refuse_other_types(const std::string& file, const Signature::t& sig) {
  const Signature::t base = Signature::TPTP::base();
  for (Symbol::t s : signature_symbols(sig)) {
    if (Signature::find(base, s)) continue;
    const Type::t ty = Signature::find_exn(sig, s);
    if (over_i_and_o(ty)) continue;
    const std::string text = ty == Type::tType() ? "$tType" : Type::TPTP::to_string(ty);
    print_line(format("%s: symbol %s has type %s; only problems over the types $i and $o are preprocessed", file,
                      Symbol::to_string(s), text));
    throw Exit{1};
  }
}

bool is_def(const ClauseFun::t& c) {
  if (!ClauseFun::is_unit_pos(c)) return false;
  const LitFun::t& lit = ClauseFun::get_first_lit(c);
  FOTerm::t l = LitFun::get_lhs(lit);
  FOTerm::t r = LitFun::get_rhs(lit);
  static const Symbol::t store = Symbol::of_string("store");
  return Symbol::eq(FOTerm::head_exn(l), store) || Symbol::eq(FOTerm::head_exn(r), store);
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
  refuse_other_types(file, r.value().signature);
  signature = r.value().signature;
  const std::vector<Symbol::t> symbols = signature_symbols(signature);
  if (debug_on(5)) {
    const std::vector<Symbol::t> occs = occurrences(r.value().formulas, true);
    Util::debug(5, "symbols : %s\n", symbols_to_string(occs));
    constraints.insert(constraints.begin(), Precedence::Default::Constr::invfreq(seq_of_vector(occs)));
  } else {
    // Each symbol as often as it occurs, first met first: the counts, and the order in
    // which the count table meets its keys, are those of the occurrence list.
    const std::vector<std::pair<Symbol::t, std::size_t>> counts = occurrence_counts(r.value().formulas);
    constraints.insert(constraints.begin(), Precedence::Default::Constr::invfreq([&counts](const std::function<void(const Symbol::t&)>& k) {
      for (const auto& [sym, n] : counts)
        for (std::size_t i = 0; i < n; ++i) k(sym);
    }));
  }
  LitFun::kbo_init(constraints, symbols);

  ClauseFun::clauses ground;
  split_ground(without_constant_units(clauses_of(r.value())), ground, axioms);
  std::vector<FOTerm::t> terms = ClauseFun::scan_clauses_for_terms(ground);
  LitFun::sort_uniq_terms(terms);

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
//
// The instantiated file replaces every clause with variables by ground instances,
// which is complete only on clauses of the array fragment. A clause with variables
// of the two files counts as instantiated when it is
//   - a read-over-write axiom, select(store(A,I,E),I) = E or
//     I = J | select(store(A,I,E),J) = select(A,J), up to the names of its
//     variables, the order of its literals and the orientation of its equations
//     (its consequences on the problem's own arrays are among the saturated
//     clauses that hold constants), or
//   - a clause that holds a constant and exactly one variable, every occurrence of
//     which is the index argument of a "select" or a whole side of an equation or
//     disequation whose other side is a constant (the variable stands for an array
//     index), when at least one index constant was found (it then gets an instance
//     per index constant).
// Every other clause with variables, left out or given no instance, makes step 2
// warn that a satisfiable answer on the instantiated file proves nothing about the
// problem; an unsatisfiable one still holds, ground instances of consequences
// being consequences.
//
// Nothing is written before both files are read and every clause to instantiate
// is checked. Until then the ground clauses are held as the text of their lines;
// the instances are written as they are made and never held, so that memory
// follows the sizes of the files read and written.

namespace {

// A term pattern: a variable number, or a symbol text with arguments.
struct Pattern {
  int var = -1;
  const char* head = nullptr;
  std::vector<Pattern> args;
};
Pattern pv(int v) { return Pattern{v, nullptr, {}}; }
Pattern pf(const char* f, std::vector<Pattern> args) { return Pattern{-1, f, std::move(args)}; }

// Matches u against p, extending the one-to-one map of pattern variables to
// variables of u.
bool match(const Pattern& p, FOTerm::t u, std::vector<std::optional<FOTerm::t>>& bound) {
  if (p.var >= 0) {
    if (!FOTerm::is_var(u)) return false;
    if (bound[p.var]) return *bound[p.var] == u;
    for (const std::optional<FOTerm::t>& b : bound)
      if (b && *b == u) return false;
    bound[p.var] = u;
    return true;
  }
  const FOTerm::Classic::view_t v = FOTerm::Classic::view(u);
  const auto* app = std::get_if<FOTerm::Classic::App>(&v);
  if (app == nullptr || Symbol::to_string(app->symbol) != p.head || app->args.size() != p.args.size()) return false;
  for (std::size_t i = 0; i < p.args.size(); ++i)
    if (!match(p.args[i], app->args[i], bound)) return false;
  return true;
}

// Whether the positive equations of lits match the pattern equations in some
// order and orientation.
bool match_lits(const std::vector<std::pair<Pattern, Pattern>>& eqs, const LitFun::lits& lits, std::size_t k,
                std::vector<bool>& used, std::vector<std::optional<FOTerm::t>>& bound) {
  if (k == eqs.size()) return true;
  for (std::size_t i = 0; i < lits.size(); ++i) {
    const LitFun::equation* e = LitFun::as_equation(lits[i]);
    if (used[i] || e == nullptr || e->negative) continue;
    for (const bool swap : {false, true}) {
      std::vector<std::optional<FOTerm::t>> b = bound;
      if (!match(eqs[k].first, swap ? e->rhs : e->lhs, b) || !match(eqs[k].second, swap ? e->lhs : e->rhs, b))
        continue;
      used[i] = true;
      if (match_lits(eqs, lits, k + 1, used, b)) return true;
      used[i] = false;
    }
  }
  return false;
}

bool is_read_over_write_axiom(const ClauseFun::t& c) {
  enum { A, I, J, E };
  static const std::vector<std::vector<std::pair<Pattern, Pattern>>> axioms = {
      {{pf("select", {pf("store", {pv(A), pv(I), pv(E)}), pv(I)}), pv(E)}},
      {{pv(I), pv(J)},
       {pf("select", {pf("store", {pv(A), pv(I), pv(E)}), pv(J)}), pf("select", {pv(A), pv(J)})}},
  };
  if (ClauseFun::is_trivial(c)) return false;
  const LitFun::lits& lits = ClauseFun::get_litlist(c);
  for (const auto& eqs : axioms) {
    if (lits.size() != eqs.size()) continue;
    std::vector<bool> used(lits.size(), false);
    std::vector<std::optional<FOTerm::t>> bound(4);
    if (match_lits(eqs, lits, 0, used, bound)) return true;
  }
  return false;
}

bool is_constant(FOTerm::t u) { return !FOTerm::is_var(u) && FOTerm::depth(u) == 0; }

// Whether every occurrence of v in u is the index argument of a "select".
bool index_only(FOTerm::t u, FOTerm::t v) {
  if (u == v) return false;
  const FOTerm::Classic::view_t w = FOTerm::Classic::view(u);
  const auto* app = std::get_if<FOTerm::Classic::App>(&w);
  if (app == nullptr) return true;
  const bool select = app->args.size() == 2 && Symbol::to_string(app->symbol) == "select";
  for (std::size_t i = 0; i < app->args.size(); ++i)
    if (!(select && i == 1 && app->args[i] == v) && !index_only(app->args[i], v)) return false;
  return true;
}

// Whether c holds exactly one variable and it stands for an array index.
bool has_index_shape(const ClauseFun::t& c) {
  const LitFun::lits& lits = ClauseFun::get_litlist(c);
  std::vector<FOTerm::t> vars;
  for (const LitFun::t& lit : lits) {
    const LitFun::equation* e = LitFun::as_equation(lit);
    if (e == nullptr) return false;
    for (FOTerm::t side : {e->lhs, e->rhs})
      FOTerm::Seq::vars(side)([&vars](FOTerm::t x) {
        if (std::find(vars.begin(), vars.end(), x) == vars.end()) vars.push_back(x);
      });
  }
  if (vars.size() != 1) return false;
  const FOTerm::t v = vars.front();
  for (const LitFun::t& lit : lits) {
    const LitFun::equation* e = LitFun::as_equation(lit);
    const bool ok = (e->lhs == v && is_constant(e->rhs)) || (e->rhs == v && is_constant(e->lhs)) ||
                    (index_only(e->lhs, v) && index_only(e->rhs, v));
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// How many clauses with variables the instantiated file does not stand for.
std::size_t not_instantiated(const ClauseFun::clauses& with_vars, bool any_index) {
  std::size_t n = 0;
  for (const ClauseFun::t& c : with_vars) {
    const bool instantiated =
        is_read_over_write_axiom(c) || (ClauseFun::has_cst(c) && any_index && has_index_shape(c));
    if (!instantiated) ++n;
  }
  return n;
}

// Symbol occurrences, one per formula that holds the symbol, kept as counts in
// order of first occurrence: the inverse-frequency order reads nothing else. The
// entries themselves are kept only when debug level 5 prints them.
struct Occurrences {
  std::vector<std::pair<Symbol::t, std::size_t>> counts;
  std::unordered_map<const void*, std::size_t> slot;
  std::vector<Symbol::t> listed;

  void add(Symbol::t s, std::size_t n) {
    const auto [it, fresh] = slot.try_emplace(s.rep(), counts.size());
    if (fresh)
      counts.emplace_back(s, n);
    else
      counts[it->second].second += n;
  }
  // Each symbol as often as it occurs.
  Seq<Symbol::t> seq() const {
    return [this](const std::function<void(const Symbol::t&)>& k) {
      for (const auto& [s, n] : counts)
        for (std::size_t i = 0; i < n; ++i) k(s);
    };
  }
};

// The occurrences of the file's formulas followed by those of before.
Occurrences count_occurrences(const std::vector<Formula::FO::t>& fs, const Occurrences& before) {
  Occurrences o;
  if (debug_on(5)) {
    o.listed = occurrences(fs, true);
    o.listed.insert(o.listed.end(), before.listed.begin(), before.listed.end());
  }
  const auto by_rep = [](Symbol::t a, Symbol::t b) { return std::less<>()(a.rep(), b.rep()); };
  std::vector<Symbol::t> l;
  for (const Formula::FO::t& f : fs) {
    l.clear();
    Formula::FO::Seq::symbols(f)([&l](const Symbol::t& s) { l.push_back(s); });
    std::sort(l.begin(), l.end(), by_rep);
    l.erase(std::unique(l.begin(), l.end()), l.end());
    for (Symbol::t s : l) o.add(s, 1);
  }
  for (const auto& [s, n] : before.counts) o.add(s, n);
  return o;
}

// Clause texts in order, in blocks of about a megabyte that are never copied
// when more come.
class Texts {
 public:
  // The next text is appended to the string given to make.
  template <class Make>
  void add(Make make) {
    if (blocks_.empty() || blocks_.back().size() >= kBlock) {
      blocks_.emplace_back();
      blocks_.back().reserve(kBlock + kBlock / 8);
    }
    std::string& b = blocks_.back();
    const std::size_t from = b.size();
    try {
      make(b);
    } catch (...) {
      b.resize(from);
      throw;
    }
    lengths_.push_back(b.size() - from);
  }
  template <class Put>
  void each(Put put) const {
    std::size_t block = 0, at = 0;
    for (const std::size_t n : lengths_) {
      if (at + n > blocks_[block].size()) ++block, at = 0;
      put(std::string_view(blocks_[block]).substr(at, n));
      at += n;
    }
  }

 private:
  static constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::string> blocks_;
  std::vector<std::size_t> lengths_;
};

// What step 2 keeps of the two files: the ground clauses as the text of their
// lines (in file order, as they are written) with the constant pairs of their
// "select" terms, and the clauses with variables.
struct Step2 {
  std::vector<Symbol::t> symbols;
  Occurrences occurrences;
  Texts ground;
  std::vector<std::pair<FOTerm::t, FOTerm::t>> select_pairs;
  bool unexpected_select = false;
  std::exception_ptr unprintable;  // the failure of printing the first such ground clause
  ClauseFun::clauses with_vars;
};

void per_file_work(Step2& w, const ReadFile& r, bool first) {
  signature = r.signature;
  w.symbols = signature_symbols(signature);
  w.occurrences = count_occurrences(r.formulas, w.occurrences);
  if (debug_on(5)) Util::debug(5, "symbols : %s\n", symbols_to_string(w.occurrences.listed));
  Precedence::constr invfreq = Precedence::Default::Constr::invfreq(w.occurrences.seq());
  if (first)
    constraints.insert(constraints.begin(), invfreq);
  else
    constraints.front() = invfreq;
  LitFun::kbo_init(constraints, w.symbols);
  // Each clause is taken over from clausal form and its ground ones go to text at
  // once, so the file's clauses are never held twice.
  Skolem::ctx ctx = Skolem::create(r.signature, std::nullopt, "sk");
  std::vector<Cnf::clause> cnf = Cnf::cnf_of_list(r.formulas, {}, &ctx);
  for (Cnf::clause& c : cnf) {
    ClauseFun::t clause = ClauseFun::_of_forms(c);
    Cnf::clause().swap(c);
    if (!ClauseFun::is_ground(clause)) {
      w.with_vars.push_back(std::move(clause));
      continue;
    }
    try {
      w.ground.add([&clause](std::string& out) { OutputGen::detail::append_clause_text(out, clause); });
    } catch (...) {  // raised when the file is written, as printing it then would
      if (!w.unprintable) w.unprintable = std::current_exception();
      continue;
    }
    if (ClauseFun::is_trivial(clause) || w.unexpected_select) continue;
    for (const LitFun::t& lit : ClauseFun::get_litlist(clause))
      if (!LitFun::select_constant_pairs(w.select_pairs, lit)) w.unexpected_select = true;
  }
}

// The instances of the clauses with a constant, written after the ground clauses:
// the last clause's first, each clause's in reverse index order.
void write_instances(OutputGen::LineWriter& out, const ClauseFun::clauses& filtered,
                     const std::vector<FOTerm::t>& indices) {
  if (indices.empty()) return;
  std::string line;
  for (auto c = filtered.rbegin(); c != filtered.rend(); ++c) {
    const FOTerm::t v = LitFun::find_var(ClauseFun::get_litlist(*c));
    const std::optional<ClauseFun::InstanceText> text = ClauseFun::InstanceText::of(*c, v);
    for (auto i = indices.rbegin(); i != indices.rend(); ++i) {
      line.clear();
      if (text) {
        text->append(line, *i);
      } else {
        ClauseFun::clauses one;
        ClauseFun::detail::instanciate_one_with_one(*c, one, *i);
        OutputGen::detail::append_clause_text(line, one.front());
      }
      out.line(line);
    }
  }
}

void preprocess_file2(const std::string& sdef, const std::string& op) {
  Util::debug(2, "process files %s and %s...", sdef, op);
  Step2 w;
  {
    result<ReadFile> rs = read_file(sdef, signature);
    if (rs.ok()) per_file_work(w, rs.value(), true);
    result<ReadFile> ro = read_file(op, signature);
    if (ro.ok()) per_file_work(w, ro.value(), false);
    for (const result<ReadFile>* r : {&rs, &ro})
      if (!r->ok()) {
        print_line(r->error());
        throw Exit{1};
      }
  }

  ClauseFun::clauses filtered;
  for (const ClauseFun::t& c : w.with_vars)
    if (ClauseFun::has_cst(c)) filtered.push_back(c);
  std::vector<FOTerm::t> arrays;
  for (const ClauseFun::t& c : filtered) ClauseFun::find_arrays_in_select(arrays, c);
  LitFun::sort_uniq_terms(arrays);
  if (w.unexpected_select) throw Failure("LitFun.find_indices_in_select : unexpected literal");
  std::unordered_set<std::int64_t> array_ids;
  for (FOTerm::t a : arrays) array_ids.insert(a.id());
  const auto is_array = [&array_ids](FOTerm::t u) { return array_ids.count(u.id()) > 0; };
  std::vector<FOTerm::t> indices;
  for (const auto& p : w.select_pairs)
    if (const std::optional<FOTerm::t> i = LitFun::index_of_pair(p, is_array)) indices.push_back(*i);
  std::vector<std::pair<FOTerm::t, FOTerm::t>>().swap(w.select_pairs);
  LitFun::sort_uniq_terms(indices);
  // The clauses are checked in order before anything is written, as making all the
  // instances first would.
  if (!indices.empty())
    for (const ClauseFun::t& c : filtered) {
      if (ClauseFun::is_trivial(c)) throw InvalidArgument("Unexpected clause");
      LitFun::find_var(ClauseFun::get_litlist(c));
    }

  OutputGen::LineWriter out = OutputGen::inst_writer(sdef);
  if (w.unprintable) std::rethrow_exception(w.unprintable);
  w.ground.each([&out](std::string_view text) { out.line(text); });
  w.ground = Texts();
  write_instances(out, filtered, indices);
  out.commit();
  const std::size_t missing = not_instantiated(w.with_vars, !indices.empty());
  if (missing > 0) {
    std::fflush(stdout);
    std::fprintf(stderr,
                 "warning: %zu clauses with variables were not instantiated; a satisfiable answer on %s_inst.tptp "
                 "does not carry over to the problem\n",
                 missing, OutputGen::detail::base_name(sdef).c_str());
  }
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
