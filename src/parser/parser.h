// The tree builder's state and the operations its insertion modes share.
//
// Files of this module:
//   driver.cpp            - tansy_parse*, the token loop, fragment set-up, finish
//   document_model.cpp    - releasing trees and outputs
//   tree_ops.cpp          - node creation, insertion locations, pending text
//   open_elements.cpp     - tag sets, scopes, popping, closing helpers, mode reset
//   formatting.cpp        - active formatting elements, adoption agency
//   document_start.cpp    - initial ... after head, text mode, generic raw text
//   in_body.cpp           - in body (start tags, end tags and other tokens)
//   tables.cpp            - in table ... in cell
//   select_template.cpp   - in select, in select in table, in template
//   foreign_content.cpp   - foreign content, integration points, adjustments
//   closing_modes.cpp     - after body, frameset modes, after after modes
//   tree_dump.cpp         - the html5lib-format tree dump (used by tests and the tool)
#ifndef TANSY_SRC_PARSER_PARSER_H
#define TANSY_SRC_PARSER_PARSER_H

#include <tansy/tansy.h>

#include <cstdint>
#include <initializer_list>

// Pending character data not yet turned into a node.
struct TansyTextNodeBufferState {
  TansyStringBuffer _buffer;
  const char* _start_original_text;
  TansySourcePosition _start_position;
  TansyNodeType _type;
};

struct TansyParserState {
  TansyInsertionMode _insertion_mode;
  TansyInsertionMode _original_insertion_mode;
  TansyVector _open_elements;
  TansyVector _active_formatting_elements;
  TansyVector _template_insertion_modes;
  TansyNode* _head_element;
  TansyNode* _form_element;
  TansyNode* _fragment_ctx;
  bool _reprocess_current_token;
  bool _self_closing_flag_acknowledged;
  bool _frameset_ok;
  bool _ignore_next_linefeed;
  bool _foster_parent_insertions;
  TansyTextNodeBufferState _text_node;
  TansyToken* _current_token;
  bool _closed_body_tag;
  bool _closed_html_tag;
};

// Per-tag namespace bits (1 << namespace) for tags 0..TANSY_TAG_UNKNOWN.
struct TansyTagSet {
  unsigned char bits[TANSY_TAG_UNKNOWN + 1];
};

namespace tansy {

// ---------------------------------------------------------------------------
// Tag sets
// ---------------------------------------------------------------------------

struct QualifiedTag {
  TansyNamespaceEnum ns;
  TansyTag tag;
};

constexpr TansyTagSet make_tag_set(std::initializer_list<QualifiedTag> members) {
  TansyTagSet set{};
  for (QualifiedTag m : members) set.bits[m.tag] = static_cast<unsigned char>(1u << m.ns);
  return set;
}

constexpr TansyTagSet html_tag_set(std::initializer_list<TansyTag> members) {
  TansyTagSet set{};
  for (TansyTag t : members) set.bits[t] = 1u << TANSY_NAMESPACE_HTML;
  return set;
}

// Membership of a token's tag (no namespace): a 151-bit set.
struct TokenTagSet {
  uint64_t words[3];
  constexpr bool contains(TansyTag tag) const {
    return tag >= 0 && tag < TANSY_TAG_UNKNOWN && ((words[tag / 64] >> (tag % 64)) & 1u);
  }
};

constexpr TokenTagSet token_tags(std::initializer_list<TansyTag> members) {
  TokenTagSet set{};
  for (TansyTag t : members) set.words[t / 64] |= uint64_t{1} << (t % 64);
  return set;
}

inline bool is_element(const TansyNode* node) {
  return node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE;
}

bool node_tag_in_set(const TansyNode* node, const TansyTagSet* set);
bool node_qualified_tag_is(const TansyNode* node, TansyNamespaceEnum ns, TansyTag tag);
bool node_html_tag_is(const TansyNode* node, TansyTag tag);
bool is_special_node(const TansyNode* node);

// The tag name as written in a tag's original text: "<Foo a=b>" gives "Foo",
// "</foo >" gives "foo".  An empty piece for elements the parser made.
TansyStringPiece tag_name_as_written(TansyStringPiece original_text);

// Whether an end tag names this HTML element.  Tags outside the table share
// one tag value, so for them the names written in the input decide.
bool end_tag_names_element(const TansyNode* node, const TansyToken* token);

inline bool token_is_start_tag(const TansyToken* token, TansyTag tag) {
  return token->type == TANSY_TOKEN_START_TAG && token->v.start_tag.tag == tag;
}
inline bool token_is_end_tag(const TansyToken* token, TansyTag tag) {
  return token->type == TANSY_TOKEN_END_TAG && token->v.end_tag == tag;
}
inline bool token_is_start_tag_in(const TansyToken* token, const TokenTagSet& set) {
  return token->type == TANSY_TOKEN_START_TAG && set.contains(token->v.start_tag.tag);
}
inline bool token_is_end_tag_in(const TansyToken* token, const TokenTagSet& set) {
  return token->type == TANSY_TOKEN_END_TAG && set.contains(token->v.end_tag);
}

// ---------------------------------------------------------------------------
// Driver (driver.cpp)
// ---------------------------------------------------------------------------

using TansyTokenHandler = bool (*)(TansyParser* parser, TansyToken* token);

// The handler of every insertion mode, in TansyInsertionMode order.
extern const TansyTokenHandler kTokenHandlers[];

TansyNode* get_current_node(TansyParser* parser);
TansyNode* get_adjusted_current_node(TansyParser* parser);
// Releases the owned contents of the current token.
void ignore_token(TansyParser* parser);
// Records a parse error for the token and drops it; returns false.
bool error_and_ignore(TansyParser* parser, TansyToken* token);
void set_insertion_mode(TansyParser* parser, TansyInsertionMode mode);

// ---------------------------------------------------------------------------
// Node creation and insertion (tree_ops.cpp)
// ---------------------------------------------------------------------------

// A zeroed, detached node of this type with normal parse flags.
TansyNode* create_node(TansyParser* parser, TansyNodeType type);
TansyNode* create_element(TansyParser* parser, TansyTag tag);
TansyNode* create_element_from_token(TansyParser* parser, TansyToken* token,
                                     TansyNamespaceEnum tag_namespace);
void append_node(TansyParser* parser, TansyNode* parent, TansyNode* node);
void insert_node(TansyParser* parser, TansyNode* node, TansyInsertionLocation location);
void remove_from_parent(TansyParser* parser, TansyNode* node);
void insert_element(TansyParser* parser, TansyNode* node);
TansyNode* insert_element_from_token(TansyParser* parser, TansyToken* token);
TansyNode* insert_element_of_tag_type(TansyParser* parser, TansyTag tag, TansyParseFlags reason);
void insert_text_token(TansyParser* parser, TansyToken* token);
void maybe_flush_text_node_buffer(TansyParser* parser);
void append_comment_node(TansyParser* parser, TansyNode* parent, TansyToken* token);
void merge_attributes(TansyParser* parser, TansyToken* token, TansyNode* node);

// ---------------------------------------------------------------------------
// Open elements, scopes, closing helpers (open_elements.cpp)
// ---------------------------------------------------------------------------

bool has_an_element_in_specific_scope(TansyParser* parser, int expected_size,
                                      const TansyTag* expected, bool negate,
                                      const TansyTagSet* tags);
bool has_an_element_in_scope(TansyParser* parser, TansyTag tag);
bool has_an_element_in_list_item_scope(TansyParser* parser);     // li
bool has_an_element_in_heading_scope(TansyParser* parser);       // h1..h6
bool has_an_element_in_button_scope(TansyParser* parser);        // p
bool has_an_element_in_table_scope(TansyParser* parser, TansyTag tag);
bool has_an_element_in_select_scope(TansyParser* parser);        // select
bool has_open_element(TansyParser* parser);                      // template
bool has_node_in_scope(TansyParser* parser, const TansyNode* node);
TansyNode* pop_current_node(TansyParser* parser);
void generate_implied_end_tags(TansyParser* parser, TansyTag exception);
bool implicitly_close_tags(TansyParser* parser, TansyToken* token, TansyNamespaceEnum target_ns,
                           TansyTag target);
bool maybe_implicitly_close_p_tag(TansyParser* parser, TansyToken* token);
bool maybe_implicitly_close_list_tag(TansyParser* parser, TansyToken* token, bool is_li);
void close_current_select(TansyParser* parser);
bool close_table(TansyParser* parser);
bool close_table_cell(TansyParser* parser, TansyToken* token, TansyTag cell_tag);
bool close_current_cell(TansyParser* parser, TansyToken* token);
void clear_stack_to_table_context(TansyParser* parser);
void clear_stack_to_table_row_context(TansyParser* parser);
// clear_stack_to_table_body_context is exported (see the public header).
void reset_insertion_mode_appropriately(TansyParser* parser);

// ---------------------------------------------------------------------------
// Active formatting elements (formatting.cpp)
// ---------------------------------------------------------------------------

// The scope marker, recognised by address only.
extern TansyNode kActiveFormattingScopeMarker;

void add_formatting_element(TansyParser* parser, TansyNode* node);
void clear_active_formatting_elements(TansyParser* parser);
void reconstruct_active_formatting_elements(TansyParser* parser);
bool find_last_anchor_index(TansyParser* parser, int* anchor_index);
bool adoption_agency_algorithm(TansyParser* parser, TansyToken* token, TansyTag subject);

// ---------------------------------------------------------------------------
// Shared comparison helpers (document_start.cpp)
// ---------------------------------------------------------------------------

bool attribute_matches(const TansyVector* attributes, const char* name, const char* value);
bool attribute_matches_case_sensitive(const TansyVector* attributes, const char* name,
                                      const char* value);
bool run_generic_parsing_algorithm(TansyParser* parser, TansyToken* token,
                                   TansyTokenizerEnum lexer_state);
// True when `text` matches an entry of a list ending with a zero-length entry:
// byte-for-byte equality when `exact_match`, otherwise an ASCII
// case-insensitive prefix match over the entry's length.
bool is_in_static_list(const char* text, const TansyStringPiece* list, bool exact_match);
// True when the DOCTYPE's public identifier is `public_id` and its system
// identifier is `system_id` (or missing, when that is allowed).
bool doctype_matches(const TansyTokenDocType* doctype, const TansyStringPiece& public_id,
                     const TansyStringPiece& system_id, bool allow_missing_system_id);

// ---------------------------------------------------------------------------
// Foreign content (foreign_content.cpp)
// ---------------------------------------------------------------------------

bool is_mathml_integration_point(const TansyNode* node);
bool is_html_integration_point(const TansyNode* node);
void adjust_mathml_attributes(TansyParser* parser, TansyToken* token);
void adjust_svg_attributes(TansyParser* parser, TansyToken* token);
void adjust_foreign_attributes(TansyParser* parser, TansyToken* token);
TansyNode* insert_foreign_element(TansyParser* parser, TansyToken* token,
                                  TansyNamespaceEnum tag_namespace);
bool handle_in_foreign_content(TansyParser* parser, TansyToken* token);

// ---------------------------------------------------------------------------
// Insertion-mode handlers, in TansyInsertionMode order
// ---------------------------------------------------------------------------

bool handle_initial(TansyParser* parser, TansyToken* token);
bool handle_before_html(TansyParser* parser, TansyToken* token);
bool handle_before_head(TansyParser* parser, TansyToken* token);
bool handle_in_head(TansyParser* parser, TansyToken* token);
bool handle_in_head_noscript(TansyParser* parser, TansyToken* token);
bool handle_after_head(TansyParser* parser, TansyToken* token);
bool handle_in_body(TansyParser* parser, TansyToken* token);
bool handle_text(TansyParser* parser, TansyToken* token);
bool handle_in_table(TansyParser* parser, TansyToken* token);
bool handle_in_table_text(TansyParser* parser, TansyToken* token);
bool handle_in_caption(TansyParser* parser, TansyToken* token);
bool handle_in_column_group(TansyParser* parser, TansyToken* token);
bool handle_in_table_body(TansyParser* parser, TansyToken* token);
bool handle_in_row(TansyParser* parser, TansyToken* token);
bool handle_in_cell(TansyParser* parser, TansyToken* token);
bool handle_in_select(TansyParser* parser, TansyToken* token);
bool handle_in_select_in_table(TansyParser* parser, TansyToken* token);
bool handle_in_template(TansyParser* parser, TansyToken* token);
bool handle_after_body(TansyParser* parser, TansyToken* token);
bool handle_in_frameset(TansyParser* parser, TansyToken* token);
bool handle_after_frameset(TansyParser* parser, TansyToken* token);
bool handle_after_after_body(TansyParser* parser, TansyToken* token);
bool handle_after_after_frameset(TansyParser* parser, TansyToken* token);

// ---------------------------------------------------------------------------
// Tree dump in the html5lib tree-construction format (tree_dump.cpp)
// ---------------------------------------------------------------------------

// Appends the dump of `output` to `buffer`.  For fragments pass
// is_fragment = true: the children of the html root are dumped.
void dump_tree(TansyParser* parser, const TansyOutput* output, bool is_fragment,
               TansyStringBuffer* buffer);

}  // namespace tansy

#endif  // TANSY_SRC_PARSER_PARSER_H
