// Tag names and the case-insensitive name-to-tag lookup.
//
// The names and the lookup tables come from tag_table.generated.h (made by
// tools/gen_tag_table.py).  The lookup is a fixed perfect hash: three table
// reads give a key, the key names the only tag that can match, and one length
// test and one folded comparison confirm it.
#include "tag_table.generated.h"
#include "util.h"

namespace {

constexpr uint32_t kMaxKey = sizeof(tansy::kTansyTagMap) - 1;

constexpr uint8_t fold_byte(uint8_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

constexpr uint64_t tag_hash(const char* name, uint32_t length) {
  const uint8_t first = static_cast<uint8_t>(name[0]);
  const uint8_t last = static_cast<uint8_t>(name[length - 1]);
  uint64_t key = uint64_t{length} + tansy::asso_values[first] + tansy::asso_values[last];
  if (length >= 2) key += tansy::asso_values[static_cast<uint8_t>(name[1]) + 3];
  return key;
}

constexpr TansyTag lookup(const char* name, uint32_t length, const char* const* names) {
  if (length == 0) return TANSY_TAG_UNKNOWN;
  const uint64_t key = tag_hash(name, length);
  if (key > kMaxKey) return TANSY_TAG_UNKNOWN;
  const uint8_t candidate = tansy::kTansyTagMap[key];
  if (length != tansy::kTansyTagSizes[candidate]) return TANSY_TAG_UNKNOWN;
  const char* canonical = names[candidate];
  for (uint32_t i = 0; i < length; ++i) {
    if (fold_byte(static_cast<uint8_t>(name[i])) != fold_byte(static_cast<uint8_t>(canonical[i]))) {
      return TANSY_TAG_UNKNOWN;
    }
  }
  return static_cast<TansyTag>(candidate);
}

constexpr uint32_t const_length(const char* s) {
  uint32_t n = 0;
  while (s[n] != '\0') ++n;
  return n;
}

bool is_tag_name_end(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '/';
}

}  // namespace

extern "C" {

// The list is generated together with the hash tables that look names up.
constexpr const char* const kTansyTagNames[TANSY_TAG_LAST + 1] = {TANSY_TAG_NAME_LIST};

}  // extern "C"

namespace {

// The generated tables must agree with the name table: every name has its
// own length and hashes to its own slot.
constexpr bool tables_agree_with_names() {
  for (int tag = 0; tag <= TANSY_TAG_LAST; ++tag) {
    const uint32_t length = const_length(kTansyTagNames[tag]);
    if (tansy::kTansyTagSizes[tag] != length) return false;
    if (tag < TANSY_TAG_UNKNOWN && lookup(kTansyTagNames[tag], length, kTansyTagNames) != tag) {
      return false;
    }
  }
  return true;
}
static_assert(tables_agree_with_names(), "tag_table.generated.h is out of date");

}  // namespace

extern "C" {

const char* tansy_normalized_tagname(TansyTag tag) {
  TANSY_ASSERT(tag >= 0);
  TANSY_ASSERT(tag <= TANSY_TAG_LAST);
  return kTansyTagNames[tag];
}

TansyTag tansy_tagn_enum(const char* tagname, unsigned int length) {
  return lookup(tagname, length, kTansyTagNames);
}

TansyTag tansy_tag_enum(const char* tagname) {
  return tansy_tagn_enum(tagname, static_cast<unsigned int>(std::strlen(tagname)));
}

void tansy_tag_from_original_text(TansyStringPiece* text) {
  if (text->data == nullptr) return;
  TANSY_ASSERT(text->length >= 2);
  TANSY_ASSERT(text->data[0] == '<');
  TANSY_ASSERT(text->data[text->length - 1] == '>');
  if (text->data[1] == '/') {
    // End tag: drop "</" and ">" only.
    TANSY_ASSERT(text->length >= 3);
    text->data += 2;
    text->length -= 3;
    return;
  }
  // Start tag: drop "<" and ">", then stop at the first space or solidus.
  text->data += 1;
  text->length -= 2;
  for (size_t i = 0; i < text->length; ++i) {
    if (is_tag_name_end(text->data[i])) {
      text->length = i;
      return;
    }
  }
}

}  // extern "C"
