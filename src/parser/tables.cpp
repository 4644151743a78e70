// Table insertion modes: in table, in table text, in caption, in column group,
// in table body, in row and in cell.
//
// Character data met directly inside a table collects in the pending text
// buffer (in table text).  When the run holds anything but whitespace it is
// flushed with foster parenting on, so that it lands in front of the table;
// otherwise it stays inside the table.  Tokens that do not belong in a table
// go through the in-body rules with foster parenting on.
#include "error.h"
#include "parser/parser.h"
#include "util.h"

namespace tansy {
namespace {

constexpr TokenTagSet kTableSectionStartTags =
    token_tags({TANSY_TAG_TBODY, TANSY_TAG_THEAD, TANSY_TAG_TFOOT, TANSY_TAG_TR, TANSY_TAG_TD,
                TANSY_TAG_TH});
// A subset of kTableSectionStartTags: tags that need a tbody made for them, whereas tbody, thead
// and tfoot are inserted as they are.
constexpr TokenTagSet kImpliedTbodyStartTags =
    token_tags({TANSY_TAG_TR, TANSY_TAG_TD, TANSY_TAG_TH});
constexpr TokenTagSet kTableHeadStartTags =
    token_tags({TANSY_TAG_STYLE, TANSY_TAG_SCRIPT, TANSY_TAG_TEMPLATE});
constexpr TokenTagSet kTableIgnoredEndTags =
    token_tags({TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP,
                TANSY_TAG_COL, TANSY_TAG_TBODY, TANSY_TAG_THEAD, TANSY_TAG_TFOOT, TANSY_TAG_TR,
                TANSY_TAG_TD, TANSY_TAG_TH});

// Also used by handle_in_cell for the start tags that end a cell, so a change here affects both
// modes.
constexpr TokenTagSet kCaptionClosingStartTags =
    token_tags({TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP, TANSY_TAG_COL, TANSY_TAG_TBODY,
                TANSY_TAG_THEAD, TANSY_TAG_TFOOT, TANSY_TAG_TR, TANSY_TAG_TD, TANSY_TAG_TH});
constexpr TokenTagSet kCaptionIgnoredEndTags =
    token_tags({TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_COLGROUP, TANSY_TAG_COL,
                TANSY_TAG_TBODY, TANSY_TAG_THEAD, TANSY_TAG_TFOOT, TANSY_TAG_TR, TANSY_TAG_TD,
                TANSY_TAG_TH});

constexpr TokenTagSet kCellTags = token_tags({TANSY_TAG_TD, TANSY_TAG_TH});
// Unlike kRowClosingStartTags this leaves out tr, which opens a row in a section but ends the
// current one in a row.
constexpr TokenTagSet kTableBodyClosingStartTags =
    token_tags({TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP, TANSY_TAG_COL, TANSY_TAG_TBODY,
                TANSY_TAG_THEAD, TANSY_TAG_TFOOT});
constexpr TokenTagSet kTableSectionTags =
    token_tags({TANSY_TAG_TBODY, TANSY_TAG_THEAD, TANSY_TAG_TFOOT});
constexpr TokenTagSet kTableBodyIgnoredEndTags =
    token_tags({TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP,
                TANSY_TAG_COL, TANSY_TAG_TR, TANSY_TAG_TD, TANSY_TAG_TH});

constexpr TokenTagSet kRowClosingStartTags =
    token_tags({TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP, TANSY_TAG_COL, TANSY_TAG_TBODY,
                TANSY_TAG_THEAD, TANSY_TAG_TFOOT, TANSY_TAG_TR});
// The section end tags and tr are absent because handle_in_row acts on them before it tests this
// set.
constexpr TokenTagSet kRowIgnoredEndTags =
    token_tags({TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP,
                TANSY_TAG_COL, TANSY_TAG_TD, TANSY_TAG_TH});

constexpr TokenTagSet kCellIgnoredEndTags =
    token_tags({TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP,
                TANSY_TAG_COL});
constexpr TokenTagSet kCellClosingEndTags =
    token_tags({TANSY_TAG_TABLE, TANSY_TAG_TBODY, TANSY_TAG_THEAD, TANSY_TAG_TFOOT,
                TANSY_TAG_TR});

inline void reprocess(TansyParser* parser) {
  parser->_parser_state->_reprocess_current_token = true;
}

// Pops elements until an HTML element with the given tag has been popped.
void pop_until_html_tag_popped(TansyParser* parser, TansyTag tag) {
  TansyNode* node;
  // The loop also stops when nothing is left to pop. Callers check that the tag is in table scope
  // first, since a missing one would empty the whole stack.
  do {
    node = pop_current_node(parser);
  } while (node && !node_html_tag_is(node, tag));
}

// One byte outside these five is enough to have the whole run of text moved in front of the table.
bool is_table_whitespace_byte(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// In table body rule 3 and its in-row counterpart: the section in table
// scope is closed and the token goes back to in table.
bool close_table_section_and_reprocess(TansyParser* parser, TansyToken* token) {
  // Any of the three sections will do, as the token need not name the one being closed. With none
  // open the token is dropped, because there would be nothing to pop.
  if (!(has_an_element_in_table_scope(parser, TANSY_TAG_TBODY) ||
        has_an_element_in_table_scope(parser, TANSY_TAG_THEAD) ||
        has_an_element_in_table_scope(parser, TANSY_TAG_TFOOT))) {
    return error_and_ignore(parser, token);
  }
  // Clearing first makes the section the current node, so that the single pop below removes the
  // section and not something left open inside it.
  clear_stack_to_table_body_context(parser);
  pop_current_node(parser);
  set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE);
  reprocess(parser);
  return true;
}

// Closes the open row and hands the token back to in table body.
bool close_row_and_reprocess(TansyParser* parser, TansyToken* token) {
  // Callers rely on this check. A table end tag in a row passes here first, then closes the
  // section in table body, and closes the table itself on the third pass.
  if (!has_an_element_in_table_scope(parser, TANSY_TAG_TR)) {
    return error_and_ignore(parser, token);
  }
  clear_stack_to_table_row_context(parser);
  pop_current_node(parser);
  set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE_BODY);
  reprocess(parser);
  return true;
}

}  // namespace

// Also the fallback for in table body and in row, so the insertion mode on entry may be one of
// those rather than in table.
bool handle_in_table(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  switch (token->type) {
    case TANSY_TOKEN_CHARACTER:
    case TANSY_TOKEN_WHITESPACE:
      // Leftover text here would be judged together with the new run in handle_in_table_text, and
      // could be moved along with it.
      TANSY_ASSERT(state->_text_node._buffer.length == 0);
      // Has to be saved before the switch below. For text directly in a row this holds in row, not
      // in table, and handle_in_table_text goes back to it.
      state->_original_insertion_mode = state->_insertion_mode;
      reprocess(parser);
      set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE_TEXT);
      return true;
    case TANSY_TOKEN_DOCTYPE:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_COMMENT:
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    case TANSY_TOKEN_EOF:
      return handle_in_body(parser, token);
    default:
      break;
  }

  if (token_is_start_tag(token, TANSY_TAG_CAPTION)) {
    clear_stack_to_table_context(parser);
    // The marker keeps formatting elements opened before the caption from being reopened inside
    // it. Each way out of handle_in_caption that closes the caption clears the list again.
    add_formatting_element(parser, &kActiveFormattingScopeMarker);
    insert_element_from_token(parser, token);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_CAPTION);
    return true;
  }
  if (token_is_start_tag(token, TANSY_TAG_COLGROUP)) {
    clear_stack_to_table_context(parser);
    insert_element_from_token(parser, token);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_COLUMN_GROUP);
    return true;
  }
  if (token_is_start_tag(token, TANSY_TAG_COL)) {
    clear_stack_to_table_context(parser);
    // Col needs a colgroup parent, so one is made and the token is handled again in column group,
    // where the col itself is inserted.
    insert_element_of_tag_type(parser, TANSY_TAG_COLGROUP, TANSY_INSERTION_IMPLIED);
    reprocess(parser);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_COLUMN_GROUP);
    return true;
  }
  if (token_is_start_tag_in(token, kTableSectionStartTags)) {
    clear_stack_to_table_context(parser);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE_BODY);
    // A td directly in a table takes three passes: a tbody is made here, a tr in
    // handle_in_table_body, and the cell is inserted in handle_in_row.
    if (kImpliedTbodyStartTags.contains(token->v.start_tag.tag)) {
      insert_element_of_tag_type(parser, TANSY_TAG_TBODY, TANSY_INSERTION_IMPLIED);
      reprocess(parser);
    } else {
      insert_element_from_token(parser, token);
    }
    return true;
  }
  if (token_is_start_tag(token, TANSY_TAG_TABLE)) {
    parser_add_parse_error(parser, token);
    // A table directly inside a table is not nested: the open one is closed and the tag starts a
    // new one. If nothing could be closed the tag is dropped, so it cannot come back here
    // endlessly.
    if (close_table(parser)) {
      reprocess(parser);
    } else {
      ignore_token(parser);
    }
    return false;
  }
  if (token_is_start_tag_in(token, kTableHeadStartTags)) {
    return handle_in_head(parser, token);
  }
  // Only hidden inputs may stay in the table. Other inputs fall through to the foster-parenting
  // path at the end.
  if (token_is_start_tag(token, TANSY_TAG_INPUT) &&
      attribute_matches(&token->v.start_tag.attributes, "type", "hidden")) {
    parser_add_parse_error(parser, token);
    insert_element_from_token(parser, token);
    // Popped at once because an input has no content; otherwise the table's next nodes would end
    // up inside it.
    pop_current_node(parser);
    state->_self_closing_flag_acknowledged = true;
    return false;
  }
  if (token_is_start_tag(token, TANSY_TAG_FORM)) {
    parser_add_parse_error(parser, token);
    // A form is accepted only when none is recorded and no template is open.
    if (state->_form_element || has_open_element(parser)) {
      ignore_token(parser);
      return false;
    }
    // The form is recorded but taken off the stack, so later rows and cells do not become its
    // children while the form pointer still refers to it.
    state->_form_element = insert_element_from_token(parser, token);
    pop_current_node(parser);
    return false;
  }
  if (token_is_end_tag(token, TANSY_TAG_TABLE)) {
    if (close_table(parser)) return true;
    parser_add_parse_error(parser, token);
    ignore_token(parser);
    return false;
  }
  if (token_is_end_tag_in(token, kTableIgnoredEndTags)) {
    return error_and_ignore(parser, token);
  }
  if (token_is_end_tag(token, TANSY_TAG_TEMPLATE)) {
    return handle_in_head(parser, token);
  }

  // Anything else goes through the in-body rules, foster-parented.
  parser_add_parse_error(parser, token);
  // The flag must be on only for this call. Left set, it would also redirect insertions made for
  // later tokens.
  state->_foster_parent_insertions = true;
  bool result = handle_in_body(parser, token);
  state->_foster_parent_insertions = false;
  return result;
}

// Runs once for each token of the text run. The first token that is neither text nor null settles
// where the collected text goes, then is handled again in the saved mode.
bool handle_in_table_text(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  switch (token->type) {
    case TANSY_TOKEN_NULL:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_CHARACTER:
    case TANSY_TOKEN_WHITESPACE:
      insert_text_token(parser, token);
      return true;
    default:
      break;
  }

  const TansyStringBuffer* buffer = &state->_text_node._buffer;
  // One non-whitespace byte decides for the whole run, so a space followed by x moves both
  // characters. An empty or blank buffer leaves the flag off.
  for (size_t i = 0; i < buffer->length; ++i) {
    if (!is_table_whitespace_byte(buffer->data[i])) {
      state->_foster_parent_insertions = true;
      // Formatting elements are reopened before the flush so that the text lands inside them, and
      // with the flag on so that they too are placed in front of the table.
      reconstruct_active_formatting_elements(parser);
      break;
    }
  }
  maybe_flush_text_node_buffer(parser);
  // Cleared only after the flush, which has to see the flag to choose the text's position.
  state->_foster_parent_insertions = false;
  set_insertion_mode(parser, state->_original_insertion_mode);
  reprocess(parser);
  return true;
}

bool handle_in_caption(TansyParser* parser, TansyToken* token) {
  if (token_is_end_tag(token, TANSY_TAG_CAPTION)) {
    if (!has_an_element_in_table_scope(parser, TANSY_TAG_CAPTION)) {
      return error_and_ignore(parser, token);
    }
    // Elements whose end tag may be omitted, such as an open p, are closed first, so that they do
    // not count as wrong nesting in the test below.
    generate_implied_end_tags(parser, TANSY_TAG_LAST);
    bool result = true;
    if (!node_html_tag_is(get_current_node(parser), TANSY_TAG_CAPTION)) {
      parser_add_parse_error(parser, token);
      // Wrong nesting is reported, but the caption is still closed.
      result = false;
    }
    pop_until_html_tag_popped(parser, TANSY_TAG_CAPTION);
    clear_active_formatting_elements(parser);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE);
    return result;
  }
  if (token_is_start_tag_in(token, kCaptionClosingStartTags) ||
      token_is_end_tag(token, TANSY_TAG_TABLE)) {
    // These tags end the caption without being used up: they are handled again in table. With no
    // caption in scope they are dropped instead.
    if (!has_an_element_in_table_scope(parser, TANSY_TAG_CAPTION)) {
      return error_and_ignore(parser, token);
    }
    pop_until_html_tag_popped(parser, TANSY_TAG_CAPTION);
    // Undoes the marker added when the caption was opened; skipping it would leave the list out of
    // step with the open elements.
    clear_active_formatting_elements(parser);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE);
    reprocess(parser);
    return true;
  }
  if (token_is_end_tag_in(token, kCaptionIgnoredEndTags)) {
    return error_and_ignore(parser, token);
  }
  return handle_in_body(parser, token);
}

bool handle_in_column_group(TansyParser* parser, TansyToken* token) {
  switch (token->type) {
    case TANSY_TOKEN_WHITESPACE:
      // Whitespace stays in the column group. Other characters match no case and reach the end of
      // the function, where they close the group and are handled again in table.
      insert_text_token(parser, token);
      return true;
    case TANSY_TOKEN_DOCTYPE:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_COMMENT:
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    case TANSY_TOKEN_EOF:
      return handle_in_body(parser, token);
    default:
      break;
  }
  if (token_is_start_tag(token, TANSY_TAG_HTML)) {
    return handle_in_body(parser, token);
  }
  if (token_is_start_tag(token, TANSY_TAG_COL)) {
    insert_element_from_token(parser, token);
    pop_current_node(parser);
    // Col is a void element, so a trailing slash on it is legitimate and is marked as accepted.
    parser->_parser_state->_self_closing_flag_acknowledged = true;
    return true;
  }
  if (token_is_start_tag(token, TANSY_TAG_TEMPLATE) ||
      token_is_end_tag(token, TANSY_TAG_TEMPLATE)) {
    return handle_in_head(parser, token);
  }
  if (token_is_end_tag(token, TANSY_TAG_COLGROUP)) {
    if (!node_html_tag_is(get_current_node(parser), TANSY_TAG_COLGROUP)) {
      return error_and_ignore(parser, token);
    }
    pop_current_node(parser);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE);
    return true;
  }
  if (token_is_end_tag(token, TANSY_TAG_COL)) {
    return error_and_ignore(parser, token);
  }
  // Anything else closes the column group and goes back to in table.
  if (!node_html_tag_is(get_current_node(parser), TANSY_TAG_COLGROUP)) {
    // The current node can be something other than a colgroup, for instance a template. Popping
    // then would close the wrong element, so the token is dropped.
    return error_and_ignore(parser, token);
  }
  pop_current_node(parser);
  set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE);
  reprocess(parser);
  return true;
}

bool handle_in_table_body(TansyParser* parser, TansyToken* token) {
  if (token_is_start_tag(token, TANSY_TAG_TR)) {
    clear_stack_to_table_body_context(parser);
    insert_element_from_token(parser, token);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_ROW);
    return true;
  }
  if (token_is_start_tag_in(token, kCellTags)) {
    // A cell without a row is an error but is repaired: a tr is made, and the same token opens the
    // cell in handle_in_row.
    parser_add_parse_error(parser, token);
    clear_stack_to_table_body_context(parser);
    insert_element_of_tag_type(parser, TANSY_TAG_TR, TANSY_INSERTION_IMPLIED);
    reprocess(parser);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_ROW);
    return false;
  }
  if (token_is_end_tag_in(token, kTableSectionTags)) {
    // The end tag must name the open section. A thead end tag inside a tbody is dropped and the
    // tbody stays open.
    if (!has_an_element_in_table_scope(parser, token->v.end_tag)) {
      return error_and_ignore(parser, token);
    }
    clear_stack_to_table_body_context(parser);
    pop_current_node(parser);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE);
    return true;
  }
  if (token_is_start_tag_in(token, kTableBodyClosingStartTags) ||
      token_is_end_tag(token, TANSY_TAG_TABLE)) {
    return close_table_section_and_reprocess(parser, token);
  }
  if (token_is_end_tag_in(token, kTableBodyIgnoredEndTags)) {
    return error_and_ignore(parser, token);
  }
  // Whatever is left, such as text, comments or a stray div, follows the in-table rules while the
  // mode stays in table body.
  return handle_in_table(parser, token);
}

bool handle_in_row(TansyParser* parser, TansyToken* token) {
  if (token_is_start_tag_in(token, kCellTags)) {
    clear_stack_to_table_row_context(parser);
    insert_element_from_token(parser, token);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_CELL);
    // Starts a fresh stretch of formatting elements for the cell, so a b left open outside it is
    // not reopened inside.
    add_formatting_element(parser, &kActiveFormattingScopeMarker);
    return true;
  }
  if (token_is_start_tag_in(token, kRowClosingStartTags) ||
      token_is_end_tag(token, TANSY_TAG_TABLE)) {
    return close_row_and_reprocess(parser, token);
  }
  if (token_is_end_tag(token, TANSY_TAG_TR)) {
    if (!has_an_element_in_table_scope(parser, TANSY_TAG_TR)) {
      return error_and_ignore(parser, token);
    }
    clear_stack_to_table_row_context(parser);
    pop_current_node(parser);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE_BODY);
    return true;
  }
  if (token_is_end_tag_in(token, kTableSectionTags)) {
    // Checks the section named by the tag before the row is touched. For a tbody end tag the row
    // is closed here and the section by handle_in_table_body on the next pass.
    if (!has_an_element_in_table_scope(parser, token->v.end_tag)) {
      return error_and_ignore(parser, token);
    }
    return close_row_and_reprocess(parser, token);
  }
  if (token_is_end_tag_in(token, kRowIgnoredEndTags)) {
    return error_and_ignore(parser, token);
  }
  return handle_in_table(parser, token);
}

// Most content goes to the in-body rules. Only table tags are looked at here, to decide whether
// they end the cell, are dropped or pass through.
bool handle_in_cell(TansyParser* parser, TansyToken* token) {
  if (token_is_end_tag_in(token, kCellTags)) {
    TansyTag cell = token->v.end_tag;
    if (!has_an_element_in_table_scope(parser, cell)) {
      return error_and_ignore(parser, token);
    }
    return close_table_cell(parser, token, cell);
  }
  if (token_is_end_tag_in(token, kCellIgnoredEndTags)) {
    return error_and_ignore(parser, token);
  }
  if (token_is_end_tag_in(token, kCellClosingEndTags)) {
    // A tfoot end tag in a cell of a tbody must not close the cell, so the named element has to be
    // open in table scope first.
    if (!has_an_element_in_table_scope(parser, token->v.end_tag)) {
      return error_and_ignore(parser, token);
    }
    // This only sets a flag, so the token comes back after this handler has returned and the cell
    // has been closed.
    reprocess(parser);
    return close_current_cell(parser, token);
  }
  if (token_is_start_tag_in(token, kCaptionClosingStartTags)) {
    tansy_debug("Handling <td> in cell.\n");
    // Either kind of cell will do, because the start tag does not say which one is open. A tr
    // start tag closes a th as well as a td.
    if (!has_an_element_in_table_scope(parser, TANSY_TAG_TH) &&
        !has_an_element_in_table_scope(parser, TANSY_TAG_TD)) {
      tansy_debug("Bailing out because there's no <td> or <th> in scope.\n");
      return error_and_ignore(parser, token);
    }
    reprocess(parser);
    return close_current_cell(parser, token);
  }
  return handle_in_body(parser, token);
}

}  // namespace tansy
