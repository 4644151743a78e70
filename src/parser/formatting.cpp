// Active formatting elements and the adoption agency algorithm.
// (Placeholder bodies; the full rules are being written.)
#include "parser/parser.h"
#include "util.h"

namespace tansy {

TansyNode kActiveFormattingScopeMarker = {};

void add_formatting_element(TansyParser* parser, TansyNode* node) {
  tansy_vector_add(parser, node, &parser->_parser_state->_active_formatting_elements);
}

void clear_active_formatting_elements(TansyParser* parser) {
  TansyVector* list = &parser->_parser_state->_active_formatting_elements;
  while (list->length > 0) {
    if (tansy_vector_pop(parser, list) == &kActiveFormattingScopeMarker) break;
  }
}

void reconstruct_active_formatting_elements(TansyParser* parser) {}

bool find_last_anchor_index(TansyParser* parser, int* anchor_index) { return false; }

bool adoption_agency_algorithm(TansyParser* parser, TansyToken* token, TansyTag subject) {
  return true;
}

}  // namespace tansy
