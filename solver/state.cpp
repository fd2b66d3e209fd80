#include "solver/state.h"

#include <cstdio>

#include "solver/global.h"

namespace vontra {

std::unique_ptr<ddk::Manager> manager;
int nbv = 0;
int nbc = 0;
NodeId zbdd_clause_vide = ddk::kNull;
std::vector<int> tabvars;
std::vector<double> tabheuri;
std::vector<std::string> nomvars;
std::vector<std::string> nomNoeudZ;

int numcoupure = 0;
int totalcut = 0;
int lastReportStep = 0;
int lastReportSeconds = 0;

void internal_error() {
  std::fflush(stdout);
  std::fprintf(stderr, "Internal Error(%d).\n", manager ? manager->errorCode() : ddk::kMemoryOut);
  terminate_run(1);
}

NodeId checked(NodeId r) {
  if (r == ddk::kNull) internal_error();
  return r;
}

NodeId held(NodeId r) {
  manager->ref(checked(r));
  return r;
}

void lacher(NodeId n) { manager->release(n); }

}  // namespace vontra
