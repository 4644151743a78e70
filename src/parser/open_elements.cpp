// The stack of open elements: tag sets, scope tests, popping (which records
// how each element was closed), the closing helpers shared by the insertion
// modes, and resetting the insertion mode from the stack.
#include "error.h"
#include "parser/parser.h"
#include "util.h"

namespace tansy {
namespace {

// Elements that end the default scope walk in has_an_element_in_specific_scope and
// has_node_in_scope. An element lying below one of these on the stack is hidden from the test,
// which is how an open cell or caption keeps its contents from closing things outside it.
constexpr TansyTagSet kDefaultScopeSet = make_tag_set({
    {TANSY_NAMESPACE_HTML, TANSY_TAG_HTML},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TEMPLATE},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_OBJECT},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TABLE},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_CAPTION},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TD},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TH},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_APPLET},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_MARQUEE},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MI},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MO},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MN},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MS},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MTEXT},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_ANNOTATION_XML},
    {TANSY_NAMESPACE_SVG, TANSY_TAG_TITLE},
    {TANSY_NAMESPACE_SVG, TANSY_TAG_FOREIGNOBJECT},
    {TANSY_NAMESPACE_SVG, TANSY_TAG_DESC},
});

// The set arrives by value, so the base set is left untouched and the extended copy is returned.
// Assignment replaces the tag's whole mask, so a tag added here matches in the HTML namespace and
// in no other, whatever the base set held for it.
constexpr TansyTagSet with_html(TansyTagSet set, std::initializer_list<TansyTag> extra) {
  for (TansyTag t : extra) set.bits[t] = 1u << TANSY_NAMESPACE_HTML;
  return set;
}

constexpr TansyTagSet kListItemScopeSet = with_html(kDefaultScopeSet, {TANSY_TAG_OL, TANSY_TAG_UL});
constexpr TansyTagSet kButtonScopeSet = with_html(kDefaultScopeSet, {TANSY_TAG_BUTTON});
constexpr TansyTagSet kTableScopeSet =
    html_tag_set({TANSY_TAG_HTML, TANSY_TAG_TEMPLATE, TANSY_TAG_TABLE});
// Used with negate set to true, so these are the elements a select scope walk may pass over, not
// the ones that stop it.
constexpr TansyTagSet kSelectScopeSet = html_tag_set({TANSY_TAG_OPTGROUP, TANSY_TAG_OPTION});
constexpr TansyTagSet kHtmlOnlySet = html_tag_set({TANSY_TAG_HTML});

// List a tag under one namespace only: node_tag_in_set compares the whole mask, so a tag carrying
// two namespace bits would match in neither.
constexpr TansyTagSet kSpecialSet = make_tag_set({
    {TANSY_NAMESPACE_HTML, TANSY_TAG_HTML},       {TANSY_NAMESPACE_HTML, TANSY_TAG_HEAD},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TITLE},      {TANSY_NAMESPACE_HTML, TANSY_TAG_BASE},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_LINK},       {TANSY_NAMESPACE_HTML, TANSY_TAG_META},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_STYLE},      {TANSY_NAMESPACE_HTML, TANSY_TAG_SCRIPT},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_NOSCRIPT},   {TANSY_NAMESPACE_HTML, TANSY_TAG_TEMPLATE},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_BODY},       {TANSY_NAMESPACE_HTML, TANSY_TAG_ARTICLE},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_SECTION},    {TANSY_NAMESPACE_HTML, TANSY_TAG_NAV},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_ASIDE},      {TANSY_NAMESPACE_HTML, TANSY_TAG_H1},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_H2},         {TANSY_NAMESPACE_HTML, TANSY_TAG_H3},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_H4},         {TANSY_NAMESPACE_HTML, TANSY_TAG_H5},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_H6},         {TANSY_NAMESPACE_HTML, TANSY_TAG_HGROUP},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_HEADER},     {TANSY_NAMESPACE_HTML, TANSY_TAG_FOOTER},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_ADDRESS},    {TANSY_NAMESPACE_HTML, TANSY_TAG_P},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_HR},         {TANSY_NAMESPACE_HTML, TANSY_TAG_PRE},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_BLOCKQUOTE}, {TANSY_NAMESPACE_HTML, TANSY_TAG_OL},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_UL},         {TANSY_NAMESPACE_HTML, TANSY_TAG_LI},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_DL},         {TANSY_NAMESPACE_HTML, TANSY_TAG_DT},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_DD},         {TANSY_NAMESPACE_HTML, TANSY_TAG_FIGURE},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_FIGCAPTION}, {TANSY_NAMESPACE_HTML, TANSY_TAG_DIV},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_BR},         {TANSY_NAMESPACE_HTML, TANSY_TAG_WBR},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_IMG},        {TANSY_NAMESPACE_HTML, TANSY_TAG_IFRAME},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_EMBED},      {TANSY_NAMESPACE_HTML, TANSY_TAG_OBJECT},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_PARAM},      {TANSY_NAMESPACE_HTML, TANSY_TAG_AREA},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TABLE},      {TANSY_NAMESPACE_HTML, TANSY_TAG_CAPTION},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_COLGROUP},   {TANSY_NAMESPACE_HTML, TANSY_TAG_COL},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TBODY},      {TANSY_NAMESPACE_HTML, TANSY_TAG_THEAD},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TFOOT},      {TANSY_NAMESPACE_HTML, TANSY_TAG_TR},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_TD},         {TANSY_NAMESPACE_HTML, TANSY_TAG_TH},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_FORM},       {TANSY_NAMESPACE_HTML, TANSY_TAG_FIELDSET},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_INPUT},      {TANSY_NAMESPACE_HTML, TANSY_TAG_BUTTON},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_SELECT},     {TANSY_NAMESPACE_HTML, TANSY_TAG_TEXTAREA},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_DETAILS},    {TANSY_NAMESPACE_HTML, TANSY_TAG_SUMMARY},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_MENU},       {TANSY_NAMESPACE_HTML, TANSY_TAG_MENUITEM},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_APPLET},     {TANSY_NAMESPACE_HTML, TANSY_TAG_BGSOUND},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_DIR},        {TANSY_NAMESPACE_HTML, TANSY_TAG_FRAME},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_FRAMESET},   {TANSY_NAMESPACE_HTML, TANSY_TAG_NOFRAMES},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_ISINDEX},    {TANSY_NAMESPACE_HTML, TANSY_TAG_LISTING},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_XMP},        {TANSY_NAMESPACE_HTML, TANSY_TAG_NOEMBED},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_PLAINTEXT},  {TANSY_NAMESPACE_HTML, TANSY_TAG_BASEFONT},
    {TANSY_NAMESPACE_HTML, TANSY_TAG_CENTER},     {TANSY_NAMESPACE_HTML, TANSY_TAG_MARQUEE},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MI},       {TANSY_NAMESPACE_MATHML, TANSY_TAG_MO},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MN},       {TANSY_NAMESPACE_MATHML, TANSY_TAG_MS},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MTEXT},    {TANSY_NAMESPACE_MATHML, TANSY_TAG_ANNOTATION_XML},
    {TANSY_NAMESPACE_SVG, TANSY_TAG_FOREIGNOBJECT}, {TANSY_NAMESPACE_SVG, TANSY_TAG_DESC},
});

// Elements that generate_implied_end_tags may pop without their own end tag having been seen.
constexpr TansyTagSet kImpliedEndTagSet =
    html_tag_set({TANSY_TAG_P, TANSY_TAG_LI, TANSY_TAG_DT, TANSY_TAG_DD, TANSY_TAG_RT, TANSY_TAG_RP,
                  TANSY_TAG_OPTGROUP, TANSY_TAG_OPTION, TANSY_TAG_RB, TANSY_TAG_RTC});

// The three context sets below tell clear_stack_to where to stop. Each contains html, the bottom
// element, so that the popping ends before the stack is empty.
constexpr TansyTagSet kTableContextSet =
    html_tag_set({TANSY_TAG_HTML, TANSY_TAG_TEMPLATE, TANSY_TAG_TABLE});
constexpr TansyTagSet kTableBodyContextSet = html_tag_set(
    {TANSY_TAG_HTML, TANSY_TAG_TEMPLATE, TANSY_TAG_TBODY, TANSY_TAG_THEAD, TANSY_TAG_TFOOT});
constexpr TansyTagSet kTableRowContextSet =
    html_tag_set({TANSY_TAG_HTML, TANSY_TAG_TEMPLATE, TANSY_TAG_TR});

// The index isn't checked, so it must be below the current stack length.
TansyNode* open_element_at(TansyParserState* state, uint32_t index) {
  return static_cast<TansyNode*>(state->_open_elements.data[index]);
}

// The matching element stays on the stack as the current node; only what lies above it is popped.
void clear_stack_to(TansyParser* parser, const TansyTagSet* set) {
  while (!node_tag_in_set(get_current_node(parser), set)) pop_current_node(parser);
}

// Pops elements until one with the given HTML tag has been popped.
void pop_until_html_tag(TansyParser* parser, TansyTag tag) {
  // The caller must know that a matching element is open. Without one the stack would run empty,
  // and the null from pop_current_node would reach a test that asserts a non-null node.
  while (!node_html_tag_is(pop_current_node(parser), tag)) {
  }
}

}  // namespace

// Nodes that aren't elements are never in a set. The range check must come before the lookup
// because the tag indexes the bits array, with TANSY_TAG_UNKNOWN as the last accepted index.
bool node_tag_in_set(const TansyNode* node, const TansyTagSet* set) {
  TANSY_ASSERT(node != NULL);
  if (!is_element(node)) return false;
  TansyTag tag = node->v.element.tag;
  if (tag < 0 || tag > TANSY_TAG_UNKNOWN) return false;
  // Equality ties the tag to its one listed namespace. In kDefaultScopeSet, for example, TITLE is
  // listed for SVG, so an SVG title matches and an HTML title doesn't.
  return set->bits[tag] == (1u << node->v.element.tag_namespace);
}

bool node_qualified_tag_is(const TansyNode* node, TansyNamespaceEnum ns, TansyTag tag) {
  TANSY_ASSERT(node);
  return is_element(node) && node->v.element.tag == tag && node->v.element.tag_namespace == ns;
}

bool node_html_tag_is(const TansyNode* node, TansyTag tag) {
  return node_qualified_tag_is(node, TANSY_NAMESPACE_HTML, tag);
}

// Returns a narrower view of the same characters; nothing is copied, and the caller's piece is
// unchanged because the parameter is a copy. A piece with null data comes back as it is.
TansyStringPiece tag_name_as_written(TansyStringPiece text) {
  if (!text.data) return text;
  tansy_tag_from_original_text(&text);
  // An end tag's piece still holds whatever followed its name.
  for (size_t i = 0; i < text.length; ++i) {
    char c = text.data[i];
    // If the piece is "x-foo /" at this point, the space at index 5 ends the loop and the length
    // becomes 5, leaving "x-foo".
    if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '/') {
      text.length = i;
      break;
    }
  }
  return text;
}

// The token must be an end tag, since v.end_tag is read straight away.
bool end_tag_names_element(const TansyNode* node, const TansyToken* token) {
  TansyTag tag = token->v.end_tag;
  if (!node_html_tag_is(node, tag)) return false;
  // Unrecognised names all share TANSY_TAG_UNKNOWN, so equal tags prove nothing for them and the
  // source names decide. An element written <x-a> is named by </X-A> but not by </x-b>.
  if (tag != TANSY_TAG_UNKNOWN) return true;
  TansyStringPiece element_name = tag_name_as_written(node->v.element.original_tag);
  TansyStringPiece token_name = tag_name_as_written(token->original_text);
  return tansy_string_equals_ignore_case(&element_name, &token_name);
}

bool is_special_node(const TansyNode* node) {
  TANSY_ASSERT(node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE);
  return node_tag_in_set(node, &kSpecialSet);
}

// Walks from the current node down and returns true at the first HTML element whose tag is in
// expected. With negate false the walk gives up at a member of tags; with negate true it gives up
// at the first element outside tags. Take html, body, p, table, td and a search for P with the
// default set: td isn't P but is in the set, so the answer is false and the p is never reached.
bool has_an_element_in_specific_scope(TansyParser* parser, int expected_size,
                                      const TansyTag* expected, bool negate,
                                      const TansyTagSet* tags) {
  TansyVector* open_elements = &parser->_parser_state->_open_elements;
  // The test reads the old value and then decrements, so the body sees length - 1 down to 0 and an
  // empty stack is never read, although the index is unsigned.
  for (uint32_t i = open_elements->length; i-- > 0;) {
    const TansyNode* node = static_cast<const TansyNode*>(open_elements->data[i]);
    if (!is_element(node)) continue;
    // The wanted tags are compared before the boundary test below. This lets a tag that is itself
    // a boundary be found, such as TABLE in table scope.
    if (node->v.element.tag_namespace == TANSY_NAMESPACE_HTML) {
      for (int j = 0; j < expected_size; ++j) {
        if (node->v.element.tag == expected[j]) return true;
      }
    }
    bool found = node_tag_in_set(node, tags);
    if (negate != found) return false;
  }
  return false;
}

bool has_an_element_in_scope(TansyParser* parser, TansyTag tag) {
  return has_an_element_in_specific_scope(parser, 1, &tag, false, &kDefaultScopeSet);
}

bool has_an_element_in_list_item_scope(TansyParser* parser) {
  TansyTag tag = TANSY_TAG_LI;
  return has_an_element_in_specific_scope(parser, 1, &tag, false, &kListItemScopeSet);
}

// One open heading of any level is enough; an h2 counts as much as an h1.
bool has_an_element_in_heading_scope(TansyParser* parser) {
  static constexpr TansyTag kHeadings[] = {TANSY_TAG_H1, TANSY_TAG_H2, TANSY_TAG_H3,
                                           TANSY_TAG_H4, TANSY_TAG_H5, TANSY_TAG_H6};
  return has_an_element_in_specific_scope(parser, 6, kHeadings, false, &kDefaultScopeSet);
}

// The tag sought is fixed to P. A button is an extra boundary here, so a p outside an open button
// isn't seen from inside it.
bool has_an_element_in_button_scope(TansyParser* parser) {
  TansyTag tag = TANSY_TAG_P;
  return has_an_element_in_specific_scope(parser, 1, &tag, false, &kButtonScopeSet);
}

bool has_an_element_in_table_scope(TansyParser* parser, TansyTag tag) {
  return has_an_element_in_specific_scope(parser, 1, &tag, false, &kTableScopeSet);
}

// Only optgroup and option may lie above the select. With html, body, select, optgroup, option the
// walk passes two elements and finds it; any other element in between makes the result false.
bool has_an_element_in_select_scope(TansyParser* parser) {
  TansyTag tag = TANSY_TAG_SELECT;
  return has_an_element_in_specific_scope(parser, 1, &tag, true, &kSelectScopeSet);
}

// The tag sought is fixed to template. Since only html stops the walk, tables, cells and other
// usual boundaries don't hide an open template.
bool has_open_element(TansyParser* parser) {
  TansyTag tag = TANSY_TAG_TEMPLATE;
  return has_an_element_in_specific_scope(parser, 1, &tag, false, &kHtmlOnlySet);
}

// Compares node pointers, so another open element with the same tag doesn't count. The node is
// found even if it is a scope boundary itself, because identity is tested first.
bool has_node_in_scope(TansyParser* parser, const TansyNode* node) {
  TansyVector* open_elements = &parser->_parser_state->_open_elements;
  for (uint32_t i = open_elements->length; i-- > 0;) {
    const TansyNode* current = static_cast<const TansyNode*>(open_elements->data[i]);
    if (current == node) return true;
    if (!is_element(current)) continue;
    if (node_tag_in_set(current, &kDefaultScopeSet)) return false;
  }
  return false;
}

// Removes and returns the current node, or null if the stack is empty, and records on the node how
// the current token closed it.
TansyNode* pop_current_node(TansyParser* parser) {
  TansyParserState* state = parser->_parser_state;
  // Must stay ahead of the pop, so that the flush runs while the closing element is still the
  // current node.
  maybe_flush_text_node_buffer(parser);
  if (state->_open_elements.length > 0) {
    TANSY_ASSERT(node_html_tag_is(static_cast<TansyNode*>(state->_open_elements.data[0]),
                                  TANSY_TAG_HTML));
  }
  TansyNode* current_node =
      static_cast<TansyNode*>(tansy_vector_pop(parser, &state->_open_elements));
  if (!current_node) {
    TANSY_ASSERT(state->_open_elements.length == 0);
    return nullptr;
  }
  TANSY_ASSERT(current_node->type == TANSY_NODE_ELEMENT ||
               current_node->type == TANSY_NODE_TEMPLATE);

  // A body or html already marked closed keeps the end data it has; otherwise the later token that
  // happens to be current when it is popped would overwrite it.
  bool is_closed_body_or_html_tag =
      (node_html_tag_is(current_node, TANSY_TAG_BODY) && state->_closed_body_tag) ||
      (node_html_tag_is(current_node, TANSY_TAG_HTML) && state->_closed_html_tag);
  const TansyToken* token = state->_current_token;
  if (!is_closed_body_or_html_tag && token) {
    TansyElement* element = &current_node->v.element;
    if (token->type == TANSY_TOKEN_END_TAG) {
      // An end tag can also pop elements it doesn't name. When </div> pops an open p, the p is
      // flagged as implicitly closed, yet it still takes the position and text of </div> below.
      if (!end_tag_names_element(current_node, token)) {
        current_node->parse_flags =
            add_flags(current_node->parse_flags, TANSY_INSERTION_IMPLICIT_END_TAG);
      }
      element->end_pos = token->position;
      element->original_end_tag = token->original_text;
    } else {
      // A token of another type, such as a start tag, has no end tag text to keep. The element
      // then ends at that token's position with an empty original_end_tag.
      current_node->parse_flags =
          add_flags(current_node->parse_flags, TANSY_INSERTION_IMPLICIT_END_TAG);
      element->end_pos = token->position;
      element->original_end_tag = kTansyEmptyString;
    }
  }
  return current_node;
}

// Pops from the top while the current node is in kImpliedEndTagSet, sparing the HTML element named
// by exception. With p, rt, option on top and P as the exception, option and rt go and p stays.
void generate_implied_end_tags(TansyParser* parser, TansyTag exception) {
  for (;;) {
    TansyNode* node = get_current_node(parser);
    // The null test comes first because node_tag_in_set asserts a non-null node.
    if (!node || !node_tag_in_set(node, &kImpliedEndTagSet)) return;
    if (node_html_tag_is(node, exception)) return;
    pop_current_node(parser);
  }
}

// Pops everything up to and including the target and returns false if that took a parse error. The
// target must be open, or the inner loop would run off the stack. For html, body, p, span with
// target P, span has no implied end tag, so an error is added, span and p are popped and the
// result is false; without the span the result is true.
bool implicitly_close_tags(TansyParser* parser, TansyToken* token, TansyNamespaceEnum target_ns,
                           TansyTag target) {
  bool result = true;
  generate_implied_end_tags(parser, target);
  if (!node_qualified_tag_is(get_current_node(parser), target_ns, target)) {
    parser_add_parse_error(parser, token);
    result = false;
    while (!node_qualified_tag_is(get_current_node(parser), target_ns, target)) {
      pop_current_node(parser);
    }
  }
  TANSY_ASSERT(node_qualified_tag_is(get_current_node(parser), target_ns, target));
  pop_current_node(parser);
  return result;
}

bool maybe_implicitly_close_p_tag(TansyParser* parser, TansyToken* token) {
  // This test also meets the precondition of implicitly_close_tags, that a p is open. With no p in
  // button scope nothing is popped and the result is true.
  if (has_an_element_in_button_scope(parser)) {
    return implicitly_close_tags(parser, token, TANSY_NAMESPACE_HTML, TANSY_TAG_P);
  }
  return true;
}

bool maybe_implicitly_close_list_tag(TansyParser* parser, TansyToken* token, bool is_li) {
  TansyParserState* state = parser->_parser_state;
  state->_frameset_ok = false;
  for (uint32_t i = state->_open_elements.length; i-- > 0;) {
    const TansyNode* node = open_element_at(state, i);
    // A dd and a dt close each other, so either one ends the search when is_li is false.
    bool is_list_tag = is_li ? node_html_tag_is(node, TANSY_TAG_LI)
                             : (node_html_tag_is(node, TANSY_TAG_DD) ||
                                node_html_tag_is(node, TANSY_TAG_DT));
    // Has to be tested before the special-element check, because li, dd and dt are themselves in
    // kSpecialSet and would stop the search. The tag found is passed on, since it may be either dd
    // or dt.
    if (is_list_tag) {
      return implicitly_close_tags(parser, token, node->v.element.tag_namespace,
                                   node->v.element.tag);
    }
    // Address, div and p are special but don't stop the search. In ul, li, div the div is passed
    // and the li is closed along with it; in ul, li, ul the inner ul stops the search, so the
    // outer li stays open.
    if (is_special_node(node) && !node_html_tag_is(node, TANSY_TAG_ADDRESS) &&
        !node_html_tag_is(node, TANSY_TAG_DIV) && !node_html_tag_is(node, TANSY_TAG_P)) {
      return false;
    }
  }
  return false;
}

// A select must already be open, as nothing here checks for one. The reset follows the popping
// because it reads the new mode from what is left on the stack.
void close_current_select(TansyParser* parser) {
  pop_until_html_tag(parser, TANSY_TAG_SELECT);
  reset_insertion_mode_appropriately(parser);
}

// Returns false and leaves the stack and mode alone when no table is in table scope, which also
// guarantees that the popping below finds its table.
bool close_table(TansyParser* parser) {
  if (!has_an_element_in_table_scope(parser, TANSY_TAG_TABLE)) return false;
  pop_until_html_tag(parser, TANSY_TAG_TABLE);
  reset_insertion_mode_appropriately(parser);
  return true;
}

bool close_table_cell(TansyParser* parser, TansyToken* token, TansyTag cell_tag) {
  bool result = true;
  // TANSY_TAG_LAST isn't in kImpliedEndTagSet, so no element is spared. This runs before the check
  // below so that an open p in the cell isn't an error, while an open span is.
  generate_implied_end_tags(parser, TANSY_TAG_LAST);
  if (!node_html_tag_is(get_current_node(parser), cell_tag)) {
    parser_add_parse_error(parser, token);
    result = false;
  }
  pop_until_html_tag(parser, cell_tag);
  clear_active_formatting_elements(parser);
  // The mode is set directly, without the stack walk that closing a table or select needs.
  set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_ROW);
  return result;
}

// A td or th must be in table scope, and not both. An inner table hides the outer cell: with a td
// holding a table whose th is open, the search for TD stops at the inner table and the th is the
// one closed.
bool close_current_cell(TansyParser* parser, TansyToken* token) {
  if (has_an_element_in_table_scope(parser, TANSY_TAG_TD)) {
    TANSY_ASSERT(!has_an_element_in_table_scope(parser, TANSY_TAG_TH));
    return close_table_cell(parser, token, TANSY_TAG_TD);
  }
  TANSY_ASSERT(has_an_element_in_table_scope(parser, TANSY_TAG_TH));
  return close_table_cell(parser, token, TANSY_TAG_TH);
}

void clear_stack_to_table_context(TansyParser* parser) { clear_stack_to(parser, &kTableContextSet); }

// Leaves the nearest tr, template or html as the current node, so any cell still open above the tr
// is popped too.
void clear_stack_to_table_row_context(TansyParser* parser) {
  clear_stack_to(parser, &kTableRowContextSet);
}

namespace {

// The per-node decision of the insertion-mode reset; returns false to go on
// with the entry below.
bool appropriate_insertion_mode(const TansyParserState* state, const TansyNode* node,
                                uint32_t index, bool is_last, TansyInsertionMode* mode) {
  TANSY_ASSERT(node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE);
  // The switch below looks at the tag alone, so foreign elements must be dealt with first, or one
  // sharing a tag with an HTML element would pick its mode.
  if (node->v.element.tag_namespace != TANSY_NAMESPACE_HTML) {
    if (is_last) {
      *mode = TANSY_INSERTION_MODE_IN_BODY;
      return true;
    }
    return false;
  }
  switch (node->v.element.tag) {
    case TANSY_TAG_SELECT: {
      if (!is_last) {
        // Look below for a template or a table, stopping before the bottom.
        for (uint32_t j = index; j-- > 1;) {
          // For a select at index 4 this visits 3, 2 and 1. At index 1 the loop doesn't run.
          const TansyNode* ancestor = static_cast<const TansyNode*>(state->_open_elements.data[j]);
          // Leaves only the loop, so a template nearer than any table gives the plain select mode.
          if (node_html_tag_is(ancestor, TANSY_TAG_TEMPLATE)) break;
          if (node_html_tag_is(ancestor, TANSY_TAG_TABLE)) {
            *mode = TANSY_INSERTION_MODE_IN_SELECT_IN_TABLE;
            return true;
          }
        }
      }
      *mode = TANSY_INSERTION_MODE_IN_SELECT;
      return true;
    }
    // The bottom of the stack is html, so a cell can be last only as the fragment context, and
    // then the body mode is used. The same holds for head below.
    case TANSY_TAG_TD:
    case TANSY_TAG_TH:
      *mode = is_last ? TANSY_INSERTION_MODE_IN_BODY : TANSY_INSERTION_MODE_IN_CELL;
      return true;
    case TANSY_TAG_TR:
      *mode = TANSY_INSERTION_MODE_IN_ROW;
      return true;
    case TANSY_TAG_TBODY:
    case TANSY_TAG_THEAD:
    case TANSY_TAG_TFOOT:
      *mode = TANSY_INSERTION_MODE_IN_TABLE_BODY;
      return true;
    case TANSY_TAG_CAPTION:
      *mode = TANSY_INSERTION_MODE_IN_CAPTION;
      return true;
    case TANSY_TAG_COLGROUP:
      *mode = TANSY_INSERTION_MODE_IN_COLUMN_GROUP;
      return true;
    case TANSY_TAG_TABLE:
      *mode = TANSY_INSERTION_MODE_IN_TABLE;
      return true;
    case TANSY_TAG_TEMPLATE: {
      const TansyVector* modes = &state->_template_insertion_modes;
      if (modes->length > 0) {
        // The vector's slots are pointers, but the mode number is kept in the slot itself, so this
        // is a cast and not a dereference. Zero counts as no mode.
        intptr_t top = reinterpret_cast<intptr_t>(modes->data[modes->length - 1]);
        if (top != 0) {
          *mode = static_cast<TansyInsertionMode>(top);
          return true;
        }
      }
      return false;
    }
    case TANSY_TAG_HEAD:
      *mode = is_last ? TANSY_INSERTION_MODE_IN_BODY : TANSY_INSERTION_MODE_IN_HEAD;
      return true;
    case TANSY_TAG_BODY:
      *mode = TANSY_INSERTION_MODE_IN_BODY;
      return true;
    case TANSY_TAG_FRAMESET:
      *mode = TANSY_INSERTION_MODE_IN_FRAMESET;
      return true;
    // With no head element recorded yet, parsing resumes before the head; otherwise after it.
    case TANSY_TAG_HTML:
      *mode = state->_head_element ? TANSY_INSERTION_MODE_AFTER_HEAD
                                   : TANSY_INSERTION_MODE_BEFORE_HEAD;
      return true;
    default:
      if (is_last) {
        *mode = TANSY_INSERTION_MODE_IN_BODY;
        return true;
      }
      return false;
  }
}

}  // namespace

// Asks appropriate_insertion_mode about each entry from the top down and stores the first mode it
// gives. Call it after the stack has been changed, not before.
void reset_insertion_mode_appropriately(TansyParser* parser) {
  TansyParserState* state = parser->_parser_state;
  const TansyVector* open_elements = &state->_open_elements;
  for (uint32_t i = open_elements->length; i-- > 0;) {
    const TansyNode* node = static_cast<const TansyNode*>(open_elements->data[i]);
    bool is_last = i == 0;
    // In fragment parsing the context element stands in for the bottom entry, for this decision
    // only; the stack isn't changed. With just html on the stack and a tr as context, the mode
    // becomes in-row.
    if (is_last && state->_fragment_ctx) node = state->_fragment_ctx;
    TansyInsertionMode mode;
    if (appropriate_insertion_mode(state, node, i, is_last, &mode)) {
      state->_insertion_mode = mode;
      return;
    }
  }
  // The bottom entry settles the mode in every case but a template with no usable entry in
  // _template_insertion_modes, so getting here means that or an empty stack.
  TANSY_ASSERT(0);
}

}  // namespace tansy

// Has C linkage and sits outside the namespace, unlike its two siblings, hence the using directive
// to reach the set and helper. It leaves the nearest tbody, thead, tfoot, template or html as the
// current node.
extern "C" void clear_stack_to_table_body_context(TansyParser* parser) {
  using namespace tansy;
  clear_stack_to(parser, &kTableBodyContextSet);
}
