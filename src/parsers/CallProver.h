// External first-order provers run on TPTP problems: a shell command built from a
// prover's template, the problem on its standard input, and the run classified by
// fixed texts in its standard output, which can also be read back as a TSTP
// derivation. Step-limited runs of E, saturation and clausal form through E.
//
// Every run is bounded: the command runs in a process group of its own, which is
// killed when the run passes its deadline (twice the time limit plus 5 s for
// `call*`, 300 s by default for the E runs), or when the output stays open more
// than a second after the shell has ended. A command that cannot start, is killed
// by a signal or passes its deadline gives an error naming the command; other
// exit statuses are not examined.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "src/terms/Result.h"
#include "src/parsers/Ast_tptp.h"
#include "src/parsers/Trace_tstp.h"
#include "src/parsers/Util_tptp.h"

namespace tavrin::CallProver {

// A prover: its name, a command template ("${timeout}" stands for the time limit
// in seconds), and the texts whose presence in the output means a refutation
// (unsat) or a satisfiable problem (sat).
struct prover {
  std::string name;
  std::string command;
  std::vector<std::string> unsat;
  std::vector<std::string> sat;
};

enum class answer { Unsat, Sat, Unknown };

namespace Provers {

// The registered prover of that name; NotFound when there is none.
const prover& lookup(const std::string& name);
// The registered names, in registration order.
std::vector<std::string> list_provers();
// InvalidArgument "prover already registered: <name>" when the name is taken.
void register_prover(const std::string& name, prover p);

// The built-in provers (not registered).
const prover& E();
const prover& Eproof();
const prover& SPASS();
const prover& Zenon();
// E, then SPASS.
const std::vector<prover>& default_provers();

}  // namespace Provers

const std::string& name(const prover& p);

using decl_list = std::vector<Ast_tptp::Untyped::declaration>;

// The prover's template expanded with the time limit, each extra word after one
// blank, quoted for the shell unless it is made only of letters, digits and
// _@%+=:,./- . A template ending in "$", or with "${" or "$(" never closed, or
// "$" before anything else, raises NotFound.
std::string command_line(const prover& p, int timeout, const std::vector<std::string>& args);
// The word as the shell reads it back verbatim.
std::string shell_quote(const std::string& word);

// Runs the prover on the declarations (printed one after another, separated by
// "\n") and classifies the output: the unsat texts first, then the sat texts.
result<std::pair<answer, std::string>> call_with_out(const prover& p, const decl_list& decls, int timeout = 30,
                                                     const std::vector<std::string>& args = {});
result<answer> call(const prover& p, const decl_list& decls, int timeout = 30,
                    const std::vector<std::string>& args = {});
// The answer and the derivation read from the output ("output of prover <name>"),
// typed against the base signature.
result<std::pair<answer, Trace_tstp::t>> call_proof(const prover& p, const decl_list& decls, int timeout = 30,
                                                    const std::vector<std::string>& args = {});

// The text read as TPTP declarations, locations naming `source`.
result<Util_tptp::untyped_seq> decls_of_string(const std::string& source, const std::string& text);
// The derivation of the declarations typed against the base signature, if any.
std::optional<Trace_tstp::t> proof_of_decls(const Util_tptp::untyped_seq& decls);

namespace E {

enum class answer { Theorem, CounterSatisfiable, Unknown };

std::string string_of_answer(answer a);
// Theorem, else CounterSatisfiable, else Unknown, by E's SZS status lines.
answer parse_answer(const std::string& output);

struct result {
  CallProver::E::answer answer = CallProver::E::answer::Unknown;
  std::string output;
  std::optional<Util_tptp::untyped_seq> decls;  // the output read as TPTP, when it reads
  std::optional<Trace_tstp::t> proof;           // for a Theorem whose output holds a derivation
};

// eproof_ram with level 1 and the step limit.
tavrin::result<result> run_eproof(int steps, const std::string& input, std::optional<int> deadline = 300);
// eprover with the level, the step limit and the options.
tavrin::result<result> run_eprover(int steps, const std::string& input, const std::vector<std::string>& opts = {},
                                   int level = 1, std::optional<int> deadline = 300);
// The saturation E reaches within the step limit.
tavrin::result<Util_tptp::untyped_seq> discover(int steps, const Util_tptp::untyped_seq& decls,
                                                const std::vector<std::string>& opts = {},
                                                std::optional<int> deadline = 300);
// E's clausal normal form of the declarations.
tavrin::result<Util_tptp::untyped_seq> cnf(const Util_tptp::untyped_seq& decls,
                                           const std::vector<std::string>& opts = {},
                                           std::optional<int> deadline = 300);

}  // namespace E

}  // namespace tavrin::CallProver
