// Document-start insertion modes: initial (DOCTYPE and quirks mode), before
// html, before head, in head, in head noscript, after head, and the text mode
// that collects the contents of RCDATA and raw-text elements.  Also the small
// comparison helpers shared by the other insertion modes.
#include <cstdint>
#include <cstring>

#include "error.h"
#include "parser/parser.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace tansy {
namespace {

// N counts the terminating NUL of the literal, so the length is N - 1: "HTML" has N = 5 and gives
// a piece of length 4.
template <size_t N>
constexpr TansyStringPiece piece(const char (&text)[N]) {
  return TansyStringPiece{text, N - 1};
}

// Lists end with an entry of length 0.
constexpr TansyStringPiece kEndOfList = {"", 0};

// Matched as prefixes without regard to ASCII case, so the language part that follows the last
// slashes in a real identifier does not matter. The order of entries does not affect the result,
// but the end marker must stay last because the search has no other bound.
const TansyStringPiece kQuirksModePublicIdPrefixes[] = {
    piece("+//Silmaril//dtd html Pro v0r11 19970101//"),
    piece("-//AdvaSoft Ltd//DTD HTML 3.0 asWedit + extensions//"),
    piece("-//AS//DTD HTML 3.0 asWedit + extensions//"),
    piece("-//IETF//DTD HTML 2.0 Level 1//"),
    piece("-//IETF//DTD HTML 2.0 Level 2//"),
    piece("-//IETF//DTD HTML 2.0 Strict Level 1//"),
    piece("-//IETF//DTD HTML 2.0 Strict Level 2//"),
    piece("-//IETF//DTD HTML 2.0 Strict//"),
    piece("-//IETF//DTD HTML 2.0//"),
    piece("-//IETF//DTD HTML 2.1E//"),
    piece("-//IETF//DTD HTML 3.0//"),
    piece("-//IETF//DTD HTML 3.2 Final//"),
    piece("-//IETF//DTD HTML 3.2//"),
    piece("-//IETF//DTD HTML 3//"),
    piece("-//IETF//DTD HTML Level 0//"),
    piece("-//IETF//DTD HTML Level 1//"),
    piece("-//IETF//DTD HTML Level 2//"),
    piece("-//IETF//DTD HTML Level 3//"),
    piece("-//IETF//DTD HTML Strict Level 0//"),
    piece("-//IETF//DTD HTML Strict Level 1//"),
    piece("-//IETF//DTD HTML Strict Level 2//"),
    piece("-//IETF//DTD HTML Strict Level 3//"),
    piece("-//IETF//DTD HTML Strict//"),
    piece("-//IETF//DTD HTML//"),
    piece("-//Metrius//DTD Metrius Presentational//"),
    piece("-//Microsoft//DTD Internet Explorer 2.0 HTML Strict//"),
    piece("-//Microsoft//DTD Internet Explorer 2.0 HTML//"),
    piece("-//Microsoft//DTD Internet Explorer 2.0 Tables//"),
    piece("-//Microsoft//DTD Internet Explorer 3.0 HTML Strict//"),
    piece("-//Microsoft//DTD Internet Explorer 3.0 HTML//"),
    piece("-//Microsoft//DTD Internet Explorer 3.0 Tables//"),
    piece("-//Netscape Comm. Corp.//DTD HTML//"),
    piece("-//Netscape Comm. Corp.//DTD Strict HTML//"),
    piece("-//O'Reilly and Associates//DTD HTML 2.0//"),
    piece("-//O'Reilly and Associates//DTD HTML Extended 1.0//"),
    piece("-//O'Reilly and Associates//DTD HTML Extended Relaxed 1.0//"),
    piece("-//SoftQuad Software//DTD HoTMetaL PRO 6.0::19990601::extensions to HTML 4.0//"),
    piece("-//SoftQuad//DTD HoTMetaL PRO 4.0::19971010::extensions to HTML 4.0//"),
    piece("-//Spyglass//DTD HTML 2.0 Extended//"),
    piece("-//SQ//DTD HTML 2.0 HoTMetaL + extensions//"),
    piece("-//Sun Microsystems Corp.//DTD HotJava HTML//"),
    piece("-//Sun Microsystems Corp.//DTD HotJava Strict HTML//"),
    piece("-//W3C//DTD HTML 3 1995-03-24//"),
    piece("-//W3C//DTD HTML 3.2 Draft//"),
    piece("-//W3C//DTD HTML 3.2 Final//"),
    piece("-//W3C//DTD HTML 3.2//"),
    piece("-//W3C//DTD HTML 3.2S Draft//"),
    piece("-//W3C//DTD HTML 4.0 Frameset//"),
    piece("-//W3C//DTD HTML 4.0 Transitional//"),
    piece("-//W3C//DTD HTML Experimental 19960712//"),
    piece("-//W3C//DTD HTML Experimental 970421//"),
    piece("-//W3C//DTD W3 HTML//"),
    piece("-//W3O//DTD W3 HTML 3.0//"),
    piece("-//WebTechs//DTD Mozilla HTML 2.0//"),
    piece("-//WebTechs//DTD Mozilla HTML//"),
    kEndOfList,
};
// 55 prefixes plus the end marker. Adding or removing an entry means changing this number too.
static_assert(sizeof(kQuirksModePublicIdPrefixes) / sizeof(TansyStringPiece) == 56);

// These must equal the whole public identifier: "HTML" here does not catch a longer identifier
// that merely begins with it.
const TansyStringPiece kQuirksModePublicIdExactMatches[] = {
    piece("-//W3O//DTD W3 HTML Strict 3.0//EN//"),
    piece("-/W3C/DTD HTML 4.0 Transitional/EN"),
    piece("HTML"),
    kEndOfList,
};

// Compared with the system identifier only. A match forces quirks mode whatever the public
// identifier says.
const TansyStringPiece kQuirksModeSystemIdExactMatches[] = {
    piece("http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd"),
    kEndOfList,
};

// These prefixes give limited quirks whether or not a system identifier is present, unlike the
// next list.
const TansyStringPiece kLimitedQuirksPublicIdPrefixes[] = {
    piece("-//W3C//DTD XHTML 1.0 Frameset//"),
    piece("-//W3C//DTD XHTML 1.0 Transitional//"),
    kEndOfList,
};

// For these the system identifier decides: limited quirks when there is one, full quirks when
// there is none.
const TansyStringPiece kLimitedQuirksRequiresSystemIdPublicIdPrefixes[] = {
    piece("-//W3C//DTD HTML 4.01 Frameset//"),
    piece("-//W3C//DTD HTML 4.01 Transitional//"),
    kEndOfList,
};

// The obsolete DOCTYPEs that are still permitted.
constexpr TansyStringPiece kPublicIdHtml4_0 = piece("-//W3C//DTD HTML 4.0//EN");
// Each public identifier is accepted only together with its own system identifier;
// doctype_is_legal holds the pairing.
constexpr TansyStringPiece kPublicIdHtml4_01 = piece("-//W3C//DTD HTML 4.01//EN");
constexpr TansyStringPiece kPublicIdXhtml1_0 = piece("-//W3C//DTD XHTML 1.0 Strict//EN");
constexpr TansyStringPiece kPublicIdXhtml1_1 = piece("-//W3C//DTD XHTML 1.1//EN");
constexpr TansyStringPiece kSystemIdRecHtml4_0 = piece("http://www.w3.org/TR/REC-html40/strict.dtd");
constexpr TansyStringPiece kSystemIdHtml4 = piece("http://www.w3.org/TR/html4/strict.dtd");
// Despite the 1_1 in its name, this is the partner of kPublicIdXhtml1_0 in doctype_is_legal.
constexpr TansyStringPiece kSystemIdXhtmlStrict1_1 =
    piece("http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd");
constexpr TansyStringPiece kSystemIdXhtml1_1 = piece("http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd");
constexpr const char* kDoctypeLegacyCompat = "about:legacy-compat";

// A doctype may lack its name or identifiers, leaving null pointers, and strcmp and strlen must
// not be given null. An absent string therefore compares as an empty one.
inline const char* or_empty(const char* text) { return text ? text : ""; }

// Tests run from the strongest result to the weakest, and the first match wins. This affects only
// the rendering mode stored on the document; whether the doctype is an error is decided separately
// by doctype_is_legal.
TansyQuirksModeEnum compute_quirks_mode(const TansyTokenDocType* doctype) {
  const char* public_id = or_empty(doctype->public_identifier);
  const char* system_id = or_empty(doctype->system_identifier);
  // A missing name reads as empty, differs from "html" and so gives quirks. The name comparison is
  // case-sensitive and relies on the name arriving in lower case.
  if (doctype->force_quirks || std::strcmp(or_empty(doctype->name), "html") != 0 ||
      is_in_static_list(public_id, kQuirksModePublicIdPrefixes, false) ||
      is_in_static_list(public_id, kQuirksModePublicIdExactMatches, true) ||
      is_in_static_list(system_id, kQuirksModeSystemIdExactMatches, true)) {
    return TANSY_DOCTYPE_QUIRKS;
  }
  // "-//W3C//DTD HTML 4.01 Transitional//EN" with a system identifier gives limited quirks, and
  // without one gives full quirks. The flag is tested rather than the string, so an identifier
  // that is present but empty still counts as present.
  if (is_in_static_list(public_id, kLimitedQuirksRequiresSystemIdPublicIdPrefixes, false)) {
    return doctype->has_system_identifier ? TANSY_DOCTYPE_LIMITED_QUIRKS : TANSY_DOCTYPE_QUIRKS;
  }
  if (is_in_static_list(public_id, kLimitedQuirksPublicIdPrefixes, false)) {
    return TANSY_DOCTYPE_LIMITED_QUIRKS;
  }
  return TANSY_DOCTYPE_NO_QUIRKS;
}

// Decides only whether handle_initial records an error. An illegal doctype is still stored on the
// document and still ends the initial mode.
bool doctype_is_legal(const TansyTokenDocType* doctype) {
  if (std::strcmp(or_empty(doctype->name), "html") != 0) return false;
  // The plain "<!DOCTYPE html>" form, with neither identifier, is accepted here.
  if (!doctype->has_public_identifier && !doctype->has_system_identifier) return true;
  if (!doctype->has_public_identifier && doctype->has_system_identifier &&
      std::strcmp(or_empty(doctype->system_identifier), kDoctypeLegacyCompat) == 0) {
    return true;
  }
  // The last argument says whether the system identifier may be left out: it may for the two HTML
  // 4 doctypes, but not for the two XHTML ones.
  return doctype_matches(doctype, kPublicIdHtml4_0, kSystemIdRecHtml4_0, true) ||
         doctype_matches(doctype, kPublicIdHtml4_01, kSystemIdHtml4, true) ||
         doctype_matches(doctype, kPublicIdXhtml1_0, kSystemIdXhtmlStrict1_1, false) ||
         doctype_matches(doctype, kPublicIdXhtml1_1, kSystemIdXhtml1_1, false);
}

// The lengths are compared first, so memcmp never reads beyond the end of a shorter text.
inline bool piece_equals(const char* text, const TansyStringPiece& piece) {
  return std::strlen(text) == piece.length && std::memcmp(text, piece.data, piece.length) == 0;
}

inline void set_mode(TansyParser* parser, TansyInsertionMode mode) {
  parser->_parser_state->_insertion_mode = mode;
}

// For elements that are closed as soon as they are inserted, a trailing slash as in "<meta/>" is
// acceptable; without this the flag would stay unacknowledged.
inline void acknowledge_self_closing_tag(TansyParser* parser) {
  parser->_parser_state->_self_closing_flag_acknowledged = true;
}

// Before html, before head, in head and after head drop other end tags as errors, apart from those
// they handle by name. These four instead fall through to the rule that supplies or closes an
// element and handles the token again.
bool is_end_tag_html_head_body_or_br(const TansyToken* token) {
  constexpr TokenTagSet kTags =
      token_tags({TANSY_TAG_HTML, TANSY_TAG_HEAD, TANSY_TAG_BODY, TANSY_TAG_BR});
  return token_is_end_tag_in(token, kTags);
}

// Inserts a void head element and closes it at once.
bool insert_and_pop(TansyParser* parser, TansyToken* token) {
  insert_element_from_token(parser, token);
  pop_current_node(parser);
  acknowledge_self_closing_tag(parser);
  return true;
}

// The mode itself is stored in the pointer-sized slot, so nothing is allocated and an entry must
// never be dereferenced or freed. The template end tag in handle_in_head pops what its start tag
// pushed.
void push_template_insertion_mode(TansyParser* parser, TansyInsertionMode mode) {
  tansy_vector_add(parser, reinterpret_cast<void*>(static_cast<intptr_t>(mode)),
                   &parser->_parser_state->_template_insertion_modes);
}

}  // namespace

// The list must end with a zero-length entry, which is the only thing that stops the loop. Without
// exact_match only the first entry->length characters are compared, ignoring ASCII case, so the
// text may be longer than the entry.
bool is_in_static_list(const char* text, const TansyStringPiece* list, bool exact_match) {
  for (const TansyStringPiece* entry = list; entry->length > 0; ++entry) {
    if (exact_match ? piece_equals(text, *entry)
                    : ascii_strncasecmp(text, entry->data, entry->length) == 0) {
      return true;
    }
  }
  return false;
}

// The public identifier must match in full. The allow_missing_system_id result is used only when
// the doctype has no system identifier at all; one that is present but different always fails.
bool doctype_matches(const TansyTokenDocType* doctype, const TansyStringPiece& public_id,
                     const TansyStringPiece& system_id, bool allow_missing_system_id) {
  if (!piece_equals(or_empty(doctype->public_identifier), public_id)) return false;
  if (doctype->has_system_identifier) {
    return piece_equals(or_empty(doctype->system_identifier), system_id);
  }
  return allow_missing_system_id;
}

// An absent attribute never matches, even against an empty value. The value is compared without
// regard to ASCII case.
bool attribute_matches(const TansyVector* attributes, const char* name, const char* value) {
  const TansyAttribute* attr = tansy_get_attribute(attributes, name);
  return attr && ascii_strcasecmp(attr->value, value) == 0;
}

// For values whose letter case is significant; otherwise it behaves like attribute_matches.
bool attribute_matches_case_sensitive(const TansyVector* attributes, const char* name,
                                      const char* value) {
  const TansyAttribute* attr = tansy_get_attribute(attributes, name);
  return attr && std::strcmp(attr->value, value) == 0;
}

// Opens an element whose content is plain text to the tree builder. The tokenizer state changes
// how the following input is split, and text mode collects it until handle_text pops the element
// and restores the saved mode.
bool run_generic_parsing_algorithm(TansyParser* parser, TansyToken* token,
                                   TansyTokenizerEnum lexer_state) {
  TansyParserState* state = parser->_parser_state;
  insert_element_from_token(parser, token);
  tansy_tokenizer_set_state(parser, lexer_state);
  // This must come before the next line. Saved afterwards, the mode would be text itself and
  // handle_text could not get back out. The current mode is saved rather than in head because
  // other modes borrow the head rules: a noframes after the frameset returns to after frameset.
  state->_original_insertion_mode = state->_insertion_mode;
  state->_insertion_mode = TANSY_INSERTION_MODE_TEXT;
  return true;
}

// Whatever arrives other than whitespace or a comment ends this mode, so the quirks mode is
// settled once, by the doctype or by its absence.
bool handle_initial(TansyParser* parser, TansyToken* token) {
  TansyDocument* document = &parser->_output->document->v.document;
  if (token->type == TANSY_TOKEN_WHITESPACE) {
    ignore_token(parser);
    return true;
  }
  if (token->type == TANSY_TOKEN_COMMENT) {
    append_comment_node(parser, parser->_output->document, token);
    return true;
  }
  if (token->type == TANSY_TOKEN_DOCTYPE) {
    TansyTokenDocType* doctype = &token->v.doc_type;
    document->has_doctype = true;
    // Both checks read the name and identifiers from the token, so they must run before the
    // strings are moved out below. Done later, they would see null pointers and treat every
    // doctype as quirky and illegal.
    document->doc_type_quirks_mode = compute_quirks_mode(doctype);
    bool legal = doctype_is_legal(doctype);
    // The document takes over the strings; the token keeps nothing it could free.
    document->name = doctype->name;
    document->public_identifier = doctype->public_identifier;
    document->system_identifier = doctype->system_identifier;
    doctype->name = nullptr;
    doctype->public_identifier = nullptr;
    doctype->system_identifier = nullptr;
    set_mode(parser, TANSY_INSERTION_MODE_BEFORE_HTML);
    if (!legal) {
      parser_add_parse_error(parser, token);
      return false;
    }
    return true;
  }
  // The error is recorded while the mode is still initial, the state for which handle_parser_error
  // has its message about a missing doctype.
  parser_add_parse_error(parser, token);
  // A document without a doctype is laid out in quirks mode. The token itself is kept and handled
  // again under the before html rules.
  document->doc_type_quirks_mode = TANSY_DOCTYPE_QUIRKS;
  set_mode(parser, TANSY_INSERTION_MODE_BEFORE_HTML);
  parser->_parser_state->_reprocess_current_token = true;
  return true;
}

// Leaves with an html element open and stored as the output root, either from the token or
// implied. Later code such as handle_after_body depends on that root being set.
bool handle_before_html(TansyParser* parser, TansyToken* token) {
  if (token->type == TANSY_TOKEN_DOCTYPE) return error_and_ignore(parser, token);
  if (token->type == TANSY_TOKEN_COMMENT) {
    append_comment_node(parser, parser->_output->document, token);
    return true;
  }
  if (token->type == TANSY_TOKEN_WHITESPACE) {
    ignore_token(parser);
    return true;
  }
  if (token_is_start_tag(token, TANSY_TAG_HTML)) {
    parser->_output->root = insert_element_from_token(parser, token);
    set_mode(parser, TANSY_INSERTION_MODE_BEFORE_HEAD);
    return true;
  }
  // "</p>" here is dropped with an error, while "</body>" goes on to create the implied html
  // element and is then handled again.
  if (token->type == TANSY_TOKEN_END_TAG && !is_end_tag_html_head_body_or_br(token)) {
    return error_and_ignore(parser, token);
  }
  // The token did not open html itself, so an element marked as implied is inserted in its place
  // and the token is passed on to the next mode.
  TansyNode* html = insert_element_of_tag_type(parser, TANSY_TAG_HTML, TANSY_INSERTION_IMPLIED);
  TANSY_ASSERT(html);
  parser->_output->root = html;
  set_mode(parser, TANSY_INSERTION_MODE_BEFORE_HEAD);
  parser->_parser_state->_reprocess_current_token = true;
  return true;
}

// On leaving, _head_element is set, whether the head was written out or implied. handle_after_head
// asserts this when it has to reopen the head.
bool handle_before_head(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  if (token->type == TANSY_TOKEN_DOCTYPE) return error_and_ignore(parser, token);
  if (token->type == TANSY_TOKEN_COMMENT) {
    append_comment_node(parser, get_current_node(parser), token);
    return true;
  }
  if (token->type == TANSY_TOKEN_WHITESPACE) {
    ignore_token(parser);
    return true;
  }
  if (token_is_start_tag(token, TANSY_TAG_HEAD)) {
    state->_head_element = insert_element_from_token(parser, token);
    set_mode(parser, TANSY_INSERTION_MODE_IN_HEAD);
    return true;
  }
  if (token->type == TANSY_TOKEN_END_TAG && !is_end_tag_html_head_body_or_br(token)) {
    return error_and_ignore(parser, token);
  }
  // Input that starts with "<p>" passes through here: a head is implied, the in head rules close
  // it again, the after head rules imply a body, and only then is the p inserted. Each step raises
  // the reprocess flag for the same token.
  state->_head_element =
      insert_element_of_tag_type(parser, TANSY_TAG_HEAD, TANSY_INSERTION_IMPLIED);
  set_mode(parser, TANSY_INSERTION_MODE_IN_HEAD);
  state->_reprocess_current_token = true;
  return true;
}

// Also called from in head noscript, after head and the frameset modes for the tokens they share
// with the head. The insertion mode on entry is therefore not necessarily in head, and the
// branches must not assume it is.
bool handle_in_head(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  constexpr TokenTagSet kVoidHeadTags =
      token_tags({TANSY_TAG_BASE, TANSY_TAG_LINK, TANSY_TAG_MENUITEM, TANSY_TAG_BGSOUND,
                  TANSY_TAG_BASEFONT, TANSY_TAG_META});
  constexpr TokenTagSet kRawTextHeadTags = token_tags({TANSY_TAG_STYLE, TANSY_TAG_NOFRAMES});
  // Elements that may stay open when a template ends.
  static constexpr TansyTagSet kThoroughImpliedEndTags = html_tag_set(
      {TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP, TANSY_TAG_DD, TANSY_TAG_DT, TANSY_TAG_LI,
       TANSY_TAG_OPTGROUP, TANSY_TAG_OPTION, TANSY_TAG_P, TANSY_TAG_RB, TANSY_TAG_RP, TANSY_TAG_RT,
       TANSY_TAG_RTC, TANSY_TAG_TBODY, TANSY_TAG_TD, TANSY_TAG_TFOOT, TANSY_TAG_TH,
       TANSY_TAG_THEAD, TANSY_TAG_TR});

  switch (token->type) {
    case TANSY_TOKEN_WHITESPACE:
      insert_text_token(parser, token);
      return true;
    case TANSY_TOKEN_DOCTYPE:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_COMMENT:
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    default:
      break;
  }

  if (token->type == TANSY_TOKEN_START_TAG) {
    TansyTag tag = token->v.start_tag.tag;
    if (tag == TANSY_TAG_HTML) return handle_in_body(parser, token);
    // These elements have no content, so they are inserted and popped in one step and the mode
    // does not change.
    if (kVoidHeadTags.contains(tag)) return insert_and_pop(parser, token);
    if (tag == TANSY_TAG_TITLE) {
      return run_generic_parsing_algorithm(parser, token, TANSY_LEX_RCDATA);
    }
    if (kRawTextHeadTags.contains(tag)) {
      return run_generic_parsing_algorithm(parser, token, TANSY_LEX_RAWTEXT);
    }
    if (tag == TANSY_TAG_NOSCRIPT) {
      insert_element_from_token(parser, token);
      set_mode(parser, TANSY_INSERTION_MODE_IN_HEAD_NOSCRIPT);
      return true;
    }
    if (tag == TANSY_TAG_SCRIPT) {
      return run_generic_parsing_algorithm(parser, token, TANSY_LEX_SCRIPT);
    }
    // The start tag sets up three things that the end tag below undoes: the open element, a marker
    // in the active formatting elements and an entry on the template mode stack. The marker
    // separates formatting inside the template from formatting outside it.
    if (tag == TANSY_TAG_TEMPLATE) {
      insert_element_from_token(parser, token);
      add_formatting_element(parser, &kActiveFormattingScopeMarker);
      state->_frameset_ok = false;
      set_mode(parser, TANSY_INSERTION_MODE_IN_TEMPLATE);
      push_template_insertion_mode(parser, TANSY_INSERTION_MODE_IN_TEMPLATE);
      return true;
    }
    if (tag == TANSY_TAG_HEAD) return error_and_ignore(parser, token);
  } else if (token->type == TANSY_TOKEN_END_TAG) {
    TansyTag tag = token->v.end_tag;
    if (tag == TANSY_TAG_HEAD) {
      // The popped element must be the head itself. Elements such as title or script have already
      // been popped by handle_text before in head sees another token.
      TansyNode* head = pop_current_node(parser);
      TANSY_ASSERT(head && node_html_tag_is(head, TANSY_TAG_HEAD));
      set_mode(parser, TANSY_INSERTION_MODE_AFTER_HEAD);
      return true;
    }
    if (tag == TANSY_TAG_TEMPLATE) {
      if (!has_open_element(parser)) return error_and_ignore(parser, token);
      // Elements whose end tag may be omitted are closed silently. In "<template><p></template>"
      // the p goes here, the template becomes current and no error is recorded.
      while (node_tag_in_set(get_current_node(parser), &kThoroughImpliedEndTags)) {
        pop_current_node(parser);
      }
      bool success = true;
      // In "<template><div></template>" the div is not in the set above, so it is still current
      // and counts as an error. The loop below closes it anyway, along with the template.
      if (!node_html_tag_is(get_current_node(parser), TANSY_TAG_TEMPLATE)) {
        parser_add_parse_error(parser, token);
        success = false;
      }
      // Pops up to and including the nearest template, so an outer template stays open.
      for (;;) {
        TansyNode* popped = pop_current_node(parser);
        TANSY_ASSERT(popped);
        if (node_html_tag_is(popped, TANSY_TAG_TEMPLATE)) break;
      }
      clear_active_formatting_elements(parser);
      // This balances the push made by the start tag. It comes before the reset so that the new
      // mode is chosen from the state outside this template.
      tansy_vector_pop(parser, &state->_template_insertion_modes);
      reset_insertion_mode_appropriately(parser);
      return success;
    }
    // Falling out of this chain pops the current node as the head, so only the in head mode itself
    // may get that far. The tokens that handle_in_head_noscript and handle_after_head pass in are
    // all consumed by the branches above.
    if (!is_end_tag_html_head_body_or_br(token)) return error_and_ignore(parser, token);
  }

  // Anything else closes the head and is handled after it.
  pop_current_node(parser);
  set_mode(parser, TANSY_INSERTION_MODE_AFTER_HEAD);
  state->_reprocess_current_token = true;
  return true;
}

// Only a few head elements, comments and whitespace are allowed here, and they go through
// handle_in_head while noscript is the current node, so they become its children.
bool handle_in_head_noscript(TansyParser* parser, TansyToken* token) {
  constexpr TokenTagSet kHeadTags =
      token_tags({TANSY_TAG_LINK, TANSY_TAG_META, TANSY_TAG_STYLE, TANSY_TAG_BGSOUND,
                  TANSY_TAG_NOFRAMES, TANSY_TAG_BASEFONT});
  constexpr TokenTagSet kIgnoredTags = token_tags({TANSY_TAG_HEAD, TANSY_TAG_NOSCRIPT});

  if (token->type == TANSY_TOKEN_DOCTYPE) return error_and_ignore(parser, token);
  if (token_is_start_tag(token, TANSY_TAG_HTML)) return handle_in_body(parser, token);
  if (token_is_start_tag_in(token, kHeadTags)) return handle_in_head(parser, token);
  if (token_is_start_tag_in(token, kIgnoredTags)) return error_and_ignore(parser, token);
  if (token_is_end_tag(token, TANSY_TAG_NOSCRIPT)) {
    TansyNode* noscript = pop_current_node(parser);
    TANSY_ASSERT(noscript && node_html_tag_is(noscript, TANSY_TAG_NOSCRIPT));
    set_mode(parser, TANSY_INSERTION_MODE_IN_HEAD);
    return true;
  }
  // "</br>" is deliberately let through to the error path at the end, which leaves noscript; other
  // end tags are dropped.
  if (token->type == TANSY_TOKEN_END_TAG && token->v.end_tag != TANSY_TAG_BR) {
    return error_and_ignore(parser, token);
  }
  if (token->type == TANSY_TOKEN_COMMENT || token->type == TANSY_TOKEN_WHITESPACE) {
    return handle_in_head(parser, token);
  }
  // "<noscript><p>" ends up here: the noscript is closed, the mode returns to in head, and the p
  // is handled again there, which closes the head as well.
  parser_add_parse_error(parser, token);
  TansyNode* noscript = pop_current_node(parser);
  TANSY_ASSERT(noscript && node_html_tag_is(noscript, TANSY_TAG_NOSCRIPT));
  set_mode(parser, TANSY_INSERTION_MODE_IN_HEAD);
  parser->_parser_state->_reprocess_current_token = true;
  return false;
}

// At this point the head is closed but no body exists yet. Whitespace and comments therefore
// attach to the current node without causing a body to be created.
bool handle_after_head(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  constexpr TokenTagSet kHeadTags = token_tags(
      {TANSY_TAG_BASE, TANSY_TAG_BASEFONT, TANSY_TAG_BGSOUND, TANSY_TAG_LINK, TANSY_TAG_META,
       TANSY_TAG_NOFRAMES, TANSY_TAG_SCRIPT, TANSY_TAG_STYLE, TANSY_TAG_TEMPLATE, TANSY_TAG_TITLE});

  switch (token->type) {
    case TANSY_TOKEN_WHITESPACE:
      insert_text_token(parser, token);
      return true;
    case TANSY_TOKEN_DOCTYPE:
      return error_and_ignore(parser, token);
    case TANSY_TOKEN_COMMENT:
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    default:
      break;
  }
  if (token->type == TANSY_TOKEN_START_TAG) {
    TansyTag tag = token->v.start_tag.tag;
    if (tag == TANSY_TAG_HTML) return handle_in_body(parser, token);
    if (tag == TANSY_TAG_BODY) {
      insert_element_from_token(parser, token);
      // An explicit body tag rules out a later frameset taking the body's place. The implied body
      // at the end of this function leaves the flag alone.
      state->_frameset_ok = false;
      set_mode(parser, TANSY_INSERTION_MODE_IN_BODY);
      return true;
    }
    if (tag == TANSY_TAG_FRAMESET) {
      insert_element_from_token(parser, token);
      set_mode(parser, TANSY_INSERTION_MODE_IN_FRAMESET);
      return true;
    }
    if (kHeadTags.contains(tag)) {
      parser_add_parse_error(parser, token);
      TANSY_ASSERT(state->_head_element != nullptr);
      // Reopen the head just long enough for the in-head rules to use it.
      maybe_flush_text_node_buffer(parser);
      // The flush comes first so that pending text is written out under the element it was
      // collected in. Pushing the head makes it the current node, so the new element is inserted
      // there and not directly under html.
      tansy_vector_add(parser, state->_head_element, &state->_open_elements);
      bool result = handle_in_head(parser, token);
      // Removed by value and not popped, because the new element may now be above it. For a script
      // the stack goes from html, head, script to html, script; a pop would take the script. Its
      // text is then collected as usual, and handle_text returns to after head, the mode saved
      // while the head was borrowed.
      tansy_vector_remove(parser, state->_head_element, &state->_open_elements);
      return result;
    }
    if (tag == TANSY_TAG_HEAD) return error_and_ignore(parser, token);
  } else if (token->type == TANSY_TOKEN_END_TAG) {
    if (token->v.end_tag == TANSY_TAG_TEMPLATE) return handle_in_head(parser, token);
    if (!is_end_tag_html_head_body_or_br(token)) return error_and_ignore(parser, token);
  }
  // Reached by text, end of input, other start tags and the four end tags let through above. The
  // body is marked as implied and the token is handled again inside it.
  insert_element_of_tag_type(parser, TANSY_TAG_BODY, TANSY_INSERTION_IMPLIED);
  set_mode(parser, TANSY_INSERTION_MODE_IN_BODY);
  state->_reprocess_current_token = true;
  return true;
}

// The counterpart of run_generic_parsing_algorithm: the current node is the element opened there,
// and leaving means popping it and restoring _original_insertion_mode.
bool handle_text(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  if (token->type == TANSY_TOKEN_WHITESPACE || token->type == TANSY_TOKEN_CHARACTER) {
    insert_text_token(parser, token);
    return true;
  }
  if (token->type == TANSY_TOKEN_EOF) {
    parser_add_parse_error(parser, token);
    // The end of input must also reach the restored mode, which has its own rules for finishing
    // the document, so it is handled again once the unclosed element is popped.
    state->_reprocess_current_token = true;
    pop_current_node(parser);
    set_mode(parser, state->_original_insertion_mode);
    return true;
  }
  // The tag name is not compared. Under the HTML tokenizing rules, text content of this kind
  // yields an end tag only when it matches the element that opened it.
  pop_current_node(parser);
  set_mode(parser, state->_original_insertion_mode);
  return true;
}

}  // namespace tansy
