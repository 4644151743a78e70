// Error messages and caret diagnostics: turn the error records that a parse
// leaves in its output into text for people.  Nothing in the parser calls
// these; they are offered to callers.  All text is appended to a caller's
// TansyStringBuffer through the parser context's memory hooks.
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "util.h"

namespace tansy {

// Appends text formatted from `format` to `output` and returns the number of
// bytes appended (the terminating NUL that vsnprintf writes is not counted).
// The text is formatted straight into the buffer's free space; when it does
// not fit, the buffer grows and the text is formatted again.
int print_message(TansyParser* parser, TansyStringBuffer* output, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

int print_message(TansyParser* parser, TansyStringBuffer* output, const char* format, ...) {
  va_list args;
  va_start(args, format);
  size_t remaining = output->capacity - output->length;
  char* free_space = output->data ? output->data + output->length : nullptr;
  int bytes_written = std::vsnprintf(free_space, remaining, format, args);
  va_end(args);
  if (bytes_written < 0) return 0;

  size_t needed = static_cast<size_t>(bytes_written);
  if (needed >= remaining) {
    // Room for the text and the NUL that vsnprintf always writes.
    tansy_string_buffer_reserve(parser, output->capacity + needed + 1, output);
    va_start(args, format);
    remaining = output->capacity - output->length;
    bytes_written = std::vsnprintf(output->data + output->length, remaining, format, args);
    va_end(args);
    if (bytes_written < 0) return 0;
    TANSY_ASSERT(static_cast<size_t>(bytes_written) < remaining);
  }
  output->length += static_cast<size_t>(bytes_written);
  return bytes_written;
}

namespace {

// Callers may hand in records whose kind fields hold values outside the
// enumerations; read them as plain integers so that such values are merely
// unknown rather than undefined.
template <typename Enum>
int raw_value(const Enum& field) {
  static_assert(sizeof(Enum) == sizeof(int));
  int value;
  std::memcpy(&value, &field, sizeof value);
  return value;
}

void append_bytes(TansyParser* parser, const char* data, size_t length, TansyStringBuffer* output) {
  TansyStringPiece piece = {data, length};
  tansy_string_buffer_append_string(parser, &piece, output);
}

void append_literal(TansyParser* parser, const char* text, TansyStringBuffer* output) {
  append_bytes(parser, text, std::strlen(text), output);
}

}  // namespace

// "  Currently open tags: html, body, p." from the error's copy of the stack
// of open elements, bottom first.
void print_tag_stack(TansyParser* parser, const TansyParserError* error,
                     TansyStringBuffer* output) {
  append_literal(parser, "  Currently open tags: ", output);
  for (uint32_t i = 0; i < error->tag_stack.length; ++i) {
    if (i > 0) append_literal(parser, ", ", output);
    auto tag = static_cast<TansyTag>(reinterpret_cast<uintptr_t>(error->tag_stack.data[i]));
    append_literal(parser, tansy_normalized_tagname(tag), output);
  }
  append_literal(parser, ".", output);
}

// The message body of a tree-builder error, chosen from the insertion mode
// and the type of the token being handled.
void handle_parser_error(TansyParser* parser, const TansyParserError* error,
                         TansyStringBuffer* output) {
  int input_type = raw_value(error->input_type);
  if (raw_value(error->parser_state) == TANSY_INSERTION_MODE_INITIAL &&
      input_type != TANSY_TOKEN_DOCTYPE) {
    append_literal(parser, "The doctype must be the first token in the document", output);
    return;
  }
  switch (input_type) {
    case TANSY_TOKEN_DOCTYPE:
      append_literal(parser, "This is not a legal doctype", output);
      return;
    case TANSY_TOKEN_COMMENT:
      // The tree builder never records an error for a comment token.
      TANSY_ASSERT(0);
      return;
    case TANSY_TOKEN_WHITESPACE:
    case TANSY_TOKEN_CHARACTER:
    case TANSY_TOKEN_CDATA:
      append_literal(parser, "Character tokens aren't legal here", output);
      return;
    case TANSY_TOKEN_NULL:
      append_literal(parser, "Null bytes are not allowed in HTML5", output);
      return;
    case TANSY_TOKEN_EOF:
      append_literal(parser, "Premature end of file", output);
      print_tag_stack(parser, error, output);
      return;
    case TANSY_TOKEN_START_TAG:
    case TANSY_TOKEN_END_TAG:
      append_literal(parser, "That tag isn't allowed here", output);
      print_tag_stack(parser, error, output);
      return;
  }
  // Unknown token types give an empty message body.
}

// Start of the line holding `error_location`: just after the nearest LF
// before it, or `source` when there is none.  The byte at `error_location`
// itself is not looked at, so an error located on an LF belongs to the line
// that LF ends.  `first_nul` receives the first NUL byte between the line's
// start and the error, or null when there is none.
const char* find_last_newline(const char* source, const char* error_location,
                              const char** first_nul) {
  TANSY_ASSERT(error_location >= source);
  *first_nul = nullptr;
  const char* c = error_location;
  while (c > source) {
    --c;
    if (*c == '\n') return c + 1;
    if (*c == '\0') *first_nul = c;
  }
  return source;
}

}  // namespace tansy

extern "C" {

void tansy_error_to_string(TansyParser* parser, const TansyError* error,
                           TansyStringBuffer* output) {
  using tansy::print_message;
  print_message(parser, output, "@%u:%u: ", static_cast<unsigned>(error->position.line),
                static_cast<unsigned>(error->position.column));
  switch (tansy::raw_value(error->type)) {
    case TANSY_ERR_UTF8_INVALID:
      print_message(parser, output, "Invalid UTF8 character 0x%x",
                    static_cast<unsigned>(error->v.codepoint & 0xffffffffu));
      break;
    case TANSY_ERR_UTF8_TRUNCATED:
      print_message(parser, output, "Input stream ends with a truncated UTF8 character 0x%x",
                    static_cast<unsigned>(error->v.codepoint & 0xffffffffu));
      break;
    case TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS:
      print_message(parser, output, "No digits after &# in numeric character reference");
      break;
    case TANSY_ERR_NUMERIC_CHAR_REF_WITHOUT_SEMICOLON:
      print_message(parser, output,
                    "The numeric character reference &#%d should be followed by a semicolon",
                    static_cast<int>(static_cast<int32_t>(error->v.codepoint & 0xffffffffu)));
      break;
    case TANSY_ERR_NUMERIC_CHAR_REF_INVALID:
      print_message(parser, output,
                    "The numeric character reference &#%d; encodes an invalid unicode codepoint",
                    static_cast<int>(static_cast<int32_t>(error->v.codepoint & 0xffffffffu)));
      break;
    case TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON:
    case TANSY_ERR_NAMED_CHAR_REF_INVALID: {
      const char* text = error->v.text.data ? error->v.text.data : "";
      int length = error->v.text.data ? static_cast<int>(error->v.text.length) : 0;
      if (error->type == TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON) {
        print_message(parser, output,
                      "The named character reference &%.*s should be followed by a semicolon",
                      length, text);
      } else {
        print_message(parser, output,
                      "The named character reference &%.*s; is not a valid entity name", length,
                      text);
      }
      break;
    }
    case TANSY_ERR_DUPLICATE_ATTRIBUTE: {
      const TansyDuplicateAttrError* dup = &error->v.duplicate_attr;
      print_message(parser, output, "Attribute %s occurs multiple times, at positions %u and %u",
                    dup->name ? dup->name : "", static_cast<unsigned>(dup->original_index),
                    static_cast<unsigned>(dup->new_index));
      break;
    }
    case TANSY_ERR_PARSER:
    case TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG:
      tansy::handle_parser_error(parser, &error->v.parser, output);
      break;
    default:
      print_message(parser, output, "Tokenizer error with an unimplemented error message");
      break;
  }
  tansy::append_literal(parser, ".", output);
}

// The message, then the source line holding the error, then a caret under
// the error's column:
//
//   @3:5: That tag isn't allowed here  Currently open tags: html, body..
//   <p><b>x</b>
//       ^
//
// `source_text` must be the NUL-terminated text the error points into.  An
// error points into it exactly when its location lies `position.offset`
// bytes after the start of the text, as every error of a parse of that text
// does.  Any other error (one from another buffer, or without a location)
// gets the message line alone, and nothing of the text is read.  Only the
// error's line is read, so the cost does not grow with the text before it.
// A NUL byte on the line before the error ends the line printed.
void tansy_caret_diagnostic_to_string(TansyParser* parser, const TansyError* error,
                                      const char* source_text, TansyStringBuffer* output) {
  tansy_error_to_string(parser, error, output);

  const char* error_location = error->original_text;
  if (!source_text || !error_location || error_location < source_text ||
      static_cast<size_t>(error_location - source_text) != error->position.offset) {
    tansy::append_literal(parser, "\n", output);
    return;
  }

  const char* first_nul;
  const char* line_start = tansy::find_last_newline(source_text, error_location, &first_nul);
  const char* line_end = first_nul;
  if (!line_end) {
    line_end = error_location;
    while (*line_end != '\n' && *line_end != '\0') ++line_end;
  }

  tansy::append_literal(parser, "\n", output);
  tansy::append_bytes(parser, line_start, static_cast<size_t>(line_end - line_start), output);
  tansy::append_literal(parser, "\n", output);

  size_t num_spaces = error->position.column > 1 ? error->position.column - 1 : 0;
  tansy_string_buffer_reserve(parser, output->length + num_spaces, output);
  if (num_spaces > 0) std::memset(output->data + output->length, ' ', num_spaces);
  output->length += num_spaces;
  tansy::append_literal(parser, "^\n", output);
}

void tansy_print_caret_diagnostic(TansyParser* parser, const TansyError* error,
                                  const char* source_text) {
  TansyStringBuffer text;
  tansy_string_buffer_init(parser, &text);
  tansy_caret_diagnostic_to_string(parser, error, source_text, &text);
  std::printf("%.*s", static_cast<int>(text.length), text.data);
  tansy_string_buffer_destroy(parser, &text);
}

}  // extern "C"
