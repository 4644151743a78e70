// Character references: decodes the text after an "&" in text content,
// RCDATA or an attribute value into one or two code points, recording the
// parse errors that malformed references call for.
//
// Numeric references (&#169; &#x1F600;) are decoded here directly. Named
// references are looked up in a trie generated from the standard name table
// (char_ref_table.generated.h, written by tools/gen_char_refs.py).
#include <cstdint>

#include "char_ref_table.generated.h"
#include "util.h"

extern "C" {
const int kTansyNoChar = -1;
}

namespace tansy {
namespace {

struct CharReplacement {
  int from;
  int to;
};

// Numeric references to these values are errors and produce the second
// column: mostly the Windows-1252 meaning of the C1 control range. The six
// that map to themselves are errors all the same.
constexpr CharReplacement kCharReplacements[] = {
    {0x00, 0xFFFD}, {0x0D, 0x000D}, {0x80, 0x20AC}, {0x81, 0x0081}, {0x82, 0x201A},
    {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020}, {0x87, 0x2021},
    {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
    {0x8D, 0x008D}, {0x8E, 0x017D}, {0x8F, 0x008F}, {0x90, 0x0090}, {0x91, 0x2018},
    {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022}, {0x96, 0x2013},
    {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
    {0x9C, 0x0153}, {0x9D, 0x009D}, {0x9E, 0x017E}, {0x9F, 0x0178}, {-1, -1},
};
static_assert(sizeof(kCharReplacements) / sizeof(kCharReplacements[0]) == 35,
              "34 replacements and the terminating pair");

// Digit runs are accumulated in 64 bits and saturate here, so that no run of
// digits, however long, can wrap around into a valid code point. Every value
// that fits a signed 32-bit int is kept exactly (it is also the error payload).
constexpr int64_t kNumericValueCap = INT32_MAX;
constexpr int kMaxCodepoint = 0x10FFFF;

int parse_digit(int c, bool allow_hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (allow_hex) {
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  }
  return -1;
}

// A new error record placed at the iterator's mark (the "&"), or null when
// the error limit has been reached.
TansyError* add_error_at_mark(TansyParser* parser, Utf8Iterator* input, TansyErrorType type) {
  TansyError* error = tansy_add_error(parser);
  if (!error) return nullptr;
  utf8iterator_fill_error_at_mark(input, error);
  error->type = type;
  return error;
}

void add_codepoint_error(TansyParser* parser, Utf8Iterator* input, TansyErrorType type,
                         int codepoint) {
  TansyError* error = add_error_at_mark(parser, input, type);
  if (!error) return;
  error->v.codepoint = static_cast<uint64_t>(static_cast<int64_t>(codepoint));
}

void add_text_error(TansyParser* parser, Utf8Iterator* input, TansyErrorType type,
                    const char* text, size_t length) {
  TansyError* error = add_error_at_mark(parser, input, type);
  if (!error) return;
  error->v.text.data = text;
  error->v.text.length = length;
}

struct NamedMatch {
  size_t length;     // bytes of the matched name, its ";" included; 0 for no match
  uint32_t packed;   // entry of kPackedCodepoints
  bool has_semicolon;
};

// Longest name in the table that is a prefix of [begin, end). Each byte is
// read once; the scan stops at the first byte that continues no name, or at
// the ";" that completes one. The last legacy name passed on the way (a
// name without ";") is remembered and wins when no longer name completes.
NamedMatch match_named_ref(const char* begin, const char* end) {
  using namespace char_ref_table;
  NamedMatch best = {0, 0, false};
  int state = 0;
  for (const char* p = begin; p != end; ++p) {
    const char byte = *p;
    if (byte == ';') {
      const uint16_t value = kValues[state];
      if (value != 0) {
        best.length = static_cast<size_t>(p - begin) + 1;
        best.packed = kPackedCodepoints[(value & ~kLegacyFlag) - 1];
        best.has_semicolon = true;
      }
      break;
    }
    // Children of `state` are contiguous and sorted by label.
    int lo = kFirstChild[state];
    int hi = kFirstChild[state + 1];
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (static_cast<unsigned char>(kLabels[mid]) < static_cast<unsigned char>(byte)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    if (lo == kFirstChild[state + 1] || kLabels[lo] != byte) break;
    state = lo;
    const uint16_t value = kValues[state];
    if (value & kLegacyFlag) {
      best.length = static_cast<size_t>(p - begin) + 1;
      best.packed = kPackedCodepoints[(value & ~kLegacyFlag) - 1];
      best.has_semicolon = false;
    }
  }
  return best;
}

bool consume_named_ref(TansyParser* parser, Utf8Iterator* input, bool is_in_attribute,
                       CharRefCodepoints* output) {
  TANSY_ASSERT(output->first == kTansyNoChar);
  const char* start = utf8iterator_get_char_pointer(input);
  const char* end = utf8iterator_get_end_pointer(input);
  const NamedMatch match = match_named_ref(start, end);

  if (match.length == 0) {
    // Not a reference. A run of letters and digits closed by ";" looks like
    // one, though, and is reported.
    int c = utf8iterator_current(input);
    while (is_ascii_alpha(c) || is_ascii_digit(c)) {
      utf8iterator_next(input);
      c = utf8iterator_current(input);
    }
    if (c == ';') {
      const size_t length = static_cast<size_t>(utf8iterator_get_char_pointer(input) - start);
      add_text_error(parser, input, TANSY_ERR_NAMED_CHAR_REF_INVALID, start, length);
      utf8iterator_reset(input);
      return false;
    }
    utf8iterator_reset(input);
    return true;
  }

  bool no_error = true;
  if (!match.has_semicolon) {
    // In an attribute value a legacy name followed by "=" or a letter or
    // digit is left as text (so URLs such as ?a=1&copy=2 survive).
    if (is_in_attribute && start + match.length < end) {
      const int next = static_cast<unsigned char>(start[match.length]);
      if (next == '=' || is_ascii_alpha(next) || is_ascii_digit(next)) {
        output->first = kTansyNoChar;
        output->second = kTansyNoChar;
        utf8iterator_reset(input);
        return true;
      }
    }
    add_text_error(parser, input, TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON, start,
                   match.length);
    no_error = false;
  }

  using namespace char_ref_table;
  output->first = static_cast<int>(match.packed & kFirstMask);
  output->second = kSecondCodepoints[match.packed >> kSecondShift];
  TANSY_ASSERT(output->first != kTansyNoChar);
  const bool consumed = utf8iterator_maybe_consume_match(input, start, match.length, true);
  TANSY_ASSERT(consumed);
  return no_error;
}

}  // namespace
}  // namespace tansy

extern "C" {

bool consume_char_ref(TansyParser* parser, Utf8Iterator* input, int additional_allowed_char,
                      bool is_in_attribute, CharRefCodepoints* output) {
  using namespace tansy;
  utf8iterator_mark(input);
  utf8iterator_next(input);
  int c = utf8iterator_current(input);
  output->first = kTansyNoChar;
  output->second = kTansyNoChar;

  if (c == additional_allowed_char) {
    utf8iterator_reset(input);
    return true;
  }
  switch (c) {
    case -1:
    case '\t':
    case '\n':
    case '\f':
    case ' ':
    case '&':
    case '<':
      utf8iterator_reset(input);
      return true;
    case '#':
      break;
    default:
      return consume_named_ref(parser, input, is_in_attribute, output);
  }

  // Numeric reference.
  utf8iterator_next(input);
  c = utf8iterator_current(input);
  const bool is_hex = c == 'x' || c == 'X';
  if (is_hex) {
    utf8iterator_next(input);
    c = utf8iterator_current(input);
  }
  const int base = is_hex ? 16 : 10;
  int digit = parse_digit(c, is_hex);
  if (digit == -1) {
    add_error_at_mark(parser, input, TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS);
    utf8iterator_reset(input);
    return false;
  }
  int64_t value = 0;
  do {
    value = value * base + digit;
    if (value > kNumericValueCap) value = kNumericValueCap;
    utf8iterator_next(input);
    digit = parse_digit(utf8iterator_current(input), is_hex);
  } while (digit != -1);
  const int codepoint = static_cast<int>(value);

  bool no_error = true;
  if (utf8iterator_current(input) == ';') {
    utf8iterator_next(input);
  } else {
    add_codepoint_error(parser, input, TANSY_ERR_NUMERIC_CHAR_REF_WITHOUT_SEMICOLON, codepoint);
    no_error = false;
  }

  for (const CharReplacement* r = kCharReplacements; r->from != -1; ++r) {
    if (r->from == codepoint) {
      add_codepoint_error(parser, input, TANSY_ERR_NUMERIC_CHAR_REF_INVALID, codepoint);
      output->first = r->to;
      return false;
    }
  }
  if ((codepoint >= 0xD800 && codepoint <= 0xDFFF) || codepoint > kMaxCodepoint) {
    add_codepoint_error(parser, input, TANSY_ERR_NUMERIC_CHAR_REF_INVALID, codepoint);
    output->first = kUtf8ReplacementChar;
    return false;
  }
  if (utf8_is_invalid_code_point(codepoint)) {
    add_codepoint_error(parser, input, TANSY_ERR_NUMERIC_CHAR_REF_INVALID, codepoint);
    output->first = codepoint;
    return false;
  }
  output->first = codepoint;
  return no_error;
}

}  // extern "C"
