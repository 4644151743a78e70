// The in-body insertion mode: ordinary document content.  Start tags, end
// tags, text, comments and the end of input, including the expansion of
// isindex and the recovery rules for misplaced and stray tags.
#include "error.h"
#include "parser/parser.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace tansy {
namespace {

// --- token tag sets --------------------------------------------------------

constexpr TokenTagSet kHeadElementTags = token_tags(
    {TANSY_TAG_BASE, TANSY_TAG_BASEFONT, TANSY_TAG_BGSOUND, TANSY_TAG_LINK, TANSY_TAG_MENUITEM,
     TANSY_TAG_META, TANSY_TAG_NOFRAMES, TANSY_TAG_SCRIPT, TANSY_TAG_STYLE, TANSY_TAG_TEMPLATE,
     TANSY_TAG_TITLE});

// Start tags that only close an open p and insert themselves. P is listed here but not in
// kBlockEndTags, because its end tag is checked against button scope and may create an element.
constexpr TokenTagSet kBlockContainerTags = token_tags(
    {TANSY_TAG_ADDRESS, TANSY_TAG_ARTICLE, TANSY_TAG_ASIDE, TANSY_TAG_BLOCKQUOTE,
     TANSY_TAG_CENTER, TANSY_TAG_DETAILS, TANSY_TAG_DIR, TANSY_TAG_DIV, TANSY_TAG_DL,
     TANSY_TAG_FIELDSET, TANSY_TAG_FIGCAPTION, TANSY_TAG_FIGURE, TANSY_TAG_FOOTER,
     TANSY_TAG_HEADER, TANSY_TAG_HGROUP, TANSY_TAG_MAIN, TANSY_TAG_MENU, TANSY_TAG_NAV,
     TANSY_TAG_OL, TANSY_TAG_P, TANSY_TAG_SECTION, TANSY_TAG_SUMMARY, TANSY_TAG_UL});

// Shared by start and end tags. Any heading end tag closes whichever heading is open, so the exact
// level matters only for the error report.
constexpr TokenTagSet kHeadingTags = token_tags(
    {TANSY_TAG_H1, TANSY_TAG_H2, TANSY_TAG_H3, TANSY_TAG_H4, TANSY_TAG_H5, TANSY_TAG_H6});

// Start tags that take the plain path of reconstruct, insert and list. A and NOBR are missing
// because they must first deal with an earlier open element of their own kind; their end tags are
// in kFormattingEndTags.
constexpr TokenTagSet kFormattingTags = token_tags(
    {TANSY_TAG_B, TANSY_TAG_BIG, TANSY_TAG_CODE, TANSY_TAG_EM, TANSY_TAG_FONT, TANSY_TAG_I,
     TANSY_TAG_S, TANSY_TAG_SMALL, TANSY_TAG_STRIKE, TANSY_TAG_STRONG, TANSY_TAG_TT,
     TANSY_TAG_U});

// The start tag pushes a marker on the formatting list and the end tag clears back to it, so both
// handlers must use this same set.
constexpr TokenTagSet kScopingFormattingTags =
    token_tags({TANSY_TAG_APPLET, TANSY_TAG_MARQUEE, TANSY_TAG_OBJECT});

// INPUT and HR are left out since they need more: INPUT looks at its type before clearing
// _frameset_ok, and HR closes an open p.
constexpr TokenTagSet kVoidTags =
    token_tags({TANSY_TAG_AREA, TANSY_TAG_BR, TANSY_TAG_EMBED, TANSY_TAG_IMAGE, TANSY_TAG_IMG,
                TANSY_TAG_KEYGEN, TANSY_TAG_WBR});

// Unlike kVoidTags, these neither reopen formatting elements nor clear _frameset_ok.
constexpr TokenTagSet kVoidWithoutReconstructionTags =
    token_tags({TANSY_TAG_PARAM, TANSY_TAG_SOURCE, TANSY_TAG_TRACK});

// These tags mean something only in other insertion modes; here they are reported and dropped
// without touching the stack.
constexpr TokenTagSet kIgnoredStartTags = token_tags(
    {TANSY_TAG_CAPTION, TANSY_TAG_COL, TANSY_TAG_COLGROUP, TANSY_TAG_FRAME, TANSY_TAG_HEAD,
     TANSY_TAG_TBODY, TANSY_TAG_TD, TANSY_TAG_TFOOT, TANSY_TAG_TH, TANSY_TAG_THEAD,
     TANSY_TAG_TR});

// Differs from kBlockContainerTags by adding BUTTON, LISTING and PRE, whose start tags do extra
// work but whose end tags do not, and by leaving out P.
constexpr TokenTagSet kBlockEndTags = token_tags(
    {TANSY_TAG_ADDRESS, TANSY_TAG_ARTICLE, TANSY_TAG_ASIDE, TANSY_TAG_BLOCKQUOTE,
     TANSY_TAG_BUTTON, TANSY_TAG_CENTER, TANSY_TAG_DETAILS, TANSY_TAG_DIR, TANSY_TAG_DIV,
     TANSY_TAG_DL, TANSY_TAG_FIELDSET, TANSY_TAG_FIGCAPTION, TANSY_TAG_FIGURE,
     TANSY_TAG_FOOTER, TANSY_TAG_HEADER, TANSY_TAG_HGROUP, TANSY_TAG_LISTING, TANSY_TAG_MAIN,
     TANSY_TAG_MENU, TANSY_TAG_NAV, TANSY_TAG_OL, TANSY_TAG_PRE, TANSY_TAG_SECTION,
     TANSY_TAG_SUMMARY, TANSY_TAG_UL});

// The end tags that go to adoption_agency_algorithm. Each tag whose start tag calls
// add_formatting_element with its own element has to be here, or its list entry would outlive the
// end tag.
constexpr TokenTagSet kFormattingEndTags = token_tags(
    {TANSY_TAG_A, TANSY_TAG_B, TANSY_TAG_BIG, TANSY_TAG_CODE, TANSY_TAG_EM, TANSY_TAG_FONT,
     TANSY_TAG_I, TANSY_TAG_NOBR, TANSY_TAG_S, TANSY_TAG_SMALL, TANSY_TAG_STRIKE,
     TANSY_TAG_STRONG, TANSY_TAG_TT, TANSY_TAG_U});

// --- node tag sets ---------------------------------------------------------

constexpr TansyTagSet kHeadingNodes = html_tag_set(
    {TANSY_TAG_H1, TANSY_TAG_H2, TANSY_TAG_H3, TANSY_TAG_H4, TANSY_TAG_H5, TANSY_TAG_H6});

// Elements whose being left open at the end of the body is not an error.
constexpr TansyTagSet kMayStayOpen = html_tag_set(
    {TANSY_TAG_DD, TANSY_TAG_DT, TANSY_TAG_LI, TANSY_TAG_OPTGROUP, TANSY_TAG_OPTION, TANSY_TAG_P,
     TANSY_TAG_RB, TANSY_TAG_RP, TANSY_TAG_RT, TANSY_TAG_RTC, TANSY_TAG_TBODY, TANSY_TAG_TD,
     TANSY_TAG_TFOOT, TANSY_TAG_TH, TANSY_TAG_THEAD, TANSY_TAG_TR, TANSY_TAG_BODY,
     TANSY_TAG_HTML});

constexpr char kIsindexDefaultPrompt[] = "This is a searchable index. Enter search keywords: ";
// The array size includes the terminating zero, hence the subtraction here and in expand_isindex;
// the text itself is 51 characters, including the trailing space.
static_assert(sizeof(kIsindexDefaultPrompt) - 1 == 51);

// --- small helpers ---------------------------------------------------------

inline TansyParserState* state_of(TansyParser* parser) { return parser->_parser_state; }

// Index 0 is the bottom of the stack, the html element. The index is not checked, so callers keep
// it below the stack length.
inline TansyNode* open_element_at(TansyParser* parser, uint32_t index) {
  return static_cast<TansyNode*>(state_of(parser)->_open_elements.data[index]);
}

inline void acknowledge_self_closing_tag(TansyParser* parser) {
  state_of(parser)->_self_closing_flag_acknowledged = true;
}

// Once the flag is false, handle_start_tag ignores a later frameset tag instead of replacing the
// body with it.
inline void clear_frameset_ok(TansyParser* parser) { state_of(parser)->_frameset_ok = false; }

inline void set_mode(TansyParser* parser, TansyInsertionMode mode) {
  state_of(parser)->_insertion_mode = mode;
}

inline void add_parse_flags(TansyNode* node, unsigned bits) {
  node->parse_flags = add_flags(node->parse_flags, bits);
}

// Pops elements until one that satisfies `done` has been popped.
template <typename Pred>
void pop_until(TansyParser* parser, Pred done) {
  // The caller must know that a matching element is on the stack, usually from a scope check or a
  // walk just before. Otherwise the loop would empty the stack, which the assertion is there to
  // catch.
  for (;;) {
    TansyNode* popped = pop_current_node(parser);
    TANSY_ASSERT(popped);
    if (done(popped)) return;
  }
}

// The stack holds `body` as its second element (the html element's child).
TansyNode* body_element_on_stack(TansyParser* parser) {
  const TansyVector& stack = state_of(parser)->_open_elements;
  // With a single open element there is no second slot to read. Callers take null to mean that the
  // body cannot be changed.
  if (stack.length < 2) return nullptr;
  TansyNode* second = static_cast<TansyNode*>(stack.data[1]);
  return node_html_tag_is(second, TANSY_TAG_BODY) ? second : nullptr;
}

// The name and value are allocated copies, as the attribute becomes part of the tree, while the
// original_ pieces view string literals that live as long as the program. The positions are empty
// because this attribute does not occur in the input.
TansyAttribute* new_isindex_name_attribute(TansyParser* parser) {
  TansyAttribute* attr = allocate<TansyAttribute>(parser);
  attr->attr_namespace = TANSY_ATTR_NAMESPACE_NONE;
  attr->name = tansy_copy_stringz(parser, "name");
  attr->original_name = TansyStringPiece{"name", 4};
  attr->value = tansy_copy_stringz(parser, "isindex");
  attr->original_value = TansyStringPiece{"isindex", 7};
  attr->name_start = kTansyEmptySourcePosition;
  attr->name_end = kTansyEmptySourcePosition;
  attr->value_start = kTansyEmptySourcePosition;
  attr->value_end = kTansyEmptySourcePosition;
  return attr;
}

// isindex becomes a form holding hr, label (prompt text and an input) and hr.
bool expand_isindex(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = state_of(parser);
  parser_add_parse_error(parser, token);
  // Read once up front, because the same answer decides here, after the form is inserted and again
  // at the end whether _form_element is used.
  bool in_template = has_open_element(parser);
  if (state->_form_element && !in_template) {
    ignore_token(parser);
    return false;
  }
  // From here on the tag is accepted. An open p is closed before the form goes in, so that the
  // form becomes its sibling and not its child.
  acknowledge_self_closing_tag(parser);
  maybe_implicitly_close_p_tag(parser, token);
  clear_frameset_ok(parser);

  TansyVector* token_attrs = &token->v.start_tag.attributes;
  // These pointers are still owned by the token. Each attribute found must end up either in the
  // new tree or destroyed, exactly once: action goes to the form, while prompt and name are
  // consumed here.
  TansyAttribute* prompt = tansy_get_attribute(token_attrs, "prompt");
  TansyAttribute* action = tansy_get_attribute(token_attrs, "action");
  TansyAttribute* name = tansy_get_attribute(token_attrs, "name");

  TansyNode* form = insert_element_of_tag_type(parser, TANSY_TAG_FORM, TANSY_INSERTION_FROM_ISINDEX);
  if (!in_template) state->_form_element = form;
  if (action) tansy_vector_add(parser, action, &form->v.element.attributes);

  insert_element_of_tag_type(parser, TANSY_TAG_HR, TANSY_INSERTION_FROM_ISINDEX);
  // An hr holds no content, so it is popped at once; otherwise the label would be inserted inside
  // it.
  pop_current_node(parser);
  insert_element_of_tag_type(parser, TANSY_TAG_LABEL, TANSY_INSERTION_FROM_ISINDEX);

  // The prompt becomes pending text, flushed into the label by the input below.
  TansyTextNodeBufferState* text = &state->_text_node;
  TansyStringPiece prompt_text = {kIsindexDefaultPrompt, sizeof(kIsindexDefaultPrompt) - 1};
  if (prompt) prompt_text = TansyStringPiece{prompt->value, std::strlen(prompt->value)};
  // An empty prompt attribute replaces the default with nothing, so the buffer is left alone and
  // the label gets no text.
  if (prompt_text.length > 0) {
    tansy_string_buffer_clear(parser, &text->_buffer);
    tansy_string_buffer_append_string(parser, &prompt_text, &text->_buffer);
    text->_type = TANSY_NODE_TEXT;
    text->_start_original_text = token->original_text.data;
    text->_start_position = token->position;
  }
  if (prompt) {
    int index = tansy_vector_index_of(token_attrs, prompt);
    TANSY_ASSERT(index != -1);
    // The slot is cleared before the attribute is destroyed, so the loop below skips it.
    // Destroying has to wait until here because prompt_text points into prompt->value.
    token_attrs->data[index] = nullptr;
    tansy_destroy_attribute(parser, prompt);
  }

  TansyNode* input =
      insert_element_of_tag_type(parser, TANSY_TAG_INPUT, TANSY_INSERTION_FROM_ISINDEX);
  for (uint32_t i = 0; i < token_attrs->length; ++i) {
    TansyAttribute* attr = static_cast<TansyAttribute*>(token_attrs->data[i]);
    // The remaining attributes move to the input. The form already holds action, and name is
    // replaced by the fixed one added below.
    if (attr && attr != action && attr != name) {
      tansy_vector_add(parser, attr, &input->v.element.attributes);
    }
    // Every slot is cleared, whether moved or not, so the token no longer refers to attributes
    // that now belong to the form or input, or to name, which is destroyed separately.
    token_attrs->data[i] = nullptr;
  }
  ignore_token(parser);
  if (name) tansy_destroy_attribute(parser, name);
  tansy_vector_add(parser, new_isindex_name_attribute(parser), &input->v.element.attributes);

  // The pops mirror the insertions: input and label close first, so that the second hr becomes a
  // child of the form, and the form closes last.
  pop_current_node(parser);  // input
  pop_current_node(parser);  // label
  insert_element_of_tag_type(parser, TANSY_TAG_HR, TANSY_INSERTION_FROM_ISINDEX);
  pop_current_node(parser);
  pop_current_node(parser);  // form
  // The form is already closed, so leaving the pointer set would make the next form tag look
  // nested and be ignored.
  if (!in_template) state->_form_element = nullptr;
  return false;
}

// --- start tags ------------------------------------------------------------

bool handle_start_tag(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = state_of(parser);
  TansyTag tag = token->v.start_tag.tag;

  if (tag == TANSY_TAG_HTML) {
    parser_add_parse_error(parser, token);
    if (has_open_element(parser)) {
      ignore_token(parser);
      return false;
    }
    TansyNode* root = parser->_output->root;
    TANSY_ASSERT(root != nullptr);
    TANSY_ASSERT(root->type == TANSY_NODE_ELEMENT);
    // A repeated html tag creates no element; its attributes are offered to the existing root. The
    // body branch below does the same with the open body.
    merge_attributes(parser, token, root);
    return false;
  }
  if (kHeadElementTags.contains(tag)) return handle_in_head(parser, token);
  if (tag == TANSY_TAG_BODY) {
    parser_add_parse_error(parser, token);
    TansyNode* body = body_element_on_stack(parser);
    if (!body || has_open_element(parser)) {
      ignore_token(parser);
      return false;
    }
    state->_frameset_ok = false;
    merge_attributes(parser, token, body);
    return false;
  }
  if (tag == TANSY_TAG_FRAMESET) {
    parser_add_parse_error(parser, token);
    TansyNode* body = body_element_on_stack(parser);
    if (!body || !state->_frameset_ok) {
      ignore_token(parser);
      return false;
    }
    // The stack, the formatting list and the parent all hold plain pointers to body or its
    // descendants, so popping, clearing and detaching come before destroy_node. The pops also
    // leave the parent of body as the current node, and the frameset is inserted there.
    pop_until(parser, [body](TansyNode* popped) { return popped == body; });
    clear_active_formatting_elements(parser);
    remove_from_parent(parser, body);
    // The form element, if any, lived in the body that is about to go.
    state->_form_element = nullptr;
    destroy_node(parser, body);
    insert_element_from_token(parser, token);
    set_mode(parser, TANSY_INSERTION_MODE_IN_FRAMESET);
    return true;
  }
  if (kBlockContainerTags.contains(tag)) {
    bool result = maybe_implicitly_close_p_tag(parser, token);
    insert_element_from_token(parser, token);
    return result;
  }
  if (kHeadingTags.contains(tag)) {
    bool result = maybe_implicitly_close_p_tag(parser, token);
    // Headings do not nest: with h1 open and current, an h2 tag reports an error and pops h1, so
    // h2 becomes its sibling. A heading further down the stack is left open.
    if (node_tag_in_set(get_current_node(parser), &kHeadingNodes)) {
      parser_add_parse_error(parser, token);
      pop_current_node(parser);
      result = false;
    }
    insert_element_from_token(parser, token);
    return result;
  }
  if (tag == TANSY_TAG_PRE || tag == TANSY_TAG_LISTING) {
    bool result = maybe_implicitly_close_p_tag(parser, token);
    insert_element_from_token(parser, token);
    // A line feed directly after the tag is not content, so the flag asks for it to be dropped. It
    // is set after the insertion, when the next token is the first one inside the element.
    state->_ignore_next_linefeed = true;
    state->_frameset_ok = false;
    return result;
  }
  if (tag == TANSY_TAG_FORM) {
    bool in_template = has_open_element(parser);
    // Only one form may be open at a time outside a template, and _form_element records it. Inside
    // a template the pointer is neither consulted nor set.
    if (state->_form_element && !in_template) {
      tansy_debug("Ignoring nested form.\n");
      return error_and_ignore(parser, token);
    }
    bool result = maybe_implicitly_close_p_tag(parser, token);
    TansyNode* form = insert_element_from_token(parser, token);
    if (!in_template) state->_form_element = form;
    return result;
  }
  if (tag == TANSY_TAG_LI || tag == TANSY_TAG_DD || tag == TANSY_TAG_DT) {
    // The previous item is closed before the p check, since an open p may lie inside that item and
    // go away with it.
    maybe_implicitly_close_list_tag(parser, token, tag == TANSY_TAG_LI);
    bool result = maybe_implicitly_close_p_tag(parser, token);
    insert_element_from_token(parser, token);
    return result;
  }
  if (tag == TANSY_TAG_PLAINTEXT) {
    bool result = maybe_implicitly_close_p_tag(parser, token);
    insert_element_from_token(parser, token);
    // The tokenizer is switched after the element is inserted, so all input that follows becomes
    // text of the plaintext element.
    tansy_tokenizer_set_state(parser, TANSY_LEX_PLAINTEXT);
    return result;
  }
  if (tag == TANSY_TAG_BUTTON) {
    if (has_an_element_in_scope(parser, TANSY_TAG_BUTTON)) {
      parser_add_parse_error(parser, token);
      implicitly_close_tags(parser, token, TANSY_NAMESPACE_HTML, TANSY_TAG_BUTTON);
      // Nothing is inserted on this pass. The open button is closed and the same token comes back,
      // to be inserted below once no button is in scope.
      state->_reprocess_current_token = true;
      return false;
    }
    reconstruct_active_formatting_elements(parser);
    insert_element_from_token(parser, token);
    state->_frameset_ok = false;
    return true;
  }
  if (tag == TANSY_TAG_A) {
    bool success = true;
    int anchor_index;
    if (find_last_anchor_index(parser, &anchor_index)) {
      parser_add_parse_error(parser, token);
      success = false;
      adoption_agency_algorithm(parser, token, TANSY_TAG_A);
      // The algorithm can return early and leave the entry in place, for example when the earlier
      // a lies outside a table and the new one starts directly inside it. The leftover is then
      // taken off both the list and the stack by hand.
      if (find_last_anchor_index(parser, &anchor_index)) {
        TansyVector* list = &state->_active_formatting_elements;
        // The pointer is fetched before the removal, since anchor_index no longer names this entry
        // afterwards.
        TansyNode* anchor = static_cast<TansyNode*>(list->data[anchor_index]);
        tansy_vector_remove_at(parser, static_cast<unsigned int>(anchor_index), list);
        // Text collected in the anchor stays in it.
        maybe_flush_text_node_buffer(parser);
        tansy_vector_remove(parser, anchor, &state->_open_elements);
      }
    }
    // Reconstruction comes before insertion, so closed formatting elements are reopened around the
    // new anchor. The anchor is listed last, because a listed but not yet open element would
    // itself be reconstructed.
    reconstruct_active_formatting_elements(parser);
    add_formatting_element(parser, insert_element_from_token(parser, token));
    return success;
  }
  if (kFormattingTags.contains(tag)) {
    reconstruct_active_formatting_elements(parser);
    add_formatting_element(parser, insert_element_from_token(parser, token));
    return true;
  }
  if (tag == TANSY_TAG_NOBR) {
    bool success = true;
    reconstruct_active_formatting_elements(parser);
    if (has_an_element_in_scope(parser, TANSY_TAG_NOBR)) {
      parser_add_parse_error(parser, token);
      success = false;
      adoption_agency_algorithm(parser, token, TANSY_TAG_NOBR);
      // The repair may have closed other formatting elements along with the nobr, so they are
      // reopened before the new one is inserted.
      reconstruct_active_formatting_elements(parser);
    }
    add_formatting_element(parser, insert_element_from_token(parser, token));
    return success;
  }
  if (kScopingFormattingTags.contains(tag)) {
    reconstruct_active_formatting_elements(parser);
    insert_element_from_token(parser, token);
    // The marker is pushed after the element, so formatting opened outside is not reopened inside
    // it and formatting from inside does not leak out after the end tag.
    add_formatting_element(parser, &kActiveFormattingScopeMarker);
    state->_frameset_ok = false;
    return true;
  }
  if (tag == TANSY_TAG_TABLE) {
    // In quirks mode a table may stay inside an open p; in other modes the p is closed first.
    if (parser->_output->document->v.document.doc_type_quirks_mode != TANSY_DOCTYPE_QUIRKS) {
      maybe_implicitly_close_p_tag(parser, token);
    }
    insert_element_from_token(parser, token);
    state->_frameset_ok = false;
    set_mode(parser, TANSY_INSERTION_MODE_IN_TABLE);
    return true;
  }
  if (kVoidTags.contains(tag)) {
    bool is_image = tag == TANSY_TAG_IMAGE;
    if (is_image) {
      parser_add_parse_error(parser, token);
      // The tag is rewritten before insertion, so the tree gets an img element, while the parse
      // flag added below keeps a trace of the original spelling.
      token->v.start_tag.tag = TANSY_TAG_IMG;
    }
    reconstruct_active_formatting_elements(parser);
    TansyNode* element = insert_element_from_token(parser, token);
    if (is_image) add_parse_flags(element, TANSY_INSERTION_FROM_IMAGE);
    pop_current_node(parser);
    acknowledge_self_closing_tag(parser);
    state->_frameset_ok = false;
    return !is_image;
  }
  if (tag == TANSY_TAG_INPUT) {
    // A hidden input shows nothing on the page, so it alone does not rule out a later frameset.
    if (!attribute_matches(&token->v.start_tag.attributes, "type", "hidden")) {
      state->_frameset_ok = false;
    }
    reconstruct_active_formatting_elements(parser);
    insert_element_from_token(parser, token);
    pop_current_node(parser);
    acknowledge_self_closing_tag(parser);
    return true;
  }
  if (kVoidWithoutReconstructionTags.contains(tag)) {
    insert_element_from_token(parser, token);
    pop_current_node(parser);
    acknowledge_self_closing_tag(parser);
    return true;
  }
  if (tag == TANSY_TAG_HR) {
    bool result = maybe_implicitly_close_p_tag(parser, token);
    insert_element_from_token(parser, token);
    pop_current_node(parser);
    acknowledge_self_closing_tag(parser);
    state->_frameset_ok = false;
    return result;
  }
  if (tag == TANSY_TAG_ISINDEX) return expand_isindex(parser, token);
  if (tag == TANSY_TAG_TEXTAREA) {
    // The element is inserted and the tokenizer switched by this call, so the line feed flag is
    // set after it and applies to the first character of the content.
    run_generic_parsing_algorithm(parser, token, TANSY_LEX_RCDATA);
    state->_ignore_next_linefeed = true;
    state->_frameset_ok = false;
    return true;
  }
  if (tag == TANSY_TAG_XMP) {
    bool result = maybe_implicitly_close_p_tag(parser, token);
    // The p is closed first; reconstructing earlier would reopen formatting inside a p that is
    // about to be closed.
    reconstruct_active_formatting_elements(parser);
    state->_frameset_ok = false;
    run_generic_parsing_algorithm(parser, token, TANSY_LEX_RAWTEXT);
    return result;
  }
  if (tag == TANSY_TAG_IFRAME) {
    state->_frameset_ok = false;
    run_generic_parsing_algorithm(parser, token, TANSY_LEX_RAWTEXT);
    return true;
  }
  if (tag == TANSY_TAG_NOEMBED) {
    run_generic_parsing_algorithm(parser, token, TANSY_LEX_RAWTEXT);
    return true;
  }
  if (tag == TANSY_TAG_SELECT) {
    reconstruct_active_formatting_elements(parser);
    insert_element_from_token(parser, token);
    state->_frameset_ok = false;
    // The insertion mode can still be a table mode here, when a table handler has passed the token
    // on. The choice must be made before set_mode overwrites it.
    switch (state->_insertion_mode) {
      case TANSY_INSERTION_MODE_IN_TABLE:
      case TANSY_INSERTION_MODE_IN_CAPTION:
      case TANSY_INSERTION_MODE_IN_TABLE_BODY:
      case TANSY_INSERTION_MODE_IN_ROW:
      case TANSY_INSERTION_MODE_IN_CELL:
        set_mode(parser, TANSY_INSERTION_MODE_IN_SELECT_IN_TABLE);
        break;
      default:
        set_mode(parser, TANSY_INSERTION_MODE_IN_SELECT);
        break;
    }
    return true;
  }
  if (tag == TANSY_TAG_OPTGROUP || tag == TANSY_TAG_OPTION) {
    // Options do not nest, so an open option that is the current node ends when the next option or
    // optgroup begins.
    if (node_html_tag_is(get_current_node(parser), TANSY_TAG_OPTION)) pop_current_node(parser);
    reconstruct_active_formatting_elements(parser);
    insert_element_from_token(parser, token);
    return true;
  }
  if (tag == TANSY_TAG_RP || tag == TANSY_TAG_RT) {
    bool success = true;
    if (has_an_element_in_scope(parser, TANSY_TAG_RUBY)) {
      // An rtc may contain rp and rt, so it is exempt from implied closing here. The branch for rb
      // and rtc below passes TANSY_TAG_LAST instead, so an open rtc is closed as well.
      generate_implied_end_tags(parser, TANSY_TAG_RTC);
    }
    TansyNode* current = get_current_node(parser);
    if (!node_html_tag_is(current, TANSY_TAG_RUBY) && !node_html_tag_is(current, TANSY_TAG_RTC)) {
      parser_add_parse_error(parser, token);
      success = false;
    }
    insert_element_from_token(parser, token);
    return success;
  }
  if (tag == TANSY_TAG_RB || tag == TANSY_TAG_RTC) {
    bool success = true;
    if (has_an_element_in_scope(parser, TANSY_TAG_RUBY)) {
      generate_implied_end_tags(parser, TANSY_TAG_LAST);
    }
    if (!node_html_tag_is(get_current_node(parser), TANSY_TAG_RUBY)) {
      parser_add_parse_error(parser, token);
      success = false;
    }
    insert_element_from_token(parser, token);
    return success;
  }
  if (tag == TANSY_TAG_MATH || tag == TANSY_TAG_SVG) {
    bool is_math = tag == TANSY_TAG_MATH;
    reconstruct_active_formatting_elements(parser);
    if (is_math) {
      // The attributes are adjusted while they are still on the token, because the element is
      // built from it afterwards.
      adjust_mathml_attributes(parser, token);
    } else {
      adjust_svg_attributes(parser, token);
    }
    adjust_foreign_attributes(parser, token);
    insert_foreign_element(parser, token, is_math ? TANSY_NAMESPACE_MATHML : TANSY_NAMESPACE_SVG);
    // Foreign elements may really be self-closing, unlike ordinary HTML ones, so only then is the
    // new element popped at once.
    if (token->v.start_tag.is_self_closing) {
      pop_current_node(parser);
      acknowledge_self_closing_tag(parser);
    }
    return true;
  }
  if (kIgnoredStartTags.contains(tag)) return error_and_ignore(parser, token);

  reconstruct_active_formatting_elements(parser);
  insert_element_from_token(parser, token);
  return true;
}

// --- end tags --------------------------------------------------------------

bool handle_form_end_tag(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = state_of(parser);
  if (!has_open_element(parser)) {
    TansyNode* form = state->_form_element;
    // The pointer is cleared before the checks, so a form that is no longer in scope is forgotten
    // too and a later form tag is accepted.
    state->_form_element = nullptr;
    TANSY_ASSERT(!form || form->type == TANSY_NODE_ELEMENT);
    if (!form || !has_node_in_scope(parser, form)) {
      tansy_debug("Closing an unopened form.\n");
      return error_and_ignore(parser, token);
    }
    generate_implied_end_tags(parser, TANSY_TAG_LAST);
    bool success = true;
    if (get_current_node(parser) != form) {
      parser_add_parse_error(parser, token);
      success = false;
    }
    int index = tansy_vector_index_of(&state->_open_elements, form);
    TANSY_ASSERT(index >= 0);
    // Elements opened inside the form stay open.  When the form itself is the
    // current node, text collected so far belongs in it, not in its parent.
    if (get_current_node(parser) == form) maybe_flush_text_node_buffer(parser);
    // Only the form's own slot is removed. With html, body, form, div on the stack, the div stays
    // open and later content still goes into it.
    tansy_vector_remove_at(parser, static_cast<unsigned int>(index), &state->_open_elements);
    return success;
  }
  if (!has_an_element_in_scope(parser, TANSY_TAG_FORM)) return error_and_ignore(parser, token);
  generate_implied_end_tags(parser, TANSY_TAG_LAST);
  bool success = true;
  if (!node_html_tag_is(get_current_node(parser), TANSY_TAG_FORM)) {
    parser_add_parse_error(parser, token);
    success = false;
  }
  // In this branch the form is found by tag and everything above it is closed too; the scope check
  // above guarantees that the loop finds one.
  pop_until(parser, [](TansyNode* popped) { return node_html_tag_is(popped, TANSY_TAG_FORM); });
  return success;
}

bool handle_body_or_html_end_tag(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = state_of(parser);
  if (!has_an_element_in_scope(parser, TANSY_TAG_BODY)) return error_and_ignore(parser, token);
  bool success = true;
  for (uint32_t i = 0; i < state->_open_elements.length; ++i) {
    if (!node_tag_in_set(open_element_at(parser, i), &kMayStayOpen)) {
      parser_add_parse_error(parser, token);
      success = false;
      // One error covers the end tag, however many elements were left open.
      break;
    }
  }
  set_mode(parser, TANSY_INSERTION_MODE_AFTER_BODY);
  if (token->v.end_tag == TANSY_TAG_HTML) {
    // The html end tag only switches the mode here and is then handled again under the after-body
    // rules. The body end tag is finished in this pass, so its position is recorded below.
    state->_reprocess_current_token = true;
  } else {
    TANSY_ASSERT(state->_open_elements.length > 1);
    TansyNode* body = open_element_at(parser, 1);
    TANSY_ASSERT(node_html_tag_is(body, TANSY_TAG_BODY));
    const TansyToken* current = state->_current_token;
    body->v.element.end_pos = current->position;
    body->v.element.original_end_tag =
        current->type == TANSY_TOKEN_END_TAG ? current->original_text : kTansyEmptyString;
  }
  return success;
}

bool handle_any_other_end_tag(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = state_of(parser);
  TANSY_ASSERT(node_html_tag_is(open_element_at(parser, 0), TANSY_TAG_HTML));
  // Walks from the current node down. With html, body, span, b open, an end tag for span passes b,
  // which is not special, reports an error and pops b and span. The formatting entry of b
  // survives, so b is reopened for later content.
  for (uint32_t i = state->_open_elements.length; i-- > 0;) {
    TansyNode* node = open_element_at(parser, i);
    if (end_tag_names_element(node, token)) {
      // The tag being closed is exempt from implied closing, otherwise the matched node could be
      // popped before the loop below looks for it.
      generate_implied_end_tags(parser, token->v.end_tag);
      bool success = true;
      if (node != get_current_node(parser)) {
        parser_add_parse_error(parser, token);
        success = false;
      }
      pop_until(parser, [node](TansyNode* popped) { return popped == node; });
      return success;
    }
    // A special element shields what lies below it: a stray span end tag inside a div cannot close
    // a span opened outside that div.
    if (is_special_node(node)) return error_and_ignore(parser, token);
  }
  // The html element at the bottom is special, so the walk never gets here.
  TANSY_ASSERT(false && "end tag walk ran past the bottom of the stack");
  return false;
}

bool handle_end_tag(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = state_of(parser);
  TansyTag tag = token->v.end_tag;

  if (tag == TANSY_TAG_BODY || tag == TANSY_TAG_HTML) {
    return handle_body_or_html_end_tag(parser, token);
  }
  if (kBlockEndTags.contains(tag)) {
    if (!has_an_element_in_scope(parser, tag)) return error_and_ignore(parser, token);
    implicitly_close_tags(parser, token, TANSY_NAMESPACE_HTML, tag);
    return true;
  }
  if (tag == TANSY_TAG_FORM) return handle_form_end_tag(parser, token);
  if (tag == TANSY_TAG_P) {
    if (!has_an_element_in_button_scope(parser)) {
      parser_add_parse_error(parser, token);
      // A p end tag without an open p yields an empty p. The element is inserted and the token
      // handled again; the second pass finds it in button scope and closes it normally.
      insert_element_of_tag_type(parser, TANSY_TAG_P, TANSY_INSERTION_CONVERTED_FROM_END_TAG);
      state->_reprocess_current_token = true;
      return false;
    }
    return implicitly_close_tags(parser, token, TANSY_NAMESPACE_HTML, TANSY_TAG_P);
  }
  if (tag == TANSY_TAG_LI) {
    // List item scope keeps the end tag of an inner list from closing an item of the list around
    // it.
    if (!has_an_element_in_list_item_scope(parser)) return error_and_ignore(parser, token);
    return implicitly_close_tags(parser, token, TANSY_NAMESPACE_HTML, TANSY_TAG_LI);
  }
  if (tag == TANSY_TAG_DD || tag == TANSY_TAG_DT) {
    if (!has_an_element_in_scope(parser, tag)) return error_and_ignore(parser, token);
    return implicitly_close_tags(parser, token, TANSY_NAMESPACE_HTML, tag);
  }
  if (kHeadingTags.contains(tag)) {
    if (!has_an_element_in_heading_scope(parser)) return error_and_ignore(parser, token);
    generate_implied_end_tags(parser, TANSY_TAG_LAST);
    bool success = true;
    if (!node_html_tag_is(get_current_node(parser), tag)) {
      parser_add_parse_error(parser, token);
      success = false;
    }
    // The loop stops at the nearest heading of any level, so an h2 end tag closes an open h1 after
    // the error above.
    pop_until(parser, [](TansyNode* popped) { return node_tag_in_set(popped, &kHeadingNodes); });
    return success;
  }
  if (kFormattingEndTags.contains(tag)) return adoption_agency_algorithm(parser, token, tag);
  if (kScopingFormattingTags.contains(tag)) {
    if (!has_an_element_in_scope(parser, tag)) return error_and_ignore(parser, token);
    // The element is closed before its marker is cleared, which drops the formatting entries made
    // inside it and keeps those from before it.
    implicitly_close_tags(parser, token, TANSY_NAMESPACE_HTML, tag);
    clear_active_formatting_elements(parser);
    return true;
  }
  if (tag == TANSY_TAG_BR) {
    parser_add_parse_error(parser, token);
    reconstruct_active_formatting_elements(parser);
    // A br end tag acts as a br start tag without attributes, so it makes an element instead of
    // being ignored.
    insert_element_of_tag_type(parser, TANSY_TAG_BR, TANSY_INSERTION_CONVERTED_FROM_END_TAG);
    pop_current_node(parser);
    state->_frameset_ok = false;
    return false;
  }
  return handle_any_other_end_tag(parser, token);
}

bool handle_end_of_file(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = state_of(parser);
  // Unlike the body end tag, this loop does not stop at the first offender: two open div elements
  // give two errors.
  for (uint32_t i = 0; i < state->_open_elements.length; ++i) {
    if (!node_tag_in_set(open_element_at(parser, i), &kMayStayOpen)) {
      parser_add_parse_error(parser, token);
    }
  }
  const TansyVector& modes = state->_template_insertion_modes;
  // While a template insertion mode is pending, the end of input is left to the template handler,
  // which has templates to close first; otherwise parsing of the body simply ends.
  if (modes.length > 0 && modes.data[modes.length - 1] != nullptr) {
    return handle_in_template(parser, token);
  }
  return true;
}

}  // namespace

bool handle_in_body(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = state_of(parser);
  TANSY_ASSERT(state->_open_elements.length > 0);
  switch (token->type) {
    case TANSY_TOKEN_NULL:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_WHITESPACE:
      // Whitespace is kept as text and reopens formatting, but does not clear _frameset_ok, so a
      // frameset may still follow it. Other text does clear the flag.
      reconstruct_active_formatting_elements(parser);
      insert_text_token(parser, token);
      return true;
    case TANSY_TOKEN_CHARACTER:
    case TANSY_TOKEN_CDATA:
      reconstruct_active_formatting_elements(parser);
      insert_text_token(parser, token);
      tansy_debug("Setting frameset_ok to false.\n");
      state->_frameset_ok = false;
      return true;
    case TANSY_TOKEN_COMMENT:
      // Comments go straight into the current node without reopening formatting elements, so a
      // comment alone never creates clones.
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    case TANSY_TOKEN_DOCTYPE:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_START_TAG:
      return handle_start_tag(parser, token);
    case TANSY_TOKEN_END_TAG:
      // The template end tag is handled by the head rules, like its start tag in kHeadElementTags,
      // so opening and closing stay in one place.
      if (token->v.end_tag == TANSY_TAG_TEMPLATE) return handle_in_head(parser, token);
      return handle_end_tag(parser, token);
    case TANSY_TOKEN_EOF:
      return handle_end_of_file(parser, token);
  }
  TANSY_ASSERT(false && "unknown token type");
  return false;
}

}  // namespace tansy
