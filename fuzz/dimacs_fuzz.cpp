// The DIMACS reader on arbitrary bytes. A file it accepts must hold what its
// header declares: as many clauses as declared, and no literal that is zero or
// names a variable beyond the declared count.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "solver/global.h"
#include "solver/lecture.h"
#include "solver/state.h"

namespace {

// The input lives in one file per process, rewritten for each run.
const std::string& input_path() {
  static const std::string path = [] {
    char tmpl[] = "/tmp/dimacs_fuzz.XXXXXX";
    const int fd = ::mkstemp(tmpl);
    if (fd < 0) std::abort();
    ::close(fd);
    return std::string(tmpl);
  }();
  return path;
}

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(input_path().c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) std::abort();
  vontra::Run run;
  int nbv = -1, nbc = -1;
  try {
    const std::vector<vontra::liste> clauses = vontra::lit_cnf_liste(run, input_path(), &nbv, &nbc);
    if (nbv < 0 || nbc < 0) broken("negative declared count");
    if (clauses.size() != static_cast<size_t>(nbc)) broken("clause count differs from the header");
    for (const vontra::liste& c : clauses)
      for (int lit : c) {
        if (lit == 0) broken("zero literal inside a clause");
        if (lit < -nbv || lit > nbv) broken("literal beyond the declared variables");
      }
  } catch (const vontra::DimacsError&) {
  } catch (const vontra::RunExit&) {
  }
  return 0;
}
