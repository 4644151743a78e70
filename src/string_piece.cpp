// TansyStringPiece: non-owning byte spans.
#include "util.h"

extern "C" {

bool tansy_string_equals(const TansyStringPiece* str1, const TansyStringPiece* str2) {
  // The length test comes first, so memcmp reads only as many bytes as both spans hold. Two empty
  // spans are equal whatever their data pointers are.
  return str1->length == str2->length &&
         (str1->length == 0 || std::memcmp(str1->data, str2->data, str1->length) == 0);
}

bool tansy_string_equals_ignore_case(const TansyStringPiece* str1, const TansyStringPiece* str2) {
  return str1->length == str2->length &&
         tansy::ascii_strncasecmp(str1->data, str2->data, str1->length) == 0;
}

void tansy_string_copy(TansyParser* parser, TansyStringPiece* dest, const TansyStringPiece* source) {
  dest->length = source->length;
  // The copy has exactly length bytes and no terminating zero, so readers must go by dest->length.
  char* buffer = static_cast<char*>(tansy_parser_allocate(parser, source->length));
  if (source->length > 0) std::memcpy(buffer, source->data, source->length);
  dest->data = buffer;
}

}  // extern "C"
