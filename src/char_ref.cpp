// Character references.
// (Placeholder; the decoder is being written.)
#include "util.h"

extern "C" {
const int kTansyNoChar = -1;
bool consume_char_ref(TansyParser* parser, Utf8Iterator* input, int additional_allowed_char,
                      bool is_in_attribute, CharRefCodepoints* output) {
  output->first = kTansyNoChar;
  output->second = kTansyNoChar;
  return true;
}
}
