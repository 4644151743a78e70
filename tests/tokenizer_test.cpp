// Lexer behaviour the conformance suite cannot see: token positions and
// spans, error payloads, temporary buffer replay, the foreign flag, attribute
// spans and positions, duplicate attributes and the error limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser_context_fixture.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace {

// Drives the lexer directly, one token at a time, with no tree construction behind it. start()
// loads an input and sets what a tree builder would otherwise supply: lexer state, last start tag
// and foreign flag. next() lexes one token, copies it into a Tok and releases it; lex_all()
// repeats that up to end of file. Spans and error texts point into text_, so they hold only until
// the next start(). Errors gather in output_ and start() does not clear them, so tests that loop
// over cases reset the list first.
struct Attr {
  std::string name, value, original_name, original_value;
  TansySourcePosition name_start, name_end, value_start, value_end;
};

// A copy of a token that stays valid after the token is destroyed. Fields that do not apply to the
// token's type keep their defaults, so tag stays TANSY_TAG_LAST for anything but a tag.
struct Tok {
  TansyTokenType type;
  int character = 0;
  std::string text;  // comment text, DOCTYPE name
  bool force_quirks = false, has_public = false, has_system = false;  // DOCTYPE flags
  TansyTag tag = TANSY_TAG_LAST;
  bool self_closing = false;
  std::vector<Attr> attrs;
  TansySourcePosition pos;
  std::string span;
  size_t span_offset;  // offset of the span's first byte in the input
  // What tansy_lex returned for this token: false when the step that emitted it met an error.
  bool result;
};

// Expected position in brace-friendly form. Lines and columns count from 1, offsets from 0, so the
// start of the input is {1, 1, 0}.
struct Pos {
  uint32_t line, column, offset;
};

void expect_pos(const TansySourcePosition& actual, Pos expected, const std::string& what) {
  EXPECT_EQ(actual.line, expected.line) << what;
  EXPECT_EQ(actual.column, expected.column) << what;
  EXPECT_EQ(actual.offset, expected.offset) << what;
}

// Adds lexer setup to the shared parser fixture. The base class supplies parser_, options_ and
// output_.
class TokenizerTest : public tansy_test::ParserContextTest {
 protected:
  void TearDown() override {
    // The lexer state is released through parser_, so this must come before the base class tears
    // the parser down. The test for null covers a test that never called start().
    if (parser_._tokenizer_state) tansy_tokenizer_state_destroy(&parser_);
    ParserContextTest::TearDown();
  }

  // The defaults describe the beginning of a document: data state, no start tag seen yet, and no
  // foreign element open.
  void start(const std::string& text, TansyTokenizerEnum state = TANSY_LEX_DATA,
             TansyTag last_start_tag = TANSY_TAG_LAST, bool foreign = false) {
    // A test may call start() many times; the state of the previous input has to be released
    // before a new one is installed.
    if (parser_._tokenizer_state) tansy_tokenizer_state_destroy(&parser_);
    // The lexer reads from the buffer it is given, and callers often pass temporaries, so the text
    // is first copied into the member.
    text_ = text;
    tansy_tokenizer_state_init(&parser_, text_.data(), text_.size());
    // The state, the last start tag and the foreign flag are stored in the object created by the
    // init call, so they can only be set after it.
    tansy_tokenizer_set_state(&parser_, state);
    parser_._tokenizer_state->_tag_state._last_start_tag = last_start_tag;
    tansy_tokenizer_set_is_current_node_foreign(&parser_, foreign);
  }

  Tok next() {
    TansyToken token;
    Tok t;
    t.result = tansy_lex(&parser_, &token);
    t.type = token.type;
    t.pos = token.position;
    t.span.assign(token.original_text.data, token.original_text.length);
    // The subtraction is valid only because spans point into text_, even the empty ones. It lets
    // tests tell where an empty span lies.
    t.span_offset = static_cast<size_t>(token.original_text.data - text_.data());
    switch (token.type) {
      case TANSY_TOKEN_START_TAG:
        t.tag = token.v.start_tag.tag;
        t.self_closing = token.v.start_tag.is_self_closing;
        for (uint32_t i = 0; i < token.v.start_tag.attributes.length; ++i) {
          // The attribute vector stores untyped pointers, hence the cast.
          const TansyAttribute* a =
              static_cast<const TansyAttribute*>(token.v.start_tag.attributes.data[i]);
          // The values follow the field order of Attr; reordering that struct would silently swap
          // strings or positions of the same type.
          t.attrs.push_back({a->name, a->value,
                             std::string(a->original_name.data, a->original_name.length),
                             std::string(a->original_value.data, a->original_value.length),
                             a->name_start, a->name_end, a->value_start, a->value_end});
        }
        break;
      case TANSY_TOKEN_END_TAG:
        t.tag = token.v.end_tag;
        break;
      case TANSY_TOKEN_COMMENT:
        t.text = token.v.text;
        break;
      case TANSY_TOKEN_DOCTYPE:
        t.text = token.v.doc_type.name;
        t.force_quirks = token.v.doc_type.force_quirks;
        t.has_public = token.v.doc_type.has_public_identifier;
        t.has_system = token.v.doc_type.has_system_identifier;
        break;
      default:
        // Characters, whitespace, zero bytes, CDATA characters and end of file all carry their
        // value here; end of file has -1.
        t.character = token.v.character;
    }
    // Releases the token's attributes and strings, so it has to follow the copying above.
    tansy_token_destroy(&parser_, &token);
    return t;
  }

  // Every token up to and including the end-of-file token.
  std::vector<Tok> lex_all(const std::string& text, TansyTokenizerEnum state = TANSY_LEX_DATA,
                           TansyTag last_start_tag = TANSY_TAG_LAST, bool foreign = false) {
    start(text, state, last_start_tag, foreign);
    std::vector<Tok> tokens;
    // The bound ends the loop if the lexer never reports end of file. For "a b" it allows 4 * 3 +
    // 8 = 20 tokens, far more than the 4 expected.
    for (size_t i = 0; i < 4 * text.size() + 8; ++i) {
      tokens.push_back(next());
      if (tokens.back().type == TANSY_TOKEN_EOF) break;
    }
    return tokens;
  }

  // The index is not checked here, so callers first assert the length of the error list.
  const TansyError& error(size_t i) const {
    return *static_cast<const TansyError*>(output_.errors.data[i]);
  }

  std::string text_;
};

TEST_F(TokenizerTest, EmptyInputAndRepeatedEndOfFile) {
  start("");
  // Once the input is used up, further calls must keep returning the same end-of-file token at the
  // same position.
  for (int i = 0; i < 3; ++i) {
    Tok t = next();
    EXPECT_EQ(t.type, TANSY_TOKEN_EOF);
    EXPECT_EQ(t.character, -1);
    EXPECT_TRUE(t.result);
    EXPECT_EQ(t.span, "");
    expect_pos(t.pos, {1, 1, 0}, "eof");
  }
}

// Spans are adjacent, except that the CR of a CR LF pair belongs to no token
// and text that makes no token of its own joins the next token's span.
TEST_F(TokenizerTest, TokenSpansAndPositions) {
  struct Expected {
    TansyTokenType type;
    std::string span;
    Pos pos;
  };
  struct Case {
    std::string input;
    std::vector<Expected> tokens;
  } cases[] = {
      {"a b",
       {{TANSY_TOKEN_CHARACTER, "a", {1, 1, 0}},
        {TANSY_TOKEN_WHITESPACE, " ", {1, 2, 1}},
        {TANSY_TOKEN_CHARACTER, "b", {1, 3, 2}},
        {TANSY_TOKEN_EOF, "", {1, 4, 3}}}},
      {"a\r\nb",
       {{TANSY_TOKEN_CHARACTER, "a", {1, 1, 0}},
        {TANSY_TOKEN_WHITESPACE, "\n", {1, 2, 2}},
        {TANSY_TOKEN_CHARACTER, "b", {2, 1, 3}},
        {TANSY_TOKEN_EOF, "", {2, 2, 4}}}},
      // A leading CR LF: the first token starts at the LF like any other.
      {"\r\nx",
       {{TANSY_TOKEN_WHITESPACE, "\n", {1, 1, 1}},
        {TANSY_TOKEN_CHARACTER, "x", {2, 1, 2}},
        {TANSY_TOKEN_EOF, "", {2, 2, 3}}}},
      // A lone CR is an LF token with an empty span.
      {"\rx",
       {{TANSY_TOKEN_WHITESPACE, "", {1, 1, 0}},
        {TANSY_TOKEN_CHARACTER, "x", {2, 1, 1}},
        {TANSY_TOKEN_EOF, "", {2, 2, 2}}}},
      {"a</>b",
       {{TANSY_TOKEN_CHARACTER, "a", {1, 1, 0}},
        {TANSY_TOKEN_CHARACTER, "</>b", {1, 2, 1}},
        {TANSY_TOKEN_EOF, "", {1, 6, 5}}}},
      {"</><b>",
       {{TANSY_TOKEN_START_TAG, "</><b>", {1, 1, 0}}, {TANSY_TOKEN_EOF, "", {1, 7, 6}}}},
      {"x<div", {{TANSY_TOKEN_CHARACTER, "x", {1, 1, 0}}, {TANSY_TOKEN_EOF, "<div", {1, 2, 1}}}},
      {"<a href='x", {{TANSY_TOKEN_EOF, "<a href='x", {1, 1, 0}}}},
      {"<p>\r\n</p>",
       {{TANSY_TOKEN_START_TAG, "<p>", {1, 1, 0}},
        {TANSY_TOKEN_WHITESPACE, "\n", {1, 4, 4}},
        {TANSY_TOKEN_END_TAG, "</p>", {2, 1, 5}},
        {TANSY_TOKEN_EOF, "", {2, 5, 9}}}},
      {"<!-- a b -->z",
       {{TANSY_TOKEN_COMMENT, "<!-- a b -->", {1, 1, 0}},
        {TANSY_TOKEN_CHARACTER, "z", {1, 13, 12}},
        {TANSY_TOKEN_EOF, "", {1, 14, 13}}}},
      {"<!DOCTYPE html><!--x",
       {{TANSY_TOKEN_DOCTYPE, "<!DOCTYPE html>", {1, 1, 0}},
        {TANSY_TOKEN_COMMENT, "<!--x", {1, 16, 15}},
        {TANSY_TOKEN_EOF, "", {1, 21, 20}}}},
      {"&amp;x",
       {{TANSY_TOKEN_CHARACTER, "&amp;", {1, 1, 0}},
        {TANSY_TOKEN_CHARACTER, "x", {1, 6, 5}},
        {TANSY_TOKEN_EOF, "", {1, 7, 6}}}},
      // A reference with two code points: the second has an empty span.
      {"&NotEqualTilde;x",
       {{TANSY_TOKEN_CHARACTER, "&NotEqualTilde;", {1, 1, 0}},
        {TANSY_TOKEN_CHARACTER, "", {1, 16, 15}},
        {TANSY_TOKEN_CHARACTER, "x", {1, 16, 15}},
        {TANSY_TOKEN_EOF, "", {1, 17, 16}}}},
      {"& ",
       {{TANSY_TOKEN_CHARACTER, "&", {1, 1, 0}},
        {TANSY_TOKEN_WHITESPACE, " ", {1, 2, 1}},
        {TANSY_TOKEN_EOF, "", {1, 3, 2}}}},
      {"<3",
       {{TANSY_TOKEN_CHARACTER, "<", {1, 1, 0}},
        {TANSY_TOKEN_CHARACTER, "3", {1, 2, 1}},
        {TANSY_TOKEN_EOF, "", {1, 3, 2}}}},
  };
  for (const Case& c : cases) {
    // Without the reset, errors of earlier cases would stay in the list.
    tansy_destroy_errors(&parser_);
    tansy_init_errors(&parser_);
    std::vector<Tok> tokens = lex_all(c.input);
    // PrintToString escapes CR, LF and zero bytes, which keeps failure messages readable.
    const std::string name = testing::PrintToString(c.input);
    // Fatal on purpose: the loop below indexes both vectors with the same counter.
    ASSERT_EQ(tokens.size(), c.tokens.size()) << name;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const std::string what = name + " token " + std::to_string(i);
      EXPECT_EQ(tokens[i].type, c.tokens[i].type) << what;
      EXPECT_EQ(tokens[i].span, c.tokens[i].span) << what;
      expect_pos(tokens[i].pos, c.tokens[i].pos, what);
      // The position is that of the span's first byte.
      EXPECT_EQ(tokens[i].span_offset, c.tokens[i].pos.offset) << what;
    }
  }
}

TEST_F(TokenizerTest, TwoCodePointReferenceValues) {
  std::vector<Tok> t = lex_all("&NotEqualTilde;");
  ASSERT_EQ(t.size(), 3u);
  // One reference yields a base character and a combining one, returned by two separate calls. The
  // second call still succeeds.
  EXPECT_EQ(t[0].character, 0x2242);
  EXPECT_EQ(t[1].character, 0x0338);
  EXPECT_TRUE(t[1].result);
}

// Each lexer error carries the code point under the cursor and the group of
// the state in which it was recorded.
TEST_F(TokenizerTest, ErrorPayloads) {
  struct Case {
    std::string input;
    TansyErrorType type;
    // A code point of -1 stands for the end of the input.
    int codepoint;
    TansyTokenizerErrorState group;
    uint32_t offset;
  } cases[] = {
      {std::string("a\0", 2), TANSY_ERR_NULL_CHARACTER, 0, TANSY_TOKENIZER_ERROR_IN_DATA, 1},
      {"<3", TANSY_ERR_TAG_OPEN_INVALID, '3', TANSY_TOKENIZER_ERROR_IN_TAG, 1},
      // Recorded after the switch to the bogus comment state.
      {"<?x>", TANSY_ERR_TAG_OPEN_QUESTION_MARK, '?', TANSY_TOKENIZER_ERROR_IN_COMMENT, 1},
      // Recorded after the switch to the data state.
      {"<a b", TANSY_ERR_EOF_IN_ATTR_NAME, -1, TANSY_TOKENIZER_ERROR_IN_DATA, 4},
      {"<a b ", TANSY_ERR_EOF_IN_ATTR_NAME, -1, TANSY_TOKENIZER_ERROR_IN_ATTR_NAME, 5},
      {"<a b=\"x", TANSY_ERR_EOF_IN_DOUBLE_QUOTED_VALUE, -1, TANSY_TOKENIZER_ERROR_IN_ATTR_VALUE,
       7},
      {"<a/x>", TANSY_ERR_SOLIDUS_NOT_CLOSING, 'x', TANSY_TOKENIZER_ERROR_IN_SELF_CLOSING_TAG, 3},
      {"<!x>", TANSY_ERR_BAD_MARKUP_DECLARATION, 'x', TANSY_TOKENIZER_ERROR_IN_DOCTYPE, 2},
      {"<!--x--!>", TANSY_ERR_COMMENT_BANG_AFTER_DASHES, '!', TANSY_TOKENIZER_ERROR_IN_COMMENT, 7},
      {"<!DOCTYPE html x>", TANSY_ERR_DOCTYPE_BAD_KEYWORD, 'x', TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
       15},
      {"</3>", TANSY_ERR_END_TAG_INVALID, '3', TANSY_TOKENIZER_ERROR_IN_TAG, 2},
  };
  for (const Case& c : cases) {
    tansy_destroy_errors(&parser_);
    tansy_init_errors(&parser_);
    lex_all(c.input);
    const std::string name = testing::PrintToString(c.input);
    // Some inputs raise further errors later on; only the first is compared.
    ASSERT_GE(output_.errors.length, 1u) << name;
    const TansyError& e = error(0);
    EXPECT_EQ(e.type, c.type) << name;
    EXPECT_EQ(e.v.tokenizer.codepoint, c.codepoint) << name;
    EXPECT_EQ(e.v.tokenizer.state, c.group) << name;
    EXPECT_EQ(e.position.offset, c.offset) << name;
    // Compares addresses, not text. For errors at the end of input the offset equals the input
    // size, so the pointer is one past the last byte, as with "<a b" and offset 4.
    EXPECT_EQ(e.original_text, text_.data() + c.offset) << name;
  }
}

TEST_F(TokenizerTest, ScriptErrorGroup) {
  // The length of 5 keeps the zero byte. It is reported first, and then the end of input inside
  // the unclosed "<!--" is reported as well.
  lex_all(std::string("<!--\0", 5), TANSY_LEX_SCRIPT);
  ASSERT_EQ(output_.errors.length, 2u);
  EXPECT_EQ(error(0).type, TANSY_ERR_NULL_CHARACTER);
  EXPECT_EQ(error(0).v.tokenizer.state, TANSY_TOKENIZER_ERROR_IN_SCRIPT);
  EXPECT_EQ(error(1).type, TANSY_ERR_EOF_IN_ESCAPED_SCRIPT);
}

// Script data: the escape and double-escape states decide where the
// closing end tag is recognised.
TEST_F(TokenizerTest, ScriptDataEscapes) {
  // Inside "<!--", a "<script>" starts a double escape, and the next "</script>" ends just that.
  // So in "<!--<script>x</script></script>" the first end tag is text and the second is the real
  // one. "<scriptx>" starts no double escape, and "-->" leaves both levels, after which the end of
  // input is no error.
  struct Case {
    std::string input;
    std::string text_before_end_tag;  // all character tokens before the end tag
    bool has_end_tag;
    size_t errors;
  } cases[] = {
      {"a</script>", "a", true, 0},
      {"a</scriptx></script>", "a</scriptx>", true, 0},
      {"<!--x--></script>", "<!--x-->", true, 0},
      {"<!--</script>", "<!--", true, 0},
      {"<!-x</script>", "<!-x", true, 0},
      {"<!--<script>x</script>-->y</script>", "<!--<script>x</script>-->y", true, 0},
      {"<!--<script>x</script></script>", "<!--<script>x</script>", true, 0},
      {"<!--<SCRIPT>a</sCrIpT>b", "<!--<SCRIPT>a</sCrIpT>b", false, 1},
      {"<!--<scriptx>--></script>", "<!--<scriptx>-->", true, 0},
      {"<!--<script>--></script>", "<!--<script>-->", true, 0},
      {"<!--<script>-<-->x", "<!--<script>-<-->x", false, 0},
      {std::string("<!--<script>\0", 13), "<!--<script>\xEF\xBF\xBD", false, 2},
      {std::string("<!--\0-", 6), "<!--\xEF\xBF\xBD-", false, 2},
  };
  for (const Case& c : cases) {
    tansy_destroy_errors(&parser_);
    tansy_init_errors(&parser_);
    // The last start tag has to be script; otherwise no "</script>" would count as the matching
    // end tag.
    std::vector<Tok> tokens = lex_all(c.input, TANSY_LEX_SCRIPT, TANSY_TAG_SCRIPT);
    const std::string name = testing::PrintToString(c.input);
    std::string text;
    bool end_tag = false;
    for (const Tok& t : tokens) {
      if (t.type == TANSY_TOKEN_END_TAG) {
        EXPECT_EQ(t.tag, TANSY_TAG_SCRIPT) << name;
        end_tag = true;
        break;
      }
      // End of file must leave the loop before the character test, because its -1 is below 0x80
      // and would be appended as a byte.
      if (t.type == TANSY_TOKEN_EOF) break;
      if (t.character < 0x80) {
        text.push_back(static_cast<char>(t.character));
      } else {
        // The inputs are pure ASCII, so a larger value can only be U+FFFD, put in place of a zero
        // byte. Its UTF-8 form is appended to match the expected text.
        EXPECT_EQ(t.character, 0xFFFD) << name;
        text += "\xEF\xBF\xBD";
      }
    }
    EXPECT_EQ(text, c.text_before_end_tag) << name;
    EXPECT_EQ(end_tag, c.has_end_tag) << name;
    EXPECT_EQ(output_.errors.length, c.errors) << name;
    // The matching end tag takes the lexer out of script data without help from a tree builder.
    if (end_tag) EXPECT_EQ(parser_._tokenizer_state->_state, TANSY_LEX_DATA) << name;
  }
}

// Only the step that emits decides the lexer's result.
TEST_F(TokenizerTest, ResultReflectsTheEmittingStep) {
  // Eight bytes: a zero byte, a start tag with a stray quote before its attribute name, and "x".
  start(std::string("\0<a \"b>x", 8));
  Tok null_token = next();
  EXPECT_EQ(null_token.type, TANSY_TOKEN_NULL);
  EXPECT_EQ(null_token.character, 0);
  // In the data state the zero byte is reported and emitted in one step, so the result is false.
  EXPECT_FALSE(null_token.result);
  Tok tag = next();  // the error inside the tag was in an earlier step
  EXPECT_EQ(tag.type, TANSY_TOKEN_START_TAG);
  EXPECT_TRUE(tag.result);
  // The tag's error is in the list although the tag itself was returned as a success; callers who
  // need all errors must read the list, not the result.
  EXPECT_EQ(output_.errors.length, 2u);
  EXPECT_TRUE(next().result);
}

// A tentative end tag that is not appropriate is replayed: every replayed
// character gets its own position and one-byte span.
TEST_F(TokenizerTest, TemporaryBufferReplayPositions) {
  // Only "</title>" could end this text, so "</b>" comes back as four characters. With "a", "d"
  // and end of file that makes seven tokens.
  std::vector<Tok> t = lex_all("a</b>d", TANSY_LEX_RCDATA, TANSY_TAG_TITLE);
  const char* chars = "a</b>d";
  ASSERT_EQ(t.size(), 7u);
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(t[i].type, TANSY_TOKEN_CHARACTER) << i;
    EXPECT_EQ(t[i].character, chars[i]) << i;
    EXPECT_EQ(t[i].span, std::string(1, chars[i])) << i;
    expect_pos(t[i].pos, {1, static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i)},
               std::to_string(i));
  }
  EXPECT_EQ(t[6].type, TANSY_TOKEN_EOF);
  // Text that merely looks like another end tag is not an error here.
  EXPECT_EQ(output_.errors.length, 0u);

  // The name matches in any letter case, and a space may stand before the ">".
  t = lex_all("x</TITLE >y", TANSY_LEX_RCDATA, TANSY_TAG_TITLE);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[1].type, TANSY_TOKEN_END_TAG);
  EXPECT_EQ(t[1].tag, TANSY_TAG_TITLE);
  EXPECT_EQ(t[1].span, "</TITLE >");
  EXPECT_EQ(t[2].character, 'y');
  expect_pos(t[2].pos, {1, 11, 10}, "y");
}

TEST_F(TokenizerTest, NoEndTagIsAppropriateBeforeAnyStartTag) {
  // The last start tag keeps its default, so even "</title>" in RCDATA is text: eight characters
  // and the end of file.
  std::vector<Tok> t = lex_all("</title>", TANSY_LEX_RCDATA);
  ASSERT_EQ(t.size(), 9u);
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(t[i].type, TANSY_TOKEN_CHARACTER) << i;
}

TEST_F(TokenizerTest, ReplayAtEndOfInput) {
  // The input ends while "</" is still held back as a possible end tag. Both characters must come
  // out before the end-of-file token.
  std::vector<Tok> t = lex_all("</", TANSY_LEX_RAWTEXT, TANSY_TAG_STYLE);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].span, "<");
  EXPECT_EQ(t[1].span, "/");
  expect_pos(t[1].pos, {1, 2, 1}, "/");
  EXPECT_EQ(t[2].type, TANSY_TOKEN_EOF);

  // In script data the "<!" opener is replayed too; its characters keep
  // their positions.
  t = lex_all("<!--x", TANSY_LEX_SCRIPT, TANSY_TAG_SCRIPT);
  ASSERT_EQ(t.size(), 6u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(t[i].span, std::string(1, "<!--x"[i])) << i;
    EXPECT_EQ(t[i].pos.offset, i) << i;
  }
}

TEST_F(TokenizerTest, CdataSectionOnlyInForeignContent) {
  std::vector<Tok> t = lex_all("<![CDATA[x y]]>z", TANSY_LEX_DATA, TANSY_TAG_LAST, true);
  ASSERT_EQ(t.size(), 5u);
  const int chars[] = {'x', ' ', 'y'};
  for (size_t i = 0; i < 3; ++i) {
    // Even the space is a CDATA token, not a whitespace token.
    EXPECT_EQ(t[i].type, TANSY_TOKEN_CDATA) << i;
    EXPECT_EQ(t[i].character, chars[i]) << i;
  }
  // The opener makes no token of its own and so joins the span of the first character.
  EXPECT_EQ(t[0].span, "<![CDATA[x");
  EXPECT_EQ(t[2].span, "y");
  // The closing "]]>" belongs to no token.
  EXPECT_EQ(t[3].type, TANSY_TOKEN_CHARACTER);
  EXPECT_EQ(t[3].span, "z");
  expect_pos(t[3].pos, {1, 16, 15}, "z");
  EXPECT_EQ(output_.errors.length, 0u);

  // Outside foreign content the same markup becomes a bogus comment, whose text runs up to the
  // first ">" and so keeps the "]]".
  t = lex_all("<![CDATA[x]]>", TANSY_LEX_DATA, TANSY_TAG_LAST, false);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].type, TANSY_TOKEN_COMMENT);
  EXPECT_EQ(t[0].text, "[CDATA[x]]");
  // The first run left the error list empty, as asserted above, so index 0 belongs to this run.
  EXPECT_EQ(error(0).type, TANSY_ERR_BAD_MARKUP_DECLARATION);
}

TEST_F(TokenizerTest, EmptyAndUnterminatedCdataSections) {
  // An empty section produces no token at all, and its twelve bytes do not join the span of "a",
  // which starts at offset 12.
  std::vector<Tok> t = lex_all("<![CDATA[]]>a", TANSY_LEX_DATA, TANSY_TAG_LAST, true);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].span, "a");
  expect_pos(t[0].pos, {1, 13, 12}, "a");

  // In a CDATA section a zero byte becomes a null token without a lexer error, unlike in the data
  // state.
  t = lex_all(std::string("<![CDATA[\0", 10), TANSY_LEX_DATA, TANSY_TAG_LAST, true);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].type, TANSY_TOKEN_NULL);
  EXPECT_EQ(t[1].type, TANSY_TOKEN_EOF);
  EXPECT_EQ(output_.errors.length, 0u);
}

TEST_F(TokenizerTest, AttributeSpansAndPositions) {
  std::vector<Tok> t = lex_all("<DIV CLASS=x id=\"a&amp;b\" disabled v='' w=&amp;z>");
  ASSERT_EQ(t.size(), 2u);
  ASSERT_EQ(t[0].type, TANSY_TOKEN_START_TAG);
  EXPECT_EQ(t[0].tag, TANSY_TAG_DIV);
  const std::vector<Attr>& a = t[0].attrs;
  ASSERT_EQ(a.size(), 5u);

  EXPECT_EQ(a[0].name, "class");
  // The name is folded to lower case, while the original name keeps the spelling of the source.
  EXPECT_EQ(a[0].original_name, "CLASS");
  EXPECT_EQ(a[0].value, "x");
  EXPECT_EQ(a[0].original_value, "x");
  expect_pos(a[0].name_start, {1, 6, 5}, "class name_start");
  // End positions are exclusive: the name begins at offset 5, has five letters and ends at 10.
  expect_pos(a[0].name_end, {1, 11, 10}, "class name_end");
  expect_pos(a[0].value_start, {1, 12, 11}, "class value_start");
  expect_pos(a[0].value_end, {1, 13, 12}, "class value_end");

  EXPECT_EQ(a[1].value, "a&b");
  // The original value includes the quotes and the undecoded reference, nine bytes from offset 16
  // to 25, while the value has neither.
  EXPECT_EQ(a[1].original_value, "\"a&amp;b\"");
  expect_pos(a[1].value_start, {1, 17, 16}, "id value_start");
  expect_pos(a[1].value_end, {1, 26, 25}, "id value_end");

  EXPECT_EQ(a[2].name, "disabled");
  EXPECT_EQ(a[2].value, "");
  // An attribute without a value reports its own name as the original value, with the name's
  // positions. The decoded value is empty.
  EXPECT_EQ(a[2].original_value, "disabled");
  expect_pos(a[2].value_start, {1, 27, 26}, "disabled value_start");
  expect_pos(a[2].value_end, {1, 35, 34}, "disabled value_end");

  EXPECT_EQ(a[3].value, "");
  // An empty quoted value keeps its two quotes, which distinguishes it from an attribute written
  // without a value.
  EXPECT_EQ(a[3].original_value, "''");

  // An unquoted value that starts with a reference spans the reference.
  EXPECT_EQ(a[4].value, "&z");
  EXPECT_EQ(a[4].original_value, "&amp;z");
  expect_pos(a[4].value_start, {1, 43, 42}, "w value_start");
}

TEST_F(TokenizerTest, AttributeSpansLeaveOutTheCrOfCrLf) {
  std::vector<Tok> t = lex_all("<a b\r\nc='x'\r\n>");
  ASSERT_EQ(t.size(), 2u);
  ASSERT_EQ(t[0].attrs.size(), 2u);
  EXPECT_EQ(t[0].attrs[0].original_name, "b");
  // "b" is at offset 3 and the CR at 4 is skipped, so the name ends at the LF, offset 5.
  // Subtracting offsets would give 2, though the name has one byte.
  expect_pos(t[0].attrs[0].name_end, {1, 5, 5}, "b name_end");
  EXPECT_EQ(t[0].attrs[1].original_value, "'x'");
  expect_pos(t[0].attrs[1].name_start, {2, 1, 6}, "c name_start");
  // The span of the whole tag is continuous and still contains both CRs.
  EXPECT_EQ(t[0].span, text_);
}

TEST_F(TokenizerTest, DuplicateAttributes) {
  struct Case {
    std::string input;
    std::vector<std::string> names;
    std::vector<std::string> values;
    // new_index counts the repeated attribute as if it had been kept: in "<a x=1 y x=3>" the
    // second x would have been number 2. The offset is that of the repeated name.
    uint32_t original_index, new_index, offset;
  } cases[] = {
      {"<a x=1 x=2>", {"x"}, {"1"}, 0, 1, 7},
      {"<a x=1 y x=3>", {"x", "y"}, {"1", ""}, 0, 2, 9},
      {"<a y X=1 x>", {"y", "x"}, {"", "1"}, 1, 2, 9},
  };
  for (const Case& c : cases) {
    tansy_destroy_errors(&parser_);
    tansy_init_errors(&parser_);
    std::vector<Tok> t = lex_all(c.input);
    // The repeated attribute is dropped and the first value stays. "X" and "x" count as the same
    // name.
    ASSERT_EQ(t[0].attrs.size(), c.names.size()) << c.input;
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(t[0].attrs[i].name, c.names[i]) << c.input;
      EXPECT_EQ(t[0].attrs[i].value, c.values[i]) << c.input;
    }
    ASSERT_EQ(output_.errors.length, 1u) << c.input;
    const TansyError& e = error(0);
    EXPECT_EQ(e.type, TANSY_ERR_DUPLICATE_ATTRIBUTE);
    EXPECT_STREQ(e.v.duplicate_attr.name, "x");
    EXPECT_EQ(e.v.duplicate_attr.original_index, c.original_index) << c.input;
    EXPECT_EQ(e.v.duplicate_attr.new_index, c.new_index) << c.input;
    EXPECT_EQ(e.position.offset, c.offset) << c.input;
    EXPECT_EQ(e.original_text, text_.data() + c.offset) << c.input;
  }
}

TEST_F(TokenizerTest, ErrorLimit) {
  // With the limit reached, a repeated attribute still leaves the buffer
  // clean for the next one.
  options_.max_errors = 0;
  std::vector<Tok> t = lex_all("<a x x y=2>");
  ASSERT_EQ(t[0].attrs.size(), 2u);
  EXPECT_EQ(t[0].attrs[1].name, "y");
  EXPECT_EQ(t[0].attrs[1].value, "2");
  EXPECT_EQ(output_.errors.length, 0u);
  // The result still reports the error that was not recorded.
  EXPECT_FALSE(lex_all(std::string("\0", 1))[0].result);

  options_.max_errors = 2;
  // This input raises four errors, three zero bytes and the "<3". The first two are kept and later
  // ones are discarded.
  lex_all(std::string("\0\0<3\0", 5));
  ASSERT_EQ(output_.errors.length, 2u);
  EXPECT_EQ(error(0).position.offset, 0u);
  EXPECT_EQ(error(1).position.offset, 1u);
}

TEST_F(TokenizerTest, EndTagsCarryNothingElse) {
  // The attribute and the "/" on the end tag are dropped without a lexer error, and the end-tag
  // token carries just the tag.
  std::vector<Tok> t = lex_all("</div class=x/><br/>");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].type, TANSY_TOKEN_END_TAG);
  EXPECT_EQ(t[0].tag, TANSY_TAG_DIV);
  EXPECT_EQ(t[1].type, TANSY_TOKEN_START_TAG);
  EXPECT_TRUE(t[1].self_closing);
  EXPECT_EQ(output_.errors.length, 0u);
}

TEST_F(TokenizerTest, UnknownTagsAndLastStartTag) {
  start("<custom-el><title>");
  Tok custom = next();
  EXPECT_EQ(custom.tag, TANSY_TAG_UNKNOWN);
  // An unknown tag replaces the remembered start tag too, so an older known one cannot go on
  // matching end tags.
  EXPECT_EQ(parser_._tokenizer_state->_tag_state._last_start_tag, TANSY_TAG_UNKNOWN);
  next();
  EXPECT_EQ(parser_._tokenizer_state->_tag_state._last_start_tag, TANSY_TAG_TITLE);
}

TEST_F(TokenizerTest, TokenDestroySkipsTakenAttributes) {
  // Calls tansy_lex directly, because next() would destroy the token before an attribute could be
  // taken out of it.
  start("<a x=1 y=2 z=3>");
  TansyToken token;
  ASSERT_TRUE(tansy_lex(&parser_, &token));
  ASSERT_EQ(token.v.start_tag.attributes.length, 3u);
  TansyAttribute* taken = static_cast<TansyAttribute*>(token.v.start_tag.attributes.data[1]);
  // A null entry marks the attribute as taken; from here on the test owns it and has to destroy
  // it.
  token.v.start_tag.attributes.data[1] = nullptr;
  tansy_token_destroy(&parser_, &token);  // must not touch the taken one
  EXPECT_STREQ(taken->name, "y");
  tansy_destroy_attribute(&parser_, taken);
  // Destroying a null token must be accepted.
  tansy_token_destroy(&parser_, nullptr);
}

TEST_F(TokenizerTest, DoctypeFields) {
  // Three DOCTYPEs in a row, read as raw tokens because Tok does not hold the identifiers.
  start("<!doctype html PUBLIC \"-//x\" 'y'><!DOCTYPEhtml><!DOCTYPE a PUBLIC \"p>");
  TansyToken token;
  ASSERT_TRUE(tansy_lex(&parser_, &token));
  ASSERT_EQ(token.type, TANSY_TOKEN_DOCTYPE);
  EXPECT_STREQ(token.v.doc_type.name, "html");
  EXPECT_STREQ(token.v.doc_type.public_identifier, "-//x");
  EXPECT_STREQ(token.v.doc_type.system_identifier, "y");
  EXPECT_TRUE(token.v.doc_type.has_public_identifier);
  EXPECT_TRUE(token.v.doc_type.has_system_identifier);
  EXPECT_FALSE(token.v.doc_type.force_quirks);
  tansy_token_destroy(&parser_, &token);

  ASSERT_TRUE(tansy_lex(&parser_, &token));  // the emitting step had no error
  EXPECT_STREQ(token.v.doc_type.name, "html");
  // A missing identifier is an empty string, not a null pointer; the flag tells it apart from one
  // that was written as "".
  EXPECT_STREQ(token.v.doc_type.public_identifier, "");
  EXPECT_FALSE(token.v.doc_type.has_public_identifier);
  EXPECT_FALSE(token.v.doc_type.force_quirks);
  EXPECT_EQ(error(0).type, TANSY_ERR_DOCTYPE_NO_SPACE);
  tansy_token_destroy(&parser_, &token);

  // The ">" arrives inside the open quote. It ends the DOCTYPE in the same step that records the
  // error, so the result is false, yet the "p" read so far is kept.
  EXPECT_FALSE(tansy_lex(&parser_, &token));
  EXPECT_STREQ(token.v.doc_type.public_identifier, "p");
  EXPECT_TRUE(token.v.doc_type.has_public_identifier);
  EXPECT_TRUE(token.v.doc_type.force_quirks);
  EXPECT_EQ(error(1).type, TANSY_ERR_DOCTYPE_ID_PREMATURE_CLOSE);
  tansy_token_destroy(&parser_, &token);
}

// Every kind of step that emits a token, with the result the lexer reports
// for it: false only when the emitting step itself recorded an error.
TEST_F(TokenizerTest, EmittingStepResults) {
  // Compare "<!-->", where the ">" both raises the error and emits the comment, giving false, with
  // "<!-- --->", where the extra dash raised it one step earlier, giving true.
  struct Case {
    std::string input;
    TansyTokenizerEnum state;
    TansyTokenType type;  // of the first token
    bool result;
    std::vector<TansyErrorType> errors;  // everything recorded up to that token
  } cases[] = {
      {"&amp;", TANSY_LEX_DATA, TANSY_TOKEN_CHARACTER, true, {}},
      {"&amp", TANSY_LEX_DATA, TANSY_TOKEN_CHARACTER, false,
       {TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON}},
      {"&#;", TANSY_LEX_DATA, TANSY_TOKEN_CHARACTER, false, {TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS}},
      {"&#65", TANSY_LEX_RCDATA, TANSY_TOKEN_CHARACTER, false,
       {TANSY_ERR_NUMERIC_CHAR_REF_WITHOUT_SEMICOLON}},
      {std::string("\0", 1), TANSY_LEX_RAWTEXT, TANSY_TOKEN_CHARACTER, false,
       {TANSY_ERR_NULL_CHARACTER}},
      {std::string("\0", 1), TANSY_LEX_PLAINTEXT, TANSY_TOKEN_CHARACTER, false,
       {TANSY_ERR_NULL_CHARACTER}},
      {"<", TANSY_LEX_DATA, TANSY_TOKEN_CHARACTER, false, {TANSY_ERR_TAG_OPEN_INVALID}},
      {"</", TANSY_LEX_DATA, TANSY_TOKEN_CHARACTER, true, {TANSY_ERR_EOF_AFTER_END_TAG_OPEN}},
      {"<a b=>", TANSY_LEX_DATA, TANSY_TOKEN_START_TAG, false, {TANSY_ERR_ATTR_VALUE_MISSING}},
      {"<a =x>", TANSY_LEX_DATA, TANSY_TOKEN_START_TAG, true, {TANSY_ERR_ATTR_NAME_INVALID}},
      {"<!-->", TANSY_LEX_DATA, TANSY_TOKEN_COMMENT, false, {TANSY_ERR_COMMENT_MALFORMED}},
      {"<!--->", TANSY_LEX_DATA, TANSY_TOKEN_COMMENT, false, {TANSY_ERR_COMMENT_MALFORMED}},
      {"<!-- -", TANSY_LEX_DATA, TANSY_TOKEN_COMMENT, false, {TANSY_ERR_EOF_IN_COMMENT}},
      {"<!-- --->", TANSY_LEX_DATA, TANSY_TOKEN_COMMENT, true,
       {TANSY_ERR_COMMENT_DASH_AFTER_DASHES}},
      {"<!-- --!>", TANSY_LEX_DATA, TANSY_TOKEN_COMMENT, true,
       {TANSY_ERR_COMMENT_BANG_AFTER_DASHES}},
      {"<!-- --!", TANSY_LEX_DATA, TANSY_TOKEN_COMMENT, false,
       {TANSY_ERR_COMMENT_BANG_AFTER_DASHES, TANSY_ERR_EOF_IN_COMMENT_END_BANG}},
      {"<?x>", TANSY_LEX_DATA, TANSY_TOKEN_COMMENT, true, {TANSY_ERR_TAG_OPEN_QUESTION_MARK}},
      {"<!x", TANSY_LEX_DATA, TANSY_TOKEN_COMMENT, true, {TANSY_ERR_BAD_MARKUP_DECLARATION}},
      {"<!DOCTYPE html>", TANSY_LEX_DATA, TANSY_TOKEN_DOCTYPE, true, {}},
      {"<!DOCTYPE html x>", TANSY_LEX_DATA, TANSY_TOKEN_DOCTYPE, false,
       {TANSY_ERR_DOCTYPE_BAD_KEYWORD}},
      {"<!DOCTYPE html PUBLIC \"x\"y>", TANSY_LEX_DATA, TANSY_TOKEN_DOCTYPE, false,
       {TANSY_ERR_DOCTYPE_INVALID}},
      {"<!DOCTYPE html PUBLIC\"x\">", TANSY_LEX_DATA, TANSY_TOKEN_DOCTYPE, true,
       {TANSY_ERR_DOCTYPE_INVALID}},
      {"<!DOCTYPE html SYSTEM>", TANSY_LEX_DATA, TANSY_TOKEN_DOCTYPE, false,
       {TANSY_ERR_DOCTYPE_ID_PREMATURE_CLOSE}},
      {"<!--x", TANSY_LEX_SCRIPT, TANSY_TOKEN_CHARACTER, true, {}},
  };
  for (const Case& c : cases) {
    tansy_destroy_errors(&parser_);
    tansy_init_errors(&parser_);
    start(c.input, c.state, TANSY_TAG_SCRIPT);
    // Just the first token is lexed, so errors that later input would raise are not in the list.
    Tok t = next();
    const std::string name = testing::PrintToString(c.input);
    EXPECT_EQ(t.type, c.type) << name;
    EXPECT_EQ(t.result, c.result) << name;
    // Fatal, because the loop below reads one recorded error for each expected one.
    ASSERT_EQ(output_.errors.length, c.errors.size()) << name;
    for (size_t i = 0; i < c.errors.size(); ++i) EXPECT_EQ(error(i).type, c.errors[i]) << name;
  }

  // End of input in escaped script: the error comes with the end-of-file
  // token, which is still a successful step.
  std::vector<Tok> t = lex_all("<!--x", TANSY_LEX_SCRIPT, TANSY_TAG_SCRIPT);
  EXPECT_EQ(t.back().type, TANSY_TOKEN_EOF);
  EXPECT_TRUE(t.back().result);
  // The last case of the table reset the list and recorded nothing, so the one error counted here
  // comes from this run.
  ASSERT_EQ(output_.errors.length, 1u);
  EXPECT_EQ(error(0).type, TANSY_ERR_EOF_IN_ESCAPED_SCRIPT);
}

// Which malformed DOCTYPEs are emitted with force-quirks set.
TEST_F(TokenizerTest, DoctypeForceQuirks) {
  struct Case {
    std::string input;
    // The flags do not follow the result: a DOCTYPE whose name is missing after a zero byte forces
    // quirks but reports true, and junk after a system identifier reports false without forcing
    // quirks. An identifier counts as present once its quote has opened, even if the input ends
    // inside it.
    bool force_quirks, has_public, has_system, result;
  } cases[] = {
      {"<!DOCTYPE html>", false, false, false, true},
      {"<!DOCTYPE html PUBLIC \"p\">", false, true, false, true},
      {"<!DOCTYPE html PUBLIC \"p\" >", false, true, false, true},
      {"<!DOCTYPE html SYSTEM 's'>", false, false, true, true},
      {"<!DOCTYPEhtml>", false, false, false, true},
      {std::string("<!DOCTYPE \0>", 12), true, false, false, true},
      {std::string("<!DOCTYPE \0a>", 13), false, false, false, true},
      {"<!DOCTYPE>", true, false, false, false},
      {"<!DOCTYPE", true, false, false, false},
      {"<!DOCTYPE html", true, false, false, false},
      {"<!DOCTYPE html ", true, false, false, false},
      {"<!DOCTYPE html bogus>", true, false, false, false},
      {"<!DOCTYPE html PUBLIC>", true, false, false, false},
      {"<!DOCTYPE html PUBLIC x>", true, false, false, false},
      {"<!DOCTYPE html PUBLIC \"p", true, true, false, false},
      {"<!DOCTYPE html PUBLIC \"p\" x>", true, true, false, false},
      {"<!DOCTYPE html PUBLIC \"p\" \"s", true, true, true, false},
      {"<!DOCTYPE html SYSTEM 's'", true, false, true, false},
      // Junk after the system identifier does not set the flag.
      {"<!DOCTYPE html SYSTEM 's' x>", false, false, true, false},
  };
  for (const Case& c : cases) {
    tansy_destroy_errors(&parser_);
    tansy_init_errors(&parser_);
    std::vector<Tok> t = lex_all(c.input);
    const std::string name = testing::PrintToString(c.input);
    // Each input must give exactly one DOCTYPE and the end of file, even when it stops in the
    // middle.
    ASSERT_EQ(t.size(), 2u) << name;
    ASSERT_EQ(t[0].type, TANSY_TOKEN_DOCTYPE) << name;
    EXPECT_EQ(t[0].force_quirks, c.force_quirks) << name;
    EXPECT_EQ(t[0].has_public, c.has_public) << name;
    EXPECT_EQ(t[0].has_system, c.has_system) << name;
    EXPECT_EQ(t[0].result, c.result) << name;
    // The DOCTYPE's span covers all the input, including junk and zero bytes.
    EXPECT_EQ(t[0].span, c.input) << name;
  }
}

TEST_F(TokenizerTest, ForeignFlagIsReadAtTheMarkupDeclaration) {
  // The flag set between tokens decides each "<![CDATA[" on its own.
  start("<![CDATA[a]]><![CDATA[b]]>");
  // Overrides the value given by start() before any token is read, so it applies to the first
  // section.
  tansy_tokenizer_set_is_current_node_foreign(&parser_, true);
  Tok a = next();
  EXPECT_EQ(a.type, TANSY_TOKEN_CDATA);
  // Cleared after the first section's character was returned; that section still ends at its own
  // "]]>", and the second opener is then read as a comment.
  tansy_tokenizer_set_is_current_node_foreign(&parser_, false);
  Tok b = next();
  EXPECT_EQ(b.type, TANSY_TOKEN_COMMENT);
  EXPECT_EQ(b.text, "[CDATA[b]]");
  // The span begins at the second opener, so the "]]>" that closed the first section has not
  // joined it.
  EXPECT_EQ(b.span, "<![CDATA[b]]>");
}

}  // namespace
