// The switch table of vontra and the parser that fills the option globals.
#pragma once

#include <optional>
#include <string>

namespace vontra {

using callfun = int (*)();

// Kind of a switch's argument.
enum ArgKind { kAction = -1, kInt = 0, kString = 2, kFlag = 3 };

struct ArgRow {
  std::string nomarg;     // switch name without its leading "-"
  std::string explicarg;  // help text, ending with its own line break
  ArgKind typearg = kAction;
  int* intGlobal = nullptr;                     // kInt, kFlag, kAction
  std::optional<std::string>* strGlobal = nullptr;  // kString
  callfun appeler = nullptr;
};

constexpr int kMaxArgs = 50;

extern std::string nomprog;
extern int nbargs;

// Parses the command line into the globals; on failure prints the message and
// the usage text and ends the run with status 1.
void main_arguments(int argc, const char* const* argv);

// Builds the 42 rows.
void initialise_arguments();

// 0 on success, -1 after a missing or unconvertible argument (message printed),
// otherwise the index of the offending word.
int parse_args(int argc, const char* const* argv);

int recherche_nomarg(const std::string& name);
// The main options in French, one line each.
void print_option();
void usage();
int affiche_aide_argument(int row);

}  // namespace vontra
