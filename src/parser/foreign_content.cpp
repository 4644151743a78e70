// Foreign (SVG and MathML) content.
// (Placeholder bodies; the full rules are being written.)
#include "parser/parser.h"
#include "util.h"

namespace tansy {

bool is_mathml_integration_point(const TansyNode* node) { return false; }
bool is_html_integration_point(const TansyNode* node) { return false; }
void adjust_mathml_attributes(TansyParser* parser, TansyToken* token) {}
void adjust_svg_attributes(TansyParser* parser, TansyToken* token) {}
void adjust_foreign_attributes(TansyParser* parser, TansyToken* token) {}

TansyNode* insert_foreign_element(TansyParser* parser, TansyToken* token,
                                  TansyNamespaceEnum tag_namespace) {
  TansyNode* element = create_element_from_token(parser, token, tag_namespace);
  insert_element(parser, element);
  return element;
}

bool handle_in_foreign_content(TansyParser* parser, TansyToken* token) {
  ignore_token(parser);
  return true;
}

}  // namespace tansy

extern "C" const char* tansy_normalize_svg_tagname(const TansyStringPiece* tagname) {
  return nullptr;
}
