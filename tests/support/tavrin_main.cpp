// Test entry point for the toolkit's tests: start-up runs before any test.
#include <gtest/gtest.h>

#include "src/logic/Init.h"

int main(int argc, char** argv) {
  tavrin::init();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
