// Table insertion modes: in table, in table text, in caption, in column group,
// in table body, in row, in cell.
// (Placeholder bodies; the full rules are being written.)
#include "parser/parser.h"
#include "util.h"

namespace tansy {

bool handle_in_table(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_table_text(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_caption(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_column_group(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_table_body(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_row(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_cell(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

}  // namespace tansy
