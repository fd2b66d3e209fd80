/*
 * Builds a shell command from a prover's template, feeds it a printed TPTP problem, and classifies
 * the captured output by searching for fixed texts. call and call_proof both go through
 * call_with_out; call_proof then parses the output and types it into a derivation. The functions
 * in namespace E assemble their commands from fixed words and options instead of a template, but
 * share run with the others. A failed run comes back as an error result, while a malformed
 * template throws NotFound from command_line. The prover registry is the mutable state kept
 * between calls.
 */
#include "src/parsers/CallProver.h"

#include <sys/wait.h>

#include <algorithm>
#include <unordered_map>

#include "src/terms/LexBuf.h"
#include "src/terms/ParseLocation.h"
#include "src/terms/Signature.h"
#include "src/logic/TypeInferenceFO.h"
#include "src/terms/UtilDebug.h"
#include "src/terms/UtilList.h"
#include "src/terms/UtilPrint.h"
#include "src/terms/UtilResource.h"

namespace tavrin::CallProver {

// ---- the registry and the built-in provers

namespace Provers {

namespace {

// The map answers lookups and the vector keeps registration order, which an unordered_map does
// not. Both must be updated together.
struct Registry {
  std::unordered_map<std::string, prover> table;
  std::vector<std::string> order;
};

// A function-local static is built on first use, so registration also works from static
// initializers elsewhere in the program.
Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

// The returned reference survives later registrations: rehashing an unordered_map does not move
// its elements, and nothing here erases or replaces one.
const prover& lookup(const std::string& name) {
  const auto& t = registry().table;
  const auto it = t.find(name);
  if (it == t.end()) throw NotFound();
  return it->second;
}

std::vector<std::string> list_provers() { return registry().order; }

void register_prover(const std::string& name, prover p) {
  Registry& r = registry();
  // The test comes before both writes, so a duplicate leaves the table and the order as they were.
  // The key is the name argument, which need not equal p.name.
  if (r.table.count(name) != 0) throw InvalidArgument("prover already registered: " + name);
  r.table.emplace(name, std::move(p));
  r.order.push_back(name);
}

// The texts are matched as substrings, so "SZS status Unsat" also covers a line saying "SZS status
// Unsatisfiable".
const prover& E() {
  static const prover p{"E",
                        "eprover --cpu-limit=${timeout} --auto -l0 --tstp-in --tstp-out",
                        {"SZS status Unsat", "SZS status Theorem"},
                        {"SZS status Satisfiable", "SZS status CounterTheorem"}};
  return p;
}

const prover& Eproof() {
  static const prover p{"Eproof",
                        "eproof_ram --cpu-limit=${timeout} -tAuto -xAuto -l0 --tstp-in --tstp-out",
                        {"SZS status Unsat", "SZS status Theorem"},
                        {"SZS status Satisfiable", "SZS status CounterTheorem"}};
  return p;
}

const prover& SPASS() {
  static const prover p{"SPASS", "SPASS -TPTP -TimeLimit=${timeout} -Stdin", {"Proof found"}, {"Completion found"}};
  return p;
}

// The braces in the template matter: "$timeouts" would be read as a variable named "timeouts",
// whereas "${timeout}s" with a limit of 30 gives "30s".
const prover& Zenon() {
  static const prover p{"Zenon", "zenon -itptp -p0 -max-time ${timeout}s -", {"PROOF-FOUND"}, {"NO-PROOF"}};
  return p;
}

const std::vector<prover>& default_provers() {
  static const std::vector<prover> l{E(), SPASS()};
  return l;
}

}  // namespace Provers

const std::string& name(const prover& p) { return p.name; }

// ---- commands

namespace {

// Decides where an unbraced variable name ends in expand.
bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A word made of these characters is passed on unquoted. Blanks, quotes, "$", ";" and the other
// characters outside the set force quoting.
bool safe_char(char c) {
  return name_char(c) || c == '@' || c == '%' || c == '+' || c == '=' || c == ':' || c == ',' || c == '.' ||
         c == '/' || c == '-';
}

// "$name", "${name}" and "$(name)": timeout is the limit, any other name itself;
// "\$" is a dollar sign.
std::string expand(const std::string& tpl, int timeout) {
  std::string out;
  const size_t n = tpl.size();
  size_t i = 0;
  while (i < n) {
    const char c = tpl[i];
    // A backslash is special just before "$"; elsewhere it is copied like any other character.
    // Skipping both characters keeps the dollar sign from starting a variable.
    if (c == '\\' && i + 1 < n && tpl[i + 1] == '$') {
      out += '$';
      i += 2;
      continue;
    }
    if (c != '$') {
      out += c;
      ++i;
      continue;
    }
    // Besides rejecting a trailing "$", this guarantees that the character read next exists.
    if (i + 1 == n) throw NotFound();
    std::string var;
    const char open = tpl[i + 1];
    if (open == '{' || open == '(') {
      // The closing character must match the opening one, and whatever lies between is taken as
      // the name unchecked. "${}" therefore has an empty name and expands to nothing.
      const size_t close = tpl.find(open == '{' ? '}' : ')', i + 2);
      if (close == std::string::npos) throw NotFound();
      var = tpl.substr(i + 2, close - i - 2);
      i = close + 1;
    } else {
      size_t j = i + 1;
      while (j < n && name_char(tpl[j])) ++j;
      // No name character followed the dollar sign, as in "$-".
      if (j == i + 1) throw NotFound();
      var = tpl.substr(i + 1, j - i - 1);
      i = j;
    }
    // With a limit of 30, "--cpu-limit=${timeout}" becomes "--cpu-limit=30". The environment is
    // not consulted: "$HOME" becomes "HOME".
    out += var == "timeout" ? std::to_string(timeout) : var;
  }
  return out;
}

// The fixed words are joined as they stand, so callers must pass words the shell can take
// unquoted. The options are quoted one by one, and each reaches the program as a single argument.
std::string join_words(const std::vector<std::string>& fixed, const std::vector<std::string>& opts) {
  std::string cmd;
  for (const std::string& w : fixed) {
    if (!cmd.empty()) cmd += ' ';
    cmd += w;
  }
  for (const std::string& w : opts) {
    cmd += ' ';
    cmd += shell_quote(w);
  }
  return cmd;
}

std::string problem_text(const decl_list& decls) {
  Buffer b;
  b.reserve(128);
  Util::pp_list(Ast_tptp::Untyped::pp, b, decls, "\n");
  return b;
}

std::string problem_text(const Util_tptp::untyped_seq& decls) {
  Buffer b;
  b.reserve(128);
  Util::pp_seq(Ast_tptp::Untyped::pp, b, decls, "\n");
  return b;
}

// The command's output, or an error naming the command when it could not start,
// was killed, or passed its deadline.
result<std::string> run(const std::string& cmd, const std::string& input, std::optional<int> deadline) {
  using R = result<std::string>;
  std::optional<double> secs;
  if (deadline) secs = *deadline;
  try {
    auto r = Util::popen_status(cmd, input, secs);
    if (!r.ok()) return R::Error(format("could not start \"%s\": %s", cmd, r.error()));
    Util::command_run& run = r.value();
    // Tested before the status, because a run killed at its deadline would otherwise be reported
    // as an ordinary death by signal. Reading the deadline relies on a timeout being reported only
    // when one was given.
    if (run.timed_out) return R::Error(format("\"%s\" did not end within %d s and was killed", cmd, *deadline));
    const int st = run.status;
    if (WIFSIGNALED(st)) return R::Error(format("\"%s\" was killed by signal %d", cmd, WTERMSIG(st)));
    if (WIFEXITED(st)) {
      const int code = WEXITSTATUS(st);
      // By shell convention 127 means the command was not found and 126 that it could not be
      // executed. A program that itself exits with either code is reported the same way.
      if (code == 126 || code == 127) return R::Error(format("could not start \"%s\" (exit status %d)", cmd, code));
      // The status is 128 plus the signal number: 137 is reported as signal 9. Codes above 192 are
      // not taken for signals and fall through to success.
      if (code > 128 && code <= 128 + 64)  // the shell reports a killed command so
        return R::Error(format("\"%s\" was killed by signal %d", cmd, code - 128));
    }
    // Any other exit status, zero or not, counts as a completed run, since the verdict is read
    // from the text.
    return R::Ok(std::move(run.output));
  } catch (const SysError& e) {
    return R::Error(format("\"%s\": %s", cmd, e.text()));
  }
}

// One matching pattern is enough; an empty pattern list matches nothing.
bool _find_mem(const std::vector<std::string>& patterns, const std::string& text) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return Util::str_find(p, text) >= 0; });
}

// A message for a failure raised while reading a prover's output.
std::string message_of(const Exception& e) { return e.text().empty() ? e.printed() : e.text(); }

// Types the declarations against the base TPTP signature first, because the trace is built from
// typed declarations. Exceptions from either step become error results.
result<Trace_tstp::t> derivation(const Util_tptp::untyped_seq& decls) {
  using R = result<Trace_tstp::t>;
  try {
    auto typed = Util_tptp::infer_types(TypeInference::FO::seq_init::sign(Signature::TPTP::base()), decls);
    if (!typed.ok()) return R::Error(typed.error());
    return Trace_tstp::of_decls(typed.value().second);
  } catch (const AssertFailure&) {
    // This handler stands ahead of the general one so that an assertion failure propagates instead
    // of turning into an error result.
    throw;
  } catch (const Exception& e) {
    return R::Error(message_of(e));
  }
}

}  // namespace

std::string shell_quote(const std::string& word) {
  // An empty word must be quoted, or the shell would drop the argument altogether.
  if (!word.empty() && std::all_of(word.begin(), word.end(), safe_char)) return word;
  // Nothing can be escaped inside single quotes, so an embedded quote closes the string, adds an
  // escaped quote and reopens it: it's becomes 'it'\''s'.
  std::string q = "'";
  for (char c : word) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += '\'';
  return q;
}

// The expanded template goes to the shell unquoted, so its blanks separate words; a blank inside
// an extra argument does not.
std::string command_line(const prover& p, int timeout, const std::vector<std::string>& args) {
  std::string cmd = expand(p.command, timeout);
  for (const std::string& w : args) {
    cmd += ' ';
    cmd += shell_quote(w);
  }
  return cmd;
}

result<std::pair<answer, std::string>> call_with_out(const prover& p, const decl_list& decls, int timeout,
                                                     const std::vector<std::string>& args) {
  using R = result<std::pair<answer, std::string>>;
  const std::string cmd = command_line(p, timeout, args);
  const std::string problem = problem_text(decls);
  Util::debug(2, "run prover %s", p.name);
  Util::debug(4, "command is: \"%s\"", cmd);
  Util::debug(4, "obligation is: \"%s\"", problem);
  // The outer deadline is looser than the limit written into the command, which lets the prover
  // stop by itself and print its verdict first. A timeout of 30 gives 65 seconds.
  auto out = run(cmd, problem, 2 * timeout + 5);
  if (!out.ok()) return R::Error(out.error());
  const std::string& text = out.value();
  Util::debug(2, "prover %s done", p.name);
  Util::debug(4, "output: \"%s\"", text);
  // The unsat texts take precedence when both kinds occur. Output with neither kind is still a
  // successful run, with the answer Unknown.
  answer a = answer::Unknown;
  if (_find_mem(p.unsat, text))
    a = answer::Unsat;
  else if (_find_mem(p.sat, text))
    a = answer::Sat;
  // text refers into out, so the output may be moved away only after the searches and the debug
  // line have read it.
  return R::Ok({a, std::move(out.value())});
}

result<answer> call(const prover& p, const decl_list& decls, int timeout, const std::vector<std::string>& args) {
  auto r = call_with_out(p, decls, timeout, args);
  if (!r.ok()) return result<answer>::Error(r.error());
  return result<answer>::Ok(r.value().first);
}

// Output that does not parse or type as TPTP makes the whole call an error, even when an answer
// was recognised in it. call is the one to use when the verdict alone matters.
result<std::pair<answer, Trace_tstp::t>> call_proof(const prover& p, const decl_list& decls, int timeout,
                                                    const std::vector<std::string>& args) {
  using R = result<std::pair<answer, Trace_tstp::t>>;
  auto r = call_with_out(p, decls, timeout, args);
  if (!r.ok()) return R::Error(r.error());
  auto ds = decls_of_string("output of prover " + p.name, r.value().second);
  if (!ds.ok()) return R::Error(ds.error());
  auto proof = derivation(ds.value());
  if (!proof.ok()) return R::Error(proof.error());
  return R::Ok({r.value().first, proof.value()});
}

result<Util_tptp::untyped_seq> decls_of_string(const std::string& source, const std::string& text) {
  LexBuf b = LexBuf::of_string(text);
  // Set before parsing, so that locations recorded by the parser carry the source name.
  ParseLocation::set_file(b, source);
  return Util_tptp::parse_lexbuf(std::nullopt, b);
}

// Drops the error message: a caller cannot tell a parse-level problem from a typing failure.
std::optional<Trace_tstp::t> proof_of_decls(const Util_tptp::untyped_seq& decls) {
  auto r = derivation(decls);
  if (!r.ok()) return std::nullopt;
  return r.value();
}

// ---- E

namespace E {

std::string string_of_answer(answer a) {
  switch (a) {
    case answer::Theorem: return "Theorem";
    case answer::CounterSatisfiable: return "CounterSatisfiable";
    case answer::Unknown: break;
  }
  return "Unknown";
}

// Looks for these two statuses alone, with Theorem winning when both occur. Any other status gives
// Unknown.
answer parse_answer(const std::string& output) {
  if (Util::str_find("SZS status Theorem", output) >= 0) return answer::Theorem;
  if (Util::str_find("SZS status CounterSatisfiable", output) >= 0) return answer::CounterSatisfiable;
  return answer::Unknown;
}

namespace {

// Inside this namespace the plain name result is the struct for E runs, hence the qualified
// tavrin::result for the wrapper.
tavrin::result<result> _run_either(const std::vector<std::string>& opts, int level, const std::string& program,
                                   int steps, const std::string& input, std::optional<int> deadline) {
  using R = tavrin::result<result>;
  const std::string cmd = join_words(
      {program, "--tstp-in", "--tstp-out", format("-l%d", level), "-C", std::to_string(steps), "-xAuto", "-tAuto"},
      opts);
  auto out = run(cmd, input, deadline);
  if (!out.ok()) return R::Error(out.error());
  result res;
  res.output = std::move(out.value());
  res.answer = parse_answer(res.output);
  auto ds = decls_of_string("E", res.output);
  // Unreadable output is not an error here: the raw text and the answer are returned with decls
  // and proof left empty. The proof is also empty when a Theorem's declarations give no
  // derivation.
  if (ds.ok()) {
    res.decls = ds.value();
    if (res.answer == answer::Theorem) res.proof = proof_of_decls(*res.decls);
  }
  return R::Ok(std::move(res));
}

// Here the declarations are the whole result, so output that does not parse is returned as an
// error, unlike in _run_either.
tavrin::result<Util_tptp::untyped_seq> run_reading(const std::string& cmd, const Util_tptp::untyped_seq& decls,
                                                   std::optional<int> deadline) {
  auto out = run(cmd, problem_text(decls), deadline);
  if (!out.ok()) return tavrin::result<Util_tptp::untyped_seq>::Error(out.error());
  return decls_of_string("E", out.value());
}

}  // namespace

tavrin::result<result> run_eproof(int steps, const std::string& input, std::optional<int> deadline) {
  return _run_either({}, 1, "eproof_ram", steps, input, deadline);
}

tavrin::result<result> run_eprover(int steps, const std::string& input, const std::vector<std::string>& opts,
                                   int level, std::optional<int> deadline) {
  return _run_either(opts, level, "eprover", steps, input, deadline);
}

tavrin::result<Util_tptp::untyped_seq> discover(int steps, const Util_tptp::untyped_seq& decls,
                                                const std::vector<std::string>& opts, std::optional<int> deadline) {
  return run_reading(join_words({"eprover", "--tstp-in", "--tstp-out", "-S", "--restrict-literal-comparisons", "-C",
                                 std::to_string(steps)},
                                opts),
                     decls, deadline);
}

tavrin::result<Util_tptp::untyped_seq> cnf(const Util_tptp::untyped_seq& decls, const std::vector<std::string>& opts,
                                           std::optional<int> deadline) {
  return run_reading(join_words({"eprover", "--tstp-in", "--tstp-out", "--cnf"}, opts), decls, deadline);
}

}  // namespace E

}  // namespace tavrin::CallProver
