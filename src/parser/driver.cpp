// The parse entry points: set-up (documents and fragments), the token loop
// with its per-token bookkeeping, dispatch between the insertion modes and
// foreign content, and the finish that closes everything still open.
#include "error.h"
#include "parser/parser.h"
#include "util.h"

namespace tansy {

// The insertion mode is used directly as the index, so the entries must stand in the order of the
// enum: index 0 runs handle_initial, index 6 handle_in_body and index 22
// handle_after_after_frameset. Besides handle_token, the end-tag rules for foreign content also
// look up their handler here.
const TansyTokenHandler kTokenHandlers[] = {
    handle_initial,
    handle_before_html,
    handle_before_head,
    handle_in_head,
    handle_in_head_noscript,
    handle_after_head,
    handle_in_body,
    handle_text,
    handle_in_table,
    handle_in_table_text,
    handle_in_caption,
    handle_in_column_group,
    handle_in_table_body,
    handle_in_row,
    handle_in_cell,
    handle_in_select,
    handle_in_select_in_table,
    handle_in_template,
    handle_after_body,
    handle_in_frameset,
    handle_after_frameset,
    handle_after_after_body,
    handle_after_after_frameset,
};
// This checks the number of entries only. Two handlers in swapped places would still compile and
// send tokens to the wrong rules.
static_assert(sizeof(kTokenHandlers) / sizeof(kTokenHandlers[0]) ==
                  TANSY_INSERTION_MODE_AFTER_AFTER_FRAMESET + 1,
              "one handler per insertion mode");

namespace {

// A parse is bounded to fewer than this many passes of the token loop.
constexpr unsigned kMaxLoopPasses = 1000000000u;

// The three doctype strings start as null, which is how finish_parsing later recognises the ones
// that were not filled in and gives them empty strings.
TansyNode* create_document_node(TansyParser* parser) {
  TansyNode* node = create_node(parser, TANSY_NODE_DOCUMENT);
  node->parse_flags = TANSY_INSERTION_BY_PARSER;
  TansyDocument* document = &node->v.document;
  tansy_vector_init(parser, 1, &document->children);
  document->has_doctype = false;
  document->name = nullptr;
  document->public_identifier = nullptr;
  document->system_identifier = nullptr;
  document->doc_type_quirks_mode = TANSY_DOCTYPE_NO_QUIRKS;
  return node;
}

void parser_state_init(TansyParser* parser) {
  TansyParserState* state = allocate<TansyParserState>(parser);
  // Zeroing comes first, and the assignments below then set the start values, including those that
  // are not zero, such as _frameset_ok, which must begin as true.
  std::memset(state, 0, sizeof(*state));
  parser->_parser_state = state;
  state->_insertion_mode = TANSY_INSERTION_MODE_INITIAL;
  state->_original_insertion_mode = TANSY_INSERTION_MODE_INITIAL;
  tansy_vector_init(parser, 10, &state->_open_elements);
  tansy_vector_init(parser, 5, &state->_active_formatting_elements);
  tansy_vector_init(parser, 5, &state->_template_insertion_modes);
  state->_head_element = nullptr;
  state->_form_element = nullptr;
  state->_fragment_ctx = nullptr;
  state->_reprocess_current_token = false;
  state->_self_closing_flag_acknowledged = false;
  state->_frameset_ok = true;
  state->_ignore_next_linefeed = false;
  state->_foster_parent_insertions = false;
  tansy_string_buffer_init(parser, &state->_text_node._buffer);
  state->_text_node._start_original_text = nullptr;
  state->_text_node._start_position = kTansyEmptySourcePosition;
  state->_text_node._type = TANSY_NODE_WHITESPACE;
  state->_current_token = nullptr;
  state->_closed_body_tag = false;
  state->_closed_html_tag = false;
}

// Releases the working state of a parse. The stacks are freed without the elements they point to,
// because those belong to the output tree.
void parser_state_destroy(TansyParser* parser) {
  TansyParserState* state = parser->_parser_state;
  // The context element is created for the parse alone and is not put into the tree, so it has to
  // be destroyed here.
  if (state->_fragment_ctx) destroy_node(parser, state->_fragment_ctx);
  tansy_vector_destroy(parser, &state->_active_formatting_elements);
  tansy_vector_destroy(parser, &state->_open_elements);
  tansy_vector_destroy(parser, &state->_template_insertion_modes);
  tansy_string_buffer_destroy(parser, &state->_text_node._buffer);
  tansy_parser_deallocate(parser, state);
  parser->_parser_state = nullptr;
}

// Prepares a parse that behaves as if the input stood inside the given context element. It needs
// the tokenizer and parser states to exist already, and it must run before the first token is
// read, since it may change the tokenizer state.
void fragment_parser_init(TansyParser* parser, TansyTag fragment_ctx,
                          TansyNamespaceEnum fragment_namespace) {
  TansyParserState* state = parser->_parser_state;
  TansyNode* context = create_element(parser, fragment_ctx);
  context->v.element.tag_namespace = fragment_namespace;
  state->_fragment_ctx = context;

  // Only HTML contexts switch the tokenizer: an HTML title reads its content as RCDATA, while an
  // SVG title keeps the ordinary state, so markup inside it is still recognised.
  if (fragment_namespace == TANSY_NAMESPACE_HTML) {
    switch (fragment_ctx) {
      case TANSY_TAG_TITLE:
      case TANSY_TAG_TEXTAREA:
        tansy_tokenizer_set_state(parser, TANSY_LEX_RCDATA);
        break;
      case TANSY_TAG_STYLE:
      case TANSY_TAG_XMP:
      case TANSY_TAG_IFRAME:
      case TANSY_TAG_NOEMBED:
      case TANSY_TAG_NOFRAMES:
        tansy_tokenizer_set_state(parser, TANSY_LEX_RAWTEXT);
        break;
      case TANSY_TAG_SCRIPT:
        tansy_tokenizer_set_state(parser, TANSY_LEX_SCRIPT);
        break;
      case TANSY_TAG_PLAINTEXT:
        tansy_tokenizer_set_state(parser, TANSY_LEX_PLAINTEXT);
        break;
      default:
        break;
    }
  }

  // The html root goes to the bottom of the stack of open elements. While it is the only entry,
  // get_adjusted_current_node answers with the context element instead.
  TansyNode* root = insert_element_of_tag_type(parser, TANSY_TAG_HTML, TANSY_INSERTION_IMPLIED);
  parser->_output->root = root;

  // The template mode has to be on its stack before the reset below chooses the insertion mode.
  if (fragment_ctx == TANSY_TAG_TEMPLATE) {
    tansy_vector_add(parser, reinterpret_cast<void*>(static_cast<intptr_t>(TANSY_INSERTION_MODE_IN_TEMPLATE)),
                     &state->_template_insertion_modes);
  }
  reset_insertion_mode_appropriately(parser);
}

bool is_character_like(const TansyToken* token) {
  return token->type == TANSY_TOKEN_WHITESPACE || token->type == TANSY_TOKEN_CHARACTER ||
         token->type == TANSY_TOKEN_NULL;
}

// Whether the token goes to the current insertion mode rather than to the
// foreign-content rules.
bool dispatches_to_insertion_mode(TansyParser* parser, const TansyToken* token) {
  // The adjusted node is used so that a fragment with a foreign context follows the foreign rules
  // even while only its html root is open.
  const TansyNode* node = get_adjusted_current_node(parser);
  TANSY_ASSERT(!node || node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE);
  if (!node || node->v.element.tag_namespace == TANSY_NAMESPACE_HTML) return true;
  bool is_start_tag = token->type == TANSY_TOKEN_START_TAG;
  // For anything but a start tag, TANSY_TAG_LAST stands in as "no tag".
  TansyTag tag = is_start_tag ? token->v.start_tag.tag : TANSY_TAG_LAST;
  // Inside a MathML mi, for example, text and a b start tag go to the insertion mode, but mglyph
  // and malignmark stay foreign. End tags, comments and CDATA tokens do not qualify either.
  if (is_mathml_integration_point(node) &&
      (is_character_like(token) ||
       (is_start_tag && tag != TANSY_TAG_MGLYPH && tag != TANSY_TAG_MALIGNMARK))) {
    return true;
  }
  if (node_qualified_tag_is(node, TANSY_NAMESPACE_MATHML, TANSY_TAG_ANNOTATION_XML) &&
      is_start_tag && tag == TANSY_TAG_SVG) {
    return true;
  }
  if (is_html_integration_point(node) && (is_start_tag || is_character_like(token))) return true;
  // The end of input goes to the insertion mode whatever the current node is, and
  // handle_in_foreign_content asserts that it does not receive it.
  return token->type == TANSY_TOKEN_EOF;
}

bool handle_token(TansyParser* parser, TansyToken* token) {
  if (dispatches_to_insertion_mode(parser, token)) {
    return kTokenHandlers[parser->_parser_state->_insertion_mode](parser, token);
  }
  return handle_in_foreign_content(parser, token);
}

// Completes the tree, then frees the parser and tokenizer states. The order matters: flushing text
// and popping elements still use the parser state, so it is destroyed only at the end. The output
// itself is left for the caller.
void finish_parsing(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  // A parse that stopped early may end on a character token that is already
  // in the pending run: the run's span then reaches to the end of that token,
  // not to its start.
  bool handled_character = !state->_reprocess_current_token &&
                           (is_character_like(token) || token->type == TANSY_TOKEN_CDATA);
  // A token still waiting for reprocessing was not consumed, so the pending text ends at its start
  // and the plain flush further down is right. The same holds for an ordinary end, where the token
  // is EOF.
  if (handled_character && state->_text_node._buffer.length > 0) {
    // The copy is an empty EOF token placed just behind the real one: for a token of length 1 at
    // offset 9, it starts at offset 10 with length 0.
    TansyToken end_of_token = *token;
    end_of_token.type = TANSY_TOKEN_EOF;
    end_of_token.original_text.data += token->original_text.length;
    end_of_token.original_text.length = 0;
    state->_current_token = &end_of_token;
    if (state->_insertion_mode == TANSY_INSERTION_MODE_IN_TABLE_TEXT) {
      // Text collected directly in a table is placed by the table-text
      // rules (in front of the table unless it is all white space), as the
      // next token would have had it placed.
      handle_in_table_text(parser, &end_of_token);
      // The table-text rules may ask for the token to be reprocessed, but this one is only a local
      // copy. A flag left set would also make the code below destroy the real token.
      state->_reprocess_current_token = false;
    } else {
      maybe_flush_text_node_buffer(parser);
    }
    // The copy goes out of scope with this block, so the state must point back to the real token.
    state->_current_token = token;
  }
  maybe_flush_text_node_buffer(parser);
  // Elements still open are popped from the top down. All are marked as having an implied end tag,
  // except body and html when the token loop saw their end tags, since those two stay on the stack
  // after being closed.
  while (TansyNode* node = pop_current_node(parser)) {
    bool closed_by_own_end_tag =
        (node_html_tag_is(node, TANSY_TAG_BODY) && state->_closed_body_tag) ||
        (node_html_tag_is(node, TANSY_TAG_HTML) && state->_closed_html_tag);
    if (!closed_by_own_end_tag) {
      node->parse_flags = add_flags(node->parse_flags, TANSY_INSERTION_IMPLICIT_END_TAG);
    }
  }

  // A parse that stopped early may leave a token waiting to be reprocessed;
  // it still owns its attributes or strings.
  if (state->_reprocess_current_token) tansy_token_destroy(parser, token);

  TansyDocument* document = &parser->_output->document->v.document;
  if (!document->name) document->name = tansy_copy_stringz(parser, "");
  if (!document->public_identifier) document->public_identifier = tansy_copy_stringz(parser, "");
  if (!document->system_identifier) document->system_identifier = tansy_copy_stringz(parser, "");

  parser_state_destroy(parser);
  tansy_tokenizer_state_destroy(parser);
}

}  // namespace

TansyNode* get_current_node(TansyParser* parser) {
  TansyVector* open_elements = &parser->_parser_state->_open_elements;
  // The stack is expected to be empty only before the root has been set, so callers must be ready
  // for null at the start of a document.
  if (open_elements->length == 0) {
    TANSY_ASSERT(!parser->_output->root);
    return nullptr;
  }
  TANSY_ASSERT(open_elements->data != NULL);
  return static_cast<TansyNode*>(open_elements->data[open_elements->length - 1]);
}

TansyNode* get_adjusted_current_node(TansyParser* parser) {
  TansyParserState* state = parser->_parser_state;
  if (state->_fragment_ctx && state->_open_elements.length == 1) return state->_fragment_ctx;
  return get_current_node(parser);
}

// Releases the token held in _current_token, so that pointer must be up to date before the call.
void ignore_token(TansyParser* parser) {
  TansyToken* token = parser->_parser_state->_current_token;
  tansy_token_destroy(parser, token);
  // Leave nothing behind that a second release could free again.
  switch (token->type) {
    case TANSY_TOKEN_START_TAG:
      token->v.start_tag.attributes = kTansyEmptyVector;
      break;
    case TANSY_TOKEN_COMMENT:
      token->v.text = nullptr;
      break;
    case TANSY_TOKEN_DOCTYPE:
      token->v.doc_type.name = nullptr;
      token->v.doc_type.public_identifier = nullptr;
      token->v.doc_type.system_identifier = nullptr;
      break;
    default:
      break;
  }
}

// The error is reported first, while the token still owns its data. The parameter must be the
// current token, because ignore_token releases that one. The result is false so that a handler can
// return it directly as a failure.
bool error_and_ignore(TansyParser* parser, TansyToken* token) {
  parser_add_parse_error(parser, token);
  ignore_token(parser);
  return false;
}

void set_insertion_mode(TansyParser* parser, TansyInsertionMode mode) {
  parser->_parser_state->_insertion_mode = mode;
}

}  // namespace tansy

extern "C" {

TansyOutput* tansy_parse(const char* buffer) {
  // The length comes from strlen, so the input must be non-null and ends at the first zero byte.
  // Input with embedded zero bytes needs tansy_parse_with_options.
  return tansy_parse_with_options(&kTansyDefaultOptions, buffer, std::strlen(buffer));
}

TansyOutput* tansy_parse_with_options(const TansyOptions* options, const char* buffer,
                                      size_t length) {
  using namespace tansy;
  TansyParser parser;
  parser._options = options;
  parser._tokenizer_state = nullptr;
  parser._parser_state = nullptr;

  TansyOutput* output = allocate<TansyOutput>(&parser);
  parser._output = output;
  output->root = nullptr;
  output->document = create_document_node(&parser);
  tansy_init_errors(&parser);
  tansy_tokenizer_state_init(&parser, buffer, length);
  parser_state_init(&parser);
  TansyParserState* state = parser._parser_state;

  // TANSY_TAG_LAST as the context means that a whole document is parsed.
  if (options->fragment_context != TANSY_TAG_LAST) {
    fragment_parser_init(&parser, options->fragment_context, options->fragment_namespace);
  }

  TansyToken token;
  std::memset(&token, 0, sizeof(token));
  bool has_error = false;
  unsigned passes_left = kMaxLoopPasses;
  for (;;) {
    if (state->_reprocess_current_token) {
      // The same token goes round again without reading another, usually under a new insertion
      // mode. The flag is cleared first so that a handler can set it anew.
      state->_reprocess_current_token = false;
    } else {
      // The tokenizer is told before each read whether the current node is foreign, because CDATA
      // sections are recognised only in foreign content.
      TansyNode* current_node = get_current_node(&parser);
      tansy_tokenizer_set_is_current_node_foreign(
          &parser, current_node && current_node->v.element.tag_namespace != TANSY_NAMESPACE_HTML);
      if (!tansy_lex(&parser, &token)) has_error = true;
    }
    state->_current_token = &token;

    bool dropped = false;
    if (token.type == TANSY_TOKEN_START_TAG) {
      // A start tag written with a closing slash begins as unacknowledged, and the handler must
      // set the flag if the slash is allowed there. Without a slash there is nothing to
      // acknowledge.
      state->_self_closing_flag_acknowledged = !token.v.start_tag.is_self_closing;
      state->_ignore_next_linefeed = false;
    } else {
      state->_self_closing_flag_acknowledged = true;
      // The request covers just the next token: after a start tag that set it, a newline is
      // dropped, a space is kept, and in both cases the flag is cleared.
      if (state->_ignore_next_linefeed && token.type == TANSY_TOKEN_WHITESPACE) {
        state->_ignore_next_linefeed = false;
        if (token.v.character == '\n') {
          ignore_token(&parser);
          dropped = true;
        }
      } else {
        state->_ignore_next_linefeed = false;
        if (token.type == TANSY_TOKEN_END_TAG) {
          if (token.v.end_tag == TANSY_TAG_BODY) state->_closed_body_tag = true;
          if (token.v.end_tag == TANSY_TAG_HTML) state->_closed_html_tag = true;
        }
      }
    }

    if (!dropped) {
      if (!handle_token(&parser, &token)) has_error = true;
      // A handled start tag must have given up its attributes, either to an element or through
      // ignore_token. The token is reused for the next read, so attributes left in it would be
      // lost.
      TANSY_ASSERT(state->_reprocess_current_token || token.type != TANSY_TOKEN_START_TAG ||
                   token.v.start_tag.attributes.data == NULL);
    }

    // A token passed on for reprocessing is judged after its last pass:
    // the handler that finally takes it may still acknowledge the flag.
    if (!state->_self_closing_flag_acknowledged && !state->_reprocess_current_token) {
      TansyError* error = parser_add_parse_error(&parser, &token);
      if (error) error->type = TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG;
    }

    // At the pass limit the parse ends with the ordinary finish.
    if (--passes_left == 0) break;
    if (token.type == TANSY_TOKEN_EOF && !state->_reprocess_current_token) break;
    // An error ends the loop only after its token has had its pass. The token may then still be
    // marked for reprocessing, which finish_parsing takes care of.
    if (options->stop_on_first_error && has_error) break;
  }

  finish_parsing(&parser, &token);
  return output;
}

}  // extern "C"
