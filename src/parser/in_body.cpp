// The in-body insertion mode.
// (Placeholder body; the full rules are being written.)
#include "parser/parser.h"
#include "util.h"

namespace tansy {

bool handle_in_body(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

}  // namespace tansy
