// The error list, its limit, the recorders and the release of error records.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "error.h"
#include "parser/parser.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace {

using tansy_test::CountingAllocator;

// Drives the error list, the two recorders that fill it and the release of its records. The
// fixture joins a parser to a counting allocator and a bare output, so the list can be tested
// without a parse; tansy_init_errors must come before the first record, and tansy_destroy_errors
// before the check for live blocks. ParserErrorTest adds a tree builder state with a hand-made
// stack of open elements, and the lexer test plugs in a tokenizer state. The last tests run whole
// parses through Parsed, which holds the output and releases it in its destructor.
class ErrorListTest : public ::testing::Test {
 protected:
  // Initialised in declaration order: the options take their hooks from the counter and the parser
  // is built on the options, so these members must not be reordered.
  CountingAllocator counter;
  TansyOptions options = counter.options();
  TansyOutput output = {};
  TansyParser parser = tansy_test::parser_with(&options);

  void SetUp() override {
    // The list lives in the output, so the parser needs it before the list is created.
    parser._output = &output;
    tansy_init_errors(&parser);
  }
  void TearDown() override {
    tansy_destroy_errors(&parser);
    EXPECT_TRUE(counter.live.empty()) << counter.live.size() << " blocks still live";
    EXPECT_EQ(counter.foreign_releases, 0u);
  }

  TansyError* add(TansyErrorType type) {
    TansyError* error = tansy_add_error(&parser);
    if (error) error->type = type;
    return error;
  }
};

TEST_F(ErrorListTest, InitCreatesAnEmptyListOfCapacityFive) {
  EXPECT_EQ(output.errors.length, 0u);
  // The test that releases a whole list relies on this number: its eight records force the block
  // to grow.
  EXPECT_EQ(output.errors.capacity, 5u);
  EXPECT_NE(output.errors.data, nullptr);
}

TEST_F(ErrorListTest, MaxErrorsLimitsTheRecords) {
  // Each row tries to add seven records. A negative limit means no limit, so -1 and -5 keep all
  // seven; 0 keeps none, 2 keeps the first two, and 100 is never reached.
  struct Case {
    int max_errors;
    size_t kept;
  } cases[] = {{-1, 7}, {-5, 7}, {0, 0}, {2, 2}, {7, 7}, {100, 7}};
  for (const Case& c : cases) {
    // Starts each row with an empty list. The first pass releases the list from SetUp, and the
    // last row's list is left for TearDown.
    tansy_destroy_errors(&parser);
    tansy_init_errors(&parser);
    // The parser holds a pointer to these options, so the new limit applies from the next record
    // on.
    options.max_errors = c.max_errors;
    std::vector<TansyError*> records;
    size_t allocations_past_limit = 0;
    for (int i = 0; i < 7; ++i) {
      size_t before = counter.allocations;
      TansyError* error = add(TANSY_ERR_EOF_IN_COMMENT);
      if (error) {
        // The index serves as a mark, by which the loop below sees that the first records were
        // kept in order.
        error->position.offset = static_cast<uint32_t>(i);
        records.push_back(error);
      } else {
        // Only refused calls are added up here: turning an error down must not allocate anything.
        allocations_past_limit += counter.allocations - before;
      }
    }
    EXPECT_EQ(records.size(), c.kept) << c.max_errors;
    ASSERT_EQ(output.errors.length, c.kept) << c.max_errors;
    for (size_t i = 0; i < c.kept; ++i) {
      // The first ones are kept, in order.
      EXPECT_EQ(output.errors.data[i], records[i]);
      EXPECT_EQ(records[i]->position.offset, i);
    }
    EXPECT_EQ(allocations_past_limit, 0u) << c.max_errors;
  }
}

TEST_F(ErrorListTest, NewRecordsAreCleared) {
  // Called directly because add() would write the type.
  TansyError* error = tansy_add_error(&parser);
  ASSERT_NE(error, nullptr);
  TansyError zero;
  std::memset(&zero, 0, sizeof(zero));
  // Compares raw bytes, padding and unused union members included, so the record has to be cleared
  // as one block and not field by field.
  EXPECT_EQ(std::memcmp(error, &zero, sizeof(zero)), 0);
}

TEST_F(ErrorListTest, DestroyReleasesWhatEachKindOwns) {
  TansyError* dup = add(TANSY_ERR_DUPLICATE_ATTRIBUTE);
  dup->v.duplicate_attr.name = tansy_copy_stringz(&parser, "x");
  dup->v.duplicate_attr.original_index = 0;
  dup->v.duplicate_attr.new_index = 1;
  // The owned pointers are saved now because the record that holds them is gone after the destroy
  // call.
  char* dup_name = dup->v.duplicate_attr.name;

  TansyError* tree = add(TANSY_ERR_PARSER);
  tansy_vector_init(&parser, 3, &tree->v.parser.tag_stack);
  void* tree_stack = tree->v.parser.tag_stack.data;

  // This type carries the same tag stack payload as a parser error, so its block has to be
  // released as well.
  TansyError* unack = add(TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG);
  tansy_vector_init(&parser, 1, &unack->v.parser.tag_stack);
  void* unack_stack = unack->v.parser.tag_stack.data;

  TansyError* empty_stack = add(TANSY_ERR_PARSER);
  // An empty stack owns no block, so only the record itself may show up among the releases.
  empty_stack->v.parser.tag_stack = kTansyEmptyVector;

  // Payloads that point into the input are not released.
  static const char kInput[] = "&amp";
  TansyError* named = add(TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON);
  named->original_text = kInput;
  named->v.text = {kInput, 4};
  TansyError* lexer = add(TANSY_ERR_EOF_IN_TAG_NAME);
  lexer->v.tokenizer.codepoint = -1;

  counter.release_order.clear();
  tansy_error_destroy(&parser, dup);
  // The payload goes first and the record last, because the payload's pointer is read out of the
  // record.
  EXPECT_EQ(counter.release_order, (std::vector<void*>{dup_name, dup}));
  counter.release_order.clear();
  tansy_error_destroy(&parser, tree);
  EXPECT_EQ(counter.release_order, (std::vector<void*>{tree_stack, tree}));
  counter.release_order.clear();
  tansy_error_destroy(&parser, unack);
  EXPECT_EQ(counter.release_order, (std::vector<void*>{unack_stack, unack}));
  counter.release_order.clear();
  tansy_error_destroy(&parser, empty_stack);
  tansy_error_destroy(&parser, named);
  tansy_error_destroy(&parser, lexer);
  EXPECT_EQ(counter.release_order, (std::vector<void*>{empty_stack, named, lexer}));
  // The list still holds six stale pointers; with its length at zero, TearDown releases only the
  // block.
  output.errors.length = 0;  // all released by hand above
}

TEST_F(ErrorListTest, DestroyErrorsReleasesEveryRecordThenTheBlock) {
  TansyError* dup = add(TANSY_ERR_DUPLICATE_ATTRIBUTE);
  dup->v.duplicate_attr.name = tansy_copy_stringz(&parser, "name");
  TansyError* tree = add(TANSY_ERR_PARSER);
  tansy_vector_init(&parser, 2, &tree->v.parser.tag_stack);
  for (int i = 0; i < 6; ++i) add(TANSY_ERR_NULL_CHARACTER);  // grows the list past 5
  void* block = output.errors.data;
  void* name = dup->v.duplicate_attr.name;
  counter.release_order.clear();
  tansy_destroy_errors(&parser);
  ASSERT_FALSE(counter.release_order.empty());
  // The first record's payload leads and the list's block comes last, since the record pointers
  // are read from that block.
  EXPECT_EQ(counter.release_order.front(), name);
  EXPECT_EQ(counter.release_order.back(), block);
  EXPECT_TRUE(counter.live.empty());
  tansy_init_errors(&parser);  // for TearDown
}

// ---------------------------------------------------------------------------
// The tree builder's recorder

class ParserErrorTest : public ErrorListTest {
 protected:
  TansyParserState state;
  // Owns the nodes; the stack of open elements only points at them.
  std::vector<TansyNode*> nodes;

  void SetUp() override {
    ErrorListTest::SetUp();
    std::memset(&state, 0, sizeof(state));
    state._insertion_mode = TANSY_INSERTION_MODE_IN_BODY;
    tansy_vector_init(&parser, 10, &state._open_elements);
    parser._parser_state = &state;
  }
  void TearDown() override {
    tansy_vector_destroy(&parser, &state._open_elements);
    for (TansyNode* n : nodes) tansy_parser_deallocate(&parser, n);
    ErrorListTest::TearDown();
  }
  // Pushes a new zeroed node with the given type and tag on top of the stack, so tests call it
  // outermost element first.
  TansyNode* open(TansyTag tag, TansyNodeType type = TANSY_NODE_ELEMENT) {
    TansyNode* node = tansy::allocate<TansyNode>(&parser);
    std::memset(node, 0, sizeof(*node));
    node->type = type;
    node->v.element.tag = tag;
    nodes.push_back(node);
    tansy_vector_add(&parser, node, &state._open_elements);
    return node;
  }
};

TEST_F(ParserErrorTest, RecordsTokenModeAndTheStackOfOpenElements) {
  open(TANSY_TAG_HTML);
  open(TANSY_TAG_BODY);
  open(TANSY_TAG_P);
  static const char kInput[] = "<p><td>";
  TansyToken token;
  std::memset(&token, 0, sizeof(token));
  token.type = TANSY_TOKEN_START_TAG;
  token.v.start_tag.tag = TANSY_TAG_TD;
  token.position = {1, 4, 3};
  token.original_text = {kInput + 3, 4};

  TansyError* error = tansy::parser_add_parse_error(&parser, &token);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->type, TANSY_ERR_PARSER);
  EXPECT_EQ(error->position.line, 1u);
  EXPECT_EQ(error->position.column, 4u);
  EXPECT_EQ(error->position.offset, 3u);
  EXPECT_EQ(error->original_text, kInput + 3);
  EXPECT_EQ(error->v.parser.input_type, TANSY_TOKEN_START_TAG);
  EXPECT_EQ(error->v.parser.input_tag, TANSY_TAG_TD);
  EXPECT_EQ(error->v.parser.parser_state, TANSY_INSERTION_MODE_IN_BODY);
  const TansyVector& stack = error->v.parser.tag_stack;
  ASSERT_EQ(stack.length, 3u);
  // The copy is sized to the three open elements, not to the ten slots of the original vector.
  EXPECT_EQ(stack.capacity, 3u);
  // The entries are tag numbers cast to pointers, outermost element first. They do not refer to
  // nodes, so the record stays readable after the nodes are released.
  EXPECT_EQ(reinterpret_cast<intptr_t>(stack.data[0]), TANSY_TAG_HTML);
  EXPECT_EQ(reinterpret_cast<intptr_t>(stack.data[1]), TANSY_TAG_BODY);
  EXPECT_EQ(reinterpret_cast<intptr_t>(stack.data[2]), TANSY_TAG_P);

  token.type = TANSY_TOKEN_END_TAG;
  token.v.end_tag = TANSY_TAG_SPAN;
  EXPECT_EQ(tansy::parser_add_parse_error(&parser, &token)->v.parser.input_tag, TANSY_TAG_SPAN);
}

TEST_F(ParserErrorTest, NonTagTokensCarryTheUnknownTag) {
  open(TANSY_TAG_HTML);
  open(TANSY_TAG_TEMPLATE, TANSY_NODE_TEMPLATE);
  TansyToken token;
  std::memset(&token, 0, sizeof(token));
  for (TansyTokenType type : {TANSY_TOKEN_COMMENT, TANSY_TOKEN_DOCTYPE, TANSY_TOKEN_CHARACTER,
                              TANSY_TOKEN_WHITESPACE, TANSY_TOKEN_NULL, TANSY_TOKEN_EOF}) {
    token.type = type;
    token.v.end_tag = TANSY_TAG_DIV;  // whatever the union holds is ignored
    TansyError* error = tansy::parser_add_parse_error(&parser, &token);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->v.parser.input_type, type);
    EXPECT_EQ(error->v.parser.input_tag, TANSY_TAG_UNKNOWN);
    EXPECT_EQ(error->v.parser.tag_stack.length, 2u);
  }
}

TEST_F(ParserErrorTest, RespectsTheLimit) {
  options.max_errors = 1;
  TansyToken token;
  std::memset(&token, 0, sizeof(token));
  token.type = TANSY_TOKEN_COMMENT;
  EXPECT_NE(tansy::parser_add_parse_error(&parser, &token), nullptr);
  size_t before = counter.allocations;
  EXPECT_EQ(tansy::parser_add_parse_error(&parser, &token), nullptr);
  EXPECT_EQ(counter.allocations, before);
}

TEST_F(ParserErrorTest, EmptyStackGivesAnEmptyTagStack) {
  TansyToken token;
  std::memset(&token, 0, sizeof(token));
  token.type = TANSY_TOKEN_EOF;
  TansyError* error = tansy::parser_add_parse_error(&parser, &token);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->v.parser.tag_stack.length, 0u);
  // A stack of length zero needs no block, which is why the pointer is null.
  EXPECT_EQ(error->v.parser.tag_stack.data, nullptr);
}

TEST_F(ParserErrorTest, OnlyElementsMayBeOpen) {
  open(TANSY_TAG_HTML);
  open(TANSY_TAG_UNKNOWN, TANSY_NODE_TEXT);
  TansyToken token;
  std::memset(&token, 0, sizeof(token));
  token.type = TANSY_TOKEN_COMMENT;
  // The call runs in a child process, so this one carries on with its stack intact. The pattern is
  // a regular expression for the text of the failed condition, hence the escaped bars.
  EXPECT_DEATH(tansy::parser_add_parse_error(&parser, &token),
               "node->type == TANSY_NODE_ELEMENT \\|\\| node->type == TANSY_NODE_TEMPLATE");
}

// ---------------------------------------------------------------------------
// The lexer's recorder

TEST_F(ErrorListTest, TokenizerErrorsRecordTheLexerStateGroup) {
  using G = TansyTokenizerErrorState;
  // Expected group of every lexer state, in state order.
  const G groups[] = {
      TANSY_TOKENIZER_ERROR_IN_DATA,       // DATA
      TANSY_TOKENIZER_ERROR_IN_CHAR_REF,   // CHAR_REF_IN_DATA
      TANSY_TOKENIZER_ERROR_IN_RCDATA,     // RCDATA
      TANSY_TOKENIZER_ERROR_IN_CHAR_REF,   // CHAR_REF_IN_RCDATA
      TANSY_TOKENIZER_ERROR_IN_RAWTEXT,    // RAWTEXT
      TANSY_TOKENIZER_ERROR_IN_SCRIPT,     // SCRIPT
      TANSY_TOKENIZER_ERROR_IN_PLAINTEXT,  // PLAINTEXT
      TANSY_TOKENIZER_ERROR_IN_TAG,        // TAG_OPEN
      TANSY_TOKENIZER_ERROR_IN_TAG,        // END_TAG_OPEN
      TANSY_TOKENIZER_ERROR_IN_TAG,        // TAG_NAME
      TANSY_TOKENIZER_ERROR_IN_RCDATA,     // RCDATA_LT
      TANSY_TOKENIZER_ERROR_IN_RCDATA,     // RCDATA_END_TAG_OPEN
      TANSY_TOKENIZER_ERROR_IN_RCDATA,     // RCDATA_END_TAG_NAME
      TANSY_TOKENIZER_ERROR_IN_RAWTEXT,    // RAWTEXT_LT
      TANSY_TOKENIZER_ERROR_IN_RAWTEXT,    // RAWTEXT_END_TAG_OPEN
      TANSY_TOKENIZER_ERROR_IN_RAWTEXT,    // RAWTEXT_END_TAG_NAME
      // SCRIPT_LT .. SCRIPT_DOUBLE_ESCAPED_END (17 states)
      TANSY_TOKENIZER_ERROR_IN_SCRIPT, TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_SCRIPT, TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_SCRIPT, TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_SCRIPT, TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_SCRIPT, TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_SCRIPT, TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_SCRIPT, TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_SCRIPT, TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_SCRIPT,
      TANSY_TOKENIZER_ERROR_IN_TAG,                // BEFORE_ATTR_NAME
      TANSY_TOKENIZER_ERROR_IN_ATTR_NAME,          // ATTR_NAME
      TANSY_TOKENIZER_ERROR_IN_ATTR_NAME,          // AFTER_ATTR_NAME
      TANSY_TOKENIZER_ERROR_IN_ATTR_NAME,          // BEFORE_ATTR_VALUE
      TANSY_TOKENIZER_ERROR_IN_ATTR_VALUE,         // ATTR_VALUE_DOUBLE_QUOTED
      TANSY_TOKENIZER_ERROR_IN_ATTR_VALUE,         // ATTR_VALUE_SINGLE_QUOTED
      TANSY_TOKENIZER_ERROR_IN_ATTR_VALUE,         // ATTR_VALUE_UNQUOTED
      TANSY_TOKENIZER_ERROR_IN_CHAR_REF,           // CHAR_REF_IN_ATTR_VALUE
      TANSY_TOKENIZER_ERROR_IN_ATTR_VALUE,         // AFTER_ATTR_VALUE_QUOTED
      TANSY_TOKENIZER_ERROR_IN_SELF_CLOSING_TAG,   // SELF_CLOSING_START_TAG
      TANSY_TOKENIZER_ERROR_IN_COMMENT,            // BOGUS_COMMENT
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE,            // MARKUP_DECLARATION
      // COMMENT_START .. COMMENT_END_BANG (6 states)
      TANSY_TOKENIZER_ERROR_IN_COMMENT, TANSY_TOKENIZER_ERROR_IN_COMMENT,
      TANSY_TOKENIZER_ERROR_IN_COMMENT, TANSY_TOKENIZER_ERROR_IN_COMMENT,
      TANSY_TOKENIZER_ERROR_IN_COMMENT, TANSY_TOKENIZER_ERROR_IN_COMMENT,
      // DOCTYPE .. BOGUS_DOCTYPE (16 states)
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE, TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE, TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE, TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE, TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE, TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE, TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE, TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
      TANSY_TOKENIZER_ERROR_IN_DOCTYPE, TANSY_TOKENIZER_ERROR_IN_DOCTYPE,
      TANSY_TOKENIZER_ERROR_IN_CDATA,  // CDATA
  };
  // The table is indexed by lexer state, so it needs one entry per state up to the last, CDATA.
  static_assert(sizeof(groups) / sizeof(groups[0]) == TANSY_LEX_CDATA + 1);

  // The literal is split because c is a hexadecimal digit and would otherwise join the escape. The
  // bytes are a, b, NUL and c, and the terminator is left out of the length below.
  static const char kInput[] = "ab\x00" "c";
  TansyTokenizerState tokenizer;
  std::memset(&tokenizer, 0, sizeof(tokenizer));
  // The recorder takes the state, the position and the current character from here, so it must be
  // set before the first call.
  parser._tokenizer_state = &tokenizer;
  utf8iterator_init(&parser, kInput, sizeof(kInput) - 1, &tokenizer._input);
  size_t errors_before = output.errors.length;  // the decoder records nothing here

  for (int s = 0; s <= TANSY_LEX_CDATA; ++s) {
    // The state is forced by hand and no input is consumed, so between the records only the state
    // group changes.
    tokenizer._state = static_cast<TansyTokenizerEnum>(s);
    tansy::tokenizer_add_parse_error(&parser, TANSY_ERR_NULL_CHARACTER);
    ASSERT_EQ(output.errors.length, errors_before + s + 1);
    const TansyError* error = static_cast<TansyError*>(output.errors.data[output.errors.length - 1]);
    EXPECT_EQ(error->type, TANSY_ERR_NULL_CHARACTER);
    EXPECT_EQ(error->v.tokenizer.state, groups[s]) << "lexer state " << s;
    TansySourcePosition pos;
    utf8iterator_get_position(&tokenizer._input, &pos);
    EXPECT_EQ(error->position.line, pos.line);
    EXPECT_EQ(error->position.column, pos.column);
    EXPECT_EQ(error->position.offset, pos.offset);
    EXPECT_EQ(error->original_text, utf8iterator_get_char_pointer(&tokenizer._input));
    EXPECT_EQ(error->v.tokenizer.codepoint, utf8iterator_current(&tokenizer._input));
  }

  // Makes the list exactly full, so the next error must be refused without an allocation.
  options.max_errors = static_cast<int>(output.errors.length);
  size_t before = counter.allocations;
  tansy::tokenizer_add_parse_error(&parser, TANSY_ERR_EOF_IN_DOCTYPE);
  EXPECT_EQ(counter.allocations, before);
  // The tokenizer state is a local; the parser lives on until TearDown and must not keep a pointer
  // to it.
  parser._tokenizer_state = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Errors recorded during a parse

namespace {

struct Parsed {
  CountingAllocator counter;
  TansyOptions options;
  TansyOutput* output = nullptr;

  explicit Parsed(const std::string& input, int max_errors = -1) {
    options = counter.options();
    options.max_errors = max_errors;
    output = tansy_parse_with_options(&options, input.data(), input.size());
  }
  ~Parsed() {
    // Releases the output before the check, while the counter, a member, is still alive.
    tansy_destroy_output(&options, output);
    EXPECT_TRUE(counter.live.empty());
  }
  const TansyError* error(size_t i) const {
    return static_cast<const TansyError*>(output->errors.data[i]);
  }
  // The pointers belong to the output and are good only while this object lives.
  std::vector<const TansyError*> of_type(TansyErrorType type) const {
    std::vector<const TansyError*> found;
    for (uint32_t i = 0; i < output->errors.length; ++i) {
      if (error(i)->type == type) found.push_back(error(i));
    }
    return found;
  }
  std::string tree() const {
    // A fresh parser on the same options gives the dump its allocator; the buffer is handed back
    // here so that the destructor finds nothing live.
    TansyParser parser = tansy_test::parser_with(&options);
    TansyStringBuffer buffer;
    tansy_string_buffer_init(&parser, &buffer);
    tansy::dump_tree(&parser, output, false, &buffer);
    std::string dump(buffer.data, buffer.length);
    tansy_string_buffer_destroy(&parser, &buffer);
    return dump;
  }
};

TEST(ParseErrorsTest, DuplicateAttributeRecordsNameAndIndices) {
  struct Case {
    const char* input;
    const char* name;
    // Positions count the attributes of the tag from 0, so in the second row x stands at 0 and 2,
    // with y between them.
    uint32_t original_index, new_index;
  } cases[] = {
      {"<p x=1 x=2>", "x", 0, 1},
      {"<p x=1 y x=2>", "x", 0, 2},
      {"<p a b=1 B=2>", "b", 1, 2},  // names are compared after lower-casing
  };
  for (const Case& c : cases) {
    Parsed parsed(c.input);
    auto dups = parsed.of_type(TANSY_ERR_DUPLICATE_ATTRIBUTE);
    ASSERT_EQ(dups.size(), 1u) << c.input;
    EXPECT_STREQ(dups[0]->v.duplicate_attr.name, c.name) << c.input;
    // The name must be an allocated copy, not a pointer into the input, which may be gone by now.
    EXPECT_TRUE(parsed.counter.owns(dups[0]->v.duplicate_attr.name));
    EXPECT_EQ(dups[0]->v.duplicate_attr.original_index, c.original_index) << c.input;
    EXPECT_EQ(dups[0]->v.duplicate_attr.new_index, c.new_index) << c.input;
  }
}

TEST(ParseErrorsTest, NullCharacterInText) {
  // The length is given because a string built from the literal alone would end at the NUL.
  Parsed parsed(std::string("a\0b", 3));
  auto nulls = parsed.of_type(TANSY_ERR_NULL_CHARACTER);
  ASSERT_EQ(nulls.size(), 1u);
  EXPECT_EQ(nulls[0]->v.tokenizer.codepoint, 0);
  EXPECT_EQ(nulls[0]->v.tokenizer.state, TANSY_TOKENIZER_ERROR_IN_DATA);
  EXPECT_EQ(nulls[0]->position.offset, 1u);
}

TEST(ParseErrorsTest, MaxErrorsKeepsTheFirstErrorsAndTheSameTree) {
  // Five repeated attributes: at least five errors.
  const std::string input = "<div a a a a a a>text</div><p b=1 b=2>";
  Parsed unlimited(input);
  ASSERT_GE(unlimited.output->errors.length, 5u);

  Parsed two(input, 2);
  ASSERT_EQ(two.output->errors.length, 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(two.error(i)->type, unlimited.error(i)->type);
    EXPECT_EQ(two.error(i)->position.offset, unlimited.error(i)->position.offset);
  }

  Parsed none(input, 0);
  EXPECT_EQ(none.output->errors.length, 0u);
  // The limit may drop records but must not change how the tree is built, even when nothing is
  // recorded.
  EXPECT_EQ(none.tree(), unlimited.tree());
  EXPECT_EQ(two.tree(), unlimited.tree());
}

TEST(ParseErrorsTest, TreeBuilderErrorsRecordTheStackOfOpenElements) {
  Parsed parsed("<!DOCTYPE html><p></div>");
  auto errors = parsed.of_type(TANSY_ERR_PARSER);
  ASSERT_EQ(errors.size(), 1u);
  const TansyParserError& e = errors[0]->v.parser;
  EXPECT_EQ(e.input_type, TANSY_TOKEN_END_TAG);
  EXPECT_EQ(e.input_tag, TANSY_TAG_DIV);
  EXPECT_EQ(e.parser_state, TANSY_INSERTION_MODE_IN_BODY);
  // The html and body elements are on the stack although the input has no tags for them: the
  // parser implied both before the paragraph.
  ASSERT_EQ(e.tag_stack.length, 3u);
  EXPECT_EQ(reinterpret_cast<intptr_t>(e.tag_stack.data[0]), TANSY_TAG_HTML);
  EXPECT_EQ(reinterpret_cast<intptr_t>(e.tag_stack.data[1]), TANSY_TAG_BODY);
  EXPECT_EQ(reinterpret_cast<intptr_t>(e.tag_stack.data[2]), TANSY_TAG_P);
  // The DOCTYPE takes 15 bytes and the p tag 3, so the div end tag starts at 18.
  EXPECT_EQ(errors[0]->position.offset, 18u);

  // Text before any DOCTYPE: a character token carries no tag.
  Parsed text("x");
  auto first = text.of_type(TANSY_ERR_PARSER);
  // Not an exact count, since only the first parser error matters here.
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0]->v.parser.input_type, TANSY_TOKEN_CHARACTER);
  EXPECT_EQ(first[0]->v.parser.input_tag, TANSY_TAG_UNKNOWN);
  EXPECT_EQ(first[0]->v.parser.parser_state, TANSY_INSERTION_MODE_INITIAL);
}

}  // namespace

