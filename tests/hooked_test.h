// A test fixture whose parser context allocates through counting hooks and
// checks, after each test, that every block was released exactly once.
#ifndef TANSY_TESTS_HOOKED_TEST_H
#define TANSY_TESTS_HOOKED_TEST_H

#include <gtest/gtest.h>

#include "counting_allocator.h"

namespace tansy_test {

class HookedTest : public ::testing::Test {
 protected:
  CountingAllocator counter;
  TansyOptions options = counter.options();
  TansyParser parser = parser_with(&options);

  void TearDown() override {
    EXPECT_TRUE(counter.live.empty()) << counter.live.size() << " blocks still live";
    EXPECT_EQ(counter.foreign_releases, 0u);
  }
};

}  // namespace tansy_test

#endif  // TANSY_TESTS_HOOKED_TEST_H
