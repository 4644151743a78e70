// Internal helpers shared by every module: assertions, typed allocation
// through the option hooks, and small character-class tests.
#ifndef TANSY_SRC_UTIL_H
#define TANSY_SRC_UTIL_H

#include <tansy/tansy.h>

#include <cstddef>
#include <cstring>

namespace tansy {

// Internal consistency checks stay on in every build: no input can trip them,
// and stopping is safer than carrying on with a corrupted tree.
[[noreturn]] void assertion_failed(const char* text, const char* file, int line);

}  // namespace tansy

#define TANSY_ASSERT(cond) \
  ((cond) ? static_cast<void>(0) : ::tansy::assertion_failed(#cond, __FILE__, __LINE__))

namespace tansy {

// Allocates room for `count` objects of type T through the parser's hooks.
// The memory is not initialised.
template <typename T>
inline T* allocate(TansyParser* parser, size_t count = 1) {
  return static_cast<T*>(tansy_parser_allocate(parser, sizeof(T) * count));
}

inline bool is_ascii_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool is_ascii_digit(int c) { return c >= '0' && c <= '9'; }
inline bool is_ascii_upper(int c) { return c >= 'A' && c <= 'Z'; }
inline int ascii_to_lower(int c) { return is_ascii_upper(c) ? c + ('a' - 'A') : c; }

// Tab, line feed, form feed, carriage return and space.
inline bool is_html_space(int c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// ASCII case-insensitive comparison of NUL-terminated strings.
int ascii_strcasecmp(const char* a, const char* b);
// ASCII case-insensitive comparison of at most n bytes.
int ascii_strncasecmp(const char* a, const char* b, size_t n);

// A detached node's index within its parent.
constexpr size_t kDetachedIndex = static_cast<size_t>(-1);

inline TansyParseFlags add_flags(TansyParseFlags flags, unsigned bits) {
  return static_cast<TansyParseFlags>(static_cast<unsigned>(flags) | bits);
}

// Releases `node` and its whole subtree, iteratively.
void destroy_node(TansyParser* parser, TansyNode* node);

}  // namespace tansy

#endif  // TANSY_SRC_UTIL_H
