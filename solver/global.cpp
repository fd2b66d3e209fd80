/*
 * Holds the option values that the rest of the program reads as plain globals. option_init must
 * run before the command line is applied, since it overwrites every one of them. Until then they
 * have static zero values, which differ from several defaults, such as heuri at 1 and dplat at -1.
 */
#include "solver/global.h"

namespace vontra {

// Being an exception, it unwinds the stack and runs the destructors on the way, unlike a direct
// exit.
void terminate_run(int status) { throw RunExit{status}; }

std::optional<std::string> nomfichierCNF;
int heuri;
int special_holes;
int printresfinal;
int reord_debut;
int verbose;
int debug;
int noreorder;
int stats;
int dotison;
int doipia;
int domassive;
int donegate;
int resolvant_premier_tison;
int resolvant_premier_negate;
int resolvant_sfres;
int nessai;
std::optional<std::string> toZBDD_Reordered;
std::optional<std::string> analyse_ZBDD;
int sauve_trace;
int essai;
int satureBinaire;
int profdpl;
int dplat;
int saveat;
int savewhen;
int madrecoudert;
int estfichierzbdd;
int sfres;
int filter_style;
int sfdepth;
int resolvant_implicants;
int nbpigeons;
int nbtrous;
int less_reorder;
int special_qbf;
int blockReports;
int timeReport;
int stepReport;
int onlyPrint;
int queryTarnelo;
std::optional<std::string> nom_fichier_resolvant;

void option_init() {
  nomfichierCNF.reset();
  heuri = 1;
  special_holes = 0;
  printresfinal = 0;
  reord_debut = 1;
  verbose = 0;
  debug = 0;
  noreorder = 0;
  stats = 0;
  dotison = 0;
  doipia = 0;
  domassive = 0;
  donegate = 0;
  resolvant_premier_tison = 0;
  resolvant_premier_negate = 0;
  resolvant_sfres = 0;
  nessai = 0;
  toZBDD_Reordered.reset();
  analyse_ZBDD.reset();
  sauve_trace = 0;
  essai = 0;
  satureBinaire = 0;
  profdpl = 0;
  dplat = -1;
  saveat = 0;
  savewhen = 0;
  madrecoudert = 0;
  estfichierzbdd = 0;
  sfres = 0;
  // With 1, sf_step takes the style with dead clauses; other values select sf_resolution.
  filter_style = 1;
  sfdepth = 5;
  resolvant_implicants = 0;
  nbpigeons = 0;
  nbtrous = 0;
  less_reorder = 0;
  special_qbf = 0;
  blockReports = 0;
  timeReport = 0;
  stepReport = 0;
  onlyPrint = 3;
  queryTarnelo = 0;
  nom_fichier_resolvant.reset();
}

}  // namespace vontra
