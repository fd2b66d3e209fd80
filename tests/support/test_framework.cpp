// Builds the precompiled header of the test framework that every test program reuses.
#include <gtest/gtest.h>
