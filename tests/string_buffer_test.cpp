// String buffer growth, UTF-8 encoding and conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hooked_test.h"
#include "util.h"

namespace {

using tansy_test::HookedTest;

// Goes by length, so embedded NUL bytes are kept, and converts to uint8_t so that bytes above 0x7F
// compare equal to the hex constants even where char is signed.
std::vector<uint8_t> bytes_of(const TansyStringBuffer& b) {
  return std::vector<uint8_t>(b.data, b.data + b.length);
}

// Initialising allocates 5 bytes at once. Five one-byte characters fill the block exactly without
// growth; the sixth doubles it to 10.
TEST_F(HookedTest, StringBufferGrowth) {
  TansyStringBuffer b;
  tansy_string_buffer_init(&parser, &b);
  EXPECT_EQ(b.capacity, 5u);
  EXPECT_EQ(b.length, 0u);
  EXPECT_EQ(counter.sizes.back(), 5u);
  for (char c : std::string("abcde")) tansy_string_buffer_append_codepoint(&parser, c, &b);
  EXPECT_EQ(b.capacity, 5u);
  tansy_string_buffer_append_codepoint(&parser, 'f', &b);
  EXPECT_EQ(b.capacity, 10u);
  EXPECT_EQ(std::string(b.data, b.length), "abcdef");
  tansy_string_buffer_destroy(&parser, &b);

  // One growth step doubles as often as needed: 5 -> 160 for 100 bytes.
  tansy_string_buffer_init(&parser, &b);
  std::string hundred(100, 'x');
  TansyStringPiece piece = {hundred.data(), hundred.size()};
  // Read after the init call, so that the difference counts the append alone. The doubling 5, 10,
  // 20, 40, 80, 160 is worked out first and then costs one allocation.
  size_t before = counter.allocations;
  tansy_string_buffer_append_string(&parser, &piece, &b);
  EXPECT_EQ(b.capacity, 160u);
  EXPECT_EQ(counter.allocations, before + 1);
  EXPECT_EQ(std::string(b.data, b.length), hundred);
  tansy_string_buffer_destroy(&parser, &b);
}

// The argument is the total capacity wanted, not the extra room: with 2 bytes used, 4 still fits
// into 5 and allocates nothing. A request for 12 doubles 5 to 10 and then to 20, and the text
// survives the move.
TEST_F(HookedTest, StringBufferReserve) {
  TansyStringBuffer b;
  tansy_string_buffer_init(&parser, &b);
  tansy_string_buffer_append_codepoint(&parser, 'a', &b);
  tansy_string_buffer_append_codepoint(&parser, 'b', &b);
  size_t before = counter.allocations;
  tansy_string_buffer_reserve(&parser, 1, &b);  // below length
  tansy_string_buffer_reserve(&parser, 4, &b);  // below capacity
  tansy_string_buffer_reserve(&parser, 5, &b);  // equal to capacity
  EXPECT_EQ(b.capacity, 5u);
  EXPECT_EQ(counter.allocations, before);
  tansy_string_buffer_reserve(&parser, 12, &b);
  EXPECT_EQ(b.capacity, 20u);
  EXPECT_EQ(std::string(b.data, b.length), "ab");
  tansy_string_buffer_destroy(&parser, &b);
}

// A zeroed record was never initialised; appending to it must still grow it
// (doubling from 0 alone would never make room).
TEST_F(HookedTest, StringBufferZeroedRecordGrows) {
  TansyStringBuffer b = {nullptr, 0, 0};
  TansyStringPiece text = {"hello world", 11};
  tansy_string_buffer_append_string(&parser, &text, &b);
  // The same 20 that doubling from the usual starting capacity of 5 gives for 11 bytes: 5, 10, 20.
  EXPECT_EQ(b.capacity, 20u);
  EXPECT_EQ(std::string(b.data, b.length), "hello world");
  tansy_string_buffer_destroy(&parser, &b);
}

// The cases sit on both sides of each change in sequence length: 0x7F and 0x80, 0x7FF and 0x800,
// 0xFFFF and 0x10000. For example, 0xE9 splits into the top bits 3 and the low six bits 0x29,
// giving 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
TEST_F(HookedTest, StringBufferEncodesUtf8) {
  struct Case {
    int codepoint;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0x00, {0x00}},
      {'A', {0x41}},
      {0x7F, {0x7F}},
      {0x80, {0xC2, 0x80}},
      {0xE9, {0xC3, 0xA9}},
      {0x7FF, {0xDF, 0xBF}},
      {0x800, {0xE0, 0xA0, 0x80}},
      {0x20AC, {0xE2, 0x82, 0xAC}},
      {0xD800, {0xED, 0xA0, 0x80}},  // not validated
      {0xFFFD, {0xEF, 0xBF, 0xBD}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x10000, {0xF0, 0x90, 0x80, 0x80}},
      {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
      {-1, {0xFF}},  // negative values keep their low eight bits
  };
  for (const Case& c : cases) {
    TansyStringBuffer b;
    tansy_string_buffer_init(&parser, &b);
    // Start near the end of the block so that the whole sequence must be
    // reserved before it is written.
    for (int i = 0; i < 4; ++i) tansy_string_buffer_append_codepoint(&parser, '.', &b);
    // Four of the five bytes are taken, so a one-byte result fits exactly and a longer one has to
    // grow the block.
    tansy_string_buffer_append_codepoint(&parser, c.codepoint, &b);
    std::vector<uint8_t> expected = {'.', '.', '.', '.'};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(bytes_of(b), expected) << std::hex << c.codepoint;
    EXPECT_GE(b.capacity, b.length);
    tansy_string_buffer_destroy(&parser, &b);
  }
}

// The returned string is a separate block of length + 1 bytes that the caller must free, which is
// why an empty buffer still asks for 1 byte. The buffer itself stays usable and needs its own
// destroy.
TEST_F(HookedTest, StringBufferToStringAndClear) {
  TansyStringBuffer b;
  tansy_string_buffer_init(&parser, &b);
  char* empty = tansy_string_buffer_to_string(&parser, &b);
  EXPECT_EQ(counter.sizes.back(), 1u);
  EXPECT_EQ(empty[0], '\0');
  tansy_parser_deallocate(&parser, empty);

  TansyStringPiece piece = {"hello", 5};
  tansy_string_buffer_append_string(&parser, &piece, &b);
  char* s = tansy_string_buffer_to_string(&parser, &b);
  EXPECT_STREQ(s, "hello");
  EXPECT_NE(s, b.data);
  EXPECT_EQ(b.length, 5u);  // the buffer keeps its text
  tansy_parser_deallocate(&parser, s);

  // Clearing resets the length and keeps the block, so a buffer can be reused without another
  // allocation.
  char* block = b.data;
  tansy_string_buffer_clear(&parser, &b);
  EXPECT_EQ(b.length, 0u);
  EXPECT_EQ(b.capacity, 5u);
  EXPECT_EQ(b.data, block);
  tansy_string_buffer_destroy(&parser, &b);
}

// A zero-length append must leave the length at 0 and the buffer fit to be destroyed.
TEST_F(HookedTest, StringBufferAppendsEmptyPiece) {
  TansyStringBuffer b;
  tansy_string_buffer_init(&parser, &b);
  tansy_string_buffer_append_string(&parser, &kTansyEmptyString, &b);
  EXPECT_EQ(b.length, 0u);
  tansy_string_buffer_destroy(&parser, &b);
}

}  // namespace
