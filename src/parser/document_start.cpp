// Document-start insertion modes: initial, before html, before head, in head,
// in head noscript, after head, and the text mode.
// (Placeholder bodies; the full rules are being written.)
#include "parser/parser.h"
#include "util.h"

namespace tansy {

bool attribute_matches(const TansyVector* attributes, const char* name, const char* value) {
  const TansyAttribute* attr = tansy_get_attribute(attributes, name);
  return attr && ascii_strcasecmp(attr->value, value) == 0;
}

bool attribute_matches_case_sensitive(const TansyVector* attributes, const char* name,
                                      const char* value) {
  const TansyAttribute* attr = tansy_get_attribute(attributes, name);
  return attr && std::strcmp(attr->value, value) == 0;
}

bool run_generic_parsing_algorithm(TansyParser* parser, TansyToken* token,
                                   TansyTokenizerEnum lexer_state) {
  insert_element_from_token(parser, token);
  tansy_tokenizer_set_state(parser, lexer_state);
  parser->_parser_state->_original_insertion_mode = parser->_parser_state->_insertion_mode;
  parser->_parser_state->_insertion_mode = TANSY_INSERTION_MODE_TEXT;
  return true;
}

bool handle_initial(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_before_html(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_before_head(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_head(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_head_noscript(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_after_head(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_text(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

}  // namespace tansy
