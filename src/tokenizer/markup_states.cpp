// Markup declaration, comment, bogus comment and DOCTYPE states.  Comment
// text, the DOCTYPE name and its identifiers collect in the temporary buffer.
#include "error.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace tansy {
namespace {

// A carriage return is not in this list, so the states below would treat one as an ordinary
// character.
inline bool is_lexer_space(int c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }

inline void set_state(TansyParser* parser, TansyTokenizerEnum state) {
  tansy_tokenizer_set_state(parser, state);
}

inline void append(TansyParser* parser, int c) { append_char_to_temporary_buffer(parser, c); }

inline void append_dashes(TansyParser* parser, int count) {
  for (int i = 0; i < count; ++i) append(parser, '-');
}

// The result is a separate allocation that the token or the DOCTYPE state then owns, so the buffer
// can be cleared and reused afterwards.
char* temporary_buffer_to_string(TansyParser* parser) {
  return tansy_string_buffer_to_string(parser, &parser->_tokenizer_state->_temporary_buffer);
}

// Replaces the name with the buffered text. The old string, at first the empty one made by
// handle_markup_declaration_state, is freed so that it does not leak. The buffer is cleared last,
// because the identifiers collect in it next.
void finish_doctype_name(TansyParser* parser) {
  TansyTokenDocType* doc_type = &parser->_tokenizer_state->_doc_type_state;
  tansy_parser_deallocate(parser, doc_type->name);
  doc_type->name = temporary_buffer_to_string(parser);
  clear_temporary_buffer(parser);
}

// Ends a comment early but still emits the text gathered so far. The LEX_EMITTED from emit_comment
// is dropped, so that tansy_lex returns false for this token.
LexStepResult emit_comment_with_error(TansyParser* parser, TansyToken* output,
                                      TansyErrorType error) {
  tokenizer_add_parse_error(parser, error);
  set_state(parser, TANSY_LEX_DATA);
  emit_comment(parser, output);
  return LEX_EMITTED_WITH_ERROR;
}

// Emits the DOCTYPE with force-quirks set and reports the step as an error.
LexStepResult close_doctype_with_error(TansyParser* parser, TansyToken* output) {
  set_state(parser, TANSY_LEX_DATA);
  // This must precede emit_doctype, which copies the state into the token and then resets it.
  parser->_tokenizer_state->_doc_type_state.force_quirks = true;
  emit_doctype(parser, output);
  return LEX_EMITTED_WITH_ERROR;
}

LexStepResult record_and_close_doctype(TansyParser* parser, TansyToken* output,
                                       TansyErrorType error) {
  tokenizer_add_parse_error(parser, error);
  return close_doctype_with_error(parser, output);
}

// Records the error and skips the rest of the declaration. The current character is consumed by
// LEX_CONTINUE, so callers must deal with ">" and end of input themselves; the bogus state would
// otherwise miss the end.
LexStepResult doctype_invalid_go_bogus(TansyParser* parser, bool set_quirks) {
  tokenizer_add_parse_error(parser, TANSY_ERR_DOCTYPE_INVALID);
  if (set_quirks) parser->_tokenizer_state->_doc_type_state.force_quirks = true;
  set_state(parser, TANSY_LEX_BOGUS_DOCTYPE);
  return LEX_CONTINUE;
}

void enter_quoted_id(TansyParser* parser, TansyTokenizerEnum state) {
  // Anything left in the buffer would become the beginning of the identifier. The finish functions
  // keep this true by clearing the buffer after each part.
  TANSY_ASSERT(temporary_buffer_equals(parser, ""));
  set_state(parser, state);
}

// After the PUBLIC or SYSTEM keyword.
LexStepResult handle_after_keyword(TansyParser* parser, int c, TansyToken* output,
                                   TansyTokenizerEnum before_id_state,
                                   TansyTokenizerEnum double_quoted_state,
                                   TansyTokenizerEnum single_quoted_state,
                                   TansyErrorType premature_close_error) {
  // The normal path: the space is consumed and the next state looks for the quote.
  if (is_lexer_space(c)) {
    set_state(parser, before_id_state);
    return LEX_CONTINUE;
  }
  switch (c) {
    case '"':
      // A quote right after the keyword, as in PUBLIC"x", lacks a space. The error is recorded,
      // but the identifier is read as usual and force_quirks stays as it was.
      tokenizer_add_parse_error(parser, TANSY_ERR_DOCTYPE_INVALID);
      enter_quoted_id(parser, double_quoted_state);
      return LEX_CONTINUE;
    case '\'':
      tokenizer_add_parse_error(parser, TANSY_ERR_DOCTYPE_INVALID);
      enter_quoted_id(parser, single_quoted_state);
      return LEX_CONTINUE;
    case '>':
      // The error code comes from the caller, because the two keywords report an early ">"
      // differently.
      return record_and_close_doctype(parser, output, premature_close_error);
    case -1:
      return record_and_close_doctype(parser, output, TANSY_ERR_EOF_IN_DOCTYPE);
    default:
      return doctype_invalid_go_bogus(parser, true);
  }
}

// Before the public or the system identifier.
LexStepResult handle_before_id(TansyParser* parser, int c, TansyToken* output,
                               TansyTokenizerEnum double_quoted_state,
                               TansyTokenizerEnum single_quoted_state) {
  // Staying in the same state skips any run of spaces.
  if (is_lexer_space(c)) return LEX_CONTINUE;
  switch (c) {
    case '"':
      enter_quoted_id(parser, double_quoted_state);
      return LEX_CONTINUE;
    case '\'':
      enter_quoted_id(parser, single_quoted_state);
      return LEX_CONTINUE;
    case '>':
      // The keyword promised an identifier that never came, so the DOCTYPE is emitted with
      // force_quirks set.
      return record_and_close_doctype(parser, output, TANSY_ERR_DOCTYPE_ID_PREMATURE_CLOSE);
    case -1:
      return record_and_close_doctype(parser, output, TANSY_ERR_EOF_IN_DOCTYPE);
    default:
      return doctype_invalid_go_bogus(parser, true);
  }
}

// The four quoted identifier states.
LexStepResult handle_quoted_id(TansyParser* parser, int c, TansyToken* output, int quote,
                               TansyTokenizerEnum after_id_state, bool is_public) {
  // Moves the buffer into the public or the system field. Both the closing quote and a premature
  // end use it, so a cut-off identifier is kept as well.
  auto finish = [parser, is_public]() {
    if (is_public) {
      finish_doctype_public_id(parser);
    } else {
      finish_doctype_system_id(parser);
    }
  };
  // The quote is a parameter and cannot be a case label, so it is tested before the switch. The
  // other kind of quote falls through to the default and is text: "it's" in double quotes keeps
  // its apostrophe.
  if (c == quote) {
    set_state(parser, after_id_state);
    finish();
    return LEX_CONTINUE;
  }
  switch (c) {
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    // A ">" ends the DOCTYPE even inside quotes. The input "abc> gives the identifier abc, with
    // force_quirks set.
    case '>':
    case -1:
      tokenizer_add_parse_error(
          parser, c == '>' ? TANSY_ERR_DOCTYPE_ID_PREMATURE_CLOSE : TANSY_ERR_EOF_IN_DOCTYPE);
      set_state(parser, TANSY_LEX_DATA);
      parser->_tokenizer_state->_doc_type_state.force_quirks = true;
      // The identifier has to be stored before emit_doctype copies the state. Done afterwards, it
      // would land in the freshly reset state and be missing from the token.
      finish();
      emit_doctype(parser, output);
      return LEX_EMITTED_WITH_ERROR;
    default:
      append(parser, c);
      return LEX_CONTINUE;
  }
}

// Used where the DOCTYPE may properly end. It leaves force_quirks as the earlier states set it and
// reports no error for this step.
LexStepResult emit_complete_doctype(TansyParser* parser, TansyToken* output) {
  set_state(parser, TANSY_LEX_DATA);
  return emit_doctype(parser, output);
}

}  // namespace

// Turns the buffer into a comment token. The text is copied out before the buffer is cleared, and
// finish_token then consumes the character that ended the comment, so handlers call this with the
// cursor still on it.
LexStepResult emit_comment(TansyParser* parser, TansyToken* output) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  output->type = TANSY_TOKEN_COMMENT;
  output->v.text = temporary_buffer_to_string(parser);
  clear_temporary_buffer(parser);
  finish_token(tokenizer, output);
  return LEX_EMITTED;
}

LexStepResult emit_doctype(TansyParser* parser, TansyToken* output) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  output->type = TANSY_TOKEN_DOCTYPE;
  // The struct copy passes the three strings to the token, and tansy_token_destroy frees them
  // later.
  output->v.doc_type = tokenizer->_doc_type_state;
  finish_token(tokenizer, output);
  // Without this reset the lexer would still point at strings that the token now owns, and the
  // asserts in tansy_tokenizer_state_destroy would fail.
  tokenizer->_doc_type_state = kEmptyDocTypeState;
  return LEX_EMITTED;
}

// Stores the buffered text as the public identifier, freeing the earlier string, and leaves the
// buffer empty for the system identifier.
void finish_doctype_public_id(TansyParser* parser) {
  TansyTokenDocType* doc_type = &parser->_tokenizer_state->_doc_type_state;
  tansy_parser_deallocate(parser, doc_type->public_identifier);
  doc_type->public_identifier = temporary_buffer_to_string(parser);
  clear_temporary_buffer(parser);
  // The string is non-null from the start, so only this flag tells an empty identifier, written
  // "", from an absent one.
  doc_type->has_public_identifier = true;
}

// Works like finish_doctype_public_id, but on the system fields.
void finish_doctype_system_id(TansyParser* parser) {
  TansyTokenDocType* doc_type = &parser->_tokenizer_state->_doc_type_state;
  tansy_parser_deallocate(parser, doc_type->system_identifier);
  doc_type->system_identifier = temporary_buffer_to_string(parser);
  clear_temporary_buffer(parser);
  doc_type->has_system_identifier = true;
}

// Chooses between comment, DOCTYPE, CDATA and bogus comment by trying to match the text at the
// cursor. The first two paths do not clear the temporary buffer, so it must already be empty on
// entry; handle_doctype_state asserts this.
TANSY_DECLARE_LEX_STATE(handle_markup_declaration_state) {
  Utf8Iterator* input = &tokenizer->_input;
  if (utf8iterator_maybe_consume_match(input, "--", 2, true)) {
    set_state(parser, TANSY_LEX_COMMENT_START);
    // A successful match leaves the cursor on the character after the matched text. The flag stops
    // tansy_lex from skipping that character, here and in the branches below.
    tokenizer->_reconsume = true;
  } else if (utf8iterator_maybe_consume_match(input, "DOCTYPE", 7, false)) {
    set_state(parser, TANSY_LEX_DOCTYPE);
    tokenizer->_reconsume = true;
    // Empty strings stand in for parts that may never be read, so a DOCTYPE emitted early still
    // has valid strings. The finish functions free them when the real text arrives.
    tokenizer->_doc_type_state.name = tansy_copy_stringz(parser, "");
    tokenizer->_doc_type_state.public_identifier = tansy_copy_stringz(parser, "");
    tokenizer->_doc_type_state.system_identifier = tansy_copy_stringz(parser, "");
  } else if (tokenizer->_is_current_node_foreign &&
             utf8iterator_maybe_consume_match(input, "[CDATA[", 7, true)) {
    set_state(parser, TANSY_LEX_CDATA);
    // From here on emit_char gives characters the CDATA type. Outside foreign content the match is
    // not even tried, and "[CDATA[" becomes the start of a bogus comment.
    tokenizer->_is_in_cdata = true;
    tokenizer->_reconsume = true;
  } else {
    // Nothing consumed: the comment text starts right after the "!".
    tokenizer_add_parse_error(parser, TANSY_ERR_BAD_MARKUP_DECLARATION);
    set_state(parser, TANSY_LEX_BOGUS_COMMENT);
    tokenizer->_reconsume = true;
    clear_temporary_buffer(parser);
  }
  return LEX_CONTINUE;
}

TANSY_DECLARE_LEX_STATE(handle_bogus_comment_state) {
  // The whole comment is read in one step.
  while (c != '>' && c != -1) {
    append(parser, c == '\0' ? kUtf8ReplacementChar : c);
    utf8iterator_next(&tokenizer->_input);
    c = utf8iterator_current(&tokenizer->_input);
  }
  set_state(parser, TANSY_LEX_DATA);
  return emit_comment(parser, output);
}

// Handles the first character after "<!--". A dash is not stored yet, because it may belong to the
// closing "-->".
TANSY_DECLARE_LEX_STATE(handle_comment_start_state) {
  switch (c) {
    case '-':
      set_state(parser, TANSY_LEX_COMMENT_START_DASH);
      return LEX_CONTINUE;
    case '>':
      // "<!-->" is closed at once as an empty comment, with an error.
      return emit_comment_with_error(parser, output, TANSY_ERR_COMMENT_MALFORMED);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      set_state(parser, TANSY_LEX_COMMENT);
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    case -1:
      return emit_comment_with_error(parser, output, TANSY_ERR_EOF_IN_COMMENT);
    default:
      set_state(parser, TANSY_LEX_COMMENT);
      append(parser, c);
      return LEX_CONTINUE;
  }
}

// One dash has been read but is not in the buffer. "<!--->" ends here as an empty comment with an
// error, while "<!---->" goes on to the comment end state and closes without one.
TANSY_DECLARE_LEX_STATE(handle_comment_start_dash_state) {
  switch (c) {
    case '-':
      set_state(parser, TANSY_LEX_COMMENT_END);
      return LEX_CONTINUE;
    case '>':
      return emit_comment_with_error(parser, output, TANSY_ERR_COMMENT_MALFORMED);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      set_state(parser, TANSY_LEX_COMMENT);
      append(parser, '-');
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    case -1:
      // At the end of input the withheld dash is dropped, not added to the text.
      return emit_comment_with_error(parser, output, TANSY_ERR_EOF_IN_COMMENT);
    default:
      set_state(parser, TANSY_LEX_COMMENT);
      // The dash turned out to be text and is put back before the current character, so "<!---a"
      // starts the comment with "-a".
      append(parser, '-');
      append(parser, c);
      return LEX_CONTINUE;
  }
}

TANSY_DECLARE_LEX_STATE(handle_comment_state) {
  switch (c) {
    case '-':
      // The dash is held back until the next characters show whether it begins the end of the
      // comment.
      set_state(parser, TANSY_LEX_COMMENT_END_DASH);
      return LEX_CONTINUE;
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    case -1:
      return emit_comment_with_error(parser, output, TANSY_ERR_EOF_IN_COMMENT);
    default:
      append(parser, c);
      return LEX_CONTINUE;
  }
}

// Exactly one dash is withheld in this state. For "a-b" the "a" is already stored, and the "b"
// then adds "-b", so no character is lost.
TANSY_DECLARE_LEX_STATE(handle_comment_end_dash_state) {
  switch (c) {
    case '-':
      set_state(parser, TANSY_LEX_COMMENT_END);
      return LEX_CONTINUE;
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      set_state(parser, TANSY_LEX_COMMENT);
      append(parser, '-');
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    case -1:
      return emit_comment_with_error(parser, output, TANSY_ERR_EOF_IN_COMMENT);
    default:
      set_state(parser, TANSY_LEX_COMMENT);
      append(parser, '-');
      append(parser, c);
      return LEX_CONTINUE;
  }
}

// Two dashes are withheld here. A ">" drops them as part of the terminator; text that follows puts
// them back first.
TANSY_DECLARE_LEX_STATE(handle_comment_end_state) {
  switch (c) {
    case '>':
      set_state(parser, TANSY_LEX_DATA);
      return emit_comment(parser, output);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      set_state(parser, TANSY_LEX_COMMENT);
      append_dashes(parser, 2);
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    case '!':
      // An error recorded in a step that continues does not change what tansy_lex returns. If the
      // comment later closes normally, the call still returns true.
      tokenizer_add_parse_error(parser, TANSY_ERR_COMMENT_BANG_AFTER_DASHES);
      set_state(parser, TANSY_LEX_COMMENT_END_BANG);
      return LEX_CONTINUE;
    case '-':
      tokenizer_add_parse_error(parser, TANSY_ERR_COMMENT_DASH_AFTER_DASHES);
      // Of three dashes the oldest is now known to be text, and two remain withheld, so the state
      // stays the same. "a--->" therefore gives the text "a-".
      append(parser, '-');
      return LEX_CONTINUE;
    case -1:
      return emit_comment_with_error(parser, output, TANSY_ERR_EOF_IN_COMMENT);
    default:
      tokenizer_add_parse_error(parser, TANSY_ERR_COMMENT_MALFORMED);
      set_state(parser, TANSY_LEX_COMMENT);
      append_dashes(parser, 2);
      append(parser, c);
      return LEX_CONTINUE;
  }
}

// The three characters "--!" are withheld. Each path either drops them at the end of the comment
// or puts them back ahead of the current character.
TANSY_DECLARE_LEX_STATE(handle_comment_end_bang_state) {
  switch (c) {
    case '-':
      // The new dash may begin a real terminator, so only "--!" is stored and the dash itself is
      // withheld. "a--!-->" gives the text "a--!".
      set_state(parser, TANSY_LEX_COMMENT_END_DASH);
      append_dashes(parser, 2);
      append(parser, '!');
      return LEX_CONTINUE;
    case '>':
      // "--!>" closes the comment. Its error was recorded when the "!" was read, so this step
      // reports none.
      set_state(parser, TANSY_LEX_DATA);
      return emit_comment(parser, output);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      set_state(parser, TANSY_LEX_COMMENT);
      append_dashes(parser, 2);
      append(parser, '!');
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    case -1:
      return emit_comment_with_error(parser, output, TANSY_ERR_EOF_IN_COMMENT_END_BANG);
    default:
      set_state(parser, TANSY_LEX_COMMENT);
      append_dashes(parser, 2);
      append(parser, '!');
      append(parser, c);
      return LEX_CONTINUE;
  }
}

// Looks at the character right after the keyword, where a space is expected.
TANSY_DECLARE_LEX_STATE(handle_doctype_state) {
  TANSY_ASSERT(!tokenizer->_temporary_buffer.length);
  if (is_lexer_space(c)) {
    set_state(parser, TANSY_LEX_BEFORE_DOCTYPE_NAME);
    return LEX_CONTINUE;
  }
  if (c == -1) return record_and_close_doctype(parser, output, TANSY_ERR_EOF_IN_DOCTYPE);
  tokenizer_add_parse_error(parser, TANSY_ERR_DOCTYPE_NO_SPACE);
  set_state(parser, TANSY_LEX_BEFORE_DOCTYPE_NAME);
  // The character is read again as part of the name: in "<!DOCTYPEhtml>" the "h" must not be lost.
  // For "<!DOCTYPE>" the ">" is seen again by the next state, which records a second error and
  // closes.
  tokenizer->_reconsume = true;
  tokenizer->_doc_type_state.force_quirks = true;
  return LEX_CONTINUE;
}

TANSY_DECLARE_LEX_STATE(handle_before_doctype_name_state) {
  if (is_lexer_space(c)) return LEX_CONTINUE;
  switch (c) {
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      // A null byte starts the name as well, in the form of the replacement character.
      set_state(parser, TANSY_LEX_DOCTYPE_NAME);
      tokenizer->_doc_type_state.force_quirks = true;
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    case '>':
      return record_and_close_doctype(parser, output, TANSY_ERR_DOCTYPE_PREMATURE_CLOSE);
    case -1:
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_IN_DOCTYPE);
      return record_and_close_doctype(parser, output, TANSY_ERR_DOCTYPE_PREMATURE_CLOSE);
    default:
      set_state(parser, TANSY_LEX_DOCTYPE_NAME);
      // An ordinary first character also clears the flag set for a missing space, so
      // "<!DOCTYPEhtml>" does not force quirks by itself.
      tokenizer->_doc_type_state.force_quirks = false;
      // Folding the case here and in the name state makes "HTML" and "html" produce the same name.
      append(parser, ascii_to_lower(c));
      return LEX_CONTINUE;
  }
}

TANSY_DECLARE_LEX_STATE(handle_doctype_name_state) {
  if (is_lexer_space(c)) {
    set_state(parser, TANSY_LEX_AFTER_DOCTYPE_NAME);
    // Storing the name also empties the buffer, which enter_quoted_id requires before an
    // identifier is read.
    finish_doctype_name(parser);
    return LEX_CONTINUE;
  }
  switch (c) {
    case '>':
      set_state(parser, TANSY_LEX_DATA);
      // The name must be stored before emit_doctype copies the state into the token.
      finish_doctype_name(parser);
      return emit_doctype(parser, output);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      append(parser, kUtf8ReplacementChar);
      return LEX_CONTINUE;
    case -1:
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_IN_DOCTYPE);
      // The partial name is kept. It has to be stored between recording the error and closing, for
      // the same reason as above.
      finish_doctype_name(parser);
      return close_doctype_with_error(parser, output);
    default:
      tokenizer->_doc_type_state.force_quirks = false;
      append(parser, ascii_to_lower(c));
      return LEX_CONTINUE;
  }
}

TANSY_DECLARE_LEX_STATE(handle_after_doctype_name_state) {
  if (is_lexer_space(c)) return LEX_CONTINUE;
  switch (c) {
    case '>':
      return emit_complete_doctype(parser, output);
    case -1:
      return record_and_close_doctype(parser, output, TANSY_ERR_EOF_IN_DOCTYPE);
    default:
      // The cursor is still on c, so the match includes it. On success the cursor stands after the
      // keyword, and _reconsume keeps the next character from being skipped.
      if (utf8iterator_maybe_consume_match(&tokenizer->_input, "PUBLIC", 6, false)) {
        set_state(parser, TANSY_LEX_AFTER_DOCTYPE_PUBLIC_KEYWORD);
        tokenizer->_reconsume = true;
      } else if (utf8iterator_maybe_consume_match(&tokenizer->_input, "SYSTEM", 6, false)) {
        set_state(parser, TANSY_LEX_AFTER_DOCTYPE_SYSTEM_KEYWORD);
        tokenizer->_reconsume = true;
      } else {
        tokenizer_add_parse_error(parser, TANSY_ERR_DOCTYPE_BAD_KEYWORD);
        // No keyword was consumed, so only c is passed over. It is neither ">" nor the end of
        // input, so the bogus state will still see the end of the declaration.
        set_state(parser, TANSY_LEX_BOGUS_DOCTYPE);
        tokenizer->_doc_type_state.force_quirks = true;
      }
      return LEX_CONTINUE;
  }
}

TANSY_DECLARE_LEX_STATE(handle_after_doctype_public_keyword_state) {
  // The last argument is the error for a ">" right after the keyword.
  return handle_after_keyword(parser, c, output, TANSY_LEX_BEFORE_DOCTYPE_PUBLIC_ID,
                              TANSY_LEX_DOCTYPE_PUBLIC_ID_DOUBLE_QUOTED,
                              TANSY_LEX_DOCTYPE_PUBLIC_ID_SINGLE_QUOTED,
                              TANSY_ERR_DOCTYPE_PREMATURE_CLOSE);
}

TANSY_DECLARE_LEX_STATE(handle_before_doctype_public_id_state) {
  return handle_before_id(parser, c, output, TANSY_LEX_DOCTYPE_PUBLIC_ID_DOUBLE_QUOTED,
                          TANSY_LEX_DOCTYPE_PUBLIC_ID_SINGLE_QUOTED);
}

TANSY_DECLARE_LEX_STATE(handle_doctype_public_id_double_quoted_state) {
  // The final argument selects the public fields; the system identifier handlers pass false.
  return handle_quoted_id(parser, c, output, '"', TANSY_LEX_AFTER_DOCTYPE_PUBLIC_ID, true);
}

TANSY_DECLARE_LEX_STATE(handle_doctype_public_id_single_quoted_state) {
  return handle_quoted_id(parser, c, output, '\'', TANSY_LEX_AFTER_DOCTYPE_PUBLIC_ID, true);
}

// A system identifier may follow, but is not required: ">" completes the DOCTYPE without an error.
TANSY_DECLARE_LEX_STATE(handle_after_doctype_public_id_state) {
  if (is_lexer_space(c)) {
    set_state(parser, TANSY_LEX_BETWEEN_DOCTYPE_PUBLIC_SYSTEM_ID);
    return LEX_CONTINUE;
  }
  switch (c) {
    case '"':
      // Two identifiers without a space between them, as in "a""b", are both read, and only the
      // error is recorded.
      tokenizer_add_parse_error(parser, TANSY_ERR_DOCTYPE_INVALID);
      enter_quoted_id(parser, TANSY_LEX_DOCTYPE_SYSTEM_ID_DOUBLE_QUOTED);
      return LEX_CONTINUE;
    case '\'':
      tokenizer_add_parse_error(parser, TANSY_ERR_DOCTYPE_INVALID);
      enter_quoted_id(parser, TANSY_LEX_DOCTYPE_SYSTEM_ID_SINGLE_QUOTED);
      return LEX_CONTINUE;
    case '>':
      return emit_complete_doctype(parser, output);
    case -1:
      return record_and_close_doctype(parser, output, TANSY_ERR_EOF_IN_DOCTYPE);
    default:
      return doctype_invalid_go_bogus(parser, true);
  }
}

// Reached after a space, so a quote here opens the system identifier without an error.
TANSY_DECLARE_LEX_STATE(handle_between_doctype_public_system_id_state) {
  if (is_lexer_space(c)) return LEX_CONTINUE;
  switch (c) {
    case '"':
      enter_quoted_id(parser, TANSY_LEX_DOCTYPE_SYSTEM_ID_DOUBLE_QUOTED);
      return LEX_CONTINUE;
    case '\'':
      enter_quoted_id(parser, TANSY_LEX_DOCTYPE_SYSTEM_ID_SINGLE_QUOTED);
      return LEX_CONTINUE;
    case '>':
      return emit_complete_doctype(parser, output);
    case -1:
      return record_and_close_doctype(parser, output, TANSY_ERR_EOF_IN_DOCTYPE);
    default:
      return doctype_invalid_go_bogus(parser, true);
  }
}

TANSY_DECLARE_LEX_STATE(handle_after_doctype_system_keyword_state) {
  return handle_after_keyword(parser, c, output, TANSY_LEX_BEFORE_DOCTYPE_SYSTEM_ID,
                              TANSY_LEX_DOCTYPE_SYSTEM_ID_DOUBLE_QUOTED,
                              TANSY_LEX_DOCTYPE_SYSTEM_ID_SINGLE_QUOTED,
                              TANSY_ERR_DOCTYPE_ID_PREMATURE_CLOSE);
}

TANSY_DECLARE_LEX_STATE(handle_before_doctype_system_id_state) {
  return handle_before_id(parser, c, output, TANSY_LEX_DOCTYPE_SYSTEM_ID_DOUBLE_QUOTED,
                          TANSY_LEX_DOCTYPE_SYSTEM_ID_SINGLE_QUOTED);
}

TANSY_DECLARE_LEX_STATE(handle_doctype_system_id_double_quoted_state) {
  return handle_quoted_id(parser, c, output, '"', TANSY_LEX_AFTER_DOCTYPE_SYSTEM_ID, false);
}

TANSY_DECLARE_LEX_STATE(handle_doctype_system_id_single_quoted_state) {
  return handle_quoted_id(parser, c, output, '\'', TANSY_LEX_AFTER_DOCTYPE_SYSTEM_ID, false);
}

TANSY_DECLARE_LEX_STATE(handle_after_doctype_system_id_state) {
  if (is_lexer_space(c)) return LEX_CONTINUE;
  switch (c) {
    case '>':
      return emit_complete_doctype(parser, output);
    case -1:
      return record_and_close_doctype(parser, output, TANSY_ERR_EOF_IN_DOCTYPE);
    default:
      // Both parts are already complete, so stray text after them is an error but leaves
      // force_quirks unchanged.
      return doctype_invalid_go_bogus(parser, false);
  }
}

// Skips everything up to ">" or the end of input and then emits the DOCTYPE as collected so far.
TANSY_DECLARE_LEX_STATE(handle_bogus_doctype_state) {
  if (c == '>' || c == -1) {
    set_state(parser, TANSY_LEX_DATA);
    emit_doctype(parser, output);
    // The error was recorded by the state that led here. None is added, but tansy_lex still
    // returns false for this token.
    return LEX_EMITTED_WITH_ERROR;
  }
  return LEX_CONTINUE;
}

}  // namespace tansy
