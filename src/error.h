// Internal error recorders used by the lexer and the tree builder.
#ifndef TANSY_SRC_ERROR_H
#define TANSY_SRC_ERROR_H

#include <tansy/tansy.h>

namespace tansy {

// Records a lexer error at the input iterator's current position.
void tokenizer_add_parse_error(TansyParser* parser, TansyErrorType type);

// Records a TANSY_ERR_PARSER error for `token`; returns the record or null
// when the error limit has been reached.
TansyError* parser_add_parse_error(TansyParser* parser, const TansyToken* token);

}  // namespace tansy

#endif  // TANSY_SRC_ERROR_H
