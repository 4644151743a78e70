// The modes after the body and the frameset modes: after body, in frameset,
// after frameset, after after body and after after frameset.
#include "error.h"
#include "parser/parser.h"
#include "util.h"

namespace tansy {
namespace {

// Records the html end tag on the html element at the bottom of the stack.
void record_html_end_tag(TansyParser* parser, const TansyToken* token) {
  // Entry 0 is read without a length check, so at least one element must still be open when this
  // is called.
  TansyNode* html = static_cast<TansyNode*>(parser->_parser_state->_open_elements.data[0]);
  TANSY_ASSERT(node_html_tag_is(html, TANSY_TAG_HTML));
  html->v.element.end_pos = token->position;
  // The position is stored for whatever token arrives, but only an end tag has source text to
  // point at. Both callers in this file pass an end tag.
  html->v.element.original_end_tag =
      token->type == TANSY_TOKEN_END_TAG ? token->original_text : kTansyEmptyString;
}

// With html as the current node no frameset is open, which is how handle_in_frameset decides
// whether there is anything to close.
inline bool current_node_is_html(TansyParser* parser) {
  return node_html_tag_is(get_current_node(parser), TANSY_TAG_HTML);
}

}  // namespace

// Returns false when a token is reported as an error and sent back to the body, and otherwise true
// or whatever the delegated handler returns.
bool handle_after_body(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  switch (token->type) {
    case TANSY_TOKEN_WHITESPACE:
      return handle_in_body(parser, token);
    case TANSY_TOKEN_COMMENT: {
      // The comment hangs from the root rather than from the current node, so it lands beside the
      // body whatever element is still on the open stack.
      TansyNode* html_node = parser->_output->root;
      TANSY_ASSERT(html_node != NULL);
      append_comment_node(parser, html_node, token);
      return true;
    }
    case TANSY_TOKEN_DOCTYPE:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_EOF:
      return true;
    default:
      break;
  }
  if (token_is_start_tag(token, TANSY_TAG_HTML)) return handle_in_body(parser, token);
  if (token_is_end_tag(token, TANSY_TAG_HTML)) {
    if (state->_fragment_ctx) return error_and_ignore(parser, token);
    set_insertion_mode(parser, TANSY_INSERTION_MODE_AFTER_AFTER_BODY);
    record_html_end_tag(parser, token);
    return true;
  }
  // Content after the body reopens it. For "</body><p>" the p start tag is recorded as an error,
  // the mode goes back to in body, and the flag makes the same token run again under those rules.
  parser_add_parse_error(parser, token);
  set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_BODY);
  state->_reprocess_current_token = true;
  return false;
}

// Nesting is tracked on the open element stack alone: each frameset start tag pushes, each
// accepted frameset end tag pops, and the mode changes when the last one closes.
bool handle_in_frameset(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  switch (token->type) {
    case TANSY_TOKEN_WHITESPACE:
      insert_text_token(parser, token);
      return true;
    case TANSY_TOKEN_COMMENT:
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    case TANSY_TOKEN_DOCTYPE:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_START_TAG:
      switch (token->v.start_tag.tag) {
        case TANSY_TAG_HTML:
          return handle_in_body(parser, token);
        case TANSY_TAG_FRAMESET:
          insert_element_from_token(parser, token);
          return true;
        // A frame has no content, so it is popped as soon as it is inserted and the next frame
        // becomes its sibling. Acknowledging the flag keeps "<frame/>" from counting as an
        // unacknowledged self-closing tag.
        case TANSY_TAG_FRAME:
          insert_element_from_token(parser, token);
          pop_current_node(parser);
          state->_self_closing_flag_acknowledged = true;
          return true;
        case TANSY_TAG_NOFRAMES:
          return handle_in_head(parser, token);
        default:
          return error_and_ignore(parser, token);
      }
    case TANSY_TOKEN_END_TAG:
      if (token->v.end_tag != TANSY_TAG_FRAMESET) return error_and_ignore(parser, token);
      // This check must come before the pop, which would otherwise take the html element off the
      // stack.
      if (current_node_is_html(parser)) return error_and_ignore(parser, token);
      pop_current_node(parser);
      // With html, frameset, frameset open, the first end tag leaves a frameset current and the
      // mode stays. The second leaves html current and moves on to after frameset. When parsing a
      // fragment the mode is never changed here.
      if (!state->_fragment_ctx &&
          !node_html_tag_is(get_current_node(parser), TANSY_TAG_FRAMESET)) {
        set_insertion_mode(parser, TANSY_INSERTION_MODE_AFTER_FRAMESET);
      }
      return true;
    case TANSY_TOKEN_EOF:
      // End of input with a frameset still open is an error, but the stack and the mode are left
      // as they are.
      if (!current_node_is_html(parser)) {
        parser_add_parse_error(parser, token);
        return false;
      }
      return true;
    default:
      return error_and_ignore(parser, token);
  }
}

bool handle_after_frameset(TansyParser* parser, TansyToken* token) {
  switch (token->type) {
    case TANSY_TOKEN_WHITESPACE:
      insert_text_token(parser, token);
      return true;
    case TANSY_TOKEN_COMMENT:
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    case TANSY_TOKEN_DOCTYPE:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_START_TAG:
      if (token->v.start_tag.tag == TANSY_TAG_HTML) return handle_in_body(parser, token);
      if (token->v.start_tag.tag == TANSY_TAG_NOFRAMES) return handle_in_head(parser, token);
      return error_and_ignore(parser, token);
    // The html element stays on the stack; only its end position and end tag text are recorded
    // before the mode moves on.
    case TANSY_TOKEN_END_TAG:
      if (token->v.end_tag != TANSY_TAG_HTML) return error_and_ignore(parser, token);
      record_html_end_tag(parser, token);
      set_insertion_mode(parser, TANSY_INSERTION_MODE_AFTER_AFTER_FRAMESET);
      return true;
    case TANSY_TOKEN_EOF:
      return true;
    default:
      return error_and_ignore(parser, token);
  }
}

namespace {

// The after after body and after after frameset modes share every rule but
// the last: what becomes of any other token.
bool handle_after_after(TansyParser* parser, TansyToken* token, bool after_frameset) {
  switch (token->type) {
    case TANSY_TOKEN_COMMENT:
      // The html element has already ended in these modes, so the comment becomes a child of the
      // document node instead.
      append_comment_node(parser, parser->_output->document, token);
      return true;
    case TANSY_TOKEN_DOCTYPE:
    case TANSY_TOKEN_WHITESPACE:
      return handle_in_body(parser, token);
    case TANSY_TOKEN_EOF:
      return true;
    default:
      break;
  }
  if (token_is_start_tag(token, TANSY_TAG_HTML)) return handle_in_body(parser, token);
  // After a frameset there is no body to reopen, so apart from noframes the remaining tokens are
  // dropped with an error and the mode stays.
  if (after_frameset) {
    if (token_is_start_tag(token, TANSY_TAG_NOFRAMES)) return handle_in_head(parser, token);
    return error_and_ignore(parser, token);
  }
  // After the body, anything else reopens the body.
  parser_add_parse_error(parser, token);
  set_insertion_mode(parser, TANSY_INSERTION_MODE_IN_BODY);
  // The token has not been consumed; the flag has it handled again, this time by the in body
  // rules.
  parser->_parser_state->_reprocess_current_token = true;
  return false;
}

}  // namespace

// Passing false selects the ending in which an unexpected token reopens the body.
bool handle_after_after_body(TansyParser* parser, TansyToken* token) {
  return handle_after_after(parser, token, false);
}

bool handle_after_after_frameset(TansyParser* parser, TansyToken* token) {
  return handle_after_after(parser, token, true);
}

}  // namespace tansy
