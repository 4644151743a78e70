// Lexer driver: the dispatch loop, token emission, the temporary buffer and
// its replay, character references in text, the data states, and the
// lexer state's lifecycle.
#include "error.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace tansy {
namespace {

// Entry n handles state n of TansyTokenizerEnum.
constexpr LexStateHandler dispatch_table[] = {
    handle_data_state,
    handle_char_ref_in_data_state,
    handle_rcdata_state,
    handle_char_ref_in_rcdata_state,
    handle_rawtext_state,
    handle_script_state,
    handle_plaintext_state,
    handle_tag_open_state,
    handle_end_tag_open_state,
    handle_tag_name_state,
    handle_rcdata_lt_state,
    handle_rcdata_end_tag_open_state,
    handle_rcdata_end_tag_name_state,
    handle_rawtext_lt_state,
    handle_rawtext_end_tag_open_state,
    handle_rawtext_end_tag_name_state,
    handle_script_lt_state,
    handle_script_end_tag_open_state,
    handle_script_end_tag_name_state,
    handle_script_escaped_start_state,
    handle_script_escaped_start_dash_state,
    handle_script_escaped_state,
    handle_script_escaped_dash_state,
    handle_script_escaped_dash_dash_state,
    handle_script_escaped_lt_state,
    handle_script_escaped_end_tag_open_state,
    handle_script_escaped_end_tag_name_state,
    handle_script_double_escaped_start_state,
    handle_script_double_escaped_state,
    handle_script_double_escaped_dash_state,
    handle_script_double_escaped_dash_dash_state,
    handle_script_double_escaped_lt_state,
    handle_script_double_escaped_end_state,
    handle_before_attr_name_state,
    handle_attr_name_state,
    handle_after_attr_name_state,
    handle_before_attr_value_state,
    handle_attr_value_double_quoted_state,
    handle_attr_value_single_quoted_state,
    handle_attr_value_unquoted_state,
    handle_char_ref_in_attr_value_state,
    handle_after_attr_value_quoted_state,
    handle_self_closing_start_tag_state,
    handle_bogus_comment_state,
    handle_markup_declaration_state,
    handle_comment_start_state,
    handle_comment_start_dash_state,
    handle_comment_state,
    handle_comment_end_dash_state,
    handle_comment_end_state,
    handle_comment_end_bang_state,
    handle_doctype_state,
    handle_before_doctype_name_state,
    handle_doctype_name_state,
    handle_after_doctype_name_state,
    handle_after_doctype_public_keyword_state,
    handle_before_doctype_public_id_state,
    handle_doctype_public_id_double_quoted_state,
    handle_doctype_public_id_single_quoted_state,
    handle_after_doctype_public_id_state,
    handle_between_doctype_public_system_id_state,
    handle_after_doctype_system_keyword_state,
    handle_before_doctype_system_id_state,
    handle_doctype_system_id_double_quoted_state,
    handle_doctype_system_id_single_quoted_state,
    handle_after_doctype_system_id_state,
    handle_bogus_doctype_state,
    handle_cdata_state,
};
// This checks only the number of entries. A handler placed in the wrong order still compiles and
// runs for the wrong state, so a new state needs its entry at the same position as in the enum.
static_assert(sizeof(dispatch_table) / sizeof(dispatch_table[0]) == TANSY_LEX_CDATA + 1,
              "one handler per lexer state");

}  // namespace

// Closes the current token at the cursor and opens the next one there. The character under the
// cursor is consumed first unless _reconsume is set, so a caller whose cursor already stands past
// the token must set that flag before the call.
void finish_token(TansyTokenizerState* tokenizer, TansyToken* token) {
  if (!tokenizer->_reconsume) utf8iterator_next(&tokenizer->_input);
  // The start position and start pointer must be read here, before the lines below overwrite them
  // with the start of the next token.
  token->position = tokenizer->_token_start_pos;
  token->original_text.data = tokenizer->_token_start;
  tokenizer->_token_start = utf8iterator_get_char_pointer(&tokenizer->_input);
  utf8iterator_get_position(&tokenizer->_input, &tokenizer->_token_start_pos);
  // For "a\r\n", emitting the "a" leaves the cursor on the LF, so the raw distance is 2. The last
  // byte of it is the CR, and the length becomes 1.
  size_t length = static_cast<size_t>(tokenizer->_token_start - token->original_text.data);
  // The CR of a CR LF pair belongs to no token.
  if (length > 0 && tokenizer->_token_start[-1] == '\r') --length;
  token->original_text.length = length;
}

// Picks the token type from the code point alone, apart from the CDATA flag, and consumes the
// character through finish_token. The result is LEX_EMITTED even for a null byte, so a caller that
// recorded an error must return LEX_EMITTED_WITH_ERROR itself.
LexStepResult emit_char(TansyParser* parser, int c, TansyToken* output) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  // Inside CDATA even spaces become CDATA tokens. Zero and -1 fail the test c > 0 and keep their
  // own token types.
  if (tokenizer->_is_in_cdata && c > 0) {
    output->type = TANSY_TOKEN_CDATA;
  } else if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') {
    output->type = TANSY_TOKEN_WHITESPACE;
  } else if (c == -1) {
    output->type = TANSY_TOKEN_EOF;
  } else if (c == 0) {
    output->type = TANSY_TOKEN_NULL;
    tansy_debug("Emitted null byte.\n");
  } else {
    output->type = TANSY_TOKEN_CHARACTER;
  }
  output->v.character = c;
  finish_token(tokenizer, output);
  return LEX_EMITTED;
}

// Empties both buffers and marks the cursor position, which is where emit_temporary_buffer later
// rewinds to. Call it while the cursor is on the first character that will be buffered, or text
// and mark will disagree. It must not run during a replay, because _temporary_buffer_emit points
// into the buffer.
void clear_temporary_buffer(TansyParser* parser) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  TANSY_ASSERT(!tokenizer->_temporary_buffer_emit);
  utf8iterator_mark(&tokenizer->_input);
  tansy_string_buffer_clear(parser, &tokenizer->_temporary_buffer);
  tansy_string_buffer_clear(parser, &tokenizer->_script_data_buffer);
}

void append_char_to_temporary_buffer(TansyParser* parser, int c) {
  tansy_string_buffer_append_codepoint(parser, c, &parser->_tokenizer_state->_temporary_buffer);
}

bool temporary_buffer_equals(TansyParser* parser, const char* text) {
  const TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  const size_t length = std::strlen(text);
  // Comparing lengths first means a mere prefix does not match, and an empty text matches only an
  // empty buffer.
  return tokenizer->_temporary_buffer.length == length &&
         (length == 0 || std::memcmp(tokenizer->_temporary_buffer.data, text, length) == 0);
}

// Replays one buffered character per call. Once the end is reached it sets the replay pointer to
// null and returns false, which tells tansy_lex to go on with the state machine.
bool maybe_emit_from_temporary_buffer(TansyParser* parser, TansyToken* output) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  const char* c = tokenizer->_temporary_buffer_emit;
  if (!c || c >= tokenizer->_temporary_buffer.data + tokenizer->_temporary_buffer.length) {
    tokenizer->_temporary_buffer_emit = nullptr;
    return false;
  }
  // One buffer byte is compared with one decoded code point, so replayed text must be the
  // single-byte characters of the input, unchanged in case.
  TANSY_ASSERT(*c == utf8iterator_current(&tokenizer->_input));
  // The replayed character is the one under the cursor: emitting consumes it.
  const bool saved_reconsume = tokenizer->_reconsume;
  // With the flag clear, finish_token moves the input on by one and keeps it in step with the
  // replay pointer.
  tokenizer->_reconsume = false;
  emit_char(parser, *c, output);
  ++tokenizer->_temporary_buffer_emit;
  tokenizer->_reconsume = saved_reconsume;
  return true;
}

// Turns buffered text back into ordinary characters. It rewinds to the mark and emits the first
// one; later tansy_lex calls emit the others before any state handler runs. With "</" buffered,
// this call emits "<" and the next one "/". The buffer must not be empty, or there is nothing to
// emit.
LexStepResult emit_temporary_buffer(TansyParser* parser, TansyToken* output) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  TANSY_ASSERT(tokenizer->_temporary_buffer.data);
  utf8iterator_reset(&tokenizer->_input);
  tokenizer->_temporary_buffer_emit = tokenizer->_temporary_buffer.data;
  const bool emitted = maybe_emit_from_temporary_buffer(parser, output);
  TANSY_ASSERT(emitted);
  return LEX_EMITTED;
}

LexStepResult emit_char_ref(TansyParser* parser, TansyToken* output) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  CharRefCodepoints char_ref;
  // On success the cursor has moved past the reference while _token_start is still on the "&". The
  // emitted token's original text is therefore the whole reference, 5 bytes for "&amp;".
  const bool status = consume_char_ref(parser, &tokenizer->_input, ' ', false, &char_ref);
  if (char_ref.first == kTansyNoChar) {
    // No reference: the cursor is back on the "&", which becomes text.
    emit_char(parser, '&', output);
  } else {
    // The cursor already stands after the reference.
    tokenizer->_reconsume = true;
    emit_char(parser, char_ref.first, output);
    // A reference may stand for two code points, but a step emits one token. The second waits here
    // for the next tansy_lex call; kTansyNoChar means there is none.
    tokenizer->_buffered_emit_char = char_ref.second;
  }
  // A false status still comes with a token in output; only the reported result differs.
  return status ? LEX_EMITTED : LEX_EMITTED_WITH_ERROR;
}

TANSY_DECLARE_LEX_STATE(handle_data_state) {
  switch (c) {
    case '&':
      tansy_tokenizer_set_state(parser, TANSY_LEX_CHAR_REF_IN_DATA);
      // The "&" is not consumed here, because emit_char_ref needs the cursor on it.
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
    case '<':
      tansy_tokenizer_set_state(parser, TANSY_LEX_TAG_OPEN);
      // The mark has to be set while the cursor is still on "<", since tansy_lex moves on after
      // this step. Buffer and mark then both begin at "<", ready for a replay if no tag follows.
      clear_temporary_buffer(parser);
      append_char_to_temporary_buffer(parser, '<');
      return LEX_CONTINUE;
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      emit_char(parser, c, output);
      return LEX_EMITTED_WITH_ERROR;
    default:
      return emit_char(parser, c, output);
  }
}

TANSY_DECLARE_LEX_STATE(handle_char_ref_in_data_state) {
  // The state is restored before emitting, so the next call resumes in plain data whether or not a
  // reference was found.
  tansy_tokenizer_set_state(parser, TANSY_LEX_DATA);
  return emit_char_ref(parser, output);
}

}  // namespace tansy

extern "C" {

const TansyStringPiece kScriptTag = {"script", 6};

void tansy_tokenizer_state_init(TansyParser* parser, const char* text, size_t text_length) {
  TansyTokenizerState* tokenizer = tansy::allocate<TansyTokenizerState>(parser);
  std::memset(tokenizer, 0, sizeof(*tokenizer));
  parser->_tokenizer_state = tokenizer;
  tokenizer->_state = TANSY_LEX_DATA;
  tokenizer->_reconsume = false;
  tokenizer->_is_current_node_foreign = false;
  tokenizer->_is_in_cdata = false;
  tokenizer->_tag_state._last_start_tag = TANSY_TAG_LAST;
  // tansy_lex takes any value other than kTansyNoChar as a code point waiting to be emitted, so
  // this must be set explicitly.
  tokenizer->_buffered_emit_char = kTansyNoChar;
  tansy_string_buffer_init(parser, &tokenizer->_temporary_buffer);
  tokenizer->_temporary_buffer_emit = nullptr;
  tokenizer->_tag_state._attributes = kTansyEmptyVector;
  tansy_string_buffer_init(parser, &tokenizer->_script_data_buffer);
  utf8iterator_init(parser, text, text_length, &tokenizer->_input);
  // The first token starts where the cursor stands after the first decode
  // (past the CR of a leading CR LF), so that its span and position agree.
  tokenizer->_token_start = utf8iterator_get_char_pointer(&tokenizer->_input);
  utf8iterator_get_position(&tokenizer->_input, &tokenizer->_token_start_pos);
  tokenizer->_doc_type_state = tansy::kEmptyDocTypeState;
}

// The DOCTYPE strings must be gone by now: emit_doctype hands them to a token and resets the
// state. The buffers are released before the struct that holds them.
void tansy_tokenizer_state_destroy(TansyParser* parser) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  TANSY_ASSERT(tokenizer->_doc_type_state.name == NULL);
  TANSY_ASSERT(tokenizer->_doc_type_state.public_identifier == NULL);
  TANSY_ASSERT(tokenizer->_doc_type_state.system_identifier == NULL);
  tansy_string_buffer_destroy(parser, &tokenizer->_temporary_buffer);
  tansy_string_buffer_destroy(parser, &tokenizer->_script_data_buffer);
  tansy_parser_deallocate(parser, tokenizer);
  parser->_tokenizer_state = nullptr;
}

// The new state counts from the next dispatch. A waiting second code point or a running replay is
// still emitted before it.
void tansy_tokenizer_set_state(TansyParser* parser, TansyTokenizerEnum state) {
  parser->_tokenizer_state->_state = state;
}

// The flag decides whether handle_markup_declaration_state accepts "[CDATA[" as the start of a
// section.
void tansy_tokenizer_set_is_current_node_foreign(TansyParser* parser, bool is_foreign) {
  if (is_foreign != parser->_tokenizer_state->_is_current_node_foreign) {
    tansy_debug("Lexer now %s foreign content.\n", is_foreign ? "in" : "out of");
  }
  parser->_tokenizer_state->_is_current_node_foreign = is_foreign;
}

// Produces one token per call. Sources are tried in a fixed order: the second code point of a
// reference, then the replay, then the state handlers. False means that the final step reported an
// error; output holds a token in that case too.
bool tansy_lex(TansyParser* parser, TansyToken* output) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  if (tokenizer->_buffered_emit_char != kTansyNoChar) {
    // The second code point of a reference that has already been consumed.
    tokenizer->_reconsume = true;
    tansy::emit_char(parser, tokenizer->_buffered_emit_char, output);
    tokenizer->_reconsume = false;
    tokenizer->_buffered_emit_char = kTansyNoChar;
    return true;
  }
  if (tansy::maybe_emit_from_temporary_buffer(parser, output)) return true;

  for (;;) {
    TANSY_ASSERT(!tokenizer->_temporary_buffer_emit);
    TANSY_ASSERT(tokenizer->_buffered_emit_char == kTansyNoChar);
    const int c = utf8iterator_current(&tokenizer->_input);
    tansy_debug("Lexing character '%c' (%d) in state %d.\n", c, c, tokenizer->_state);
    // A handler either fills output or returns LEX_CONTINUE, in which case the loop runs the state
    // it has set.
    const tansy::LexStepResult result =
        tansy::dispatch_table[tokenizer->_state](parser, tokenizer, c, output);
    const bool reconsume = tokenizer->_reconsume;
    // The flag lasts for one step only. It is cleared before the returns too, or the next call
    // would start with a stale value.
    tokenizer->_reconsume = false;
    if (result == tansy::LEX_EMITTED) return true;
    if (result == tansy::LEX_EMITTED_WITH_ERROR) return false;
    // Only steps without a token advance here; for an emitted token finish_token has already done
    // so.
    if (!reconsume) utf8iterator_next(&tokenizer->_input);
  }
}

// Frees what the token owns according to its type. The DOCTYPE and comment pointers are not reset,
// so such a token must be destroyed only once.
void tansy_token_destroy(TansyParser* parser, TansyToken* token) {
  if (!token) return;
  switch (token->type) {
    case TANSY_TOKEN_DOCTYPE:
      // The tree builder may have taken the strings and left nulls.
      if (token->v.doc_type.name) tansy_parser_deallocate(parser, token->v.doc_type.name);
      if (token->v.doc_type.public_identifier) {
        tansy_parser_deallocate(parser, token->v.doc_type.public_identifier);
      }
      if (token->v.doc_type.system_identifier) {
        tansy_parser_deallocate(parser, token->v.doc_type.system_identifier);
      }
      return;
    case TANSY_TOKEN_START_TAG:
      for (uint32_t i = 0; i < token->v.start_tag.attributes.length; ++i) {
        TansyAttribute* attr = static_cast<TansyAttribute*>(token->v.start_tag.attributes.data[i]);
        // Entries may be null and are skipped. The attributes go first, because the vector below
        // holds the only pointers used to reach them.
        if (attr) tansy_destroy_attribute(parser, attr);
      }
      tansy_vector_destroy(parser, &token->v.start_tag.attributes);
      return;
    case TANSY_TOKEN_COMMENT:
      if (token->v.text) tansy_parser_deallocate(parser, token->v.text);
      return;
    // The remaining types have nothing that is released here.
    default:
      return;
  }
}

}  // extern "C"
