// The UTF-8 input iterator: decoding, line breaks, positions, errors, mark
// and reset, prefix matching.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_context_fixture.h"
#include "util.h"

namespace {

// Feeds byte strings to the UTF-8 iterator and checks what it delivers. The fixture's init()
// stores the text and points iter_ at it; decode_all() then steps to the end and records a Decoded
// entry for each code point, taken before the iterator moves on. Errors gather in output_.errors,
// which the fixture inherits, and error() reads them back by index. A second init() leaves earlier
// errors in place, so a test that counts them over several inputs has to reset the list itself.
struct Decoded {
  int code_point;
  int width;
  TansySourcePosition pos;
};

// Compares all three fields. The tests write EXPECT_TRUE(a == b) because gtest's own templates
// would not find an operator declared in this unnamed namespace.
bool operator==(const TansySourcePosition& a, const TansySourcePosition& b) {
  return a.line == b.line && a.column == b.column && a.offset == b.offset;
}

class Utf8Test : public tansy_test::ParserContextTest {
 protected:

  // The iterator reads from text_ and not from the argument, which may be a temporary. It already
  // decodes the first code point here, so current() is valid at once and an error in the first
  // bytes is recorded before any call to next().
  void init(const std::string& text) {
    text_ = text;
    utf8iterator_init(&parser_, text_.data(), text_.size(), &iter_);
  }

  // Every code point up to the end, with its width and position.
  std::vector<Decoded> decode_all(const std::string& text) {
    init(text);
    std::vector<Decoded> out;
    // The end is reported as -1, so a NUL byte, which decodes to 0, does not end the loop.
    while (utf8iterator_current(&iter_) != -1) {
      TansySourcePosition pos;
      utf8iterator_get_position(&iter_, &pos);
      out.push_back({utf8iterator_current(&iter_), iter_._width, pos});
      utf8iterator_next(&iter_);
    }
    return out;
  }

  std::vector<int> code_points(const std::string& text) {
    std::vector<int> out;
    for (const Decoded& d : decode_all(text)) out.push_back(d.code_point);
    return out;
  }

  // The index must be below errors.length; callers check the count first.
  const TansyError* error(size_t i) const {
    return static_cast<const TansyError*>(output_.errors.data[i]);
  }

  // Holds pointers into text_, so text_ must not change while this is in use, except through
  // init(), which sets up both.
  Utf8Iterator iter_;
  std::string text_;
};

TEST_F(Utf8Test, EmptyInputIsAtEndAtTheFirstPosition) {
  init("");
  EXPECT_EQ(utf8iterator_current(&iter_), -1);
  EXPECT_EQ(iter_._width, 0);
  EXPECT_TRUE(iter_._pos == (TansySourcePosition{1, 1, 0}));
  utf8iterator_next(&iter_);
  EXPECT_EQ(utf8iterator_current(&iter_), -1);
  EXPECT_TRUE(iter_._pos == (TansySourcePosition{1, 1, 0}));
  EXPECT_EQ(output_.errors.length, 0u);
}

// Columns count code points while offsets count bytes. The widths 1, 2, 3, 4 and 1 put the
// characters at offsets 0, 1, 3, 6 and 10, but at columns 1 to 5.
TEST_F(Utf8Test, DecodesMultiByteSequencesAndCountsOneColumnEach) {
  std::vector<Decoded> d = decode_all("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  ASSERT_EQ(d.size(), 5u);
  const int expected_cp[] = {'a', 0xE9, 0x20AC, 0x1F600, 'z'};
  const int expected_width[] = {1, 2, 3, 4, 1};
  const uint32_t expected_offset[] = {0, 1, 3, 6, 10};
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_EQ(d[i].code_point, expected_cp[i]) << i;
    EXPECT_EQ(d[i].width, expected_width[i]) << i;
    EXPECT_EQ(d[i].pos.offset, expected_offset[i]) << i;
    EXPECT_EQ(d[i].pos.column, i + 1) << i;
  }
  EXPECT_EQ(output_.errors.length, 0u);
}

// In "\r\n" the CR is skipped, so the line break is reported at the LF's own offset, 2 for
// "a\r\nb", with width 1 and still in column 2. A lone CR is delivered as a line feed at its own
// offset. "\r\r\n" is therefore two breaks and not three.
TEST_F(Utf8Test, LineBreaksAreNormalisedToLineFeed) {
  std::vector<Decoded> d = decode_all("a\r\nb");
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d[1].code_point, '\n');
  EXPECT_EQ(d[1].width, 1);
  EXPECT_TRUE(d[1].pos == (TansySourcePosition{1, 2, 2}));
  EXPECT_TRUE(d[2].pos == (TansySourcePosition{2, 1, 3}));

  d = decode_all("\rx");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].code_point, '\n');
  EXPECT_TRUE(d[0].pos == (TansySourcePosition{1, 1, 0}));
  EXPECT_TRUE(d[1].pos == (TansySourcePosition{2, 1, 1}));

  EXPECT_EQ(code_points("\r\r\n"), (std::vector<int>{'\n', '\n'}));
  EXPECT_EQ(code_points("\r\n\r\n"), (std::vector<int>{'\n', '\n'}));
  EXPECT_EQ(output_.errors.length, 0u);
}

// A tab moves to the next multiple of the tab stop. With a stop of 8, a tab in column 1 puts x in
// column 8, and the tab after "abcdefg", itself in column 8, puts it in 16. With a stop of 4,
// "ab\tx" has its tab in column 3 and x in column 4.
TEST_F(Utf8Test, TabsAdvanceToTheTabStop) {
  struct Case {
    int tab_stop;
    const char* text;
    uint32_t last_column;
  } cases[] = {
      {8, "\tx", 8},   {8, "\t\tx", 16}, {8, "abcdefg\tx", 16}, {4, "\tx", 4},
      {4, "ab\tx", 4}, {1, "\t\tx", 3},
      // A tab stop below 1 counts as 1.
      {0, "\t\tx", 3}, {-5, "\tx", 2},
  };
  for (const Case& c : cases) {
    options_.tab_stop = c.tab_stop;
    std::vector<Decoded> d = decode_all(c.text);
    // Calling back() on an empty vector is undefined, so an empty result ends the test here.
    ASSERT_FALSE(d.empty());
    EXPECT_EQ(d.back().pos.column, c.last_column) << c.tab_stop << " " << c.text;
  }
}

// Malformed and disallowed input: each bad sequence is one U+FFFD of the
// given width and one error carrying the bytes concerned.
TEST_F(Utf8Test, MalformedInputBecomesReplacementCharacters) {
  struct Expected {
    int code_point;
    int width;
  };
  // The bytes are packed with the first one highest: F0 9F 98 becomes 0xF09F98. The offset is that
  // of the first byte concerned.
  struct ExpectedError {
    TansyErrorType type;
    uint64_t bytes;
    uint32_t offset;
  };
  // Three outcomes are told apart. Input that ends inside a sequence gives one truncated error
  // over the bytes present. A malformed sequence is given up one byte at a time, so an encoded
  // surrogate yields three errors and "\xC3(" keeps its parenthesis. A well-formed but disallowed
  // code point, such as EF BF BE, is replaced as a whole with width 3. The last entry shows NUL,
  // tab, line feed, form feed and U+00A0 passing without an error.
  struct Case {
    std::string text;
    std::vector<Expected> decoded;
    std::vector<ExpectedError> errors;
  } cases[] = {
      {"\xC3", {{0xFFFD, 1}}, {{TANSY_ERR_UTF8_TRUNCATED, 0xC3, 0}}},
      {"\xF0\x9F\x98", {{0xFFFD, 3}}, {{TANSY_ERR_UTF8_TRUNCATED, 0xF09F98, 0}}},
      {"a\xE2\x82", {{'a', 1}, {0xFFFD, 2}}, {{TANSY_ERR_UTF8_TRUNCATED, 0xE282, 1}}},
      {"\xC3(", {{0xFFFD, 1}, {'(', 1}}, {{TANSY_ERR_UTF8_INVALID, 0xC3, 0}}},
      {"\xC0\x80",
       {{0xFFFD, 1}, {0xFFFD, 1}},
       {{TANSY_ERR_UTF8_INVALID, 0xC0, 0}, {TANSY_ERR_UTF8_INVALID, 0x80, 1}}},
      {"\xED\xA0\x80",  // encoded surrogate
       {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}},
       {{TANSY_ERR_UTF8_INVALID, 0xED, 0},
        {TANSY_ERR_UTF8_INVALID, 0xA0, 1},
        {TANSY_ERR_UTF8_INVALID, 0x80, 2}}},
      {"\xE0\x80\xAF",  // overlong slash
       {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}},
       {{TANSY_ERR_UTF8_INVALID, 0xE0, 0},
        {TANSY_ERR_UTF8_INVALID, 0x80, 1},
        {TANSY_ERR_UTF8_INVALID, 0xAF, 2}}},
      {"\xF4\x90\x80\x80x",  // above U+10FFFF
       {{0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {0xFFFD, 1}, {'x', 1}},
       {{TANSY_ERR_UTF8_INVALID, 0xF4, 0},
        {TANSY_ERR_UTF8_INVALID, 0x90, 1},
        {TANSY_ERR_UTF8_INVALID, 0x80, 2},
        {TANSY_ERR_UTF8_INVALID, 0x80, 3}}},
      {"\xF5", {{0xFFFD, 1}}, {{TANSY_ERR_UTF8_INVALID, 0xF5, 0}}},
      {"\xEF\xBF\xBE", {{0xFFFD, 3}}, {{TANSY_ERR_UTF8_INVALID, 0xEFBFBE, 0}}},
      {"\xF4\x8F\xBF\xBF", {{0xFFFD, 4}}, {{TANSY_ERR_UTF8_INVALID, 0xF48FBFBF, 0}}},
      {"\x01", {{0xFFFD, 1}}, {{TANSY_ERR_UTF8_INVALID, 0x01, 0}}},
      {"\x0B", {{0xFFFD, 1}}, {{TANSY_ERR_UTF8_INVALID, 0x0B, 0}}},
      {"\x7F", {{0xFFFD, 1}}, {{TANSY_ERR_UTF8_INVALID, 0x7F, 0}}},
      {"\xC2\x85", {{0xFFFD, 2}}, {{TANSY_ERR_UTF8_INVALID, 0xC285, 0}}},
      {"\xEF\xB7\x90", {{0xFFFD, 3}}, {{TANSY_ERR_UTF8_INVALID, 0xEFB790, 0}}},
      {std::string("\0\t\n\f\xC2\xA0", 6),
       {{0, 1}, {'\t', 1}, {'\n', 1}, {'\f', 1}, {0xA0, 2}},
       {}},
  };
  for (const Case& c : cases) {
    // Errors would otherwise pile up from case to case; emptying the list lets the indexes below
    // start at 0 for each one.
    tansy_destroy_errors(&parser_);
    tansy_init_errors(&parser_);
    std::vector<Decoded> d = decode_all(c.text);
    // The size checks are assertions because the loops after them index both lists with the same
    // i.
    ASSERT_EQ(d.size(), c.decoded.size()) << testing::PrintToString(c.text);
    for (size_t i = 0; i < d.size(); ++i) {
      EXPECT_EQ(d[i].code_point, c.decoded[i].code_point) << testing::PrintToString(c.text) << i;
      EXPECT_EQ(d[i].width, c.decoded[i].width) << testing::PrintToString(c.text) << i;
    }
    ASSERT_EQ(output_.errors.length, c.errors.size()) << testing::PrintToString(c.text);
    for (size_t i = 0; i < c.errors.size(); ++i) {
      EXPECT_EQ(error(i)->type, c.errors[i].type) << testing::PrintToString(c.text) << i;
      // For these errors the field holds the raw bytes and not the decoded value: U+0085 is
      // expected as 0xC285.
      EXPECT_EQ(error(i)->v.codepoint, c.errors[i].bytes) << testing::PrintToString(c.text) << i;
      EXPECT_EQ(error(i)->position.offset, c.errors[i].offset) << testing::PrintToString(c.text);
      // The pointer is compared with text_, the copy the iterator reads, and not with c.text.
      EXPECT_EQ(error(i)->original_text, text_.data() + c.errors[i].offset);
    }
  }
}

// The replaced sequence is three bytes long but counts as one character, so x follows at column 2
// and offset 3.
TEST_F(Utf8Test, ReplacementCharactersAdvanceOneColumn) {
  std::vector<Decoded> d = decode_all("\xEF\xBF\xBEx");
  ASSERT_EQ(d.size(), 2u);
  EXPECT_TRUE(d[1].pos == (TansySourcePosition{1, 2, 3}));
}

// A limit of 0 keeps the error list empty, yet both bad sequences still arrive as U+FFFD: the
// limit governs the records and not the decoding.
TEST_F(Utf8Test, ErrorLimitDropsRecordsButNotReplacement) {
  options_.max_errors = 0;
  EXPECT_EQ(code_points("a\xC0z\xEF\xBF\xBF"), (std::vector<int>{'a', 0xFFFD, 'z', 0xFFFD}));
  EXPECT_EQ(output_.errors.length, 0u);
}

// The values sit on both sides of the boundaries: 0xFDCF and 0xFDF0 enclose the disallowed run
// from 0xFDD0 to 0xFDEF, and 0x10FFFD is the last value before the two at the top. The end marker
// -1 has to count as allowed, or reaching the end would look like an error.
TEST_F(Utf8Test, DisallowedCodePoints) {
  const int disallowed[] = {0x1,    0x8,    0xB,    0xE,     0x1F,    0x7F,    0x9F,
                            0xFDD0, 0xFDEF, 0xFFFE, 0xFFFF,  0x1FFFE, 0x2FFFF, 0x10FFFE,
                            0x10FFFF};
  const int allowed[] = {0x0, 0x9, 0xA, 0xC, 0xD, 0x20, 0x7E, 0xA0, 0xFDCF, 0xFDF0, 0xFFFD,
                         0x10000, 0x10FFFD, -1};
  for (int c : disallowed) EXPECT_TRUE(utf8_is_invalid_code_point(c)) << std::hex << c;
  for (int c : allowed) EXPECT_FALSE(utf8_is_invalid_code_point(c)) << std::hex << c;
}

// The mark is set on the two-byte character at offset 1. Three steps lead over the CRLF and y to z
// on the next line, so line, column, offset, width and current code point have all changed and
// must all be restored.
TEST_F(Utf8Test, MarkAndResetRestoreTheCursor) {
  init("x\xC3\xA9\r\nyz");
  utf8iterator_next(&iter_);
  utf8iterator_mark(&iter_);
  const int current = utf8iterator_current(&iter_);
  const int width = iter_._width;
  const TansySourcePosition pos = iter_._pos;
  for (int i = 0; i < 3; ++i) utf8iterator_next(&iter_);
  EXPECT_EQ(utf8iterator_current(&iter_), 'z');
  utf8iterator_reset(&iter_);
  EXPECT_EQ(utf8iterator_current(&iter_), current);
  EXPECT_EQ(iter_._width, width);
  EXPECT_TRUE(iter_._pos == pos);
  EXPECT_EQ(utf8iterator_get_char_pointer(&iter_), text_.data() + 1);

  TansyError err = {};
  utf8iterator_fill_error_at_mark(&iter_, &err);
  EXPECT_EQ(err.original_text, text_.data() + 1);
  EXPECT_TRUE(err.position == pos);
}

// init() decodes the bad byte and records the first error; reset() decodes it again and records
// the second. Code that marks and resets over malformed input must expect such repeats.
TEST_F(Utf8Test, ResetOverMalformedInputReportsItAgain) {
  init("\xC0x");
  utf8iterator_mark(&iter_);
  utf8iterator_next(&iter_);
  utf8iterator_reset(&iter_);
  EXPECT_EQ(utf8iterator_current(&iter_), 0xFFFD);
  EXPECT_EQ(output_.errors.length, 2u);
}

// A failed match consumes nothing, so several candidates can be tried from the same place. The
// last argument asks for an exact-case match. After the seven characters of "doctype" the cursor
// is at column 8, offset 7.
TEST_F(Utf8Test, PrefixMatch) {
  init("doctype>");
  EXPECT_FALSE(utf8iterator_maybe_consume_match(&iter_, "DOCTYPE", 7, true));
  EXPECT_EQ(utf8iterator_get_char_pointer(&iter_), text_.data());
  EXPECT_TRUE(utf8iterator_maybe_consume_match(&iter_, "DOCTYPE", 7, false));
  EXPECT_EQ(utf8iterator_current(&iter_), '>');
  EXPECT_TRUE(iter_._pos == (TansySourcePosition{1, 8, 7}));

  // The input ends after two matching characters. That is a failure too, and the cursor has to be
  // back on the first dash.
  init("--");
  EXPECT_FALSE(utf8iterator_maybe_consume_match(&iter_, "-->", 3, true));
  EXPECT_EQ(utf8iterator_current(&iter_), '-');
  EXPECT_EQ(utf8iterator_get_char_pointer(&iter_), text_.data());

  // Case folding is ASCII only: '[' and '{' differ by the case bit.
  init("{cdata[");
  EXPECT_FALSE(utf8iterator_maybe_consume_match(&iter_, "[CDATA[", 7, false));
  init("]]>");
  EXPECT_TRUE(utf8iterator_maybe_consume_match(&iter_, "]]>", 3, true));
  EXPECT_EQ(utf8iterator_current(&iter_), -1);
}

}  // namespace
