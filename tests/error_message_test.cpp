// Error messages and caret diagnostics, from hand-built error records.
#include <gtest/gtest.h>
#include <tansy/tansy.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <cstring>
#include <string>
#include <vector>

#include "counting_allocator.h"

namespace {

// Checks the text the library makes from error records: a message starting with @line:column, and
// a caret diagnostic that adds the source line and a caret under the column. The fixture points a
// bare parser at options with counting allocation hooks. Tests build a record with make_error or
// make_parser_error and pass it to message or caret, which render into a temporary buffer and
// return a std::string. The tag stacks of hand-built parser errors belong to the fixture, which
// releases them in TearDown before it checks that no block is live. One test takes its errors from
// a real parse instead.
class ErrorMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = kTansyDefaultOptions;
    // The hooks go in after the defaults are copied, since the assignment would overwrite them,
    // and before the parser allocates anything, so each block is counted.
    counter_.install(&options_);
    parser_._options = &options_;
  }

  void TearDown() override {
    // No hand-built record is passed to a destroy function, so the stacks must be released here
    // before the count is checked.
    for (TansyVector& stack : stacks_) tansy_vector_destroy(&parser_, &stack);
    EXPECT_EQ(counter_.live, 0) << "blocks not released";
  }

  // An error `offset` bytes into `source`, as a parse of `source` would
  // record it (no location without a source).
  TansyError make_error(TansyErrorType type, uint32_t line, uint32_t column,
                        const char* source = nullptr, uint32_t offset = 0) {
    TansyError error;
    std::memset(&error, 0, sizeof error);
    error.type = type;
    error.position.line = line;
    error.position.column = column;
    error.position.offset = offset;
    // Points into the caller's text, which must outlive the record. The caret code accepts the
    // location only if it lies offset bytes into the source it is given.
    error.original_text = source ? source + offset : nullptr;
    return error;
  }

  TansyError make_parser_error(TansyInsertionMode mode, TansyTokenType token_type,
                               std::initializer_list<TansyTag> open_tags, uint32_t line = 1,
                               uint32_t column = 1) {
    TansyError error = make_error(TANSY_ERR_PARSER, line, column);
    error.v.parser.input_type = token_type;
    // The message never names the tag, so the unknown tag will do for each case here.
    error.v.parser.input_tag = TANSY_TAG_UNKNOWN;
    error.v.parser.parser_state = mode;
    tansy_vector_init(&parser_, open_tags.size(), &error.v.parser.tag_stack);
    for (TansyTag tag : open_tags) {
      // Each slot holds the tag's number cast to a pointer, so there is nothing behind a slot to
      // release.
      tansy_vector_add(&parser_, reinterpret_cast<void*>(static_cast<uintptr_t>(tag)),
                       &error.v.parser.tag_stack);
    }
    // This copies the vector's fields, not its block, so the record and the fixture share one
    // block. A test must not grow or destroy the record's stack, or TearDown would release a stale
    // pointer.
    stacks_.push_back(error.v.parser.tag_stack);
    return error;
  }

  std::string message(const TansyError& error) {
    TansyStringBuffer buffer;
    tansy_string_buffer_init(&parser_, &buffer);
    tansy_error_to_string(&parser_, &error, &buffer);
    std::string text(buffer.data, buffer.length);
    tansy_string_buffer_destroy(&parser_, &buffer);
    return text;
  }

  std::string caret(const TansyError& error, const char* source) {
    TansyStringBuffer buffer;
    tansy_string_buffer_init(&parser_, &buffer);
    // The source is passed without a length, so it has to be terminated. If the record's location
    // does not lie in it, only the message comes back.
    tansy_caret_diagnostic_to_string(&parser_, &error, source, &buffer);
    std::string text(buffer.data, buffer.length);
    tansy_string_buffer_destroy(&parser_, &buffer);
    return text;
  }

  tansy_test::BlockCounter counter_;
  TansyOptions options_;
  TansyParser parser_ = {};
  std::vector<TansyVector> stacks_;  // released in TearDown
};

TEST_F(ErrorMessageTest, ParserErrorOnTagListsOpenElements) {
  // The expected text ends in two dots: one closes the list of open tags, the other ends the
  // message.
  TansyError error = make_parser_error(TANSY_INSERTION_MODE_IN_BODY, TANSY_TOKEN_START_TAG,
                                       {TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_P}, 3, 5);
  EXPECT_EQ(message(error),
            "@3:5: That tag isn't allowed here  Currently open tags: html, body, p..");

  error.v.parser.input_type = TANSY_TOKEN_END_TAG;
  EXPECT_EQ(message(error),
            "@3:5: That tag isn't allowed here  Currently open tags: html, body, p..");

  // The driver turns some parser records into this type; the text is the same.
  error.type = TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG;
  EXPECT_EQ(message(error),
            "@3:5: That tag isn't allowed here  Currently open tags: html, body, p..");
}

TEST_F(ErrorMessageTest, OpenTagListEdges) {
  TansyError empty = make_parser_error(TANSY_INSERTION_MODE_AFTER_BODY, TANSY_TOKEN_START_TAG, {});
  EXPECT_EQ(message(empty), "@1:1: That tag isn't allowed here  Currently open tags: ..");

  TansyError eof = make_parser_error(TANSY_INSERTION_MODE_IN_BODY, TANSY_TOKEN_EOF,
                                     {TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_DIV}, 7, 1);
  EXPECT_EQ(message(eof), "@7:1: Premature end of file  Currently open tags: html, body, div..");

  // Elements outside the tag table have an empty name.
  TansyError unknown = make_parser_error(TANSY_INSERTION_MODE_IN_BODY, TANSY_TOKEN_EOF,
                                         {TANSY_TAG_HTML, TANSY_TAG_UNKNOWN, TANSY_TAG_SVG});
  EXPECT_EQ(message(unknown), "@1:1: Premature end of file  Currently open tags: html, , svg..");
}

TEST_F(ErrorMessageTest, ParserMessageByModeAndToken) {
  struct Case {
    TansyInsertionMode mode;
    int token_type;
    const char* body;
  };
  // Among these rows the mode matters only when it is the initial one: characters, start tags and
  // the end of input then get the text about the first token, while in the body mode the end of
  // input gives the premature end message.
  const Case cases[] = {
      {TANSY_INSERTION_MODE_INITIAL, TANSY_TOKEN_DOCTYPE, "This is not a legal doctype"},
      {TANSY_INSERTION_MODE_INITIAL, TANSY_TOKEN_CHARACTER,
       "The doctype must be the first token in the document"},
      {TANSY_INSERTION_MODE_INITIAL, TANSY_TOKEN_START_TAG,
       "The doctype must be the first token in the document"},
      {TANSY_INSERTION_MODE_INITIAL, TANSY_TOKEN_EOF,
       "The doctype must be the first token in the document"},
      {TANSY_INSERTION_MODE_IN_BODY, TANSY_TOKEN_DOCTYPE, "This is not a legal doctype"},
      {TANSY_INSERTION_MODE_IN_TABLE, TANSY_TOKEN_CHARACTER, "Character tokens aren't legal here"},
      {TANSY_INSERTION_MODE_AFTER_BODY, TANSY_TOKEN_WHITESPACE,
       "Character tokens aren't legal here"},
      {TANSY_INSERTION_MODE_IN_BODY, TANSY_TOKEN_CDATA, "Character tokens aren't legal here"},
      {TANSY_INSERTION_MODE_IN_BODY, TANSY_TOKEN_NULL, "Null bytes are not allowed in HTML5"},
      // Token types past the end of the enumeration give an empty body.
      {TANSY_INSERTION_MODE_IN_BODY, 9, ""},
      {TANSY_INSERTION_MODE_IN_BODY, 1000, ""},
  };
  for (const Case& c : cases) {
    // An html element is open in each case, yet no row expects a tag list, which goes only with
    // the messages for tags and the premature end of input.
    TansyError error = make_parser_error(c.mode, static_cast<TansyTokenType>(c.token_type),
                                         {TANSY_TAG_HTML}, 2, 9);
    EXPECT_EQ(message(error), std::string("@2:9: ") + c.body + ".")
        << "mode " << c.mode << " token " << c.token_type;
  }
}

TEST_F(ErrorMessageTest, LexerAndDecoderMessages) {
  struct Case {
    int type;
    uint64_t codepoint;
    const char* expected;
  };
  // Byte sequences print in hexadecimal and numeric references in decimal, so 0xd800 comes out as
  // 55296. Rows with a type that has no text of its own share the fallback message.
  const Case cases[] = {
      {TANSY_ERR_UTF8_INVALID, 0xc3, "@1:4: Invalid UTF8 character 0xc3."},
      {TANSY_ERR_UTF8_TRUNCATED, 0xf09f98,
       "@1:4: Input stream ends with a truncated UTF8 character 0xf09f98."},
      // Only the low 32 bits are shown.
      {TANSY_ERR_UTF8_INVALID, 0x1234567890ull, "@1:4: Invalid UTF8 character 0x34567890."},
      {TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS, 0,
       "@1:4: No digits after &# in numeric character reference."},
      {TANSY_ERR_NUMERIC_CHAR_REF_WITHOUT_SEMICOLON, 65,
       "@1:4: The numeric character reference &#65 should be followed by a semicolon."},
      {TANSY_ERR_NUMERIC_CHAR_REF_INVALID, 0xd800,
       "@1:4: The numeric character reference &#55296; encodes an invalid unicode codepoint."},
      // The value is sign-extended from 32 bits: overflowing references print negative.
      {TANSY_ERR_NUMERIC_CHAR_REF_INVALID, static_cast<uint64_t>(int64_t{-2}),
       "@1:4: The numeric character reference &#-2; encodes an invalid unicode codepoint."},
      {TANSY_ERR_NULL_CHARACTER, 0, "@1:4: Tokenizer error with an unimplemented error message."},
      {TANSY_ERR_EOF_IN_TAG_NAME, 0, "@1:4: Tokenizer error with an unimplemented error message."},
      {32, 0, "@1:4: Tokenizer error with an unimplemented error message."},
      {42, 0, "@1:4: Tokenizer error with an unimplemented error message."},
      {-1, 0, "@1:4: Tokenizer error with an unimplemented error message."},
  };
  for (const Case& c : cases) {
    TansyError error = make_error(static_cast<TansyErrorType>(c.type), 1, 4);
    error.v.codepoint = c.codepoint;
    EXPECT_EQ(message(error), c.expected) << "type " << c.type;
  }
}

TEST_F(ErrorMessageTest, NamedReferenceShowsOnlyItsSpan) {
  // The span points into the input and is not terminated.
  const char* input = "&notit; x";
  TansyError error = make_error(TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON, 1, 1, input);
  // Three bytes from input + 1 are n, o and t, so the message must stop there although the name
  // runs on in the input.
  error.v.text = {input + 1, 3};
  EXPECT_EQ(message(error),
            "@1:1: The named character reference &not should be followed by a semicolon.");
  error.type = TANSY_ERR_NAMED_CHAR_REF_INVALID;
  // Five bytes cover notit without its semicolon; the semicolon in the expected text comes from
  // the message itself.
  error.v.text = {input + 1, 5};
  EXPECT_EQ(message(error),
            "@1:1: The named character reference &notit; is not a valid entity name.");
}

TEST_F(ErrorMessageTest, DuplicateAttribute) {
  char name[] = "x";
  TansyError error = make_error(TANSY_ERR_DUPLICATE_ATTRIBUTE, 1, 9);
  error.v.duplicate_attr = {name, 0, 1};
  EXPECT_EQ(message(error), "@1:9: Attribute x occurs multiple times, at positions 0 and 1.");
}

TEST_F(ErrorMessageTest, LongMessagesGrowTheBuffer) {
  // A message far longer than the buffer's initial room.
  std::string long_name(3000, 'n');
  TansyError error = make_error(TANSY_ERR_DUPLICATE_ATTRIBUTE, 1, 2);
  error.v.duplicate_attr = {long_name.data(), 4, 7};
  EXPECT_EQ(message(error),
            "@1:2: Attribute " + long_name + " occurs multiple times, at positions 4 and 7.");

  // Appending after existing text, when that text fills the buffer exactly
  // and the new text is as long as the old capacity.
  TansyStringBuffer buffer;
  tansy_string_buffer_init(&parser_, &buffer);
  TansyStringPiece existing = {"0123456789", 10};
  tansy_string_buffer_append_string(&parser_, &existing, &buffer);
  ASSERT_EQ(buffer.length, buffer.capacity) << "precondition: a full buffer";
  // The prefix of this message, "@12:4567: ", is exactly 10 characters long, as is the text
  // already in the buffer. Appending must keep those 10 and grow past the capacity.
  TansyError at = make_error(TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS, 12, 4567);
  tansy_error_to_string(&parser_, &at, &buffer);
  EXPECT_EQ(std::string(buffer.data, buffer.length),
            "0123456789@12:4567: No digits after &# in numeric character reference.");
  tansy_string_buffer_destroy(&parser_, &buffer);
}

TEST_F(ErrorMessageTest, CaretUnderFirstColumn) {
  const char* source = "<p>text";
  TansyError error = make_error(TANSY_ERR_NULL_CHARACTER, 1, 1, source);
  EXPECT_EQ(caret(error, source),
            "@1:1: Tokenizer error with an unimplemented error message.\n<p>text\n^\n");
}

TEST_F(ErrorMessageTest, CaretShowsOnlyTheErrorsLine) {
  const char* source = "first\nsecond\nthird line\nfourth";
  // The third line starts at offset 13, so offset 17 is its fifth character and the caret follows
  // four spaces.
  TansyError error = make_error(TANSY_ERR_NULL_CHARACTER, 3, 5, source, 17);
  ASSERT_EQ(source[17], 'd');
  EXPECT_EQ(caret(error, source),
            "@3:5: Tokenizer error with an unimplemented error message.\nthird line\n    ^\n");
}

TEST_F(ErrorMessageTest, CaretOnLineFeedShowsTheLineItEnds) {
  const char* source = "ab\ncd\nef";
  // The line feed at offset 5 belongs to the line that starts at 3, so its column is 5 - 3 + 1 =
  // 3, one past the d.
  TansyError error = make_error(TANSY_ERR_NULL_CHARACTER, 2, 3, source, 5);
  ASSERT_EQ(source[5], '\n');
  EXPECT_EQ(caret(error, source),
            "@2:3: Tokenizer error with an unimplemented error message.\ncd\n  ^\n");
}

TEST_F(ErrorMessageTest, CaretAtEndOfInput) {
  const char* source = "ab\n<div>x";
  TansyError error = make_error(TANSY_ERR_NULL_CHARACTER, 2, 7, source, 9);
  ASSERT_EQ(source[9], '\0');
  EXPECT_EQ(caret(error, source),
            "@2:7: Tokenizer error with an unimplemented error message.\n<div>x\n      ^\n");

  // After a final LF the error's line is empty.
  const char* ends_with_lf = "ab\n";
  // Offset 3 lies after the line feed, so the second line has no characters: a blank line is
  // printed, then a caret in column 1.
  TansyError at_end = make_error(TANSY_ERR_NULL_CHARACTER, 2, 1, ends_with_lf, 3);
  EXPECT_EQ(caret(at_end, ends_with_lf),
            "@2:1: Tokenizer error with an unimplemented error message.\n\n^\n");

  // The empty source.
  const char* empty = "";
  TansyError in_empty = make_error(TANSY_ERR_NULL_CHARACTER, 1, 1, empty);
  EXPECT_EQ(caret(in_empty, empty),
            "@1:1: Tokenizer error with an unimplemented error message.\n\n^\n");
}

TEST_F(ErrorMessageTest, CaretForParserErrorUsesTheWholeMessage) {
  const char* source = "<p>\n<b>x</i>";
  TansyError error = make_parser_error(TANSY_INSERTION_MODE_IN_BODY, TANSY_TOKEN_END_TAG,
                                       {TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_P, TANSY_TAG_B},
                                       2, 5);
  // make_parser_error leaves the location empty. Both fields have to be set to the same offset, or
  // only the message would be printed.
  error.original_text = source + 8;
  error.position.offset = 8;
  EXPECT_EQ(caret(error, source),
            "@2:5: That tag isn't allowed here  Currently open tags: html, body, p, b..\n"
            "<b>x</i>\n"
            "    ^\n");
}

TEST_F(ErrorMessageTest, NulOnTheLineBeforeTheErrorStopsTheLine) {
  // Inputs may hold NUL bytes; the source line printed stops at the first
  // one between the line's start and the error.
  const char source[] = "one\nab\0c\0d\nef";
  // The second line starts at offset 4, so the d at 9 is in column 6. The text stops at the NUL at
  // offset 6, but the caret keeps its five spaces and stands beyond the printed ab.
  TansyError error = make_error(TANSY_ERR_NULL_CHARACTER, 2, 6, source, 9);
  ASSERT_EQ(source[9], 'd');
  EXPECT_EQ(caret(error, source),
            "@2:6: Tokenizer error with an unimplemented error message.\nab\n     ^\n");

  // An error right on the NUL is an ordinary end of the line.
  TansyError on_nul = make_error(TANSY_ERR_NULL_CHARACTER, 2, 3, source, 6);
  EXPECT_EQ(caret(on_nul, source),
            "@2:3: Tokenizer error with an unimplemented error message.\nab\n  ^\n");

  // A NUL on an earlier line does not matter.
  TansyError next_line = make_error(TANSY_ERR_NULL_CHARACTER, 3, 2, source, 12);
  ASSERT_EQ(source[12], 'f');
  EXPECT_EQ(caret(next_line, source),
            "@3:2: Tokenizer error with an unimplemented error message.\nef\n ^\n");
}

TEST_F(ErrorMessageTest, EveryErrorOfARealParseShowsItsOwnLine) {
  const std::string input =
      "<!DOCTYPE html>\n<p>one &ampx\n<b x=1 x=2>two</i>\n\t<table><tr>three\n</b>";
  TansyOutput* output = tansy_parse_with_options(&options_, input.c_str(), input.size());
  // Without this bound a parse that recorded nothing would pass the loop below unnoticed.
  ASSERT_GE(output->errors.length, 4u);
  std::vector<std::string> lines;
  for (size_t start = 0;;) {
    size_t end = input.find('\n', start);
    // For the last line end is npos, which as a count takes the rest of the input. The piece is
    // stored before the break, so an empty last line would count too.
    lines.push_back(input.substr(start, end == std::string::npos ? end : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  for (uint32_t i = 0; i < output->errors.length; ++i) {
    const auto* error = static_cast<const TansyError*>(output->errors.data[i]);
    std::string text = caret(*error, input.c_str());
    std::string expected_line = lines.at(error->position.line - 1);
    // The spaces come from the recorded column and not the offset, so the tab on the fourth line
    // counts as the parser counted it.
    std::string expected_caret = std::string(error->position.column - 1, ' ') + "^\n";
    EXPECT_EQ(text, message(*error) + "\n" + expected_line + "\n" + expected_caret);
  }
  tansy_destroy_output(&options_, output);
}

TEST_F(ErrorMessageTest, ErrorOutsideTheSourceGetsTheMessageAlone) {
  const char text[] = "xx<p>yy";
  const char* source = text + 2;
  // The location is two bytes before the source, so neither a line nor a caret follows, and the
  // message ends without a line feed.
  TansyError before = make_error(TANSY_ERR_NULL_CHARACTER, 1, 1, text);
  EXPECT_EQ(caret(before, source), "@1:1: Tokenizer error with an unimplemented error message.\n");

  // A location that does not lie `offset` bytes into this text: the error
  // came from another buffer.
  TansyError elsewhere = make_error(TANSY_ERR_NULL_CHARACTER, 1, 3, source, 2);
  // The pointer still says two bytes in while the offset now says 40, and this disagreement alone
  // suppresses the source line.
  elsewhere.position.offset = 40;
  EXPECT_EQ(caret(elsewhere, source),
            "@1:3: Tokenizer error with an unimplemented error message.\n");

  TansyError no_location = make_error(TANSY_ERR_NULL_CHARACTER, 1, 1, nullptr);
  EXPECT_EQ(caret(no_location, source),
            "@1:1: Tokenizer error with an unimplemented error message.\n");
}

TEST_F(ErrorMessageTest, PrintCaretDiagnosticWritesToStandardOutput) {
  const char* source = "<a>\n<b x=1 x=2>";
  char name[] = "x";
  // Offset 11 is the second x: its line starts at 4, so the column is 8 and seven spaces come
  // before the caret.
  TansyError error = make_error(TANSY_ERR_DUPLICATE_ATTRIBUTE, 2, 8, source, 11);
  error.v.duplicate_attr = {name, 0, 1};
  testing::internal::CaptureStdout();
  tansy_print_caret_diagnostic(&parser_, &error, source);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed,
            "@2:8: Attribute x occurs multiple times, at positions 0 and 1.\n"
            "<b x=1 x=2>\n"
            "       ^\n");
  EXPECT_EQ(printed, caret(error, source));
  EXPECT_GT(counter_.total, 0) << "the buffer comes from the caller's hooks";
}

}  // namespace
