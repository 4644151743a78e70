// The lexer's state record and the helpers shared by its state handlers.
// The state handlers live in one file per family of states:
//   driver.cpp          - driver loop, emission, temporary buffer, data state
//   text_states.cpp     - RCDATA, RAWTEXT, script data (all escapes),
//                         PLAINTEXT and CDATA
//   tag_states.cpp      - tag and attribute states
//   markup_states.cpp   - markup declaration, comment and DOCTYPE states
#ifndef TANSY_SRC_TOKENIZER_TOKENIZER_H
#define TANSY_SRC_TOKENIZER_TOKENIZER_H

#include <tansy/tansy.h>

// The tag being built.
struct TansyTagState {
  TansyStringBuffer _buffer;      // tag name, attribute name or value being collected
  // Points into the input, which must outlive it. The raw span and _buffer can differ in length:
  // CR LF is two bytes but is read as one LF, and a single malformed byte is read as U+FFFD, which
  // takes three bytes in UTF-8.
  const char* _original_text;     // where the text in _buffer begins in the input
  TansyTag _tag;                  // set when the name is finished
  TansySourcePosition _start_pos; // position of _original_text
  TansyVector _attributes;        // TansyAttribute*
  // HTML keeps the first of two attributes with the same name, so for id=a id=b the second value
  // must still be read through but not stored.
  bool _drop_next_attr_value;
  // A character reference can occur in double-quoted, single-quoted and unquoted values, and
  // lexing has to resume in the same kind because each ends on different characters.
  TansyTokenizerEnum _attr_value_state;
  TansyTag _last_start_tag;
  bool _is_start_tag;
  bool _is_self_closing;
};

struct TansyTokenizerState {
  TansyTokenizerEnum _state;
  // HTML often has the next state look at the same character again; advancing _input in between
  // would lose that character.
  bool _reconsume;
  // HTML recognises CDATA sections only in foreign content such as SVG, which depends on the tree
  // and not on the characters read.
  bool _is_current_node_foreign;
  bool _is_in_cdata;
  // Some named references stand for two code points (NotEqualTilde gives U+2242, then U+0338),
  // while emit_char takes one, so the second has to wait.
  int _buffered_emit_char;
  TansyStringBuffer _temporary_buffer;
  const char* _temporary_buffer_emit;
  TansyStringBuffer _script_data_buffer;
  const char* _token_start;
  TansySourcePosition _token_start_pos;
  TansyTagState _tag_state;
  TansyTokenDocType _doc_type_state;
  // Stands on the first code point as soon as utf8iterator_init returns, so advancing before the
  // first read would skip it. It gives -1 at the end of input and U+FFFD for malformed bytes, but
  // passes NUL through as 0. There is a single mark, which each utf8iterator_mark overwrites.
  Utf8Iterator _input;
};

namespace tansy {

// The DOCTYPE being built before any of it is known (and after one is emitted).
constexpr TansyTokenDocType kEmptyDocTypeState = {nullptr, nullptr, nullptr, false, false, false};

// Compare by name, not as a boolean: LEX_CONTINUE is nonzero although no token is ready, and
// LEX_EMITTED_WITH_ERROR is zero although one is.
enum LexStepResult {
  LEX_EMITTED_WITH_ERROR = 0,
  LEX_EMITTED = 1,
  LEX_CONTINUE = 2,
};

using LexStateHandler = LexStepResult (*)(TansyParser* parser, TansyTokenizerState* tokenizer,
                                          int c, TansyToken* output);

// --- shared emission helpers (driver.cpp) ---
LexStepResult emit_char(TansyParser* parser, int c, TansyToken* output);
void finish_token(TansyTokenizerState* tokenizer, TansyToken* token);
void clear_temporary_buffer(TansyParser* parser);
void append_char_to_temporary_buffer(TansyParser* parser, int c);
LexStepResult emit_temporary_buffer(TansyParser* parser, TansyToken* output);
bool maybe_emit_from_temporary_buffer(TansyParser* parser, TansyToken* output);
bool temporary_buffer_equals(TansyParser* parser, const char* text);
LexStepResult emit_char_ref(TansyParser* parser, TansyToken* output);

// --- tag helpers (tag_states.cpp) ---
void start_new_tag(TansyParser* parser, bool is_start_tag);
void append_char_to_tag_buffer(TansyParser* parser, int codepoint, bool reset_if_empty);
void reset_tag_buffer_start_point(TansyParser* parser);
void reinitialize_tag_buffer(TansyParser* parser);
void copy_over_original_tag_text(TansyParser* parser, TansyStringPiece* original_text,
                                 TansySourcePosition* start_pos, TansySourcePosition* end_pos);
void finish_tag_name(TansyParser* parser);
// HTML checks for a duplicate when the name ends, so this has to come before the value is
// finished.
void finish_attribute_name(TansyParser* parser);
void finish_attribute_value(TansyParser* parser);
void abandon_current_tag(TansyParser* parser);
LexStepResult emit_current_tag(TansyParser* parser, TansyToken* output);
// Inside title, an end tag named b does not match the last start tag, so HTML treats it as text.
bool is_appropriate_end_tag(TansyParser* parser);

// --- comment and DOCTYPE helpers (markup_states.cpp) ---
LexStepResult emit_comment(TansyParser* parser, TansyToken* output);
LexStepResult emit_doctype(TansyParser* parser, TansyToken* output);
void finish_doctype_public_id(TansyParser* parser);
void finish_doctype_system_id(TansyParser* parser);

// --- state handlers, one per TansyTokenizerEnum value ---
#define TANSY_DECLARE_LEX_STATE(name) \
  LexStepResult name(TansyParser* parser, TansyTokenizerState* tokenizer, int c, TansyToken* output)

TANSY_DECLARE_LEX_STATE(handle_data_state);
TANSY_DECLARE_LEX_STATE(handle_char_ref_in_data_state);
TANSY_DECLARE_LEX_STATE(handle_rcdata_state);
TANSY_DECLARE_LEX_STATE(handle_char_ref_in_rcdata_state);
// Character references are not decoded in RAWTEXT, unlike RCDATA: an ampersand followed by "amp;"
// stays five characters.
TANSY_DECLARE_LEX_STATE(handle_rawtext_state);
TANSY_DECLARE_LEX_STATE(handle_script_state);
TANSY_DECLARE_LEX_STATE(handle_plaintext_state);
TANSY_DECLARE_LEX_STATE(handle_tag_open_state);
TANSY_DECLARE_LEX_STATE(handle_end_tag_open_state);
TANSY_DECLARE_LEX_STATE(handle_tag_name_state);
TANSY_DECLARE_LEX_STATE(handle_rcdata_lt_state);
TANSY_DECLARE_LEX_STATE(handle_rcdata_end_tag_open_state);
TANSY_DECLARE_LEX_STATE(handle_rcdata_end_tag_name_state);
TANSY_DECLARE_LEX_STATE(handle_rawtext_lt_state);
TANSY_DECLARE_LEX_STATE(handle_rawtext_end_tag_open_state);
TANSY_DECLARE_LEX_STATE(handle_rawtext_end_tag_name_state);
TANSY_DECLARE_LEX_STATE(handle_script_lt_state);
TANSY_DECLARE_LEX_STATE(handle_script_end_tag_open_state);
TANSY_DECLARE_LEX_STATE(handle_script_end_tag_name_state);
TANSY_DECLARE_LEX_STATE(handle_script_escaped_start_state);
TANSY_DECLARE_LEX_STATE(handle_script_escaped_start_dash_state);
TANSY_DECLARE_LEX_STATE(handle_script_escaped_state);
TANSY_DECLARE_LEX_STATE(handle_script_escaped_dash_state);
TANSY_DECLARE_LEX_STATE(handle_script_escaped_dash_dash_state);
TANSY_DECLARE_LEX_STATE(handle_script_escaped_lt_state);
TANSY_DECLARE_LEX_STATE(handle_script_escaped_end_tag_open_state);
TANSY_DECLARE_LEX_STATE(handle_script_escaped_end_tag_name_state);
// In HTML, a script start tag inside an escaped script section makes the next script end tag close
// only that inner level, not the element.
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_start_state);
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_state);
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_dash_state);
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_dash_dash_state);
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_lt_state);
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_end_state);
TANSY_DECLARE_LEX_STATE(handle_before_attr_name_state);
TANSY_DECLARE_LEX_STATE(handle_attr_name_state);
TANSY_DECLARE_LEX_STATE(handle_after_attr_name_state);
TANSY_DECLARE_LEX_STATE(handle_before_attr_value_state);
TANSY_DECLARE_LEX_STATE(handle_attr_value_double_quoted_state);
TANSY_DECLARE_LEX_STATE(handle_attr_value_single_quoted_state);
// A slash is part of an unquoted value in HTML: href=x/ followed by > gives "x/" and no
// self-closing tag.
TANSY_DECLARE_LEX_STATE(handle_attr_value_unquoted_state);
// For compatibility, HTML leaves a named reference without its semicolon undecoded before = or an
// alphanumeric, so "&copy=2" in a URL survives.
TANSY_DECLARE_LEX_STATE(handle_char_ref_in_attr_value_state);
TANSY_DECLARE_LEX_STATE(handle_after_attr_value_quoted_state);
TANSY_DECLARE_LEX_STATE(handle_self_closing_start_tag_state);
TANSY_DECLARE_LEX_STATE(handle_bogus_comment_state);
// Telling the declarations apart needs several characters of lookahead.
// utf8iterator_maybe_consume_match leaves the iterator in place on a mismatch and moves it past
// the whole prefix on a match.
TANSY_DECLARE_LEX_STATE(handle_markup_declaration_state);
TANSY_DECLARE_LEX_STATE(handle_comment_start_state);
TANSY_DECLARE_LEX_STATE(handle_comment_start_dash_state);
TANSY_DECLARE_LEX_STATE(handle_comment_state);
TANSY_DECLARE_LEX_STATE(handle_comment_end_dash_state);
TANSY_DECLARE_LEX_STATE(handle_comment_end_state);
TANSY_DECLARE_LEX_STATE(handle_comment_end_bang_state);
TANSY_DECLARE_LEX_STATE(handle_doctype_state);
TANSY_DECLARE_LEX_STATE(handle_before_doctype_name_state);
TANSY_DECLARE_LEX_STATE(handle_doctype_name_state);
TANSY_DECLARE_LEX_STATE(handle_after_doctype_name_state);
TANSY_DECLARE_LEX_STATE(handle_after_doctype_public_keyword_state);
TANSY_DECLARE_LEX_STATE(handle_before_doctype_public_id_state);
TANSY_DECLARE_LEX_STATE(handle_doctype_public_id_double_quoted_state);
TANSY_DECLARE_LEX_STATE(handle_doctype_public_id_single_quoted_state);
TANSY_DECLARE_LEX_STATE(handle_after_doctype_public_id_state);
TANSY_DECLARE_LEX_STATE(handle_between_doctype_public_system_id_state);
TANSY_DECLARE_LEX_STATE(handle_after_doctype_system_keyword_state);
TANSY_DECLARE_LEX_STATE(handle_before_doctype_system_id_state);
TANSY_DECLARE_LEX_STATE(handle_doctype_system_id_double_quoted_state);
TANSY_DECLARE_LEX_STATE(handle_doctype_system_id_single_quoted_state);
TANSY_DECLARE_LEX_STATE(handle_after_doctype_system_id_state);
// Discards input up to the closing >. HTML does not turn on quirks mode here; that is decided
// before this state is entered.
TANSY_DECLARE_LEX_STATE(handle_bogus_doctype_state);
TANSY_DECLARE_LEX_STATE(handle_cdata_state);

}  // namespace tansy

#endif  // TANSY_SRC_TOKENIZER_TOKENIZER_H
