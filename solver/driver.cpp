#include "solver/driver.h"

#include <cstdio>

#include "solver/arguments.h"
#include "solver/global.h"

namespace vontra {

int vontra_main(int argc, const char* const* argv) {
  try {
    nbmaxclauses = 0;
    nbmaxnoeuds = 0;
    option_init();
    main_arguments(argc, argv);
    if (!nomfichierCNF) {
      std::printf("Please give me a file name.\nTry '-help' for more infos.\nStop.\n");
      terminate_run(2);
    }
    return 0;
  } catch (const RunExit& e) {
    std::fflush(stdout);
    return e.status;
  }
}

}  // namespace vontra
