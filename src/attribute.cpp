// Attribute lookup and release.
#include "util.h"

extern "C" {

// Finds an attribute by linear search, ignoring ASCII case, so the first of several matching names
// wins; release frees both strings before the record through which they are reached.
TansyAttribute* tansy_get_attribute(const TansyVector* attributes, const char* name) {
  for (uint32_t i = 0; i < attributes->length; ++i) {
    TansyAttribute* attr = static_cast<TansyAttribute*>(attributes->data[i]);
    if (tansy::ascii_strcasecmp(attr->name, name) == 0) return attr;
  }
  return nullptr;
}

void tansy_destroy_attribute(TansyParser* parser, TansyAttribute* attribute) {
  tansy_parser_deallocate(parser, attribute->name);
  tansy_parser_deallocate(parser, attribute->value);
  tansy_parser_deallocate(parser, attribute);
}

}  // extern "C"
