/*
 * Takes a clause set from the command line to an exit status. vontra_main holds the Run and turns
 * exceptions into statuses, while solve does the work: switches are read and checked, the clauses
 * become one diagram, preprocess shrinks it, and then either a one-shot mode returns or
 * elimination, the negation steps and final_report follow. The set travels as a Zdd handle moved
 * from stage to stage; the manager, the variable marks in run.tabvars and the global switches are
 * shared. Handles must be released before the manager they belong to is replaced or destroyed.
 */
#include "solver/driver.h"

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "solver/analyse.h"
#include "solver/arguments.h"
#include "solver/boucle.h"
#include "solver/divers.h"
#include "solver/filters.h"
#include "solver/global.h"
#include "solver/heuri.h"
#include "solver/lecture.h"
#include "solver/manip.h"
#include "solver/mass.h"
#include "solver/negation.h"
#include "solver/modelcount.h"
#include "solver/progress.h"
#include "solver/qbf.h"
#include "solver/state.h"
#include "solver/tautologies.h"
#include "solver/tison.h"
#include "solver/store_read.h"
#include "zdd/ReachCounter.h"

namespace vontra {

namespace {

void flush() { std::fflush(stdout); }

// get_cpu_time counts in milliseconds, so 1500 becomes 1.5.
double seconds() { return get_cpu_time() / 1000.0; }

// Narrowed to int because the report lines print sizes with %d.
int nodes(ddk::Manager& m, NodeId s) { return static_cast<int>(m.dagSize(s)); }
int live(ddk::Manager& m) { return static_cast<int>(m.liveNodes()); }

// Switch combinations and values that cannot run end the run at once.
void refuse_bad_switch_values() {
  // Universal reduction needs the prefix order, which these would change.
  if (special_qbf && special_holes) {
    std::fprintf(stderr, "The switch -QBF cannot be combined with -hole.\n");
    terminate_run(1);
  }
  if (special_qbf && reord_debut != 1) {
    std::fprintf(stderr, "The switch -QBF keeps the input order: -rd %d cannot be combined with it.\n", reord_debut);
    terminate_run(1);
  }
  if (nbpigeons < 0 || nbtrous < 0) {
    std::fprintf(stderr, "The counts of -nbpig and -nbhol cannot be negative.\n");
    terminate_run(1);
  }
  // Negative counts were refused just above, so past this test heuristics 8 and 9 can rely on at
  // least one hole.
  if ((heuri == 8 || heuri == 9) && nbtrous == 0) {
    std::fprintf(stderr, "Heuristic %d needs the number of holes: give it with -nbhol.\n", heuri);
    terminate_run(1);
  }
}

// The -Zfile input: the stored clause set in a manager of its own, whose
// variables are the stored ones in stored order; every variable is to be
// eliminated.
Zdd lecture_zfile(Run& run, const std::string& path) {
  std::optional<LoadedManager> loaded =
      load_store_manager(kLoadRootsByList, nullptr, kLoadMatchIds, 'A', path, nullptr, 256, 262144);
  // Three failures end here: nothing loaded, an empty root list, and a first root that is an empty
  // handle. The first has its own message, the other two share one.
  if (!loaded || loaded->roots.empty() || !loaded->roots.front()) {
    flush();
    std::fprintf(stderr, loaded ? "The store %s holds no first root.\n" : "The store %s cannot be loaded.\n",
                 path.c_str());
    terminate_run(1);
  }
  Zdd s = std::move(loaded->roots.front());
  // The first root has been moved out; further roots are dropped here, before the manager changes
  // hands.
  loaded->roots.clear();
  run.zbdd_clause_vide = Zdd();  // it belongs to the manager being replaced
  // This assignment destroys the previous manager, so handles into it have to be gone by now. s
  // belongs to the new one.
  run.manager = std::move(loaded->manager);
  oublie_comptes(run);
  run.nomvars = std::move(loaded->names);
  // A propositional variable owns two diagram variables, one per literal: a store with 6 of them
  // gives nbv = 3. The empty clause is then built afresh, as the old one was dropped with its
  // manager.
  run.nbv = static_cast<int>(run.m().zddVarCount() / 2);
  init_clause_vide(run);
  init_vars(run);
  return s;
}

// The elimination result: -20 unsatisfiable, -10 satisfiable, else its clause count.
double verdict_count(ddk::Manager& m, NodeId r) {
  // The one terminal is the set holding just the empty clause, the zero terminal the set without
  // clauses. The negative codes cannot be mistaken for a count, which is zero or more.
  if (r == m.base()) return -20;
  if (r == m.zero()) return -10;
  return m.count(r);
}

// Query mode: the prime implicates that the literal q adds to the clause set.
[[noreturn]] void query(Run& run, Zdd s) {
  // Works by difference: the loop runs on Sigma, then on Sigma with the unit clause q added, and
  // the clauses of the second result that the first lacks are printed.
  ddk::Manager& m = run.m();
  int q = queryTarnelo;
  // s is passed as a copy, since the union with q still needs the original set.
  Zdd r1 = main_boucle(run, s, heuri);
  std::printf(
      "The result for Sigma is known (%0.f c in %d nodes (cpu=%.2f)).Now computing the result for q U Sigma.\n",
      m.count(r1.id()), nodes(m, r1.id()), seconds());
  double a1 = verdict_count(m, r1.id());
  // Selects the variables again for the second run, whatever marks the first one left.
  for (int i = 0; i < run.nbv; i++) run.tabvars[i] = 1;
  // Adding one literal to the empty clause gives the unit clause. Positive literals have even
  // diagram variables, negative ones the odd number after: q = 3 gives 4 and q = -3 gives 5. q is
  // not 0 here, as solve calls this function for non-zero values only.
  Zdd unit = run.own(m.change(run.zbdd_clause_vide.id(), q > 0 ? 2 * (q - 1) : 2 * (-q - 1) + 1));
  std::printf("The added litteral is :\n");
  Zdd qs = run.own(zdd_myunion(m, unit.id(), s.id()));
  // Dropped before the second run, so that nodes nothing else uses need not stay alive during it.
  unit = Zdd();
  s = Zdd();
  std::printf("The size of q U Sigma is : %0.f c in %d nodes \n", m.count(qs.id()), nodes(m, qs.id()));
  flush();
  Zdd r2 = main_boucle(run, std::move(qs), heuri);
  Zdd d = run.own(zdd_mydiff(m, r2.id(), r1.id()));
  std::printf("The %0.f (in %d nodes) prime implicates of q U Sigma that are not implicates of Sigma alone are :\n",
              m.count(d.id()), nodes(m, d.id()));
  std::printf("BEGINTARNELOTEST\n");
  zddPrintMetaSomme(run, d.id());
  std::printf("ENDTARNELOTEST\n");
  std::printf("TARNELOSTATS %d %0.f %0.f \n", q, a1, verdict_count(m, d.id()));
  flush();
  terminate_run(0);
}

// Final report, statistics line and exit status. The status comes from
// `verdict` when it is given (the set before a negation), else from s.
int final_report(Run& run, Zdd s, Zdd verdict, double time_init, double time_prep) {
  // This reference is good until run.manager.reset() below; what is printed after that comes from
  // copied statistics and plain fields of run.
  ddk::Manager& m = run.m();
  std::printf("\nEND.\n");
  const bool dead = sf_dead_style();
  // Gives the prints below a set to read even when no dead clause was recorded.
  if (dead && !run.dead_clauses) run.dead_clauses = Zdd(m, m.zero());
  if (printresfinal) {
    std::printf("Clauses in resolvant:\n");
    zddPrintMetaSomme(run, s.id());
    if (dead) {
      std::printf("Dead Clauses:\n");
      zddPrintMetaSomme(run, run.dead_clauses.id());
    }
  }
  std::printf("Number of clauses in resolvent: %0.f in %d nodes.\n", m.count(s.id()), nodes(m, s.id()));
  if (dead)
    std::printf("There is %0.f dead clauses in %d nodes.\n", m.count(run.dead_clauses.id()),
                nodes(m, run.dead_clauses.id()));
  std::printf("Number of nodes: (manager = %d), (clauses = %d).\n", live(m), nodes(m, s.id()));
  const NodeId decided = verdict ? verdict.id() : s.id();
  // 20 and 10 are the customary SAT solver codes for unsatisfiable and satisfiable. A set that is
  // neither the empty clause alone nor without clauses leaves 0. In the dead-clause style
  // sf_verdict replaces this result.
  int status = decided == run.zbdd_clause_vide.id() ? 20 : decided == m.zero() ? 10 : 0;
  if (dead) status = sf_verdict(run, s.id());
  if (status == 20)
    std::printf("The formula is UNSATISFIABLE.\n");
  else if (status == 10)
    std::printf("The formula is SATISFIABLE.\n");
  else
    std::printf("The satifiability status of the formula is UNKNOWN.\n");
  if (doipia || dotison) std::printf("Nombre d'I.P : %0.f dans %d noeuds.\n", m.count(s.id()), nodes(m, s.id()));
  if (donegate)
    std::printf("Nombre de clauses dans la CNF de la n\351gation :\n   %0.f dans %d noeuds.\n", m.count(s.id()),
                nodes(m, s.id()));
  flush();
  // onlyPrint matters when sfres is on: 1 traces s, 2 the dead clauses, and other values what
  // with_dead_clauses builds from s.
  if (stepReport || timeReport) {
    if (sfres == 0 || onlyPrint == 1)
      report_trace(run, s.id());
    else if (onlyPrint == 2)
      report_trace(run, run.dead_clauses ? run.dead_clauses.id() : m.zero());
    else
      report_trace(run, with_dead_clauses(run, s.id()).id());
  }
  // These handles must go before the manager is destroyed below. Dropping them ahead of the two
  // checks also keeps them out of what the checks look at.
  s = Zdd();
  verdict = Zdd();
  run.zbdd_clause_vide = Zdd();
  run.dead_clauses = Zdd();
  if (stats) m.printInfo(stdout);
  flush();
  m.checkKeys(stdout);
  m.debugCheck(stdout);
  // Copied while the manager exists, because the statistics line is printed after its destruction.
  ddk::Stats st = m.stats();
  double total = seconds();
  run.manager.reset();
  std::printf(
      "SAT NbC NbV MaxNbClauses MaxNbNoeuds PeakNodes PeakLiveNodes Time TimeInit TimePrep TimeGC TimeReord\n");
  // The first column is 1 for satisfiable and 0 otherwise, so it does not separate unsatisfiable
  // from unknown; the returned status does.
  std::printf("%d %d %d %g %d %d %d %.2f %.2f %.2f %.2f %.2f\n", status == 10 ? 1 : 0, run.nbc, run.nbv,
              run.nbmaxclauses, run.nbmaxnoeuds, static_cast<int>(st.peakNodes), static_cast<int>(st.peakLive), total,
              time_init, time_prep, st.gcMs / 1000.0, st.reorderMs / 1000.0);
  flush();
  return status;
}

// The modes whose results are prime implicates or implicants, which a
// tautology would spoil: they take the tautologies out before anything else.
bool prime_implicate_mode() {
  return dotison || resolvant_premier_tison || doipia || domassive || donegate || resolvant_implicants;
}

// Under -minTison and -minSFRes, the second pass (Tison's or the filtered steps)
// over the variables that "cd" lines left for later.
Zdd second_pass(Run& run, Zdd s) {
  if (!resolvant_premier_tison && resolvant_sfres == 0) return s;
  // The switches changed here stay changed. With dotison on, final_report also prints its I.P
  // count, even when no variable was left over and the second run was skipped.
  if (resolvant_premier_tison) dotison = 1;
  if (resolvant_sfres != 0) sfres = resolvant_sfres;
  if (run.pvarelimine.empty()) {
    std::printf("All variables were eliminated. No remaining!.\n");
    flush();
    return s;
  }
  std::printf("Launching on the remaining variables.\n");
  std::printf("#TIME-AND-RESOLVESIVE: %.2f %.0f\n", seconds(), run.m().count(s.id()));
  flush();
  // Mark 2 means put off and mark 1 means to be eliminated in the next run. Other marks are left
  // alone, so the pass takes up just the deferred variables.
  for (int i = 0; i < run.nbv; i++)
    if (run.tabvars[i] == 2) run.tabvars[i] = 1;
  return main_boucle(run, std::move(s), heuri);
}

// "Nombre de clauses dans la CNF de la negation" with the time.
void negation_count(ddk::Manager& m, NodeId s) {
  std::printf("Nombre de clauses dans la CNF de la n\351gation :\n   %0.f dans %d noeuds (cpu=%.2f).\n", m.count(s),
              nodes(m, s), seconds());
  flush();
}

// The implicants of -minImplicants, the incremental prime implicates of
// -ipia and the negations of -negate, in this order. `verdict` receives the
// set before the first negation, which decides the status when S is left a
// negation.
Zdd implicant_steps(Run& run, Zdd s, Zdd& verdict) {
  ddk::Manager& m = run.m();
  if (resolvant_implicants) {
    std::printf("#TIME-AND-RESOLVESIVE: %.2f %.0f\n", seconds(), m.count(s.id()));
    std::printf("Calcul de la n\351gation de la formule.\n");
    flush();
    // Keeps the set from before the negation, since the status of the formula cannot be read off
    // its negation.
    verdict = s;
    s = run.own(negate(m, s.id()));
    negation_count(m, s.id());
  }
  if (doipia) {
    std::printf("Calcul IPIA de la formule.\n");
    flush();
    s = ipia(run, std::move(s));
  }
  if (donegate) {
    std::printf("Calcul de la n\351gation de la formule.\n");
    flush();
    // With nessai at 30 the set stays negated, so the status has to come from the set before it.
    // Otherwise a second negation follows and s can decide. A verdict already stored by the first
    // step is kept, because s is by then a negation.
    if (nessai == 30 && !verdict) verdict = s;
    s = run.own(negate(m, s.id()));
    negation_count(m, s.id());
    std::printf("R\351sultat :\n");
    zddPrintMetaSomme(run, s.id());
    flush();
    if (nessai != 30) {
      fait_le_reordonnancement(m);
      std::printf("\n Calcul de la n\351gation de la n\351gation :\n");
      flush();
      s = run.own(negate(m, s.id()));
    } else {
      std::printf("ATTENTION : Calcul des impliquants uniquement !\n");
    }
  }
  return s;
}

// Tautologies and subsumed clauses out, one sifting, and the count lines;
// returns the new set. The counts move along with the set and so hold nothing
// that it does not hold: a set that a stage leaves alone is not counted again.
Zdd preprocess(Run& run, Zdd s, double time_init, double& time_prep) {
  ddk::Manager& m = run.m();
  ddk::ReachCounter counts(m);
  counts.track(s.id());
  std::printf("%.0f Clauses, number of nodes : (manager = %d), (clauses = %d).\n", counts.members(), live(m),
              static_cast<int>(counts.size()));
  // The prime-implicate modes keep no tautology; under -QBF a clause holding x
  // and -x would be reduced on a universal x.
  Zdd t = run.own(prime_implicate_mode() || special_qbf ? tautologies(m, s.id()) : recupere_tauto(m, s.id()));
  std::printf("Tautologies : %.0f...", m.count(t.id()));
  // Built beside s, so that counts can move to the new set while the old one is still held.
  Zdd without = run.own(m.minus(s.id(), t.id()));
  t = Zdd();
  counts.track(without.id());
  s = std::move(without);
  std::printf("Subsumed clauses... ");
  flush();
  Zdd n = run.own(zdd_Nosub(m, s.id()));
  // zdd_Nosub returns the survivors, so the number deleted comes from a difference: 100 clauses
  // with 93 left report 7.
  Zdd gone = run.own(m.minus(s.id(), n.id()));
  std::printf("%.0f deleted clauses... ", m.count(gone.id()));
  gone = Zdd();
  counts.track(n.id());
  s = std::move(n);
  // A set read from a store keeps its stored order here, and -hole also goes without the sifting.
  if (!noreorder && !estfichierzbdd && !special_holes) {
    std::printf("Reordering...");
    flush();
    m.reorder(ddk::ReorderMethod::Sift, run.nbv);
  } else {
    std::printf("No reordering...\n");
  }
  // The later of these two calls decides: automatic reordering is off when this function returns.
  m.setAutoReorder(true, ddk::ReorderMethod::Sift);
  m.setAutoReorder(false, ddk::ReorderMethod::Sift);
  std::printf("Done.\n");
  flush();
  m.setReorderReporting(true);
  time_prep = seconds() - time_init;
  m.seedRandom(get_cpu_time());
  if (sfres) print_filtering_name(sfres);
  // less_reorder is a percentage of the current threshold: 50 turns 4000 into 2000. Zero or a
  // negative value changes nothing.
  if (less_reorder > 0)
    m.setReorderThreshold(static_cast<std::size_t>(static_cast<double>(m.reorderThreshold()) * less_reorder / 100));
  std::printf("%.0f Clauses, number of nodes: (manager = %d), (clauses = %d).\n", counts.members(), live(m),
              static_cast<int>(counts.size()));
  flush();
  return s;
}

// The one-shot modes are tested in a fixed order and the first match returns. With several
// switches given the earlier test wins: domassive goes before nessai == 3, which goes before
// storing a reordered set.
int solve(Run& run, int argc, const char* const* argv) {
  std::printf("vontra 1.0: satisfiability by resolution on zero-suppressed decision diagrams\n");
  std::printf("Built with g++ %s\n", __VERSION__);
  option_init();
  main_arguments(argc, argv);
  init_heuri_rand();
  // The checks wait until the arguments are read because they compare combinations of switches,
  // not single ones.
  refuse_bad_switch_values();
  check_sf_options();
  if (!nomfichierCNF) {
    std::printf("Please give me a file name.\nTry '-help' for more infos.\nStop.\n");
    flush();
    return 2;
  }
  if (madrecoudert) return essayemadrecoudert(run, *nomfichierCNF);

  Zdd s = estfichierzbdd ? lecture_zfile(run, *nomfichierCNF) : lectureCNF(run, *nomfichierCNF);
  // Bound after the input is read: lecture_zfile replaces run.manager, and a reference taken
  // earlier would dangle.
  ddk::Manager& m = run.m();
  if (special_qbf) qbf_start_stats(run);
  // Widened before abs because the smallest int has no positive counterpart in int. As long long
  // it becomes 2147483648 and is refused like other numbers above nbv.
  if (queryTarnelo != 0 && std::abs(static_cast<long long>(queryTarnelo)) > run.nbv) {
    std::fprintf(stderr, "The variable %d of -query is not in 1..%d.\n", queryTarnelo, run.nbv);
    return 1;
  }
  sf_setup(run);

  // Preprocessing: subsumed clauses out, one sifting.
  double time_init = seconds();
  double time_prep;
  s = preprocess(run, std::move(s), time_init, time_prep);

  // One-shot modes.
  if (domassive) {
    s = massive(run, std::move(s));
    std::printf("\nEND.\n");
    std::printf("Number of clauses in resolvent: %0.f in %d nodes.\n", m.count(s.id()), nodes(m, s.id()));
    std::printf("Number of nodes: (manager = %d), (clauses = %d).\n", live(m), nodes(m, s.id()));
    flush();
    return 0;
  }
  if (nessai == 3) {
    // The returned diagram is not needed afterwards; own takes it over and the temporary handle
    // releases it at once.
    run.own(cnf2dnf(m, s.id()));
    return 0;
  }
  if (toZBDD_Reordered) {
    std::printf("Brelk : Lancement Big_Reorder puis sauvegarde en ZBDD...\n");
    flush();
    Big_Reorder(m, run.nbv);
    if (!save_zbdd(run, s.id(), *toZBDD_Reordered)) {
      std::fprintf(stderr, "The clause set could not be stored in %s.\n", toZBDD_Reordered->c_str());
      return 1;
    }
    std::printf("ZBDD de %s sauvegard\351 dans %s.\n", nomfichierCNF->c_str(), toZBDD_Reordered->c_str());
    flush();
    return 0;
  }
  if (analyse_ZBDD) {
    std::printf("Fonctionnement en analyseur...\n");
    flush();
    return go_analyse(m, s.id(), *analyse_ZBDD);
  }
  if (nessai == 1) {
    zddPrintMetaSomme(run, s.id());
    flush();
    return 0;
  }

  if (!run.blockliste.empty()) {
    std::printf("Variables are eliminated by blocks.\n");
    for (const liste& block : run.blockliste) {
      std::printf("Next Step: Block of %d vars.\n ", static_cast<int>(block.size()));
      // Puts off the variables still marked, then selects the block, whose numbers start at 1.
      // With nbv = 4 and the block {1, 3}, marks 1 1 1 1 become 1 2 1 2.
      for (int i = 0; i < run.nbv; i++)
        if (run.tabvars[i] != 0) run.tabvars[i] = 2;
      for (int v : block) run.tabvars[v - 1] = 1;
      s = main_boucle(run, std::move(s), heuri);
      if (blockReports) report_trace(run, with_dead_clauses(run, s.id()).id());
    }
  }
  std::printf("cutting launch...\n");
  flush();
  if (special_qbf) s = main_qbf(run, std::move(s), heuri);
  // query does not return, so s may be moved away here although the lines below use it.
  if (queryTarnelo != 0) query(run, std::move(s));
  // -ipia and -negate skip this elimination and do their work in implicant_steps; under -QBF
  // main_qbf has taken its place.
  if (!doipia && !donegate && !special_qbf) {
    s = main_boucle(run, std::move(s), heuri);
    s = second_pass(run, std::move(s));
  }
  run.markup_depth.clear();
  // When implicant_steps leaves this empty, final_report judges by s.
  Zdd verdict;
  s = implicant_steps(run, std::move(s), verdict);
  return final_report(run, std::move(s), std::move(verdict), time_init, time_prep);
}

}  // namespace

void checkcheck(Run& run) {
  run.nbv = 2;
  ddk::Config cfg;
  cfg.zddVars = 4;
  // Declared ahead of the handles below, so that on leaving they are destroyed before their
  // manager.
  std::unique_ptr<ddk::Manager> own_manager = ddk::Manager::create(cfg);
  if (!own_manager) return;
  ddk::Manager& m = *own_manager;
  auto show = [&m](const char* what, NodeId n) {
    std::printf("MinTerm%s:\n", what);
    m.printMembers(n, stdout);
    std::printf("Cover%s:\n", what);
    m.printCover(n, stdout);
  };
  show(" One", m.base());
  // Adding variable 2 to the empty set gives {{2}}, the unit clause of the second variable's
  // positive literal.
  Zdd c(m, m.change(m.base(), 2));
  show(" clausevide-Change", c.id());
  c = Zdd();
  Zdd u(m, m.base());
  for (unsigned v : {3u, 2u, 1u, 0u}) u = Zdd(m, m.intersect(u.id(), m.ithVar(v)));
  Zdd d(m, m.minus(m.universe(0), u.id()));
  show("", d.id());
  d = Zdd();
  u = Zdd();
  std::fflush(stdout);
}

void print_zdd(ddk::Manager& m, NodeId s) {
  NodeId roots[1] = {s};
  m.dumpDot(roots, {}, {}, stdout);
  std::fflush(stdout);
}

int vontra_main(int argc, const char* const* argv) {
  int status;
  // Declared outside the try block, so it still exists while a handler runs. The Flusher inside is
  // destroyed during unwinding, before the handler starts.
  Run run;
  try {
    Flusher flusher;
    status = solve(run, argc, argv);
  } catch (const RunExit& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    // Standard output is flushed first so that the error follows the report lines when both
    // streams share a terminal. This handler must precede the one for std::exception, a base of
    // bad_alloc, which would otherwise catch it.
    std::fflush(stdout);
    std::fprintf(stderr, "Internal Error(%d).\n", ddk::kMemoryOut);
    status = 1;
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "Fatal error: %s\n", e.what());
    status = 1;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  return status;
}

}  // namespace vontra
