// Allocation through the option hooks and the default hooks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hooked_test.h"
#include "util.h"

namespace {

using tansy_test::HookedTest;

TEST_F(HookedTest, HooksReceiveUserdataAndSizes) {
  void* block = tansy_parser_allocate(&parser, 24);
  ASSERT_TRUE(counter.owns(block));
  EXPECT_EQ(counter.sizes.back(), 24u);
  tansy_parser_deallocate(&parser, block);
  // Null goes to the hook unchanged; the hook must ignore it.
  tansy_parser_deallocate(&parser, nullptr);
  EXPECT_EQ(counter.null_releases, 1u);
  EXPECT_EQ(counter.releases, 1u);
}

TEST_F(HookedTest, CopyStringzCopiesTheTerminator) {
  char* copy = tansy_copy_stringz(&parser, "tansy");
  EXPECT_STREQ(copy, "tansy");
  EXPECT_EQ(counter.sizes.back(), 6u);
  tansy_parser_deallocate(&parser, copy);
  char* empty = tansy_copy_stringz(&parser, "");
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(counter.sizes.back(), 1u);
  tansy_parser_deallocate(&parser, empty);
}

TEST(DefaultHooks, AllocateAndReleaseThroughTheSystemAllocator) {
  TansyParser parser = tansy_test::parser_with(&kTansyDefaultOptions);
  char* copy = tansy_copy_stringz(&parser, "abc");
  EXPECT_STREQ(copy, "abc");
  tansy_parser_deallocate(&parser, copy);
  tansy_parser_deallocate(&parser, nullptr);
}

// A failed allocation ends the process at once instead of returning null.
// (Under AddressSanitizer its own allocator reports the impossible size.)
TEST(DefaultHooksDeathTest, FailedAllocationEndsTheProcess) {
  TansyParser parser = tansy_test::parser_with(&kTansyDefaultOptions);
  EXPECT_DEATH(tansy_parser_allocate(&parser, SIZE_MAX / 2),
               "out of memory|allocation-size-too-big|requested allocation size");
}

}  // namespace
