// String piece comparison and copying.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hooked_test.h"
#include "util.h"

namespace {

using tansy_test::HookedTest;

// Case folding must apply to letters alone. "[" and "{" differ by 0x20 just as "A" and "a" do, and
// so do the last bytes of the two accented letters, so a comparison that merely masked that bit
// would wrongly match them.
TEST(StringPieceTest, Equality) {
  struct Case {
    std::string a, b;
    bool equal, equal_ignoring_case;
  } cases[] = {
      {"div", "div", true, true},
      {"DIV", "div", false, true},
      {"div", "divs", false, false},
      {"", "", true, true},
      {"a-b", "A-B", false, true},
      {"\xc3\xa9", "\xc3\x89", false, false},  // only ASCII folds
      {"[", "{", false, false},
      {std::string("a\0b", 3), std::string("A\0c", 3), false, true},  // ends at a shared NUL
      {std::string("a\0b", 3), std::string("a\0b", 3), true, true},
  };
  for (const Case& c : cases) {
    // Pieces are built from data and size, so the bytes after an embedded NUL are part of the
    // comparison input.
    TansyStringPiece a = {c.a.data(), c.a.size()};
    TansyStringPiece b = {c.b.data(), c.b.size()};
    EXPECT_EQ(tansy_string_equals(&a, &b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(tansy_string_equals_ignore_case(&a, &b), c.equal_ignoring_case)
        << c.a << " / " << c.b;
  }
  EXPECT_TRUE(tansy_string_equals(&kTansyEmptyString, &kTansyEmptyString));
  EXPECT_TRUE(tansy_string_equals_ignore_case(&kTansyEmptyString, &kTansyEmptyString));
}

TEST_F(HookedTest, StringCopy) {
  // The length of 3 cuts the literal short, which shows that the copy follows the length and not
  // the terminator.
  TansyStringPiece source = {"abcdef", 3};
  TansyStringPiece copy;
  tansy_string_copy(&parser, &copy, &source);
  EXPECT_EQ(copy.length, 3u);
  EXPECT_NE(copy.data, source.data);
  EXPECT_TRUE(counter.owns(copy.data));
  EXPECT_EQ(counter.sizes.back(), 3u);  // no terminator
  EXPECT_EQ(std::string(copy.data, copy.length), "abc");
  // The copy belongs to the caller and is freed through the parser; the cast is needed because a
  // piece holds a const pointer.
  tansy_parser_deallocate(&parser, const_cast<char*>(copy.data));

  // An empty piece still asks the hook, for zero bytes, and keeps the block.
  TansyStringPiece empty_copy;
  tansy_string_copy(&parser, &empty_copy, &kTansyEmptyString);
  EXPECT_EQ(counter.sizes.back(), 0u);
  EXPECT_EQ(empty_copy.length, 0u);
  EXPECT_TRUE(counter.owns(empty_copy.data));
  tansy_parser_deallocate(&parser, const_cast<char*>(empty_copy.data));
}

}  // namespace
