// The UTF-8 input iterator.
// (Placeholder; the decoder is being written.)
#include "util.h"

extern "C" {
const int kUtf8ReplacementChar = 0xFFFD;
void utf8iterator_init(TansyParser* parser, const char* source, size_t source_length,
                       Utf8Iterator* iter) {
  iter->_start = source;
  iter->_end = source + source_length;
  iter->_current = -1;
  iter->_width = 0;
  iter->_pos = {1, 1, 0};
  iter->_parser = parser;
}
void utf8iterator_next(Utf8Iterator* iter) {}
int utf8iterator_current(const Utf8Iterator* iter) { return iter->_current; }
void utf8iterator_get_position(const Utf8Iterator* iter, TansySourcePosition* output) {
  *output = iter->_pos;
}
const char* utf8iterator_get_char_pointer(const Utf8Iterator* iter) { return iter->_start; }
const char* utf8iterator_get_end_pointer(const Utf8Iterator* iter) { return iter->_end; }
bool utf8iterator_maybe_consume_match(Utf8Iterator* iter, const char* prefix, size_t length,
                                      bool case_sensitive) {
  return false;
}
void utf8iterator_mark(Utf8Iterator* iter) {}
void utf8iterator_reset(Utf8Iterator* iter) {}
void utf8iterator_fill_error_at_mark(Utf8Iterator* iter, TansyError* error) {}
bool utf8_is_invalid_code_point(int c) { return false; }
}
