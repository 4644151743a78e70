// Tag and attribute states, and the helpers that build the tag in progress
// with the source spans and positions of its attribute names and values.
#include "error.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace tansy {
namespace {

// Turns the characters of a tag into a start or end tag token. start_new_tag opens the tag; names
// and values then collect in one shared buffer, which a finish function stores and empties before
// the next piece begins. The buffer's start point is kept beside it, so that a stored name or
// value gets its source span as well as its text. The tag leaves through emit_current_tag at ">"
// or abandon_current_tag at end of input, and both leave the state as start_new_tag needs it. A
// handler that sets _reconsume passes the same character on to the next state.
inline bool is_alpha(int c) { return is_ascii_alpha(c); }

inline bool is_lexer_space(int c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }

inline void set_state(TansyParser* parser, TansyTokenizerEnum state) {
  tansy_tokenizer_set_state(parser, state);
}

inline TansyTagState* tag_state_of(TansyParser* parser) {
  return &parser->_tokenizer_state->_tag_state;
}

// Tag and attribute names go through here, so they compare without regard to case; characters of
// values are appended as written.
inline void append_lower(TansyParser* parser, int c) {
  append_char_to_tag_buffer(parser, ascii_to_lower(c), true);
}

void destroy_tag_attributes(TansyParser* parser, TansyTagState* tag_state) {
  for (uint32_t i = 0; i < tag_state->_attributes.length; ++i) {
    tansy_destroy_attribute(parser, static_cast<TansyAttribute*>(tag_state->_attributes.data[i]));
  }
  tansy_vector_destroy(parser, &tag_state->_attributes);
  // start_new_tag asserts that no attribute array is left over, so the vector has to be emptied
  // and not just freed.
  tag_state->_attributes = kTansyEmptyVector;
}

void release_tag_buffer(TansyParser* parser, TansyTagState* tag_state) {
  tansy_string_buffer_destroy(parser, &tag_state->_buffer);
  tag_state->_buffer.data = nullptr;
  tag_state->_buffer.length = 0;
  tag_state->_buffer.capacity = 0;
}

// End of input inside a tag: the tag is dropped and the data state emits the
// end-of-file token, whose span then covers the abandoned text.
LexStepResult abandon_at_eof(TansyParser* parser, TansyErrorType error) {
  tokenizer_add_parse_error(parser, error);
  set_state(parser, TANSY_LEX_DATA);
  abandon_current_tag(parser);
  return LEX_CONTINUE;
}

// Shared body of the two quoted value states. Spaces, ">" and the other kind of quote are plain
// text here: title="a>b" gives the value a>b.
LexStepResult handle_attr_value_quoted(TansyParser* parser, TansyTokenizerState* tokenizer,
                                       int c, int quote, TansyTokenizerEnum this_state,
                                       TansyErrorType eof_error) {
  // The value is not stored yet. The next state does that once the cursor has passed the quote, so
  // that the span includes it.
  if (c == quote) {
    set_state(parser, TANSY_LEX_AFTER_ATTR_VALUE_QUOTED);
    return LEX_CONTINUE;
  }
  switch (c) {
    case '&':
      // Three value states share the reference state, so the one to return to is saved first.
      tokenizer->_tag_state._attr_value_state = this_state;
      set_state(parser, TANSY_LEX_CHAR_REF_IN_ATTR_VALUE);
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      // The start point stays at the opening quote, here and in the default case; passing true
      // would move it to the first character of the value.
      append_char_to_tag_buffer(parser, kUtf8ReplacementChar, false);
      return LEX_CONTINUE;
    case -1:
      tokenizer_add_parse_error(parser, eof_error);
      set_state(parser, TANSY_LEX_DATA);
      abandon_current_tag(parser);
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
    default:
      append_char_to_tag_buffer(parser, c, false);
      return LEX_CONTINUE;
  }
}

}  // namespace

// Marks the current character as the start of the piece being collected. Pointer and position are
// taken together because copy_over_original_tag_text later returns both for the same spot.
void reset_tag_buffer_start_point(TansyParser* parser) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  utf8iterator_get_position(&tokenizer->_input, &tokenizer->_tag_state._start_pos);
  tokenizer->_tag_state._original_text = utf8iterator_get_char_pointer(&tokenizer->_input);
}

// Appends to the piece in progress. With reset_if_empty the first character also sets the start
// point, which suits names and unquoted values. The length is tested before the append, while the
// buffer can still be empty.
void append_char_to_tag_buffer(TansyParser* parser, int codepoint, bool reset_if_empty) {
  TansyStringBuffer* buffer = &tag_state_of(parser)->_buffer;
  if (buffer->length == 0 && reset_if_empty) reset_tag_buffer_start_point(parser);
  tansy_string_buffer_append_codepoint(parser, codepoint, buffer);
}

// Drops the collected text and starts an empty piece at the current character. That start is
// provisional: the first append of a name or unquoted value moves it, past the spaces in between
// for example.
void reinitialize_tag_buffer(TansyParser* parser) {
  TansyTagState* tag_state = tag_state_of(parser);
  tansy_string_buffer_destroy(parser, &tag_state->_buffer);
  tansy_string_buffer_init(parser, &tag_state->_buffer);
  reset_tag_buffer_start_point(parser);
}

// Gives the span from the start point up to, but not including, the current character. In <a
// b="x"> the name b covers offsets 3 to 4 and its value 5 to 8, so the value's source text
// includes both quotes although the value itself is x.
void copy_over_original_tag_text(TansyParser* parser, TansyStringPiece* original_text,
                                 TansySourcePosition* start_pos, TansySourcePosition* end_pos) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  TansyTagState* tag_state = &tokenizer->_tag_state;
  const char* end = utf8iterator_get_char_pointer(&tokenizer->_input);
  original_text->data = tag_state->_original_text;
  original_text->length = static_cast<size_t>(end - tag_state->_original_text);
  // A carriage return just before the cursor is left out: for b, CR, LF with the cursor on the LF,
  // the length goes from 2 to 1. The length is tested first so that end[-1] lies inside the span.
  if (original_text->length > 0 && end[-1] == '\r') --original_text->length;
  *start_pos = tag_state->_start_pos;
  utf8iterator_get_position(&tokenizer->_input, end_pos);
}

// Begins a tag at its first letter, which must be the current character. The letter is stored here
// because the name state starts with the character after it. The buffer is initialised without
// freeing an old one, so the previous tag must have been emitted or abandoned.
void start_new_tag(TansyParser* parser, bool is_start_tag) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  TansyTagState* tag_state = &tokenizer->_tag_state;
  const int c = utf8iterator_current(&tokenizer->_input);
  TANSY_ASSERT(is_alpha(c));
  tansy_string_buffer_init(parser, &tag_state->_buffer);
  reset_tag_buffer_start_point(parser);
  tansy_string_buffer_append_codepoint(parser, ascii_to_lower(c), &tag_state->_buffer);
  TANSY_ASSERT(tag_state->_attributes.data == NULL);
  tansy_vector_init(parser, 1, &tag_state->_attributes);
  // A tag that ended right after a repeated name, such as <a x x>, leaves this flag set.
  tag_state->_drop_next_attr_value = false;
  tag_state->_is_start_tag = is_start_tag;
  tag_state->_is_self_closing = false;
}

// Resolves the collected name to its enum and empties the buffer for the first attribute name. The
// text is gone afterwards, so is_appropriate_end_tag has to be called before this.
void finish_tag_name(TansyParser* parser) {
  TansyTagState* tag_state = tag_state_of(parser);
  tag_state->_tag =
      tansy_tagn_enum(tag_state->_buffer.data, static_cast<unsigned int>(tag_state->_buffer.length));
  reinitialize_tag_buffer(parser);
}

// Adds the collected name as a new attribute, or drops it if the tag already has that name. The
// attribute is complete at once, so a name without "=" needs no further step;
// finish_attribute_value replaces the value if one follows.
void finish_attribute_name(TansyParser* parser) {
  TansyTagState* tag_state = tag_state_of(parser);
  // Clears a drop left by a repeated name that had no value. In <a x x y=1> the second x sets the
  // flag, and without this line y would lose its 1.
  tag_state->_drop_next_attr_value = false;
  TANSY_ASSERT(tag_state->_attributes.data);
  TANSY_ASSERT(tag_state->_attributes.capacity);

  const TansyStringBuffer& name = tag_state->_buffer;
  TansyVector* attributes = &tag_state->_attributes;
  for (uint32_t i = 0; i < attributes->length; ++i) {
    const TansyAttribute* attr = static_cast<const TansyAttribute*>(attributes->data[i]);
    // strlen gives the full length because the states replace U+0000 before it reaches the buffer.
    // Comparing lengths first keeps memcmp within both strings.
    if (std::strlen(attr->name) == name.length &&
        (name.length == 0 || std::memcmp(attr->name, name.data, name.length) == 0)) {
      // A repeated name: keep the first attribute, drop this one and its value.
      TansyError* error = tansy_add_error(parser);
      // There may be no error record to fill in; the repeated attribute is dropped either way.
      if (error) {
        error->type = TANSY_ERR_DUPLICATE_ATTRIBUTE;
        error->position = tag_state->_start_pos;
        error->original_text = tag_state->_original_text;
        error->v.duplicate_attr.name = tansy_string_buffer_to_string(parser, &name);
        // Both indexes count kept attributes: in <a x=1 y=2 x=3> the second x reports 0 as the
        // original and 2, the slot it would have taken, as the new one.
        error->v.duplicate_attr.original_index = i;
        error->v.duplicate_attr.new_index = attributes->length;
      }
      reinitialize_tag_buffer(parser);
      // A value may still follow, and without the flag it would overwrite that of the last kept
      // attribute.
      tag_state->_drop_next_attr_value = true;
      return;
    }
  }

  TansyAttribute* attr = allocate<TansyAttribute>(parser);
  attr->attr_namespace = TANSY_ATTR_NAMESPACE_NONE;
  attr->name = tansy_string_buffer_to_string(parser, &name);
  copy_over_original_tag_text(parser, &attr->original_name, &attr->name_start, &attr->name_end);
  // Comes from the parser's allocator because finish_attribute_value hands it to
  // tansy_parser_deallocate when a real value arrives.
  attr->value = tansy_copy_stringz(parser, "");
  // Until a value is read, its span is that of the name.
  attr->original_value = attr->original_name;
  attr->value_start = attr->name_start;
  attr->value_end = attr->name_end;
  tansy_vector_add(parser, attr, attributes);
  reinitialize_tag_buffer(parser);
}

// Stores the collected text as the value of the last attribute in the list, which is the one whose
// name was finished just before. After a repeated name the last entry is some earlier attribute,
// so the drop flag has to be tested first.
void finish_attribute_value(TansyParser* parser) {
  TansyTagState* tag_state = tag_state_of(parser);
  if (tag_state->_drop_next_attr_value) {
    tag_state->_drop_next_attr_value = false;
    reinitialize_tag_buffer(parser);
    return;
  }
  TANSY_ASSERT(tag_state->_attributes.length > 0);
  TansyAttribute* attr =
      static_cast<TansyAttribute*>(tag_state->_attributes.data[tag_state->_attributes.length - 1]);
  tansy_parser_deallocate(parser, attr->value);
  attr->value = tansy_string_buffer_to_string(parser, &tag_state->_buffer);
  // Has to come before the buffer is reinitialised, since that moves the start point.
  copy_over_original_tag_text(parser, &attr->original_value, &attr->value_start,
                              &attr->value_end);
  reinitialize_tag_buffer(parser);
}

// Throws away the unfinished tag with its attributes and text. Apart from end of input, this
// serves the text states when a tentative end tag turns out to be text.
void abandon_current_tag(TansyParser* parser) {
  TansyTagState* tag_state = tag_state_of(parser);
  destroy_tag_attributes(parser, tag_state);
  release_tag_buffer(parser, tag_state);
  tansy_debug("Abandoning current tag.\n");
}

// Moves the finished tag into the token. The current character must be the closing ">", as the
// checks at the end demand, and finish_tag_name must have set _tag.
LexStepResult emit_current_tag(TansyParser* parser, TansyToken* output) {
  TansyTokenizerState* tokenizer = parser->_tokenizer_state;
  TansyTagState* tag_state = &tokenizer->_tag_state;
  if (tag_state->_is_start_tag) {
    output->type = TANSY_TOKEN_START_TAG;
    output->v.start_tag.tag = tag_state->_tag;
    output->v.start_tag.attributes = tag_state->_attributes;
    output->v.start_tag.is_self_closing = tag_state->_is_self_closing;
    // Remembered for is_appropriate_end_tag, which decides whether a later end tag closes the text
    // content.
    tag_state->_last_start_tag = tag_state->_tag;
    // The token now owns the attribute array. Emptying our copy of the vector keeps a later
    // cleanup from freeing that array again.
    tag_state->_attributes = kTansyEmptyVector;
    tansy_debug("Emitted start tag %s.\n", tansy_normalized_tagname(tag_state->_tag));
  } else {
    output->type = TANSY_TOKEN_END_TAG;
    output->v.end_tag = tag_state->_tag;
    // End tags carry no attributes.
    destroy_tag_attributes(parser, tag_state);
    tansy_debug("Emitted end tag %s.\n", tansy_normalized_tagname(tag_state->_tag));
  }
  release_tag_buffer(parser, tag_state);
  finish_token(tokenizer, output);
  tansy_debug("Original text = %.*s.\n", static_cast<int>(output->original_text.length),
              output->original_text.data);
  TANSY_ASSERT(output->original_text.length >= 2);
  TANSY_ASSERT(output->original_text.data[0] == '<');
  TANSY_ASSERT(output->original_text.data[output->original_text.length - 1] == '>');
  return LEX_EMITTED;
}

// Tells whether the end-tag name collected so far matches the last emitted start tag. It looks up
// the buffer itself because _tag still holds an older tag until finish_tag_name runs.
bool is_appropriate_end_tag(TansyParser* parser) {
  TansyTagState* tag_state = tag_state_of(parser);
  TANSY_ASSERT(!tag_state->_is_start_tag);
  if (tag_state->_last_start_tag == TANSY_TAG_LAST) return false;
  return tag_state->_last_start_tag ==
         tansy_tagn_enum(tag_state->_buffer.data, static_cast<unsigned int>(tag_state->_buffer.length));
}

// State after "<". The temporary buffer keeps that character until the next one shows what it
// opens, so a stray "<", as in "a < b", can still be emitted as text.
TANSY_DECLARE_LEX_STATE(handle_tag_open_state) {
  TANSY_ASSERT(temporary_buffer_equals(parser, "<"));
  switch (c) {
    case '/':
      set_state(parser, TANSY_LEX_END_TAG_OPEN);
      append_char_to_temporary_buffer(parser, '/');
      return LEX_CONTINUE;
    case '?':
      set_state(parser, TANSY_LEX_BOGUS_COMMENT);
      // The "<" is not part of the comment but the "?" is: the text for <?x> begins with "?".
      clear_temporary_buffer(parser);
      append_char_to_temporary_buffer(parser, '?');
      tokenizer_add_parse_error(parser, TANSY_ERR_TAG_OPEN_QUESTION_MARK);
      return LEX_CONTINUE;
    case '!':
      set_state(parser, TANSY_LEX_MARKUP_DECLARATION);
      clear_temporary_buffer(parser);
      return LEX_CONTINUE;
    default:
      if (is_alpha(c)) {
        set_state(parser, TANSY_LEX_TAG_NAME);
        start_new_tag(parser, true);
        return LEX_CONTINUE;
      }
      tokenizer_add_parse_error(parser, TANSY_ERR_TAG_OPEN_INVALID);
      set_state(parser, TANSY_LEX_DATA);
      // The result of this call is not returned, because the caller has to learn of the error too.
      emit_temporary_buffer(parser, output);
      return LEX_EMITTED_WITH_ERROR;
  }
}

// State after "</". A letter starts an end tag and end of input turns both characters into text.
// Other characters except ">" start a bogus comment, so the comment for </3> begins with "3".
TANSY_DECLARE_LEX_STATE(handle_end_tag_open_state) {
  TANSY_ASSERT(temporary_buffer_equals(parser, "</"));
  switch (c) {
    case -1:
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_AFTER_END_TAG_OPEN);
      set_state(parser, TANSY_LEX_DATA);
      return emit_temporary_buffer(parser, output);
    case '>':
      // "</>" produces no token; its text goes to the next token's span.
      tokenizer_add_parse_error(parser, TANSY_ERR_END_TAG_EMPTY);
      set_state(parser, TANSY_LEX_DATA);
      return LEX_CONTINUE;
    default:
      if (is_alpha(c)) {
        set_state(parser, TANSY_LEX_TAG_NAME);
        start_new_tag(parser, false);
        return LEX_CONTINUE;
      }
      tokenizer_add_parse_error(parser, TANSY_ERR_END_TAG_INVALID);
      set_state(parser, TANSY_LEX_BOGUS_COMMENT);
      clear_temporary_buffer(parser);
      // The character begins the comment text; U+0000 is replaced there as
      // everywhere else in a bogus comment, so it cannot cut the text short.
      append_char_to_temporary_buffer(parser, c == '\0' ? kUtf8ReplacementChar : c);
      return LEX_CONTINUE;
  }
}

// Collects the name up to a space, "/" or ">". Those three exits call finish_tag_name first,
// because emission reads _tag and an attribute name needs an empty buffer.
TANSY_DECLARE_LEX_STATE(handle_tag_name_state) {
  switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
      finish_tag_name(parser);
      set_state(parser, TANSY_LEX_BEFORE_ATTR_NAME);
      return LEX_CONTINUE;
    case '/':
      finish_tag_name(parser);
      set_state(parser, TANSY_LEX_SELF_CLOSING_START_TAG);
      return LEX_CONTINUE;
    case '>':
      finish_tag_name(parser);
      set_state(parser, TANSY_LEX_DATA);
      return emit_current_tag(parser, output);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      append_char_to_tag_buffer(parser, kUtf8ReplacementChar, true);
      return LEX_CONTINUE;
    case -1:
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_IN_TAG_NAME);
      abandon_current_tag(parser);
      set_state(parser, TANSY_LEX_DATA);
      return LEX_CONTINUE;
    default:
      append_lower(parser, c);
      return LEX_CONTINUE;
  }
}

// Skips spaces and starts the next name at the first character that is not a delimiter. No name or
// value is pending here, so "/" and ">" act without a finish call.
TANSY_DECLARE_LEX_STATE(handle_before_attr_name_state) {
  switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
      return LEX_CONTINUE;
    case '/':
      set_state(parser, TANSY_LEX_SELF_CLOSING_START_TAG);
      return LEX_CONTINUE;
    case '>':
      set_state(parser, TANSY_LEX_DATA);
      return emit_current_tag(parser, output);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      set_state(parser, TANSY_LEX_ATTR_NAME);
      append_char_to_tag_buffer(parser, kUtf8ReplacementChar, true);
      return LEX_CONTINUE;
    case -1:
      return abandon_at_eof(parser, TANSY_ERR_EOF_IN_ATTR_NAME);
    case '"':
    case '\'':
    case '<':
    // With no name before it, "=" becomes the first character of one: <a =b=c> gives an attribute
    // named "=b" with the value "c".
    case '=':
      tokenizer_add_parse_error(parser, TANSY_ERR_ATTR_NAME_INVALID);
      [[fallthrough]];
    default:
      set_state(parser, TANSY_LEX_ATTR_NAME);
      append_lower(parser, c);
      return LEX_CONTINUE;
  }
}

// Collects an attribute name. The name is finished before the tag is emitted, otherwise <a b>
// would lose b.
TANSY_DECLARE_LEX_STATE(handle_attr_name_state) {
  switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
      finish_attribute_name(parser);
      set_state(parser, TANSY_LEX_AFTER_ATTR_NAME);
      return LEX_CONTINUE;
    case '/':
      finish_attribute_name(parser);
      set_state(parser, TANSY_LEX_SELF_CLOSING_START_TAG);
      return LEX_CONTINUE;
    case '=':
      finish_attribute_name(parser);
      set_state(parser, TANSY_LEX_BEFORE_ATTR_VALUE);
      return LEX_CONTINUE;
    case '>':
      finish_attribute_name(parser);
      set_state(parser, TANSY_LEX_DATA);
      return emit_current_tag(parser, output);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      append_char_to_tag_buffer(parser, kUtf8ReplacementChar, true);
      return LEX_CONTINUE;
    case -1:
      set_state(parser, TANSY_LEX_DATA);
      abandon_current_tag(parser);
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_IN_ATTR_NAME);
      return LEX_CONTINUE;
    case '"':
    case '\'':
    case '<':
      tokenizer_add_parse_error(parser, TANSY_ERR_ATTR_NAME_INVALID);
      [[fallthrough]];
    default:
      append_lower(parser, c);
      return LEX_CONTINUE;
  }
}

// The name is already stored, and this state waits to see whether "=" follows. So <a b = c> gives
// b a value, while <a b c> gives two attributes.
TANSY_DECLARE_LEX_STATE(handle_after_attr_name_state) {
  switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
      return LEX_CONTINUE;
    case '/':
      set_state(parser, TANSY_LEX_SELF_CLOSING_START_TAG);
      return LEX_CONTINUE;
    case '=':
      set_state(parser, TANSY_LEX_BEFORE_ATTR_VALUE);
      return LEX_CONTINUE;
    case '>':
      set_state(parser, TANSY_LEX_DATA);
      return emit_current_tag(parser, output);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      set_state(parser, TANSY_LEX_ATTR_NAME);
      append_char_to_tag_buffer(parser, kUtf8ReplacementChar, true);
      return LEX_CONTINUE;
    case -1:
      return abandon_at_eof(parser, TANSY_ERR_EOF_IN_ATTR_NAME);
    case '"':
    case '\'':
    case '<':
      tokenizer_add_parse_error(parser, TANSY_ERR_ATTR_NAME_INVALID);
      [[fallthrough]];
    default:
      // A new attribute begins; the previous one keeps its empty value.
      set_state(parser, TANSY_LEX_ATTR_NAME);
      append_lower(parser, c);
      return LEX_CONTINUE;
  }
}

// Waits after "=" for the first character of the value, which decides how the value is delimited.
TANSY_DECLARE_LEX_STATE(handle_before_attr_value_state) {
  switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
      return LEX_CONTINUE;
    case '"':
      set_state(parser, TANSY_LEX_ATTR_VALUE_DOUBLE_QUOTED);
      // The span starts at the quote itself, so an empty quoted value still has a span of two
      // characters.
      reset_tag_buffer_start_point(parser);
      return LEX_CONTINUE;
    case '\'':
      set_state(parser, TANSY_LEX_ATTR_VALUE_SINGLE_QUOTED);
      reset_tag_buffer_start_point(parser);
      return LEX_CONTINUE;
    case '&':
      set_state(parser, TANSY_LEX_ATTR_VALUE_UNQUOTED);
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
    case '>':
      tokenizer_add_parse_error(parser, TANSY_ERR_ATTR_VALUE_MISSING);
      set_state(parser, TANSY_LEX_DATA);
      emit_current_tag(parser, output);
      return LEX_EMITTED_WITH_ERROR;
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      set_state(parser, TANSY_LEX_ATTR_VALUE_UNQUOTED);
      append_char_to_tag_buffer(parser, kUtf8ReplacementChar, true);
      return LEX_CONTINUE;
    case -1:
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_IN_UNQUOTED_VALUE);
      set_state(parser, TANSY_LEX_DATA);
      abandon_current_tag(parser);
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
    case '<':
    case '=':
    case '`':
      tokenizer_add_parse_error(parser, TANSY_ERR_ATTR_VALUE_INVALID);
      [[fallthrough]];
    // A "/" lands here too, so <a b=/> gives b the value "/" and the tag is not self-closing.
    default:
      set_state(parser, TANSY_LEX_ATTR_VALUE_UNQUOTED);
      append_char_to_tag_buffer(parser, c, true);
      return LEX_CONTINUE;
  }
}

TANSY_DECLARE_LEX_STATE(handle_attr_value_double_quoted_state) {
  return handle_attr_value_quoted(parser, tokenizer, c, '"', TANSY_LEX_ATTR_VALUE_DOUBLE_QUOTED,
                                  TANSY_ERR_EOF_IN_DOUBLE_QUOTED_VALUE);
}

TANSY_DECLARE_LEX_STATE(handle_attr_value_single_quoted_state) {
  return handle_attr_value_quoted(parser, tokenizer, c, '\'', TANSY_LEX_ATTR_VALUE_SINGLE_QUOTED,
                                  TANSY_ERR_EOF_IN_SINGLE_QUOTED_VALUE);
}

// Collects an unquoted value up to a space or ">". Quotes, "<", "=" and "`" are reported but kept:
// b=c=d gives the value c=d.
TANSY_DECLARE_LEX_STATE(handle_attr_value_unquoted_state) {
  switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
      set_state(parser, TANSY_LEX_BEFORE_ATTR_NAME);
      finish_attribute_value(parser);
      return LEX_CONTINUE;
    case '&':
      tokenizer->_tag_state._attr_value_state = TANSY_LEX_ATTR_VALUE_UNQUOTED;
      set_state(parser, TANSY_LEX_CHAR_REF_IN_ATTR_VALUE);
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
    case '>':
      set_state(parser, TANSY_LEX_DATA);
      // Has to come before emission, which hands the attribute list to the token.
      finish_attribute_value(parser);
      return emit_current_tag(parser, output);
    case '\0':
      tokenizer_add_parse_error(parser, TANSY_ERR_NULL_CHARACTER);
      append_char_to_tag_buffer(parser, kUtf8ReplacementChar, true);
      return LEX_CONTINUE;
    case -1:
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_IN_UNQUOTED_VALUE);
      set_state(parser, TANSY_LEX_DATA);
      tokenizer->_reconsume = true;
      abandon_current_tag(parser);
      return LEX_CONTINUE;
    case '"':
    case '\'':
    case '<':
    case '=':
    case '`':
      tokenizer_add_parse_error(parser, TANSY_ERR_ATTR_VALUE_INVALID);
      [[fallthrough]];
    default:
      append_char_to_tag_buffer(parser, c, true);
      return LEX_CONTINUE;
  }
}

// Reads one character reference inside a value, appends what it stands for and returns to the
// state saved in _attr_value_state. The saved state also fixes allowed_char, the character that
// ends the value there.
TANSY_DECLARE_LEX_STATE(handle_char_ref_in_attr_value_state) {
  TansyTagState* tag_state = &tokenizer->_tag_state;
  int allowed_char;
  bool is_unquoted;
  switch (tag_state->_attr_value_state) {
    case TANSY_LEX_ATTR_VALUE_DOUBLE_QUOTED:
      allowed_char = '"';
      is_unquoted = false;
      break;
    case TANSY_LEX_ATTR_VALUE_SINGLE_QUOTED:
      allowed_char = '\'';
      is_unquoted = false;
      break;
    case TANSY_LEX_ATTR_VALUE_UNQUOTED:
      allowed_char = '>';
      is_unquoted = true;
      break;
    default:
      TANSY_ASSERT(0);
      return LEX_CONTINUE;
  }
  // An unquoted value that starts with a reference starts at its "&", so
  // that the value's span covers the reference as written.
  if (is_unquoted && tag_state->_buffer.length == 0) reset_tag_buffer_start_point(parser);

  CharRefCodepoints char_ref;
  // Moves the cursor when it finds a reference, so the start point has to be set before this call.
  // For b=&amp;c the span must begin at "&" and not at "c".
  consume_char_ref(parser, &tokenizer->_input, allowed_char, true, &char_ref);
  if (char_ref.first == kTansyNoChar) {
    // No reference: "&" is text, and the driver moves past it.
    append_char_to_tag_buffer(parser, '&', false);
  } else {
    // The cursor already stands after the reference.
    tokenizer->_reconsume = true;
    append_char_to_tag_buffer(parser, char_ref.first, false);
    if (char_ref.second != kTansyNoChar) {
      append_char_to_tag_buffer(parser, char_ref.second, false);
    }
  }
  // The value is not finished here, since text or another reference may follow, as in
  // "a&lt;b&gt;".
  set_state(parser, tag_state->_attr_value_state);
  return LEX_CONTINUE;
}

// Reached one character after the closing quote, with the value still in the buffer. It is stored
// before the switch because emission gives the list away and the next name reuses the buffer.
TANSY_DECLARE_LEX_STATE(handle_after_attr_value_quoted_state) {
  // The value's span ends just after its closing quote.
  finish_attribute_value(parser);
  switch (c) {
    case '\t':
    case '\n':
    case '\f':
    case ' ':
      set_state(parser, TANSY_LEX_BEFORE_ATTR_NAME);
      return LEX_CONTINUE;
    case '/':
      set_state(parser, TANSY_LEX_SELF_CLOSING_START_TAG);
      return LEX_CONTINUE;
    case '>':
      set_state(parser, TANSY_LEX_DATA);
      return emit_current_tag(parser, output);
    case -1:
      tokenizer_add_parse_error(parser, TANSY_ERR_EOF_AFTER_QUOTED_VALUE);
      set_state(parser, TANSY_LEX_DATA);
      abandon_current_tag(parser);
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
    default:
      tokenizer_add_parse_error(parser, TANSY_ERR_NO_SPACE_AFTER_QUOTED_VALUE);
      set_state(parser, TANSY_LEX_BEFORE_ATTR_NAME);
      // The character may start the next name: <a b="1"c="2"> reports the error and still gets
      // both attributes.
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
  }
}

// State after "/" within a tag. The tag is self-closing if ">" comes directly after it; in <a / b>
// the slash is reported and skipped, and b becomes an attribute.
TANSY_DECLARE_LEX_STATE(handle_self_closing_start_tag_state) {
  switch (c) {
    case '>':
      set_state(parser, TANSY_LEX_DATA);
      tokenizer->_tag_state._is_self_closing = true;
      return emit_current_tag(parser, output);
    case -1:
      return abandon_at_eof(parser, TANSY_ERR_EOF_AFTER_SOLIDUS);
    default:
      tokenizer_add_parse_error(parser, TANSY_ERR_SOLIDUS_NOT_CLOSING);
      set_state(parser, TANSY_LEX_BEFORE_ATTR_NAME);
      tokenizer->_reconsume = true;
      return LEX_CONTINUE;
  }
}

}  // namespace tansy
