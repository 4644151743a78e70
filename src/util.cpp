// Allocation through the option hooks, the trace hook and small helpers.
#include "util.h"

#include <cstdio>
#include <cstdlib>

namespace tansy {

void assertion_failed(const char* text, const char* file, int line) {
  std::fprintf(stderr, "tansy: internal invariant failed: %s (%s:%d)\n", text, file, line);
  std::abort();
}

int ascii_strcasecmp(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int ca = ascii_to_lower(static_cast<unsigned char>(*a));
    int cb = ascii_to_lower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int ascii_strncasecmp(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    int ca = ascii_to_lower(static_cast<unsigned char>(a[i]));
    int cb = ascii_to_lower(static_cast<unsigned char>(b[i]));
    if (ca != cb || ca == 0) return ca - cb;
  }
  return 0;
}

}  // namespace tansy

namespace {

// The library has no path for a failed allocation, so the default hook ends
// the process at once rather than hand back a null block to be written to.
void* malloc_wrapper(void* /*userdata*/, size_t size) {
  void* block = std::malloc(size);
  if (!block && size > 0) {
    std::fputs("tansy: out of memory\n", stderr);
    std::abort();
  }
  return block;
}
void free_wrapper(void* /*userdata*/, void* ptr) { std::free(ptr); }

}  // namespace

extern "C" {

const TansyOptions kTansyDefaultOptions = {
    &malloc_wrapper,
    &free_wrapper,
    nullptr,
    8,
    false,
    -1,
    TANSY_TAG_LAST,
    TANSY_NAMESPACE_HTML,
};

const TansyVector kTansyEmptyVector = {nullptr, 0, 0};
const TansyStringPiece kTansyEmptyString = {nullptr, 0};
const TansySourcePosition kTansyEmptySourcePosition = {0, 0, 0};

void* tansy_parser_allocate(TansyParser* parser, size_t size) {
  return parser->_options->allocator(parser->_options->userdata, size);
}

void tansy_parser_deallocate(TansyParser* parser, void* ptr) {
  parser->_options->deallocator(parser->_options->userdata, ptr);
}

char* tansy_copy_stringz(TansyParser* parser, const char* str) {
  size_t size = std::strlen(str) + 1;
  char* copy = static_cast<char*>(tansy_parser_allocate(parser, size));
  std::memcpy(copy, str, size);
  return copy;
}

void tansy_debug(const char* /*format*/, ...) {
  // Trace output is discarded.
}

}  // extern "C"
