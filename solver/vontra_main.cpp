// Program entry of vontra: the work runs on a thread with a large stack.
#include <unistd.h>

#include <cstdio>

#include "solver/driver.h"
#include "common/BigStack.h"

int main(int argc, char** argv) {
  // Into files and pipes, output goes out in large blocks (the flushes of the
  // progress pieces still happen at least every 50 ms).
  static char buffer[1 << 20];
  if (!isatty(1)) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  return tavrin::run_with_big_stack([&] { return vontra::vontra_main(argc, argv); });
}
