// Error messages and caret diagnostics.
// (Placeholder; the renderer is being written.)
#include "util.h"

extern "C" {
void tansy_error_to_string(TansyParser* parser, const TansyError* error, TansyStringBuffer* output) {}
void tansy_caret_diagnostic_to_string(TansyParser* parser, const TansyError* error,
                                      const char* source_text, TansyStringBuffer* output) {}
void tansy_print_caret_diagnostic(TansyParser* parser, const TansyError* error,
                                  const char* source_text) {}
}
