// The UTF-8 input iterator: decodes one code point at a time, tracks line,
// column and byte offset, folds CR and CR LF into LF, and replaces malformed
// or disallowed input with U+FFFD while recording an error.
#include <array>
#include <cstdint>

#include "util.h"

namespace {

// Table-driven UTF-8 decoding automaton (Bjoern Hoehrmann's "Flexible and
// Economical UTF-8 Decoder", the variant whose states are pre-multiplied by
// 12).  The first 256 entries give each byte's character class; the next 108
// give the transitions, 12 entries (one per class) for each of 9 states.
//
// Character classes:
//   0  00..7F  one-byte sequence        1  80..8F  continuation
//   9  90..9F  continuation             7  A0..BF  continuation
//   8  C0, C1, F5..FF  never valid      2  C2..DF  lead of two
//   10 E0      lead of three (A0..BF next, rejects overlong forms)
//   3  E1..EC, EE, EF  lead of three    4  ED  lead of three (80..9F next,
//                                              rejects encoded surrogates)
//   11 F0      lead of four (90..BF next, rejects overlong forms)
//   6  F1..F3  lead of four             5  F4  lead of four (80..8F next,
//                                              rejects values above U+10FFFF)
// States: 0 accept, 12 reject, 24 one continuation left, 36 two left,
// 48 after E0, 60 after ED, 72 after F0, 84 three left, 96 after F4.
constexpr int kAccept = 0;
constexpr int kReject = 12;

constexpr uint8_t byte_class(int b) {
  if (b <= 0x7F) return 0;
  if (b <= 0x8F) return 1;
  if (b <= 0x9F) return 9;
  if (b <= 0xBF) return 7;
  if (b <= 0xC1) return 8;
  if (b <= 0xDF) return 2;
  if (b == 0xE0) return 10;
  if (b == 0xED) return 4;
  if (b <= 0xEF) return 3;
  if (b == 0xF0) return 11;
  if (b <= 0xF3) return 6;
  if (b == 0xF4) return 5;
  return 8;
}

constexpr bool is_continuation_class(int cls) { return cls == 1 || cls == 7 || cls == 9; }

constexpr uint8_t transition(int state, int cls) {
  switch (state) {
    case 0:
      switch (cls) {
        case 0: return 0;
        case 2: return 24;
        case 3: return 36;
        case 4: return 60;
        case 5: return 96;
        case 6: return 84;
        case 10: return 48;
        case 11: return 72;
        default: return kReject;
      }
    case 24: return is_continuation_class(cls) ? 0 : kReject;
    case 36: return is_continuation_class(cls) ? 24 : kReject;
    case 48: return cls == 7 ? 24 : kReject;
    case 60: return (cls == 1 || cls == 9) ? 24 : kReject;
    case 72: return (cls == 7 || cls == 9) ? 36 : kReject;
    case 84: return is_continuation_class(cls) ? 36 : kReject;
    case 96: return cls == 1 ? 36 : kReject;
    default: return kReject;
  }
}

constexpr std::array<uint8_t, 364> make_utf8d() {
  std::array<uint8_t, 364> table{};
  for (int b = 0; b < 256; ++b) table[b] = byte_class(b);
  for (int state = 0; state < 108; state += 12) {
    for (int cls = 0; cls < 12; ++cls) table[256 + state + cls] = transition(state, cls);
  }
  return table;
}

constexpr std::array<uint8_t, 364> utf8d = make_utf8d();

static_assert(utf8d[0xC0] == 8 && utf8d[0xED] == 4 && utf8d[0xF4] == 5 && utf8d[0xFF] == 8);
static_assert(utf8d[256 + 0 + 2] == 24 && utf8d[256 + 24 + 9] == 0 && utf8d[256 + 96 + 1] == 36);
static_assert(utf8d[256 + 12 + 0] == kReject);

// Records a decoding error for the `_width` bytes at `_start`.
void add_error(Utf8Iterator* iter, TansyErrorType type) {
  TansyError* error = tansy_add_error(iter->_parser);
  if (!error) return;
  error->type = type;
  error->position = iter->_pos;
  error->original_text = iter->_start;
  uint64_t bytes = 0;
  for (int i = 0; i < iter->_width; ++i) {
    bytes = (bytes << 8) | static_cast<unsigned char>(iter->_start[i]);
  }
  error->v.codepoint = bytes;
}

// Decodes the code point at `_start` into `_current` and `_width`.
void read_char(Utf8Iterator* iter) {
  if (iter->_start >= iter->_end) {
    iter->_current = -1;
    iter->_width = 0;
    return;
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(iter->_start);
  const ptrdiff_t available = iter->_end - iter->_start;
  uint32_t code_point = 0;
  uint32_t state = kAccept;
  for (ptrdiff_t i = 0;; ++i) {
    const uint32_t byte = bytes[i];
    const uint32_t type = utf8d[byte];
    code_point = (i == 0) ? ((0xFFu >> type) & byte) : ((code_point << 6) | (byte & 0x3Fu));
    state = utf8d[256 + state + type];
    if (state == kAccept) {
      iter->_width = static_cast<int>(i + 1);
      break;
    }
    if (state == kReject) {
      // The rejected byte starts the next sequence unless it came first.
      iter->_current = kUtf8ReplacementChar;
      iter->_width = i == 0 ? 1 : static_cast<int>(i);
      add_error(iter, TANSY_ERR_UTF8_INVALID);
      return;
    }
    if (i + 1 == available) {
      iter->_current = kUtf8ReplacementChar;
      iter->_width = static_cast<int>(available);
      add_error(iter, TANSY_ERR_UTF8_TRUNCATED);
      return;
    }
  }

  if (code_point == '\r') {
    TANSY_ASSERT(iter->_width == 1);
    code_point = '\n';
    if (iter->_start + 1 < iter->_end && iter->_start[1] == '\n') {
      // CR LF: stand on the LF; the line and column stay those of the CR.
      ++iter->_start;
      ++iter->_pos.offset;
    }
  }

  if (utf8_is_invalid_code_point(static_cast<int>(code_point))) {
    iter->_current = kUtf8ReplacementChar;
    add_error(iter, TANSY_ERR_UTF8_INVALID);
  } else {
    iter->_current = static_cast<int>(code_point);
  }
}

// The tab stop from the options; values below 1 count as 1 so that the
// column computation never divides by zero.
unsigned tab_stop_of(const Utf8Iterator* iter) {
  int tab_stop = iter->_parser->_options->tab_stop;
  return tab_stop < 1 ? 1u : static_cast<unsigned>(tab_stop);
}

}  // namespace

extern "C" {

const int kUtf8ReplacementChar = 0xFFFD;

bool utf8_is_invalid_code_point(int c) {
  return (c >= 0x1 && c <= 0x8) || c == 0xB || (c >= 0xE && c <= 0x1F) ||
         (c >= 0x7F && c <= 0x9F) || (c >= 0xFDD0 && c <= 0xFDEF) ||
         (c >= 0 && ((c & 0xFFFF) == 0xFFFE || (c & 0xFFFF) == 0xFFFF));
}

void utf8iterator_init(TansyParser* parser, const char* source, size_t source_length,
                       Utf8Iterator* iter) {
  iter->_start = source;
  iter->_mark = source;
  iter->_end = source + source_length;
  iter->_current = -1;
  iter->_width = 0;
  iter->_pos = {1, 1, 0};
  iter->_mark_pos = iter->_pos;
  iter->_parser = parser;
  read_char(iter);
}

void utf8iterator_next(Utf8Iterator* iter) {
  iter->_pos.offset += static_cast<uint32_t>(iter->_width);
  if (iter->_current == '\n') {
    ++iter->_pos.line;
    iter->_pos.column = 1;
  } else if (iter->_current == '\t') {
    const unsigned tab_stop = tab_stop_of(iter);
    iter->_pos.column = tab_stop * (iter->_pos.column / tab_stop + 1);
  } else if (iter->_current != -1) {
    ++iter->_pos.column;
  }
  iter->_start += iter->_width;
  read_char(iter);
}

int utf8iterator_current(const Utf8Iterator* iter) { return iter->_current; }

void utf8iterator_get_position(const Utf8Iterator* iter, TansySourcePosition* output) {
  *output = iter->_pos;
}

const char* utf8iterator_get_char_pointer(const Utf8Iterator* iter) { return iter->_start; }

const char* utf8iterator_get_end_pointer(const Utf8Iterator* iter) { return iter->_end; }

bool utf8iterator_maybe_consume_match(Utf8Iterator* iter, const char* prefix, size_t length,
                                      bool case_sensitive) {
  if (static_cast<size_t>(iter->_end - iter->_start) < length) return false;
  const bool matched = case_sensitive
                           ? std::memcmp(iter->_start, prefix, length) == 0
                           : tansy::ascii_strncasecmp(iter->_start, prefix, length) == 0;
  if (!matched) return false;
  // Every prefix is ASCII, so each byte is one code point.
  for (size_t i = 0; i < length; ++i) utf8iterator_next(iter);
  return true;
}

void utf8iterator_mark(Utf8Iterator* iter) {
  iter->_mark = iter->_start;
  iter->_mark_pos = iter->_pos;
}

void utf8iterator_reset(Utf8Iterator* iter) {
  iter->_start = iter->_mark;
  iter->_pos = iter->_mark_pos;
  read_char(iter);
}

void utf8iterator_fill_error_at_mark(Utf8Iterator* iter, TansyError* error) {
  error->position = iter->_mark_pos;
  error->original_text = iter->_mark;
}

}  // extern "C"
