/*
 * Checks the command line reader through the option globals it sets and the text it prints. The
 * tests hand their words to one helper, which resets the globals, runs the parser and turns a
 * RunExit into a status. They then compare globals, status or captured text with what is expected.
 * The globals outlive the helper, so assertions and a later print_option see the values of the
 * latest parse and must run before the next one.
 */
#include "solver/arguments.h"

#include <gtest/gtest.h>

#include <vector>

#include "solver/global.h"
#include "support.h"

namespace vontra {
namespace {

using vontra_test::capture;

// Result of one parse: status holds the RunExit code, out the text printed up to that point.
struct Parsed {
  int status = -1;  // -1: the parse returned
  std::string out;
};

Parsed parse(std::vector<const char*> words) {
  // The parser takes argv[0] as the program name, so the words under test start at index 1. The
  // vector is a copy, which leaves the caller's table untouched.
  words.insert(words.begin(), "/usr/local/bin/vontra");
  Parsed p;
  p.out = capture([&] {
            // Without this reset a value would leak between table rows: the row with an empty word
            // after -h expects 1, although the row before it left -2 in heuri.
            option_init();
            // The catch sits inside the lambda so that capture returns normally and the text
            // printed before the exit is kept.
            try {
              main_arguments(static_cast<int>(words.size()), words.data());
            } catch (const RunExit& e) {
              p.status = e.status;
            }
          }).out;
  return p;
}

TEST(Arguments, UsageTextIsExactWithItsLatin1Bytes) {
  // -help ends the run with 0 before -nonsense is looked at; otherwise an error message would
  // precede the usage text.
  Parsed p = parse({"-help", "-nonsense"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.out, vontra_test::read_file(vontra_test::data_path("usage.txt")));
  EXPECT_EQ(nbargs, 42);
}

TEST(Arguments, DefaultsAfterOptionInit) {
  Parsed p = parse({});
  EXPECT_EQ(p.status, -1);
  EXPECT_FALSE(nomfichierCNF.has_value());
  EXPECT_EQ(heuri, 1);
  EXPECT_EQ(reord_debut, 1);
  EXPECT_EQ(dplat, -1);
  EXPECT_EQ(filter_style, 1);
  EXPECT_EQ(sfdepth, 5);
  EXPECT_EQ(onlyPrint, 3);
  EXPECT_EQ(saveat, 0);
}

TEST(Arguments, ValuesAreStored) {
  struct Case {
    std::vector<const char*> words;
    int* global;
    int expected;
  };
  const Case cases[] = {
      {{"-h", "3x"}, &heuri, 3},          // trailing junk ignored
      {{"-h", " -2"}, &heuri, -2},        // leading blanks and a sign
      {{"-h", ""}, &heuri, 1},            // empty word: accepted, unchanged
      {{"-hole", "-h", "2"}, &heuri, 7},  // -hole forces heuristic 7
      {{"-h", "2", "-hole"}, &heuri, 7},
      {{"-DPLat", "-1"}, &dplat, -1},     // value word taken verbatim
      {{"-DPLat", "4", "-DPLat", "-7"}, &dplat, -7},
      {{"-stats"}, &stats, 1},
      {{"-rd", "0"}, &reord_debut, 0},
      {{"-rd", "2"}, &reord_debut, 2},
      {{"-query", "-2"}, &queryTarnelo, -2},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.words);
    EXPECT_EQ(p.status, -1) << c.words[0];
    // 1 % size picks the second word if there is one: 1 % 2 is 1, while for a lone -stats 1 % 1 is
    // 0, which names the switch twice instead of reading past the end.
    EXPECT_EQ(*c.global, c.expected) << c.words[0] << " " << c.words[1 % c.words.size()];
  }
}

TEST(Arguments, FileNameAndStrings) {
  Parsed p = parse({"-res", "a", "b"});
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(nom_fichier_resolvant.value(), "a");
  EXPECT_EQ(nomfichierCNF.value(), "b");

  // A switch that needs a value takes the next word even when it starts with a dash, and switches
  // may still follow the file name.
  p = parse({"-Brelk", "-x.zbdd", "f.cnf", "-noreorder"});
  EXPECT_EQ(p.status, -1);
  EXPECT_EQ(toZBDD_Reordered.value(), "-x.zbdd");
  EXPECT_EQ(nomfichierCNF.value(), "f.cnf");
  EXPECT_EQ(noreorder, 1);
}

TEST(Arguments, FailuresPrintTheirMessageThenUsageAndEndWithOne) {
  const std::string use = vontra_test::read_file(vontra_test::data_path("usage.txt"));
  struct Case {
    std::vector<const char*> words;
    std::string message;
  };
  // Names must match in full, so -hol is not taken for -hole. A second file name is refused like
  // an unknown switch, and in {-bad, -help} the first bad word ends the run before -help could end
  // it with 0.
  const Case cases[] = {
      {{"-"}, "Error: the argument - doesn't seem to exist.\nStop.\n"},
      {{"-qbf"}, "Error: the argument -qbf doesn't seem to exist.\nStop.\n"},
      {{"-hol"}, "Error: the argument -hol doesn't seem to exist.\nStop.\n"},
      {{"a.cnf", "b.cnf"}, "Error: the argument b.cnf doesn't seem to exist.\nStop.\n"},
      {{"-bad", "-help"}, "Error: the argument -bad doesn't seem to exist.\nStop.\n"},
      {{"f.cnf", "-h"}, "Error : the switch -h needs an argument.\nStop.\n"},
      {{"-res"}, "Error : the switch -res needs an argument.\nStop.\n"},
      {{"-h", "x"},
       "Error: the int 'x' of switch -h can't be converted.\n     -h integer : Heuristic choice: (1) is the "
       "default.\n     (1): Minimize the next resolvant size\n     (2): Maximize the next resolvant size\n     "
       "(3): Minimize the difference between C+ and C-\n     (6): Minimize the number of produced nodes.\nStop.\n"},
      {{"-rd", "3"},
       "Error: the int '3' of switch -rd names no order (0, 1 or 2).\n     -rd integer : Initial reorderin "
       "choice.\nStop.\n"},
  };
  for (const Case& c : cases) {
    Parsed p = parse(c.words);
    EXPECT_EQ(p.status, 1) << c.words[0];
    EXPECT_EQ(p.out, c.message + use) << c.words[0];
  }
}


TEST(Arguments, PrintOptionInFrenchLatin1) {
  Parsed p = parse({"f.cnf", "-tison", "-noreorder", "-h", "4"});
  // print_option reads the globals left by the parse above, so no option_init may come between the
  // two.
  std::string out = vontra_test::capture(print_option).out;
  // Position 0 means the output starts with this text. An octal escape stands for one Latin-1 byte
  // and takes at most three digits, so the letters after it are not swallowed.
  EXPECT_EQ(out.find("Nom du fichier in : f.cnf\nHeuri : 4\nProfondeur DPL au d\351but de calcul : 0\n"), 0u);
  EXPECT_NE(out.find("coupure o\371 basculer en DPL : -1\n"), std::string::npos);
  EXPECT_NE(out.find("Nom du fichier r\351solvant : non d\351fini\nReordonnancement dynamique du ZBDD activ\351e : "
                     "Non\nFonctionnement en m\351thode TISON : Oui\n"),
            std::string::npos);
  const std::string last = "\nFonctionnement pour QBF : Non\n";
  EXPECT_EQ(out.substr(out.size() - last.size()), last);
}

}  // namespace
}  // namespace vontra
