// Error records and the bounded error list.
#include "error.h"

#include "parser/parser.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace tansy {
namespace {

// Builds error records and keeps them in the parser's output, up to a configured limit. Lexer and
// tree-builder recorders both get a zeroed record from tansy_add_error, which has already appended
// it to the list, and then fill in position, type and payload. Lexer errors reduce the detailed
// tokenizer state to a broad category through the switch here, while parser errors take a snapshot
// of the open elements. The list must be initialised before anything is recorded, and on
// destruction each record's type decides which payload memory is freed.
TansyTokenizerErrorState error_state_of(TansyTokenizerEnum state) {
  switch (state) {
    case TANSY_LEX_DATA:
      return TANSY_TOKENIZER_ERROR_IN_DATA;
    case TANSY_LEX_CHAR_REF_IN_DATA:
    case TANSY_LEX_CHAR_REF_IN_RCDATA:
    case TANSY_LEX_CHAR_REF_IN_ATTR_VALUE:
      return TANSY_TOKENIZER_ERROR_IN_CHAR_REF;
    case TANSY_LEX_RCDATA:
    case TANSY_LEX_RCDATA_LT:
    case TANSY_LEX_RCDATA_END_TAG_OPEN:
    case TANSY_LEX_RCDATA_END_TAG_NAME:
      return TANSY_TOKENIZER_ERROR_IN_RCDATA;
    case TANSY_LEX_RAWTEXT:
    case TANSY_LEX_RAWTEXT_LT:
    case TANSY_LEX_RAWTEXT_END_TAG_OPEN:
    case TANSY_LEX_RAWTEXT_END_TAG_NAME:
      return TANSY_TOKENIZER_ERROR_IN_RAWTEXT;
    case TANSY_LEX_PLAINTEXT:
      return TANSY_TOKENIZER_ERROR_IN_PLAINTEXT;
    case TANSY_LEX_SCRIPT:
    case TANSY_LEX_SCRIPT_LT:
    case TANSY_LEX_SCRIPT_END_TAG_OPEN:
    case TANSY_LEX_SCRIPT_END_TAG_NAME:
    case TANSY_LEX_SCRIPT_ESCAPED_START:
    case TANSY_LEX_SCRIPT_ESCAPED_START_DASH:
    case TANSY_LEX_SCRIPT_ESCAPED:
    case TANSY_LEX_SCRIPT_ESCAPED_DASH:
    case TANSY_LEX_SCRIPT_ESCAPED_DASH_DASH:
    case TANSY_LEX_SCRIPT_ESCAPED_LT:
    case TANSY_LEX_SCRIPT_ESCAPED_END_TAG_OPEN:
    case TANSY_LEX_SCRIPT_ESCAPED_END_TAG_NAME:
    case TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_START:
    case TANSY_LEX_SCRIPT_DOUBLE_ESCAPED:
    case TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_DASH:
    case TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_DASH_DASH:
    case TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_LT:
    case TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_END:
      return TANSY_TOKENIZER_ERROR_IN_SCRIPT;
    case TANSY_LEX_TAG_OPEN:
    case TANSY_LEX_END_TAG_OPEN:
    case TANSY_LEX_TAG_NAME:
    case TANSY_LEX_BEFORE_ATTR_NAME:
      return TANSY_TOKENIZER_ERROR_IN_TAG;
    case TANSY_LEX_SELF_CLOSING_START_TAG:
      return TANSY_TOKENIZER_ERROR_IN_SELF_CLOSING_TAG;
    case TANSY_LEX_ATTR_NAME:
    case TANSY_LEX_AFTER_ATTR_NAME:
    case TANSY_LEX_BEFORE_ATTR_VALUE:
      return TANSY_TOKENIZER_ERROR_IN_ATTR_NAME;
    case TANSY_LEX_ATTR_VALUE_DOUBLE_QUOTED:
    case TANSY_LEX_ATTR_VALUE_SINGLE_QUOTED:
    case TANSY_LEX_ATTR_VALUE_UNQUOTED:
    case TANSY_LEX_AFTER_ATTR_VALUE_QUOTED:
      return TANSY_TOKENIZER_ERROR_IN_ATTR_VALUE;
    case TANSY_LEX_BOGUS_COMMENT:
    case TANSY_LEX_COMMENT_START:
    case TANSY_LEX_COMMENT_START_DASH:
    case TANSY_LEX_COMMENT:
    case TANSY_LEX_COMMENT_END_DASH:
    case TANSY_LEX_COMMENT_END:
    case TANSY_LEX_COMMENT_END_BANG:
      return TANSY_TOKENIZER_ERROR_IN_COMMENT;
    case TANSY_LEX_MARKUP_DECLARATION:
    case TANSY_LEX_DOCTYPE:
    case TANSY_LEX_BEFORE_DOCTYPE_NAME:
    case TANSY_LEX_DOCTYPE_NAME:
    case TANSY_LEX_AFTER_DOCTYPE_NAME:
    case TANSY_LEX_AFTER_DOCTYPE_PUBLIC_KEYWORD:
    case TANSY_LEX_BEFORE_DOCTYPE_PUBLIC_ID:
    case TANSY_LEX_DOCTYPE_PUBLIC_ID_DOUBLE_QUOTED:
    case TANSY_LEX_DOCTYPE_PUBLIC_ID_SINGLE_QUOTED:
    case TANSY_LEX_AFTER_DOCTYPE_PUBLIC_ID:
    case TANSY_LEX_BETWEEN_DOCTYPE_PUBLIC_SYSTEM_ID:
    case TANSY_LEX_AFTER_DOCTYPE_SYSTEM_KEYWORD:
    case TANSY_LEX_BEFORE_DOCTYPE_SYSTEM_ID:
    case TANSY_LEX_DOCTYPE_SYSTEM_ID_DOUBLE_QUOTED:
    case TANSY_LEX_DOCTYPE_SYSTEM_ID_SINGLE_QUOTED:
    case TANSY_LEX_AFTER_DOCTYPE_SYSTEM_ID:
    case TANSY_LEX_BOGUS_DOCTYPE:
      return TANSY_TOKENIZER_ERROR_IN_DOCTYPE;
    case TANSY_LEX_CDATA:
      return TANSY_TOKENIZER_ERROR_IN_CDATA;
  }
  // Reached only when the value matches no case above. With no default label, compilers can still
  // warn when an enumerator is left out of the switch.
  return TANSY_TOKENIZER_ERROR_IN_DATA;
}

}  // namespace

// Position, text pointer and code point are all read from the iterator as it stands, so call this
// before moving past the offending character. At the error limit it returns without recording
// anything.
void tokenizer_add_parse_error(TansyParser* parser, TansyErrorType type) {
  TansyError* error = tansy_add_error(parser);
  if (!error) return;
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  utf8iterator_get_position(&tokenizer->_input, &error->position);
  error->original_text = utf8iterator_get_char_pointer(&tokenizer->_input);
  error->type = type;
  error->v.tokenizer.codepoint = utf8iterator_current(&tokenizer->_input);
  error->v.tokenizer.state = error_state_of(tokenizer->_state);
}

// Location comes from the token, not from the iterator, which may already have moved on. The
// insertion mode and open elements are copied as they are at the call, so call this before
// changing either.
TansyError* parser_add_parse_error(TansyParser* parser, const TansyToken* token) {
  TansyError* error = tansy_add_error(parser);
  if (!error) return nullptr;
  TansyParserState* state = parser->_parser_state;
  error->type = TANSY_ERR_PARSER;
  error->position = token->position;
  error->original_text = token->original_text.data;
  TansyParserError* extra = &error->v.parser;
  extra->input_type = token->type;
  // Tokens other than start and end tags carry no tag, so this value stays for them.
  extra->input_tag = TANSY_TAG_UNKNOWN;
  if (token->type == TANSY_TOKEN_START_TAG) {
    extra->input_tag = token->v.start_tag.tag;
  } else if (token->type == TANSY_TOKEN_END_TAG) {
    extra->input_tag = token->v.end_tag;
  }
  extra->parser_state = state->_insertion_mode;
  // Sized for the whole stack up front, since the loop adds exactly one entry per open element.
  tansy_vector_init(parser, state->_open_elements.length, &extra->tag_stack);
  for (uint32_t i = 0; i < state->_open_elements.length; ++i) {
    const TansyNode* node = static_cast<const TansyNode*>(state->_open_elements.data[i]);
    // Guards the read of v.element below, which is meaningful only for these two node types.
    TANSY_ASSERT(node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE);
    // The tag number itself is stored in the pointer slot, so entries must be cast back to
    // integers and never dereferenced or freed. Index 0 is the outermost element: html, body, p
    // gives three tags in that order.
    tansy_vector_add(parser, reinterpret_cast<void*>(static_cast<intptr_t>(node->v.element.tag)),
                     &extra->tag_stack);
  }
  return error;
}

}  // namespace tansy

extern "C" {

TansyError* tansy_add_error(TansyParser* parser) {
  int max_errors = parser->_options->max_errors;
  // A negative max_errors means no limit and 0 records nothing. With 2, the third call finds
  // length 2 and returns null, so callers have to check the result.
  if (max_errors >= 0 && parser->_output->errors.length >= static_cast<unsigned>(max_errors)) {
    return nullptr;
  }
  TansyError* error = tansy::allocate<TansyError>(parser);
  // Cleared so that a payload member a kind does not use never holds garbage.
  std::memset(error, 0, sizeof(*error));
  // The list owns the record from here on; callers fill it in through the returned pointer and
  // must not free it.
  tansy_vector_add(parser, error, &parser->_output->errors);
  return error;
}

void tansy_init_errors(TansyParser* parser) {
  tansy_vector_init(parser, 5, &parser->_output->errors);
}

// The type must match the payload that was filled in, because it alone selects what is freed.
// original_text is left alone, as the record does not own it.
void tansy_error_destroy(TansyParser* parser, TansyError* error) {
  if (error->type == TANSY_ERR_PARSER || error->type == TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG) {
    tansy_vector_destroy(parser, &error->v.parser.tag_stack);
  } else if (error->type == TANSY_ERR_DUPLICATE_ATTRIBUTE) {
    tansy_parser_deallocate(parser, error->v.duplicate_attr.name);
  }
  tansy_parser_deallocate(parser, error);
}

// Records go first because they are reached through the vector's storage, which is released last.
void tansy_destroy_errors(TansyParser* parser) {
  for (uint32_t i = 0; i < parser->_output->errors.length; ++i) {
    tansy_error_destroy(parser, static_cast<TansyError*>(parser->_output->errors.data[i]));
  }
  tansy_vector_destroy(parser, &parser->_output->errors);
}

}  // extern "C"
