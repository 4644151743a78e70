// In select, in select in table and in template.
// (Placeholder bodies; the full rules are being written.)
#include "parser/parser.h"
#include "util.h"

namespace tansy {

bool handle_in_select(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_select_in_table(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_template(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

}  // namespace tansy
