/*
 * Turns the command line into global settings by way of one table of switches. Each row ties a
 * switch name to its kind, its help text and a pointer to the global it sets, so parsing and the
 * help listing both follow from the same rows. main_arguments fills the table, parses the words,
 * checks the result and ends the run after an error. The table must be filled before any lookup,
 * parse or usage text, and print_option belongs after parsing, since it reads the globals.
 */
#include "solver/arguments.h"

#include <cstdio>
#include <cstring>

#include "solver/global.h"

namespace vontra {

std::string nomprog;
int nbargs = 0;

namespace {

// Rows 0 to nbargs - 1 are in use; a row's index is what the lookup returns and the help functions
// take.
ArgRow rows[kMaxArgs];
int ouonenestdanslesargs = 0;
int nov = 0;

int nop() { return 0; }

int affiche_aide() {
  usage();
  std::fflush(stdout);
  terminate_run(0);
}

// Names must be unique, since the lookup stops at the first match. The row is assigned whole, so a
// second initialisation leaves nothing of the old one, not even its string target. A full table
// ends the run with code 2.
int ajoute_argument(const char* name, ArgKind kind, int* global, const char* help,
                    callfun action = nop) {
  if (ouonenestdanslesargs >= kMaxArgs) {
    std::printf("Erreur Interne : Trop d'arguments d\351finis dans la fonction\najoute_argument.\n");
    std::fflush(stdout);
    terminate_run(2);
  }
  ArgRow& r = rows[ouonenestdanslesargs++];
  r = ArgRow{name, help, kind, global, nullptr, action};
  nbargs = ouonenestdanslesargs;
  return 0;
}

// String switches go through the general version first, then set strGlobal on the row just added,
// which is nbargs - 1 because that call has already moved the count.
int ajoute_argument(const char* name, std::optional<std::string>* global, const char* help) {
  ajoute_argument(name, kString, nullptr, help);
  rows[nbargs - 1].strGlobal = global;
  return 0;
}

}  // namespace

// Starting the counters from zero makes a repeated call rebuild the table instead of adding to it.
// The settings themselves keep their values. The order of the calls is the order of the help
// listing.
void initialise_arguments() {
  ouonenestdanslesargs = 0;
  nbargs = 0;
  ajoute_argument("help", kAction, &nov, "Print this help and stop.\n", affiche_aide);
  ajoute_argument("res", &nom_fichier_resolvant, "Saves the resolvant at the end of the calculus.\n");
  ajoute_argument("h", kInt, &heuri,
                  "Heuristic choice: (1) is the default.\n     (1): Minimize the next resolvant size\n"
                  "     (2): Maximize the next resolvant size\n     (3): Minimize the difference "
                  "between C+ and C-\n     (6): Minimize the number of produced nodes.\n");
  ajoute_argument("hole", kFlag, &special_holes, "Special heuristic for the Pigeon Hole problem hole[n].cnf.\n");
  ajoute_argument("print", kFlag, &printresfinal, "Print the resolvant at the end.\n");
  // Any integer is accepted here; main_arguments limits it to 0, 1 or 2 after parsing.
  ajoute_argument("rd", kInt, &reord_debut, "Initial reorderin choice.\n");
  ajoute_argument("V", kFlag, &verbose, "Verbose printings.\n");
  ajoute_argument("dbg", kFlag, &debug, "For debug purpose only.\n");
  ajoute_argument("noreorder", kFlag, &noreorder, "No dynamic reordering of the zbdd.\n");
  ajoute_argument("stats", kFlag, &stats, "Additional statistics printing.\n");
  ajoute_argument("tison", kFlag, &dotison, "TISON prime implicates computation.\n");
  ajoute_argument("ipia", kFlag, &doipia, "IPIA prime implicates computation.\n");
  ajoute_argument("mass", kFlag, &domassive, "New ZBDD-Based Incremental PI Comp.\n");
  ajoute_argument("negate", kFlag, &donegate, "double-negate implicates computation.\n");
  ajoute_argument("minTison", kFlag, &resolvant_premier_tison, "minimizes the resolvant by TISON.\n");
  ajoute_argument("minNeg", kFlag, &resolvant_premier_negate, "minimizes the resolvant by double-negate.\n");
  ajoute_argument("minSFRes", kInt, &resolvant_sfres,
                  "Launch the corresponding sfres function over the resolvant.\n");
  ajoute_argument("nessai", kInt, &nessai, "Pour fonctions en cours de devel(avec param).\n");
  ajoute_argument("Brelk", &toZBDD_Reordered,
                  "Stage de Orvik : Sauve le fichier CNF en ZBDD apr\350s un BIG_REORDER.\n");
  ajoute_argument("analyse", &analyse_ZBDD,
                  "Effectue seulement l'analyse du fichier donn\351. Sauvegarde \ntout dans le fichier "
                  "pass\351 en argument.\n");
  ajoute_argument("trace", kFlag, &sauve_trace, "Sauve les zbdd successifs (fonctionne avec -hole).\n");
  ajoute_argument("essai", kFlag, &essai, "Pour fonctions en cours de devel.\n");
  ajoute_argument("satureBi", kFlag, &satureBinaire, "Saturation des clauses binaires entre chaque coupure.\n");
  ajoute_argument("ProfDPL", kInt, &profdpl, "Fixe la profondeur de DPL au d\351part.\n");
  ajoute_argument("DPLat", kInt, &dplat, "Fixe le num\351ro de coupure o\371 basculer en DPL.\n");
  ajoute_argument("saveat", kInt, &saveat, "Fixe le num\351ro de coupure o\371 sauver le resultat et quitter.\n");
  ajoute_argument("savewhengrow", kInt, &savewhen,
                  "Fixe le num\351ro de coupure o\371 sauver (quand l'accroissement > param/100).\n");
  ajoute_argument("MC", kFlag, &madrecoudert, "Fonctionnement en style VLSI \340 la madre & coudert.\n");
  ajoute_argument("Zfile", kFlag, &estfichierzbdd, "Read a zbdd-file instead of a cnf dimacs file.\n");
  ajoute_argument("SFRes", kInt, &sfres,
                  "Set Filtering Function for SF-Resolution And Enable it.\n    (1): DR, (2): FILTER MAX, "
                  "(3) BOUNDED FILTER, (4) HORN CLAUSES.\n");
  ajoute_argument("filter", kInt, &filter_style, "1(default): use Dead Clauses. 2:No Dead Clauses.\n");
  ajoute_argument("sfdepth", kInt, &sfdepth, "Bound for Bounded Filter function (use with -SFRes 3).\n");
  ajoute_argument("minImplicants", kFlag, &resolvant_implicants,
                  "Compute the implicants of the obtained resolvant (for Diagnosis).\n");
  ajoute_argument("nbpig", kInt, &nbpigeons, "Set the number of pigeons to int.\n");
  ajoute_argument("nbhol", kInt, &nbtrous, "Set the number of holes to int.\n");
  ajoute_argument("lessreord", kInt, &less_reorder,
                  "Set a slow factor to reordering trigger (100 means a factor of 1.00).\n");
  ajoute_argument("QBF", kFlag, &special_qbf, "Read a Q-DIMACS QBF-file.\n");
  ajoute_argument("blockprints", kFlag, &blockReports, "Print current formula at the end of each variable block.\n");
  ajoute_argument("timeReport", kInt, &timeReport,
                  "Print handled formula to file at least each x seconds (fixed to high values allows to\n"
                  "     print only at the end).\n");
  ajoute_argument("stepReport", kInt, &stepReport, "Print handled formula each x steps.\n");
  ajoute_argument("onlyPrint", kInt, &onlyPrint,
                  "Report only (1) ALIVE, (2) DEAD, (3) ALIVE+DEAD (default) clauses.\n");
  ajoute_argument("query", kInt, &queryTarnelo,
                  "Query the database for testing tarnelo app. Int is the number of the variable.\n");
}

// Takes the name without its dash and compares it whole, with case, so h, hole and help stay
// distinct. Returns -1 when no row matches.
int recherche_nomarg(const std::string& name) {
  for (int i = 0; i < nbargs; i++)
    if (rows[i].nomarg == name) return i;
  return -1;
}

int affiche_aide_argument(int row) {
  const ArgRow& r = rows[row];
  std::printf("  -%s ", r.nomarg.c_str());
  if (r.typearg == kInt) std::printf("integer ");
  if (r.typearg == kString) std::printf("string ");
  std::printf(": %s", r.explicarg.c_str());
  return 0;
}

void usage() {
  std::printf("Usage: %s file [-switch]\n       where 'file' is a cnf Dimacs file.\nAvailable switches:\n",
              nomprog.c_str());
  for (int i = 0; i < nbargs; i++) affiche_aide_argument(i);
}

namespace {

// i is the position of the value, one past the switch, hence argv[i - 1] in the message. With argc
// = 3 and the switch last at 2, i is 3 and the result is -1.
int verifie_argument(int i, int argc, const char* const* argv) {
  if (i < argc) return 0;
  std::printf("Error : the switch %s needs an argument.\n", argv[i - 1]);
  return -1;
}

}  // namespace

// Returns 0 on success, -1 for an error already printed, or the position of a word it could not
// place: an unknown switch or a second file name. Positions start at 1, so they never clash with
// 0. Settings stored before an error stay stored.
int parse_args(int argc, const char* const* argv) {
  for (int i = 1; i < argc; i++) {
    const char* word = argv[i];
    if (word[0] != '-') {
      if (nomfichierCNF) return i;
      nomfichierCNF = word;
      continue;
    }
    int row = recherche_nomarg(word + 1);
    if (row < 0) return i;
    ArgRow& r = rows[row];
    switch (r.typearg) {
      case kInt: {
        if (verifie_argument(i + 1, argc, argv) < 0) return -1;
        int value = 0;
        // Reading stops at the first character that does not fit, so 12abc gives 12, while abc
        // gives 0 conversions and an error. An empty word gives EOF, which is neither 0 nor 1: the
        // global keeps its value and the word is still consumed.
        int got = std::sscanf(argv[i + 1], "%d", &value);
        if (got == 0) {
          std::printf("Error: the int '%s' of switch %s can't be converted.\n   ", argv[i + 1], word);
          affiche_aide_argument(row);
          return -1;
        }
        if (got == 1) *r.intGlobal = value;
        i++;
        break;
      }
      // The next word is taken whatever it looks like, so -res -V uses -V as the file name.
      case kString:
        if (verifie_argument(i + 1, argc, argv) < 0) return -1;
        *r.strGlobal = argv[i + 1];
        i++;
        break;
      // A flag takes no value: in -V 1 the 1 is read next as a file name.
      case kFlag:
        *r.intGlobal = 1;
        break;
      case kAction:
        break;
    }
    r.appeler();
  }
  return 0;
}

void print_option() {
  auto oui = [](int flag) { return flag == 1 ? "Oui" : "Non"; };
  std::printf("Nom du fichier in : %s\n", nomfichierCNF ? nomfichierCNF->c_str() : "Non d\351fini");
  std::printf("Heuri : %d\n", heuri);
  std::printf("Profondeur DPL au d\351but de calcul : %d\n", profdpl);
  std::printf("coupure o\371 basculer en DPL : %d\n", dplat);
  std::printf("Ordonnancement initial : %d\n", reord_debut);
  std::printf("sp\351cial Hole : %s\n", oui(special_holes));
  if (nom_fichier_resolvant)
    std::printf("Nom du fichier r\351solvant : %s\n", nom_fichier_resolvant->c_str());
  else
    std::printf("Nom du fichier r\351solvant : non d\351fini\n");
  // This setting turns the feature off, so the answer is the reverse of the flag.
  std::printf("Reordonnancement dynamique du ZBDD activ\351e : %s\n", noreorder ? "Non" : "Oui");
  std::printf("Fonctionnement en m\351thode TISON : %s\n", oui(dotison));
  std::printf("Fonctionnement en m\351thode IPIA : %s\n", oui(doipia));
  std::printf("Fonctionnement en m\351thode Massive : %s\n", oui(domassive));
  std::printf("Fonctionnement en m\351thode Madre & Coudert : %s\n", oui(madrecoudert));
  std::printf("R\351solvant sous forme d'implicant premier par TISON : %s\n", oui(resolvant_premier_tison));
  std::printf("R\351solvant sous forme d'implicant premier par Double n\351gation : %s\n",
              oui(resolvant_premier_negate));
  std::printf("Affichage verbose : %s\n", oui(verbose));
  std::printf("Affichage debug : %s\n", oui(debug));
  std::printf("Affichage statistiques : %s\n", oui(stats));
  std::printf("Sauvegarde des traces (pour analyse) : %s\n", oui(sauve_trace));
  std::printf("Fonctionnement pour QBF : %s\n", oui(special_qbf));
}

void main_arguments(int argc, const char* const* argv) {
  const char* prog = argc > 0 ? argv[0] : "";
  const char* slash = std::strrchr(prog, '/');
  // Keeps what follows the last slash, so bin/prog gives prog.
  nomprog = slash ? slash + 1 : prog;
  initialise_arguments();
  int res = parse_args(argc, argv);
  // Checked once parsing is over, so only the last -rd counts. The message is printed here, hence
  // -1 and not a position.
  if (res == 0 && reord_debut != 0 && reord_debut != 1 && reord_debut != 2) {
    std::printf("Error: the int '%d' of switch -rd names no order (0, 1 or 2).\n   ", reord_debut);
    affiche_aide_argument(recherche_nomarg("rd"));
    res = -1;
  }
  if (res != 0) {
    // Only a positive result still needs a message; -1 means one was already printed.
    if (res > 0) std::printf("Error: the argument %s doesn't seem to exist.\n", argv[res]);
    std::printf("Stop.\n");
    usage();
    std::fflush(stdout);
    terminate_run(1);
  }
  // Done after parsing so that -hole wins over -h wherever it stands: -hole -h 3 still ends with
  // 7.
  if (special_holes == 1) heuri = 7;
}

}  // namespace vontra
