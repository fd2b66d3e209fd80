// Program entry of vontra: the work runs on a thread with a large stack.
#include "solver/driver.h"
#include "src/base/BigStack.h"

int main(int argc, char** argv) {
  return tavrin::run_with_big_stack([&] { return vontra::vontra_main(argc, argv); });
}
