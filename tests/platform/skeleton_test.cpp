/*
 * Passes whenever the test target compiles and links.
 */
#include <gtest/gtest.h>
TEST(Skeleton, Builds) { SUCCEED(); }
