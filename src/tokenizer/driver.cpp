// Lexer driver.
// (Placeholder; the lexer is being written.)
#include "tokenizer/tokenizer.h"
#include "util.h"

extern "C" {
const TansyStringPiece kScriptTag = {"script", 6};
void tansy_tokenizer_state_init(TansyParser* parser, const char* text, size_t text_length) {
  TansyTokenizerState* t = tansy::allocate<TansyTokenizerState>(parser);
  std::memset(t, 0, sizeof(*t));
  parser->_tokenizer_state = t;
  utf8iterator_init(parser, text, text_length, &t->_input);
}
void tansy_tokenizer_state_destroy(TansyParser* parser) {
  tansy_parser_deallocate(parser, parser->_tokenizer_state);
}
void tansy_tokenizer_set_state(TansyParser* parser, TansyTokenizerEnum state) {
  parser->_tokenizer_state->_state = state;
}
void tansy_tokenizer_set_is_current_node_foreign(TansyParser* parser, bool is_foreign) {
  parser->_tokenizer_state->_is_current_node_foreign = is_foreign;
}
bool tansy_lex(TansyParser* parser, TansyToken* output) {
  output->type = TANSY_TOKEN_EOF;
  output->v.character = -1;
  output->position = parser->_tokenizer_state->_input._pos;
  output->original_text = {parser->_tokenizer_state->_input._start, 0};
  return true;
}
void tansy_token_destroy(TansyParser* parser, TansyToken* token) {}
}
