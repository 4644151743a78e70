// Text-content states: RCDATA, RAWTEXT, script data with its escapes,
// PLAINTEXT and CDATA sections.
//
// A "<" that may open the closing end tag is held in the temporary buffer
// while the lexer looks further; when no appropriate end tag follows, the
// buffer is replayed as character tokens.
#include "error.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace tansy {
namespace {

// Splits the text inside elements such as title or script into character tokens while watching for
// the end tag that closes it. The handlers for the end-tag steps forward to shared helpers and
// pass in the states that differ. A possible end tag is collected twice: in lower case in the tag
// buffer for comparison, and as written in the temporary buffer for replay. Script has two escape
// levels, entered through "<!--" and a nested "<script>"; in the inner one "</script>" lowers the
// level instead of ending the element.
inline bool is_alpha(int c) { return is_ascii_alpha(c); }

inline bool is_lexer_space(int c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }

inline void set_state(TansyParser* parser, TansyTokenizerEnum state) {
  tansy_tokenizer_set_state(parser, state);
}

// U+0000 in a content state: replaced, with an error.
LexStepResult emit_replacement_for_null(TansyParser* parser, TansyToken* output) {
  tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
  emit_char(parser, kUtf8ReplacementChar, output);
  return LEX_EMITTED_WITH_ERROR;
}

// Shared by RCDATA, RAWTEXT and script data: "<" starts a tentative end tag.
LexStepResult handle_content_char(TansyParser* parser, int c, TansyToken* output,
                                  TansyTokenizerEnum lt_state) {
  // End of input arrives as -1 and takes the default path to emit_char.
  switch (c) {
    case '<':
      set_state(parser, lt_state);
      clear_temporary_buffer(parser);
      append_char_to_temporary_buffer(parser, '<');
      return LEX_CONTINUE;
    case '\0':
      return emit_replacement_for_null(parser, output);
    default:
      return emit_char(parser, c, output);
  }
}

// The "<" state of the end-tag family; the script-specific cases are handled
// by the callers before this.
LexStepResult handle_lt(TansyParser* parser, TansyTokenizerState* tokenizer, int c,
                        TansyToken* output, TansyTokenizerEnum end_tag_open_state,
                        TansyTokenizerEnum content_state) {
  TANSY_ASSERT(temporary_buffer_equals(parser, "<"));
  if (c == '/') {
    set_state(parser, end_tag_open_state);
    append_char_to_temporary_buffer(parser, '/');
    return LEX_CONTINUE;
  }
  // No end tag can start here, as in "a < b", so the "<" goes out as text. The content state is
  // restored first so that lexing goes on there.
  set_state(parser, content_state);
  return emit_temporary_buffer(parser, output);
}

// The "</" state of the end-tag family.
LexStepResult handle_end_tag_open(TansyParser* parser, TansyTokenizerState* tokenizer, int c,
                                  TansyToken* output, TansyTokenizerEnum name_state,
                                  TansyTokenizerEnum content_state) {
  TANSY_ASSERT(temporary_buffer_equals(parser, "</"));
  if (is_alpha(c)) {
    set_state(parser, name_state);
    // Opens a tag that may still prove to be text, so handle_end_tag_name has to emit or abandon
    // it; otherwise the next start_new_tag would fail its assertion. This call stores the first
    // letter in the tag buffer, which is why just the temporary buffer gets it below.
    start_new_tag(parser, false);
    append_char_to_temporary_buffer(parser, c);
    return LEX_CONTINUE;
  }
  set_state(parser, content_state);
  return emit_temporary_buffer(parser, output);
}

// The name state of the end-tag family: only an appropriate end tag ends the
// content; anything else is replayed as text.
LexStepResult handle_end_tag_name(TansyParser* parser, TansyTokenizerState* tokenizer, int c,
                                  TansyToken* output, TansyTokenizerEnum content_state) {
  TANSY_ASSERT(tokenizer->_temporary_buffer.length >= 2);
  if (is_alpha(c)) {
    append_char_to_tag_buffer(parser, ascii_to_lower(c), true);
    // Kept in its original case, because a replay has to give the text as written.
    append_char_to_temporary_buffer(parser, c);
    return LEX_CONTINUE;
  }
  // Asked before finish_tag_name, which empties the buffer that this check reads.
  if (is_appropriate_end_tag(parser)) {
    if (is_lexer_space(c)) {
      finish_tag_name(parser);
      set_state(parser, TANSY_LEX_BEFORE_ATTR_NAME);
      return LEX_CONTINUE;
    }
    if (c == '/') {
      finish_tag_name(parser);
      set_state(parser, TANSY_LEX_SELF_CLOSING_START_TAG);
      return LEX_CONTINUE;
    }
    if (c == '>') {
      finish_tag_name(parser);
      set_state(parser, TANSY_LEX_DATA);
      return emit_current_tag(parser, output);
    }
  }
  // Reached by a wrong name, such as </b inside title, and by the right name with a wrong
  // character after it, such as </title3. The tag has to be released here, since no token will
  // take it over.
  set_state(parser, content_state);
  abandon_current_tag(parser);
  return emit_temporary_buffer(parser, output);
}

bool script_data_buffer_is_script(const TansyTokenizerState* tokenizer) {
  const TansyStringBuffer& buffer = tokenizer->_script_data_buffer;
  return buffer.length == kScriptTag.length &&
         std::memcmp(buffer.data, kScriptTag.data, kScriptTag.length) == 0;
}

// Null and end of input in the dash states of escaped and double-escaped
// script (they share the same rules).
LexStepResult handle_escaped_dash_null(TansyParser* parser, TansyToken* output,
                                       TansyTokenizerEnum back_state) {
  // A null breaks the run of dashes: "--", a null and then ">" does not end the escape.
  set_state(parser, back_state);
  return emit_replacement_for_null(parser, output);
}

// Reports the error and emits nothing itself; the data state takes over at the end of input.
LexStepResult handle_escaped_eof_to_data(TansyParser* parser) {
  tokenizer_add_parse_error(parser, TANSY_ERR_EOF_IN_ESCAPED_SCRIPT);
  set_state(parser, TANSY_LEX_DATA);
  return LEX_CONTINUE;
}

// "<" in the three escaped-script states.
LexStepResult start_escaped_lt(TansyParser* parser) {
  set_state(parser, TANSY_LEX_SCRIPT_ESCAPED_LT);
  clear_temporary_buffer(parser);
  append_char_to_temporary_buffer(parser, '<');
  return LEX_CONTINUE;
}

// The double-escape start and end states read a word after "<" or "</":
// letters collect into the script data buffer, and the first space, "/" or
// ">" switches the escape level by whether the word was "script".  Anything
// else leaves the escape level as it was (`otherwise`) and is reconsumed.
LexStepResult handle_double_escape_boundary(TansyParser* parser, TansyTokenizerState* tokenizer,
                                            int c, TansyToken* output, TansyTokenizerEnum if_script,
                                            TansyTokenizerEnum otherwise) {
  if (is_lexer_space(c) || c == '/' || c == '>') {
    // The delimiter is emitted as well, because the word and what surrounds it remain script text;
    // just the level changes. In "<!--<script>" the ">" leads to double-escaped, while in
    // "<!--<b>" it leaves the script escaped.
    set_state(parser, script_data_buffer_is_script(tokenizer) ? if_script : otherwise);
    return emit_char(parser, c, output);
  }
  if (is_alpha(c)) {
    // Collected in lower case so that SCRIPT matches too, while the emitted character keeps its
    // case.
    tansy_string_buffer_append_codepoint(parser, ascii_to_lower(c),
                                         &tokenizer->_script_data_buffer);
    return emit_char(parser, c, output);
  }
  set_state(parser, otherwise);
  // A word such as "script1" gets here at the "1". The character is read again because "<", "-" or
  // a null has rules of its own in the next state.
  tokenizer->_reconsume = true;
  return LEX_CONTINUE;
}

}  // namespace

// Text in which character references are decoded, but no tag is recognised except the matching end
// tag.
TANSY_DECLARE_LEX_STATE(handle_rcdata_state) {
  if (c == '&') {
    set_state(parser, TANSY_LEX_CHAR_REF_IN_RCDATA);
    tokenizer->_reconsume = true;
    return LEX_CONTINUE;
  }
  return handle_content_char(parser, c, output, TANSY_LEX_RCDATA_LT);
}

TANSY_DECLARE_LEX_STATE(handle_char_ref_in_rcdata_state) {
  // This state covers a single reference, so RCDATA is restored before the result is emitted.
  set_state(parser, TANSY_LEX_RCDATA);
  return emit_char_ref(parser, output);
}

// Unlike RCDATA, "&" has no special meaning here, so &amp; comes out as five characters.
TANSY_DECLARE_LEX_STATE(handle_rawtext_state) {
  return handle_content_char(parser, c, output, TANSY_LEX_RAWTEXT_LT);
}

TANSY_DECLARE_LEX_STATE(handle_script_state) {
  return handle_content_char(parser, c, output, TANSY_LEX_SCRIPT_LT);
}

// This state has no exit: "<" and "&" are plain text up to the end of input.
TANSY_DECLARE_LEX_STATE(handle_plaintext_state) {
  if (c == '\0') return emit_replacement_for_null(parser, output);
  return emit_char(parser, c, output);
}

TANSY_DECLARE_LEX_STATE(handle_rcdata_lt_state) {
  return handle_lt(parser, tokenizer, c, output, TANSY_LEX_RCDATA_END_TAG_OPEN, TANSY_LEX_RCDATA);
}

TANSY_DECLARE_LEX_STATE(handle_rcdata_end_tag_open_state) {
  return handle_end_tag_open(parser, tokenizer, c, output, TANSY_LEX_RCDATA_END_TAG_NAME,
                             TANSY_LEX_RCDATA);
}

TANSY_DECLARE_LEX_STATE(handle_rcdata_end_tag_name_state) {
  return handle_end_tag_name(parser, tokenizer, c, output, TANSY_LEX_RCDATA);
}

TANSY_DECLARE_LEX_STATE(handle_rawtext_lt_state) {
  return handle_lt(parser, tokenizer, c, output, TANSY_LEX_RAWTEXT_END_TAG_OPEN, TANSY_LEX_RAWTEXT);
}

TANSY_DECLARE_LEX_STATE(handle_rawtext_end_tag_open_state) {
  return handle_end_tag_open(parser, tokenizer, c, output, TANSY_LEX_RAWTEXT_END_TAG_NAME,
                             TANSY_LEX_RAWTEXT);
}

TANSY_DECLARE_LEX_STATE(handle_rawtext_end_tag_name_state) {
  return handle_end_tag_name(parser, tokenizer, c, output, TANSY_LEX_RAWTEXT);
}

// Adds one case to the shared rule: "<!" may begin an escape. Both characters are emitted at once,
// since they are script text whether or not the dashes follow.
TANSY_DECLARE_LEX_STATE(handle_script_lt_state) {
  if (c == '!') {
    TANSY_ASSERT(temporary_buffer_equals(parser, "<"));
    set_state(parser, TANSY_LEX_SCRIPT_ESCAPED_START);
    append_char_to_temporary_buffer(parser, '!');
    return emit_temporary_buffer(parser, output);
  }
  return handle_lt(parser, tokenizer, c, output, TANSY_LEX_SCRIPT_END_TAG_OPEN, TANSY_LEX_SCRIPT);
}

TANSY_DECLARE_LEX_STATE(handle_script_end_tag_open_state) {
  return handle_end_tag_open(parser, tokenizer, c, output, TANSY_LEX_SCRIPT_END_TAG_NAME,
                             TANSY_LEX_SCRIPT);
}

TANSY_DECLARE_LEX_STATE(handle_script_end_tag_name_state) {
  return handle_end_tag_name(parser, tokenizer, c, output, TANSY_LEX_SCRIPT);
}

// Looks for the first dash of "<!--". Without it the script is not escaped, and the character is
// read again as plain script because it may itself be a "<".
TANSY_DECLARE_LEX_STATE(handle_script_escaped_start_state) {
  if (c == '-') {
    set_state(parser, TANSY_LEX_SCRIPT_ESCAPED_START_DASH);
    return emit_char(parser, c, output);
  }
  set_state(parser, TANSY_LEX_SCRIPT);
  tokenizer->_reconsume = true;
  return LEX_CONTINUE;
}

TANSY_DECLARE_LEX_STATE(handle_script_escaped_start_dash_state) {
  if (c == '-') {
    // The two dashes of the opening also count towards the closing, so "<!-->" is back in plain
    // script at its ">".
    set_state(parser, TANSY_LEX_SCRIPT_ESCAPED_DASH_DASH);
    return emit_char(parser, c, output);
  }
  set_state(parser, TANSY_LEX_SCRIPT);
  tokenizer->_reconsume = true;
  return LEX_CONTINUE;
}

// Escaped script text. An appropriate end tag still ends the element from here, and a "-" may
// begin the closing "-->".
TANSY_DECLARE_LEX_STATE(handle_script_escaped_state) {
  switch (c) {
    case '-':
      set_state(parser, TANSY_LEX_SCRIPT_ESCAPED_DASH);
      return emit_char(parser, c, output);
    case '<':
      return start_escaped_lt(parser);
    case '\0':
      return emit_replacement_for_null(parser, output);
    case -1:
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_IN_ESCAPED_SCRIPT);
      return emit_char(parser, c, output);
    default:
      return emit_char(parser, c, output);
  }
}

TANSY_DECLARE_LEX_STATE(handle_script_escaped_dash_state) {
  switch (c) {
    case '-':
      set_state(parser, TANSY_LEX_SCRIPT_ESCAPED_DASH_DASH);
      return emit_char(parser, c, output);
    case '<':
      return start_escaped_lt(parser);
    case '\0':
      return handle_escaped_dash_null(parser, output, TANSY_LEX_SCRIPT_ESCAPED);
    case -1:
      return handle_escaped_eof_to_data(parser);
    default:
      set_state(parser, TANSY_LEX_SCRIPT_ESCAPED);
      return emit_char(parser, c, output);
  }
}

// At least two dashes have been seen. More dashes keep this state, so "--->" ends the escape too,
// while in "-- >" the space cancels the run.
TANSY_DECLARE_LEX_STATE(handle_script_escaped_dash_dash_state) {
  switch (c) {
    case '-':
      return emit_char(parser, c, output);
    case '<':
      return start_escaped_lt(parser);
    case '>':
      set_state(parser, TANSY_LEX_SCRIPT);
      return emit_char(parser, c, output);
    case '\0':
      return handle_escaped_dash_null(parser, output, TANSY_LEX_SCRIPT_ESCAPED);
    case -1:
      return handle_escaped_eof_to_data(parser);
    default:
      set_state(parser, TANSY_LEX_SCRIPT_ESCAPED);
      return emit_char(parser, c, output);
  }
}

TANSY_DECLARE_LEX_STATE(handle_script_escaped_lt_state) {
  TANSY_ASSERT(!tokenizer->_script_data_buffer.length);
  if (is_alpha(c)) {
    TANSY_ASSERT(temporary_buffer_equals(parser, "<"));
    set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_START);
    append_char_to_temporary_buffer(parser, c);
    // The next state receives the word from its second letter on, so the first letter has to be
    // collected here.
    tansy_string_buffer_append_codepoint(parser, ascii_to_lower(c),
                                         &tokenizer->_script_data_buffer);
    return emit_temporary_buffer(parser, output);
  }
  return handle_lt(parser, tokenizer, c, output, TANSY_LEX_SCRIPT_ESCAPED_END_TAG_OPEN,
                   TANSY_LEX_SCRIPT_ESCAPED);
}

TANSY_DECLARE_LEX_STATE(handle_script_escaped_end_tag_open_state) {
  return handle_end_tag_open(parser, tokenizer, c, output, TANSY_LEX_SCRIPT_ESCAPED_END_TAG_NAME,
                             TANSY_LEX_SCRIPT_ESCAPED);
}

TANSY_DECLARE_LEX_STATE(handle_script_escaped_end_tag_name_state) {
  return handle_end_tag_name(parser, tokenizer, c, output, TANSY_LEX_SCRIPT_ESCAPED);
}

// Reads the word after "<" in escaped script: "script" raises the level to double-escaped, and
// another word leaves it at escaped.
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_start_state) {
  return handle_double_escape_boundary(parser, tokenizer, c, output,
                                       TANSY_LEX_SCRIPT_DOUBLE_ESCAPED, TANSY_LEX_SCRIPT_ESCAPED);
}

// No end tag is recognised at this level, so "<" is emitted directly and not held back. In
// <!--<script>x</script>--></script> the first end tag returns to escaped, "-->" returns to plain
// script, and the last end tag closes the element.
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_state) {
  switch (c) {
    case '-':
      set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_DASH);
      return emit_char(parser, c, output);
    case '<':
      set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_LT);
      return emit_char(parser, c, output);
    case '\0':
      return emit_replacement_for_null(parser, output);
    case -1:
      return handle_escaped_eof_to_data(parser);
    default:
      return emit_char(parser, c, output);
  }
}

TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_dash_state) {
  switch (c) {
    case '-':
      set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_DASH_DASH);
      return emit_char(parser, c, output);
    case '<':
      set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_LT);
      return emit_char(parser, c, output);
    case '\0':
      return handle_escaped_dash_null(parser, output, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED);
    case -1:
      return handle_escaped_eof_to_data(parser);
    default:
      set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED);
      return emit_char(parser, c, output);
  }
}

// As in the escaped state, ">" after two dashes returns to plain script, so "-->" leaves both
// levels in one step.
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_dash_dash_state) {
  switch (c) {
    case '-':
      return emit_char(parser, c, output);
    case '<':
      set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_LT);
      return emit_char(parser, c, output);
    case '>':
      set_state(parser, TANSY_LEX_SCRIPT);
      return emit_char(parser, c, output);
    case '\0':
      return handle_escaped_dash_null(parser, output, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED);
    case -1:
      return handle_escaped_eof_to_data(parser);
    default:
      set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED);
      return emit_char(parser, c, output);
  }
}

TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_lt_state) {
  if (c == '/') {
    set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_END);
    // The word that raised the level is still in the buffer. Without this clear, the closing word
    // would be added to it, giving "scriptscript", and would not match.
    tansy_string_buffer_clear(parser, &tokenizer->_script_data_buffer);
    return emit_char(parser, c, output);
  }
  // Without "/" this "<" is ordinary text; it was already emitted, so just the character after it
  // is read again.
  set_state(parser, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED);
  tokenizer->_reconsume = true;
  return LEX_CONTINUE;
}

// Counterpart of the start state with the two levels swapped: "script" goes down to escaped, and
// another word stays in double-escaped.
TANSY_DECLARE_LEX_STATE(handle_script_double_escaped_end_state) {
  return handle_double_escape_boundary(parser, tokenizer, c, output, TANSY_LEX_SCRIPT_ESCAPED,
                                       TANSY_LEX_SCRIPT_DOUBLE_ESCAPED);
}

// Emits text up to "]]>" or end of input. A "]]" without ">" is text, and a null is passed on
// unchanged, unlike in RCDATA or script.
TANSY_DECLARE_LEX_STATE(handle_cdata_state) {
  if (c == -1 || utf8iterator_maybe_consume_match(&tokenizer->_input, "]]>", 3, true)) {
    // The closing "]]>" belongs to no token.
    tokenizer->_reconsume = true;
    // Moves the token start past the terminator. For "a]]>b" the next token then begins at b, and
    // its span does not include "]]>".
    tokenizer->_token_start = utf8iterator_get_char_pointer(&tokenizer->_input);
    utf8iterator_get_position(&tokenizer->_input, &tokenizer->_token_start_pos);
    set_state(parser, TANSY_LEX_DATA);
    tokenizer->_is_in_cdata = false;
    return LEX_CONTINUE;
  }
  return emit_char(parser, c, output);
}

}  // namespace tansy
