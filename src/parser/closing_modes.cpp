// The modes after the body and the frameset modes.
// (Placeholder bodies; the full rules are being written.)
#include "parser/parser.h"
#include "util.h"

namespace tansy {

bool handle_after_body(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_in_frameset(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_after_frameset(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_after_after_body(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

bool handle_after_after_frameset(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

}  // namespace tansy
