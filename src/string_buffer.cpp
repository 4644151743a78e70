// TansyStringBuffer: owned growable bytes, filled with UTF-8.
#include "util.h"

namespace {

constexpr size_t kDefaultStringBufferSize = 5;

// Ensures room for the extra bytes beyond the current length. Growing moves the contents to a new
// block and frees the old one, so pointers into the buffer do not survive it.
void maybe_resize_string_buffer(TansyParser* parser, size_t additional_chars,
                                TansyStringBuffer* buffer) {
  size_t new_length = buffer->length + additional_chars;
  if (buffer->capacity >= new_length) return;
  // A zeroed record (capacity 0) would never grow by doubling; start it at
  // the size an initialised buffer has.
  size_t new_capacity = buffer->capacity > 0 ? buffer->capacity : kDefaultStringBufferSize;
  // Capacity 5 with 4 bytes used and 8 more wanted needs 12, so it goes 5, 10, 20. A zeroed record
  // needing 3 bytes stops at 5.
  while (new_capacity == buffer->capacity || new_capacity < new_length) {
    new_capacity *= 2;
  }
  char* new_data = static_cast<char*>(tansy_parser_allocate(parser, new_capacity));
  if (buffer->length > 0) std::memcpy(new_data, buffer->data, buffer->length);
  tansy_parser_deallocate(parser, buffer->data);
  buffer->data = new_data;
  buffer->capacity = new_capacity;
}

}  // namespace

extern "C" {

// Overwrites the data pointer without freeing it, so it is meant for a record that owns no block.
void tansy_string_buffer_init(TansyParser* parser, TansyStringBuffer* output) {
  output->data = static_cast<char*>(tansy_parser_allocate(parser, kDefaultStringBufferSize));
  output->length = 0;
  output->capacity = kDefaultStringBufferSize;
}

// The minimum is a total capacity, not an amount to add; the length is subtracted because the
// helper adds it back.
void tansy_string_buffer_reserve(TansyParser* parser, size_t min_capacity,
                                 TansyStringBuffer* output) {
  if (min_capacity <= output->length) return;
  maybe_resize_string_buffer(parser, min_capacity - output->length, output);
}

// Here num_bytes counts the continuation bytes after the lead byte. U+00E9 has one: the lead is
// 0xC0 | 3 = 0xC3, and the low six bits give 0xA9.
void tansy_string_buffer_append_codepoint(TansyParser* parser, int c, TansyStringBuffer* output) {
  int num_bytes;
  int prefix;
  if (c <= 0x7f) {
    num_bytes = 0;
    prefix = 0;
  } else if (c <= 0x7ff) {
    num_bytes = 1;
    prefix = 0xc0;
  } else if (c <= 0xffff) {
    num_bytes = 2;
    prefix = 0xe0;
  } else {
    num_bytes = 3;
    prefix = 0xf0;
  }
  maybe_resize_string_buffer(parser, static_cast<size_t>(num_bytes) + 1, output);
  output->data[output->length++] = static_cast<char>(prefix | (c >> (num_bytes * 6)));
  for (int i = num_bytes - 1; i >= 0; --i) {
    output->data[output->length++] = static_cast<char>(0x80 | (0x3f & (c >> (i * 6))));
  }
}

// The source must not lie inside the output's own data, since growing frees that block before the
// copy. No terminator is added.
void tansy_string_buffer_append_string(TansyParser* parser, const TansyStringPiece* str,
                                       TansyStringBuffer* output) {
  maybe_resize_string_buffer(parser, str->length, output);
  if (str->length > 0) std::memcpy(output->data + output->length, str->data, str->length);
  output->length += str->length;
}

// The extra byte holds the terminator, which the buffer itself does not keep. The caller owns the
// copy, so the buffer can be reused.
char* tansy_string_buffer_to_string(TansyParser* parser, const TansyStringBuffer* input) {
  char* buffer = static_cast<char*>(tansy_parser_allocate(parser, input->length + 1));
  if (input->length > 0) std::memcpy(buffer, input->data, input->length);
  buffer[input->length] = '\0';
  return buffer;
}

// Keeps the block and its capacity, so the next run of text can fill it without allocating.
void tansy_string_buffer_clear(TansyParser* /*parser*/, TansyStringBuffer* input) {
  input->length = 0;
}

// Length and capacity keep their old values, so the record needs initialising before it is used
// again.
void tansy_string_buffer_destroy(TansyParser* parser, TansyStringBuffer* buffer) {
  tansy_parser_deallocate(parser, buffer->data);
}

}  // extern "C"
