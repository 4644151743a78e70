// In select, in select in table and in template.
#include <cstdint>

#include "error.h"
#include "parser/parser.h"
#include "util.h"

namespace tansy {
namespace {

// Start tags that cannot live inside a select. They close it and are then handled again, so an
// input after an option ends up outside the select.
constexpr TokenTagSet kSelectClosingStartTags =
    token_tags({TANSY_TAG_INPUT, TANSY_TAG_KEYGEN, TANSY_TAG_TEXTAREA});
constexpr TokenTagSet kSelectHeadStartTags = token_tags({TANSY_TAG_SCRIPT, TANSY_TAG_TEMPLATE});
// Tested against both start and end tags. Col and colgroup are not members, so they fall through
// to handle_in_select, which drops them as errors.
constexpr TokenTagSet kSelectInTableTags =
    token_tags({TANSY_TAG_CAPTION, TANSY_TAG_TABLE, TANSY_TAG_TBODY, TANSY_TAG_THEAD,
                TANSY_TAG_TFOOT, TANSY_TAG_TR, TANSY_TAG_TD, TANSY_TAG_TH});

constexpr TokenTagSet kTemplateHeadStartTags =
    token_tags({TANSY_TAG_BASE, TANSY_TAG_BASEFONT, TANSY_TAG_BGSOUND, TANSY_TAG_LINK,
                TANSY_TAG_META, TANSY_TAG_NOFRAMES, TANSY_TAG_SCRIPT, TANSY_TAG_STYLE,
                TANSY_TAG_TEMPLATE, TANSY_TAG_TITLE});
// Col, tr and the cells are tested apart because each leads to a different mode from this group.
constexpr TokenTagSet kTemplateTableStartTags =
    token_tags({TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP, TANSY_TAG_TBODY, TANSY_TAG_THEAD,
                TANSY_TAG_TFOOT});
constexpr TokenTagSet kCellTags = token_tags({TANSY_TAG_TD, TANSY_TAG_TH});

inline bool current_node_is(TansyParser* parser, TansyTag tag) {
  return node_html_tag_is(get_current_node(parser), tag);
}

// Replaces the current template insertion mode with `mode`, switches to it
// and has the token handled there.
bool change_template_insertion_mode(TansyParser* parser, TansyInsertionMode mode) {
  TansyParserState* state = parser->_parser_state;
  // Popping before adding leaves the stack depth unchanged, so the single pop at end of file in
  // handle_in_template still matches this template.
  tansy_vector_pop(parser, &state->_template_insertion_modes);
  // The mode number itself is kept in the pointer slot, so an entry must be cast back and never
  // dereferenced or freed.
  tansy_vector_add(parser, reinterpret_cast<void*>(static_cast<intptr_t>(mode)),
                   &state->_template_insertion_modes);
  set_insertion_mode(parser, mode);
  // Only the mode has changed so far. Without this flag the start tag would be lost, as nothing
  // has been inserted for it.
  state->_reprocess_current_token = true;
  return true;
}

}  // namespace

// Text, comments, option and optgroup are dealt with here, and other tags close the select, go to
// another handler or are dropped. A false return reports a parse error, not that the token had no
// effect: it may have closed the select.
bool handle_in_select(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  switch (token->type) {
    case TANSY_TOKEN_NULL:
    case TANSY_TOKEN_DOCTYPE:
    case TANSY_TOKEN_CDATA:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_WHITESPACE:
    case TANSY_TOKEN_CHARACTER:
      insert_text_token(parser, token);
      return true;
    case TANSY_TOKEN_COMMENT:
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    case TANSY_TOKEN_EOF:
      return handle_in_body(parser, token);
    case TANSY_TOKEN_START_TAG:
      switch (token->v.start_tag.tag) {
        case TANSY_TAG_HTML:
          return handle_in_body(parser, token);
        case TANSY_TAG_OPTION:
          if (current_node_is(parser, TANSY_TAG_OPTION)) pop_current_node(parser);
          insert_element_from_token(parser, token);
          return true;
        case TANSY_TAG_OPTGROUP:
          // The option has to go first, since it may hide an optgroup. From select, optgroup,
          // option both are popped, and the new optgroup becomes a child of the select.
          if (current_node_is(parser, TANSY_TAG_OPTION)) pop_current_node(parser);
          if (current_node_is(parser, TANSY_TAG_OPTGROUP)) pop_current_node(parser);
          insert_element_from_token(parser, token);
          return true;
        case TANSY_TAG_SELECT:
          parser_add_parse_error(parser, token);
          ignore_token(parser);
          // A second select start tag acts like an end tag: it is dropped rather than reprocessed,
          // so no new select opens.
          if (has_an_element_in_select_scope(parser)) close_current_select(parser);
          return false;
        default:
          break;
      }
      if (kSelectClosingStartTags.contains(token->v.start_tag.tag)) {
        parser_add_parse_error(parser, token);
        // With no select in scope nothing can be closed, so the token is dropped. Reprocessing it
        // in an unchanged mode would repeat this branch without end.
        if (has_an_element_in_select_scope(parser)) {
          close_current_select(parser);
          state->_reprocess_current_token = true;
        } else {
          ignore_token(parser);
        }
        return false;
      }
      if (kSelectHeadStartTags.contains(token->v.start_tag.tag)) {
        return handle_in_head(parser, token);
      }
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_END_TAG:
      switch (token->v.end_tag) {
        case TANSY_TAG_OPTGROUP: {
          const TansyVector* open = &state->_open_elements;
          // An optgroup end tag may also end an option, but only one directly inside an optgroup.
          // With select, optgroup, option open, both are popped. With select, option open, the
          // entry below is the select, so nothing is popped and the tag is dropped.
          if (current_node_is(parser, TANSY_TAG_OPTION) && open->length >= 2 &&
              node_html_tag_is(static_cast<TansyNode*>(open->data[open->length - 2]),
                               TANSY_TAG_OPTGROUP)) {
            pop_current_node(parser);
          }
          if (current_node_is(parser, TANSY_TAG_OPTGROUP)) {
            pop_current_node(parser);
            return true;
          }
          return error_and_ignore(parser, token);
        }
        case TANSY_TAG_OPTION:
          if (current_node_is(parser, TANSY_TAG_OPTION)) {
            pop_current_node(parser);
            return true;
          }
          return error_and_ignore(parser, token);
        case TANSY_TAG_SELECT:
          if (has_an_element_in_select_scope(parser)) {
            close_current_select(parser);
            return true;
          }
          return error_and_ignore(parser, token);
        case TANSY_TAG_TEMPLATE:
          return handle_in_head(parser, token);
        default:
          return error_and_ignore(parser, token);
      }
  }
  return true;
}

bool handle_in_select_in_table(TansyParser* parser, TansyToken* token) {
  if (token_is_start_tag_in(token, kSelectInTableTags)) {
    parser_add_parse_error(parser, token);
    close_current_select(parser);
    parser->_parser_state->_reprocess_current_token = true;
    return false;
  }
  if (token_is_end_tag_in(token, kSelectInTableTags)) {
    parser_add_parse_error(parser, token);
    // An end tag breaks out only if it matches an open table element. A stray tr end tag in a
    // select outside any row leaves the select open.
    if (has_an_element_in_table_scope(parser, token->v.end_tag)) {
      close_current_select(parser);
      parser->_parser_state->_reprocess_current_token = true;
    } else {
      ignore_token(parser);
    }
    return false;
  }
  return handle_in_select(parser, token);
}

// A start tag that is not for the head picks the mode its content needs: a td selects in row, a
// div in body.
bool handle_in_template(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  switch (token->type) {
    case TANSY_TOKEN_DOCTYPE:
    case TANSY_TOKEN_COMMENT:
    case TANSY_TOKEN_WHITESPACE:
    case TANSY_TOKEN_CHARACTER:
    case TANSY_TOKEN_NULL:
      return handle_in_body(parser, token);
    case TANSY_TOKEN_START_TAG: {
      TansyTag tag = token->v.start_tag.tag;
      if (kTemplateHeadStartTags.contains(tag)) return handle_in_head(parser, token);
      if (kTemplateTableStartTags.contains(tag)) {
        return change_template_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE);
      }
      if (tag == TANSY_TAG_COL) {
        return change_template_insertion_mode(parser, TANSY_INSERTION_MODE_IN_COLUMN_GROUP);
      }
      if (tag == TANSY_TAG_TR) {
        return change_template_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TABLE_BODY);
      }
      if (kCellTags.contains(tag)) {
        return change_template_insertion_mode(parser, TANSY_INSERTION_MODE_IN_ROW);
      }
      return change_template_insertion_mode(parser, TANSY_INSERTION_MODE_IN_BODY);
    }
    case TANSY_TOKEN_END_TAG:
      if (token->v.end_tag == TANSY_TAG_TEMPLATE) return handle_in_head(parser, token);
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_EOF: {
      // This ends the reprocessing below: once no template is open, the end of file is accepted.
      if (!has_open_element(parser)) return true;
      parser_add_parse_error(parser, token);
      TansyNode* popped;
      do {
        popped = pop_current_node(parser);
      } while (popped && !node_html_tag_is(popped, TANSY_TAG_TEMPLATE));
      clear_active_formatting_elements(parser);
      // The closed template's mode has to go before the reset, which would otherwise work with a
      // stale entry on top.
      tansy_vector_pop(parser, &state->_template_insertion_modes);
      reset_insertion_mode_appropriately(parser);
      // One pass closes one template, so end of file comes round again for an enclosing one.
      state->_reprocess_current_token = true;
      return false;
    }
    case TANSY_TOKEN_CDATA:
      break;
  }
  // CDATA only arises while the current node is foreign, and then goes to
  // the foreign-content rules.
  TANSY_ASSERT(0);
  return false;
}

}  // namespace tansy
