// Option globals of vontra, set once by the command line.
#pragma once

#include <optional>
#include <string>

namespace vontra {

// Ends the run with a status: thrown so that the driver can flush and return.
struct RunExit {
  int status;
};
[[noreturn]] void terminate_run(int status);

extern std::optional<std::string> nomfichierCNF;
extern int heuri;
extern int special_holes;
extern int printresfinal;
extern int reord_debut;
extern int verbose;
extern int debug;
extern int noreorder;
extern int stats;
extern int dotison;
extern int doipia;
extern int domassive;
extern int donegate;
extern int resolvant_premier_tison;
extern int resolvant_premier_negate;
extern int resolvant_sfres;
extern int nessai;
extern std::optional<std::string> toZBDD_Reordered;
extern std::optional<std::string> analyse_ZBDD;
extern int sauve_trace;
extern int essai;
extern int satureBinaire;
extern int profdpl;
extern int dplat;
extern int saveat;
extern int savewhen;
extern int madrecoudert;
extern int estfichierzbdd;
extern int sfres;
extern int filter_style;
extern int sfdepth;
extern int resolvant_implicants;
extern int nbpigeons;
extern int nbtrous;
extern int less_reorder;
extern int special_qbf;
extern int blockReports;
extern int timeReport;
extern int stepReport;
extern int onlyPrint;
extern int queryTarnelo;
extern std::optional<std::string> nom_fichier_resolvant;

// Gives every option its default.
void option_init();

}  // namespace vontra
