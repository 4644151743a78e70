// Pins the layout and values of the public interface that callers compile
// against: field order and widths, enumerator values, default options.
#include <gtest/gtest.h>

#include <tansy/tansy.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace {

// The match is exact: const char* and char* count as different types, as do uint32_t and size_t
// where their widths differ.
template <typename A, typename B>
constexpr bool same = std::is_same_v<A, B>;

// Fields must appear in the listed order.
#define ORDERED2(T, a, b) static_assert(offsetof(T, a) < offsetof(T, b), #T ": " #a " before " #b)

// --- containers ---
static_assert(offsetof(TansyVector, data) == 0);
// Pairs are chained, so data before length and length before capacity fix the whole order. A pair
// says nothing about the gap between its fields: a new field placed in between still passes, so
// add a pair for it as well.
ORDERED2(TansyVector, data, length);
ORDERED2(TansyVector, length, capacity);
// Elements are untyped pointers. Code that reads a vector must know what it holds and cast, as the
// in-body tests do for attributes.
static_assert(same<decltype(TansyVector::data), void**>);
// Vector lengths are 32 bits wide, while string lengths below are size_t, so moving a size from a
// string to a vector may narrow it.
static_assert(same<decltype(TansyVector::length), uint32_t>);
static_assert(same<decltype(TansyVector::capacity), uint32_t>);

static_assert(offsetof(TansyStringPiece, data) == 0);
ORDERED2(TansyStringPiece, data, length);
// The const is part of the contract: callers read through a piece but cannot write through it. The
// buffer below has a plain char* instead.
static_assert(same<decltype(TansyStringPiece::data), const char*>);
static_assert(same<decltype(TansyStringPiece::length), size_t>);

static_assert(offsetof(TansyStringBuffer, data) == 0);
ORDERED2(TansyStringBuffer, data, length);
ORDERED2(TansyStringBuffer, length, capacity);
static_assert(same<decltype(TansyStringBuffer::data), char*>);
static_assert(same<decltype(TansyStringBuffer::length), size_t>);
static_assert(same<decltype(TansyStringBuffer::capacity), size_t>);

// The first argument is the userdata pointer and the second the size, as in the call
// allocator(nullptr, 16) further down.
static_assert(same<TansyAllocatorFunction, void* (*)(void*, size_t)>);
// Both parameters are void*, so the compiler cannot catch swapped arguments: userdata comes first,
// then the block to release.
static_assert(same<TansyDeallocatorFunction, void (*)(void*, void*)>);

// --- document model ---
ORDERED2(TansySourcePosition, line, column);
ORDERED2(TansySourcePosition, column, offset);
// Three 4-byte fields make exactly 12 bytes, so this struct, unlike those checked only by order,
// has no room for another field or for padding.
static_assert(sizeof(TansySourcePosition) == 12);
static_assert(same<decltype(TansySourcePosition::line), uint32_t>);
static_assert(same<decltype(TansySourcePosition::column), uint32_t>);
static_assert(same<decltype(TansySourcePosition::offset), uint32_t>);

static_assert(offsetof(TansyNode, type) == 0);
// The type sits at offset 0, ahead of everything else, because it has to be read first to know
// which member of v applies.
ORDERED2(TansyNode, type, parent);
ORDERED2(TansyNode, parent, index_within_parent);
ORDERED2(TansyNode, index_within_parent, parse_flags);
ORDERED2(TansyNode, parse_flags, v);
// client_data follows v, so its offset depends on the largest member of v. Growing that member
// moves client_data for every compiled caller, even though all the order checks still pass.
ORDERED2(TansyNode, v, client_data);
static_assert(same<decltype(TansyNode::parent), TansyNode*>);
// The index within the parent is size_t, wider on 64-bit platforms than the uint32_t length of the
// vector it indexes.
static_assert(same<decltype(TansyNode::index_within_parent), size_t>);
static_assert(same<decltype(TansyNode::client_data), void*>);
// The size of an enum without a fixed underlying type is up to the compiler, so it is pinned here
// along with the fields that depend on it.
static_assert(sizeof(TansyNodeType) == 4 && sizeof(TansyParseFlags) == 4);
// Equal offsets show that the members of v overlap. Reading a member that does not match the
// node's type therefore yields another member's bytes.
static_assert(offsetof(TansyNode, v.document) == offsetof(TansyNode, v.element));
static_assert(offsetof(TansyNode, v.element) == offsetof(TansyNode, v.text));

static_assert(offsetof(TansyDocument, children) == 0);
ORDERED2(TansyDocument, children, has_doctype);
// The three strings that follow are easy to swap unnoticed, since code that uses them by name
// compiles either way; the order checks are what catch it.
ORDERED2(TansyDocument, has_doctype, name);
ORDERED2(TansyDocument, name, public_identifier);
ORDERED2(TansyDocument, public_identifier, system_identifier);
ORDERED2(TansyDocument, system_identifier, doc_type_quirks_mode);
static_assert(same<decltype(TansyDocument::children), TansyVector>);
// The width of bool is left to the implementation, so it is pinned with the field type; another
// width could shift what follows.
static_assert(same<decltype(TansyDocument::has_doctype), bool> && sizeof(bool) == 1);
static_assert(same<decltype(TansyDocument::name), char*>);

// The children vector comes first here as it does in TansyDocument. As both structs start at the
// same offset in a node, the vector lies at the same place for either type.
static_assert(offsetof(TansyElement, children) == 0);
ORDERED2(TansyElement, children, tag);
ORDERED2(TansyElement, tag, tag_namespace);
ORDERED2(TansyElement, tag_namespace, original_tag);
// The order matters for both pairs here, original tags and positions: start comes before end, and
// a swap would mislead callers built against the old header without any type error.
ORDERED2(TansyElement, original_tag, original_end_tag);
ORDERED2(TansyElement, original_end_tag, start_pos);
ORDERED2(TansyElement, start_pos, end_pos);
ORDERED2(TansyElement, end_pos, attributes);
static_assert(same<decltype(TansyElement::original_tag), TansyStringPiece>);
static_assert(same<decltype(TansyElement::start_pos), TansySourcePosition>);
static_assert(same<decltype(TansyElement::attributes), TansyVector>);

static_assert(offsetof(TansyText, text) == 0);
// text is a plain pointer, while original_text is a separate field with its own place; the two
// must not trade positions.
ORDERED2(TansyText, text, original_text);
ORDERED2(TansyText, original_text, start_pos);
static_assert(same<decltype(TansyText::text), char*>);

static_assert(offsetof(TansyAttribute, attr_namespace) == 0);
ORDERED2(TansyAttribute, attr_namespace, name);
ORDERED2(TansyAttribute, name, original_name);
// name and value are both char*, so the type checks below would pass if they were swapped. Only
// the order checks tell them apart.
ORDERED2(TansyAttribute, original_name, value);
ORDERED2(TansyAttribute, value, original_value);
ORDERED2(TansyAttribute, original_value, name_start);
// The four positions run start then end, name then value. Code that fills them by position relies
// on this sequence.
ORDERED2(TansyAttribute, name_start, name_end);
ORDERED2(TansyAttribute, name_end, value_start);
ORDERED2(TansyAttribute, value_start, value_end);
static_assert(same<decltype(TansyAttribute::name), char*>);
static_assert(same<decltype(TansyAttribute::value), char*>);

static_assert(offsetof(TansyOutput, document) == 0);
ORDERED2(TansyOutput, document, root);
ORDERED2(TansyOutput, root, errors);
// The error vector is held by value, so its size is part of the size of TansyOutput.
static_assert(same<decltype(TansyOutput::errors), TansyVector>);

static_assert(offsetof(TansyOptions, allocator) == 0);
// The two hooks and then userdata come first; an initializer that lists values by position depends
// on this order, and a new option placed among them would shift the rest.
ORDERED2(TansyOptions, allocator, deallocator);
ORDERED2(TansyOptions, deallocator, userdata);
ORDERED2(TansyOptions, userdata, tab_stop);
ORDERED2(TansyOptions, tab_stop, stop_on_first_error);
ORDERED2(TansyOptions, stop_on_first_error, max_errors);
ORDERED2(TansyOptions, max_errors, fragment_context);
ORDERED2(TansyOptions, fragment_context, fragment_namespace);
// The size of int is pinned once here and covers max_errors as well, which is checked only for its
// type.
static_assert(same<decltype(TansyOptions::tab_stop), int> && sizeof(int) == 4);
static_assert(same<decltype(TansyOptions::stop_on_first_error), bool>);
static_assert(same<decltype(TansyOptions::max_errors), int>);
// The context is a tag number, not a pointer or a name; its default is checked in
// DefaultOptionsAndConstants.
static_assert(same<decltype(TansyOptions::fragment_context), TansyTag>);
static_assert(same<decltype(TansyOptions::fragment_namespace), TansyNamespaceEnum>);

// --- errors ---
static_assert(offsetof(TansyError, type) == 0);
ORDERED2(TansyError, type, position);
ORDERED2(TansyError, position, original_text);
ORDERED2(TansyError, original_text, v);
// This is a bare pointer without a length, unlike original_text in an attribute's neighbours such
// as TansyElement::original_tag, which is a piece.
static_assert(same<decltype(TansyError::original_text), const char*>);
// decltype does not evaluate its operand, so the nested members can be named without a TansyError
// object. Note the 64-bit code point here against the 32-bit signed one in TansyTokenizerError.
static_assert(same<decltype(TansyError::v.codepoint), uint64_t>);
static_assert(same<decltype(TansyError::v.text), TansyStringPiece>);
static_assert(same<decltype(TansyError::v.duplicate_attr), TansyDuplicateAttrError>);
static_assert(same<decltype(TansyError::v.tokenizer), TansyTokenizerError>);
static_assert(same<decltype(TansyError::v.parser), TansyParserError>);

static_assert(offsetof(TansyDuplicateAttrError, name) == 0);
// Both indices have the same type, so the order check is what keeps the original one ahead of the
// new one.
ORDERED2(TansyDuplicateAttrError, name, original_index);
ORDERED2(TansyDuplicateAttrError, original_index, new_index);
static_assert(same<decltype(TansyDuplicateAttrError::original_index), uint32_t>);
static_assert(same<decltype(TansyDuplicateAttrError::new_index), uint32_t>);

static_assert(offsetof(TansyTokenizerError, codepoint) == 0);
ORDERED2(TansyTokenizerError, codepoint, state);
// The signed type leaves room for kTansyNoChar, which is checked to be -1 below.
static_assert(same<decltype(TansyTokenizerError::codepoint), int32_t>);

static_assert(offsetof(TansyParserError, input_type) == 0);
ORDERED2(TansyParserError, input_type, input_tag);
ORDERED2(TansyParserError, input_tag, parser_state);
ORDERED2(TansyParserError, parser_state, tag_stack);
// The stack is a vector held by value inside the error, so a change to TansyVector also changes
// this struct.
static_assert(same<decltype(TansyParserError::tag_stack), TansyVector>);

// --- tokens ---
static_assert(offsetof(TansyToken, type) == 0);
ORDERED2(TansyToken, type, position);
ORDERED2(TansyToken, position, original_text);
ORDERED2(TansyToken, original_text, v);
// For the token structs only the order is pinned, not the field types, so a change of type here
// can pass unnoticed by these checks.
ORDERED2(TansyTokenStartTag, tag, attributes);
ORDERED2(TansyTokenStartTag, attributes, is_self_closing);
ORDERED2(TansyTokenDocType, name, public_identifier);
ORDERED2(TansyTokenDocType, public_identifier, system_identifier);
// The flags come after the identifiers; moving one forward would shift the pointers behind it.
ORDERED2(TansyTokenDocType, system_identifier, force_quirks);
ORDERED2(TansyTokenDocType, force_quirks, has_public_identifier);
ORDERED2(TansyTokenDocType, has_public_identifier, has_system_identifier);

// --- enumerations: every one is 32 bits wide ---
static_assert(sizeof(TansyTag) == 4 && sizeof(TansyErrorType) == 4 &&
              sizeof(TansyTokenType) == 4 && sizeof(TansyTokenizerEnum) == 4 &&
              sizeof(TansyInsertionMode) == 4 && sizeof(TansyTokenizerErrorState) == 4 &&
              sizeof(TansyNamespaceEnum) == 4 && sizeof(TansyQuirksModeEnum) == 4 &&
              sizeof(TansyAttributeNamespaceEnum) == 4);

// Values are written out one by one, so inserting an enumerator in the middle breaks the build
// instead of quietly renumbering the rest. Append new ones at the end.
static_assert(TANSY_NODE_DOCUMENT == 0 && TANSY_NODE_ELEMENT == 1 && TANSY_NODE_TEXT == 2 &&
              TANSY_NODE_CDATA == 3 && TANSY_NODE_COMMENT == 4 && TANSY_NODE_WHITESPACE == 5 &&
              TANSY_NODE_TEMPLATE == 6);
static_assert(TANSY_NAMESPACE_HTML == 0 && TANSY_NAMESPACE_SVG == 1 && TANSY_NAMESPACE_MATHML == 2);
static_assert(TANSY_ATTR_NAMESPACE_NONE == 0 && TANSY_ATTR_NAMESPACE_XLINK == 1 &&
              TANSY_ATTR_NAMESPACE_XML == 2 && TANSY_ATTR_NAMESPACE_XMLNS == 3);
// Zero stands for no quirks, so a zero-filled document reads as having that mode.
static_assert(TANSY_DOCTYPE_NO_QUIRKS == 0 && TANSY_DOCTYPE_QUIRKS == 1 &&
              TANSY_DOCTYPE_LIMITED_QUIRKS == 2);

// Each flag other than NORMAL is a single bit, so they combine with |. NORMAL is 0 and cannot be
// tested with &; compare for equality instead. The value 4 is not used by any flag named here.
static_assert(TANSY_INSERTION_NORMAL == 0 && TANSY_INSERTION_BY_PARSER == 1 &&
              TANSY_INSERTION_IMPLICIT_END_TAG == 2 && TANSY_INSERTION_IMPLIED == 8 &&
              TANSY_INSERTION_CONVERTED_FROM_END_TAG == 16 && TANSY_INSERTION_FROM_ISINDEX == 32 &&
              TANSY_INSERTION_FROM_IMAGE == 64 &&
              TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT == 128 &&
              TANSY_INSERTION_ADOPTION_AGENCY_CLONED == 256 &&
              TANSY_INSERTION_ADOPTION_AGENCY_MOVED == 512);
// 1 | 8 = 9: a combined value is a number that callers may store, so it is pinned too.
static_assert((TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_IMPLIED) == 9);

// Whitespace, other characters and NUL have token types of their own, which lets a rule treat them
// apart without looking at the text.
static_assert(TANSY_TOKEN_DOCTYPE == 0 && TANSY_TOKEN_START_TAG == 1 && TANSY_TOKEN_END_TAG == 2 &&
              TANSY_TOKEN_COMMENT == 3 && TANSY_TOKEN_WHITESPACE == 4 &&
              TANSY_TOKEN_CHARACTER == 5 && TANSY_TOKEN_CDATA == 6 && TANSY_TOKEN_NULL == 7 &&
              TANSY_TOKEN_EOF == 8);

// The numbers jump from 31 to 33. The gap must stay: closing it would move every later value down
// by one, such as TANSY_ERR_PARSER from 40 to 39.
static_assert(TANSY_ERR_UTF8_INVALID == 0 && TANSY_ERR_UTF8_TRUNCATED == 1 &&
              TANSY_ERR_NULL_CHARACTER == 2 && TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS == 3 &&
              TANSY_ERR_NUMERIC_CHAR_REF_WITHOUT_SEMICOLON == 4 &&
              TANSY_ERR_NUMERIC_CHAR_REF_INVALID == 5 &&
              TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON == 6 &&
              TANSY_ERR_NAMED_CHAR_REF_INVALID == 7 && TANSY_ERR_TAG_OPEN_QUESTION_MARK == 8 &&
              TANSY_ERR_EOF_IN_TAG_NAME == 9 && TANSY_ERR_TAG_OPEN_INVALID == 10 &&
              TANSY_ERR_END_TAG_EMPTY == 11 && TANSY_ERR_EOF_AFTER_END_TAG_OPEN == 12 &&
              TANSY_ERR_END_TAG_INVALID == 13 && TANSY_ERR_EOF_IN_ESCAPED_SCRIPT == 14 &&
              TANSY_ERR_EOF_IN_ATTR_NAME == 15 && TANSY_ERR_ATTR_NAME_INVALID == 16 &&
              TANSY_ERR_EOF_IN_DOUBLE_QUOTED_VALUE == 17 &&
              TANSY_ERR_EOF_IN_SINGLE_QUOTED_VALUE == 18 &&
              TANSY_ERR_EOF_IN_UNQUOTED_VALUE == 19 && TANSY_ERR_ATTR_VALUE_MISSING == 20 &&
              TANSY_ERR_ATTR_VALUE_INVALID == 21 && TANSY_ERR_EOF_AFTER_QUOTED_VALUE == 22 &&
              TANSY_ERR_NO_SPACE_AFTER_QUOTED_VALUE == 23 && TANSY_ERR_DUPLICATE_ATTRIBUTE == 24 &&
              TANSY_ERR_EOF_AFTER_SOLIDUS == 25 && TANSY_ERR_SOLIDUS_NOT_CLOSING == 26 &&
              TANSY_ERR_BAD_MARKUP_DECLARATION == 27 && TANSY_ERR_EOF_IN_COMMENT == 28 &&
              TANSY_ERR_COMMENT_MALFORMED == 29 && TANSY_ERR_COMMENT_BANG_AFTER_DASHES == 30 &&
              TANSY_ERR_COMMENT_DASH_AFTER_DASHES == 31 &&
              TANSY_ERR_EOF_IN_COMMENT_END_BANG == 33 && TANSY_ERR_EOF_IN_DOCTYPE == 34 &&
              TANSY_ERR_DOCTYPE_INVALID == 35 && TANSY_ERR_DOCTYPE_NO_SPACE == 36 &&
              TANSY_ERR_DOCTYPE_PREMATURE_CLOSE == 37 && TANSY_ERR_DOCTYPE_BAD_KEYWORD == 38 &&
              TANSY_ERR_DOCTYPE_ID_PREMATURE_CLOSE == 39 && TANSY_ERR_PARSER == 40 &&
              TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG == 41);

// The same kind of gap sits between 9 and 11; the values after it must not slide down.
static_assert(TANSY_TOKENIZER_ERROR_IN_DATA == 0 && TANSY_TOKENIZER_ERROR_IN_CHAR_REF == 1 &&
              TANSY_TOKENIZER_ERROR_IN_RCDATA == 2 && TANSY_TOKENIZER_ERROR_IN_RAWTEXT == 3 &&
              TANSY_TOKENIZER_ERROR_IN_PLAINTEXT == 4 && TANSY_TOKENIZER_ERROR_IN_SCRIPT == 5 &&
              TANSY_TOKENIZER_ERROR_IN_TAG == 6 && TANSY_TOKENIZER_ERROR_IN_SELF_CLOSING_TAG == 7 &&
              TANSY_TOKENIZER_ERROR_IN_ATTR_NAME == 8 && TANSY_TOKENIZER_ERROR_IN_ATTR_VALUE == 9 &&
              TANSY_TOKENIZER_ERROR_IN_COMMENT == 11 && TANSY_TOKENIZER_ERROR_IN_DOCTYPE == 12 &&
              TANSY_TOKENIZER_ERROR_IN_CDATA == 13);

// Lexer states: their numbers index the dispatch table.
constexpr TansyTokenizerEnum kLexStates[] = {
    TANSY_LEX_DATA, TANSY_LEX_CHAR_REF_IN_DATA, TANSY_LEX_RCDATA, TANSY_LEX_CHAR_REF_IN_RCDATA,
    TANSY_LEX_RAWTEXT, TANSY_LEX_SCRIPT, TANSY_LEX_PLAINTEXT, TANSY_LEX_TAG_OPEN,
    TANSY_LEX_END_TAG_OPEN, TANSY_LEX_TAG_NAME, TANSY_LEX_RCDATA_LT,
    TANSY_LEX_RCDATA_END_TAG_OPEN, TANSY_LEX_RCDATA_END_TAG_NAME, TANSY_LEX_RAWTEXT_LT,
    TANSY_LEX_RAWTEXT_END_TAG_OPEN, TANSY_LEX_RAWTEXT_END_TAG_NAME, TANSY_LEX_SCRIPT_LT,
    TANSY_LEX_SCRIPT_END_TAG_OPEN, TANSY_LEX_SCRIPT_END_TAG_NAME,
    TANSY_LEX_SCRIPT_ESCAPED_START, TANSY_LEX_SCRIPT_ESCAPED_START_DASH,
    TANSY_LEX_SCRIPT_ESCAPED, TANSY_LEX_SCRIPT_ESCAPED_DASH, TANSY_LEX_SCRIPT_ESCAPED_DASH_DASH,
    TANSY_LEX_SCRIPT_ESCAPED_LT, TANSY_LEX_SCRIPT_ESCAPED_END_TAG_OPEN,
    TANSY_LEX_SCRIPT_ESCAPED_END_TAG_NAME, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_START,
    TANSY_LEX_SCRIPT_DOUBLE_ESCAPED, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_DASH,
    TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_DASH_DASH, TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_LT,
    TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_END, TANSY_LEX_BEFORE_ATTR_NAME, TANSY_LEX_ATTR_NAME,
    TANSY_LEX_AFTER_ATTR_NAME, TANSY_LEX_BEFORE_ATTR_VALUE, TANSY_LEX_ATTR_VALUE_DOUBLE_QUOTED,
    TANSY_LEX_ATTR_VALUE_SINGLE_QUOTED, TANSY_LEX_ATTR_VALUE_UNQUOTED,
    TANSY_LEX_CHAR_REF_IN_ATTR_VALUE, TANSY_LEX_AFTER_ATTR_VALUE_QUOTED,
    TANSY_LEX_SELF_CLOSING_START_TAG, TANSY_LEX_BOGUS_COMMENT, TANSY_LEX_MARKUP_DECLARATION,
    TANSY_LEX_COMMENT_START, TANSY_LEX_COMMENT_START_DASH, TANSY_LEX_COMMENT,
    TANSY_LEX_COMMENT_END_DASH, TANSY_LEX_COMMENT_END, TANSY_LEX_COMMENT_END_BANG,
    TANSY_LEX_DOCTYPE, TANSY_LEX_BEFORE_DOCTYPE_NAME, TANSY_LEX_DOCTYPE_NAME,
    TANSY_LEX_AFTER_DOCTYPE_NAME, TANSY_LEX_AFTER_DOCTYPE_PUBLIC_KEYWORD,
    TANSY_LEX_BEFORE_DOCTYPE_PUBLIC_ID, TANSY_LEX_DOCTYPE_PUBLIC_ID_DOUBLE_QUOTED,
    TANSY_LEX_DOCTYPE_PUBLIC_ID_SINGLE_QUOTED, TANSY_LEX_AFTER_DOCTYPE_PUBLIC_ID,
    TANSY_LEX_BETWEEN_DOCTYPE_PUBLIC_SYSTEM_ID, TANSY_LEX_AFTER_DOCTYPE_SYSTEM_KEYWORD,
    TANSY_LEX_BEFORE_DOCTYPE_SYSTEM_ID, TANSY_LEX_DOCTYPE_SYSTEM_ID_DOUBLE_QUOTED,
    TANSY_LEX_DOCTYPE_SYSTEM_ID_SINGLE_QUOTED, TANSY_LEX_AFTER_DOCTYPE_SYSTEM_ID,
    TANSY_LEX_BOGUS_DOCTYPE, TANSY_LEX_CDATA,
};
// Compares each entry with its own index, so one swap is enough to fail: with entries 2 and 3
// exchanged, values[2] is 3 and the result is false. An empty range gives true, and count must not
// exceed the array's length.
constexpr bool numbered_in_order(const TansyTokenizerEnum* values, int count) {
  for (int i = 0; i < count; ++i) {
    if (values[i] != i) return false;
  }
  return true;
}
// Needed beside the order check, which looks at 68 entries only and would not notice a 69th in the
// list.
static_assert(sizeof(kLexStates) / sizeof(kLexStates[0]) == 68);
static_assert(numbered_in_order(kLexStates, 68));
// These fixed numbers do not depend on the list. If a state were moved in both the enum and the
// list, the order check would still pass, but a shift of any of these four would not.
static_assert(TANSY_LEX_ATTR_NAME == 34 && TANSY_LEX_BOGUS_COMMENT == 43 &&
              TANSY_LEX_DOCTYPE == 51 && TANSY_LEX_CDATA == 67);

// The list runs from INITIAL at 0 to AFTER_AFTER_FRAMESET at 22. A new mode has to be added here
// and in both uses of 23 below.
constexpr TansyInsertionMode kModes[] = {
    TANSY_INSERTION_MODE_INITIAL, TANSY_INSERTION_MODE_BEFORE_HTML,
    TANSY_INSERTION_MODE_BEFORE_HEAD, TANSY_INSERTION_MODE_IN_HEAD,
    TANSY_INSERTION_MODE_IN_HEAD_NOSCRIPT, TANSY_INSERTION_MODE_AFTER_HEAD,
    TANSY_INSERTION_MODE_IN_BODY, TANSY_INSERTION_MODE_TEXT, TANSY_INSERTION_MODE_IN_TABLE,
    TANSY_INSERTION_MODE_IN_TABLE_TEXT, TANSY_INSERTION_MODE_IN_CAPTION,
    TANSY_INSERTION_MODE_IN_COLUMN_GROUP, TANSY_INSERTION_MODE_IN_TABLE_BODY,
    TANSY_INSERTION_MODE_IN_ROW, TANSY_INSERTION_MODE_IN_CELL, TANSY_INSERTION_MODE_IN_SELECT,
    TANSY_INSERTION_MODE_IN_SELECT_IN_TABLE, TANSY_INSERTION_MODE_IN_TEMPLATE,
    TANSY_INSERTION_MODE_AFTER_BODY, TANSY_INSERTION_MODE_IN_FRAMESET,
    TANSY_INSERTION_MODE_AFTER_FRAMESET, TANSY_INSERTION_MODE_AFTER_AFTER_BODY,
    TANSY_INSERTION_MODE_AFTER_AFTER_FRAMESET,
};
constexpr bool modes_in_order() {
  for (int i = 0; i < 23; ++i) {
    if (kModes[i] != i) return false;
  }
  return true;
}
// The size is tested first, and && stops there on a mismatch, so the loop is not run over an array
// of another length.
static_assert(sizeof(kModes) / sizeof(kModes[0]) == 23 && modes_in_order());

// Tags: the enumerator for each canonical name, in the order of the tag table.
#define T(name) {TANSY_TAG_##name, #name}
// Ties a tag's number to the spelling of its enumerator, so one table serves both the compile-time
// order check and the run-time name check.
struct NamedTag {
  TansyTag tag;
  // Holds the part after TANSY_TAG_, in upper case. It comes from the macro's # operator and
  // points to a string literal, so it needs no owner.
  const char* enumerator;
};
// T(ANNOTATION_XML) gives {TANSY_TAG_ANNOTATION_XML, "ANNOTATION_XML"}. Writing the name once
// means number and spelling cannot drift apart within an entry.
constexpr NamedTag kTags[] = {
    T(HTML), T(HEAD), T(TITLE), T(BASE), T(LINK), T(META), T(STYLE), T(SCRIPT), T(NOSCRIPT),
    T(TEMPLATE), T(BODY), T(ARTICLE), T(SECTION), T(NAV), T(ASIDE), T(H1), T(H2), T(H3), T(H4),
    T(H5), T(H6), T(HGROUP), T(HEADER), T(FOOTER), T(ADDRESS), T(P), T(HR), T(PRE),
    T(BLOCKQUOTE), T(OL), T(UL), T(LI), T(DL), T(DT), T(DD), T(FIGURE), T(FIGCAPTION), T(MAIN),
    T(DIV), T(A), T(EM), T(STRONG), T(SMALL), T(S), T(CITE), T(Q), T(DFN), T(ABBR), T(DATA),
    T(TIME), T(CODE), T(VAR), T(SAMP), T(KBD), T(SUB), T(SUP), T(I), T(B), T(U), T(MARK),
    T(RUBY), T(RT), T(RP), T(BDI), T(BDO), T(SPAN), T(BR), T(WBR), T(INS), T(DEL), T(IMAGE),
    T(IMG), T(IFRAME), T(EMBED), T(OBJECT), T(PARAM), T(VIDEO), T(AUDIO), T(SOURCE), T(TRACK),
    T(CANVAS), T(MAP), T(AREA), T(MATH), T(MI), T(MO), T(MN), T(MS), T(MTEXT), T(MGLYPH),
    T(MALIGNMARK), T(ANNOTATION_XML), T(SVG), T(FOREIGNOBJECT), T(DESC), T(TABLE), T(CAPTION),
    T(COLGROUP), T(COL), T(TBODY), T(THEAD), T(TFOOT), T(TR), T(TD), T(TH), T(FORM),
    T(FIELDSET), T(LEGEND), T(LABEL), T(INPUT), T(BUTTON), T(SELECT), T(DATALIST), T(OPTGROUP),
    T(OPTION), T(TEXTAREA), T(KEYGEN), T(OUTPUT), T(PROGRESS), T(METER), T(DETAILS),
    T(SUMMARY), T(MENU), T(MENUITEM), T(APPLET), T(ACRONYM), T(BGSOUND), T(DIR), T(FRAME),
    T(FRAMESET), T(NOFRAMES), T(ISINDEX), T(LISTING), T(XMP), T(NEXTID), T(NOEMBED),
    T(PLAINTEXT), T(RB), T(STRIKE), T(BASEFONT), T(BIG), T(BLINK), T(CENTER), T(FONT),
    T(MARQUEE), T(MULTICOL), T(NOBR), T(SPACER), T(TT), T(RTC),
};
#undef T
// Covers 0 to 149, the real tags. UNKNOWN and LAST have no entry in the table, so their values are
// pinned separately below.
constexpr bool tags_in_order() {
  for (int i = 0; i < 150; ++i) {
    if (kTags[i].tag != i) return false;
  }
  return true;
}
static_assert(sizeof(kTags) / sizeof(kTags[0]) == 150 && tags_in_order());
// Anchors a few values without the table's help, since moving a tag in the enum and the table
// together would satisfy the order check. UNKNOWN must directly follow the last real tag, which is
// why it is 150, and LAST comes after it.
static_assert(TANSY_TAG_HTML == 0 && TANSY_TAG_DIV == 38 && TANSY_TAG_A == 39 &&
              TANSY_TAG_H1 == 15 && TANSY_TAG_ANNOTATION_XML == 91 &&
              TANSY_TAG_FOREIGNOBJECT == 93 && TANSY_TAG_RTC == 149 &&
              TANSY_TAG_UNKNOWN == 150 && TANSY_TAG_LAST == 151);

// Derives each expected name from its enumerator and looks it up by tag number, so a name table in
// the wrong order fails even when every name in it is right.
TEST(LayoutTest, EnumeratorNamesMatchTheCanonicalNames) {
  for (const NamedTag& t : kTags) {
    std::string expected = t.enumerator;
    for (char& c : expected) {
      // Turns "ANNOTATION_XML" into "annotation-xml", while the digit in "H1" passes through as it
      // is. The cast to unsigned char is needed because tolower is undefined for negative values
      // other than EOF.
      c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // One side is a std::string, so the characters are compared, not the pointers.
    EXPECT_EQ(expected, kTansyTagNames[t.tag]) << t.enumerator;
  }
  EXPECT_STREQ(kTansyTagNames[TANSY_TAG_UNKNOWN], "");
  // Reads index 151, so the name table needs at least 152 entries, two more than there are real
  // tags.
  EXPECT_STREQ(kTansyTagNames[TANSY_TAG_LAST], "");
}

TEST(LayoutTest, DefaultOptionsAndConstants) {
  EXPECT_NE(kTansyDefaultOptions.allocator, nullptr);
  EXPECT_NE(kTansyDefaultOptions.deallocator, nullptr);
  EXPECT_EQ(kTansyDefaultOptions.userdata, nullptr);
  EXPECT_EQ(kTansyDefaultOptions.tab_stop, 8);
  EXPECT_FALSE(kTansyDefaultOptions.stop_on_first_error);
  EXPECT_EQ(kTansyDefaultOptions.max_errors, -1);
  // TANSY_TAG_LAST is no real element, so it cannot be confused with a chosen context. A
  // zero-filled options struct would hold TANSY_TAG_HTML instead, which is 0, so options should
  // start as a copy of the defaults.
  EXPECT_EQ(kTansyDefaultOptions.fragment_context, TANSY_TAG_LAST);
  EXPECT_EQ(kTansyDefaultOptions.fragment_namespace, TANSY_NAMESPACE_HTML);

  EXPECT_EQ(kTansyEmptyVector.data, nullptr);
  EXPECT_EQ(kTansyEmptyVector.length, 0u);
  EXPECT_EQ(kTansyEmptyVector.capacity, 0u);
  EXPECT_EQ(kTansyEmptyString.data, nullptr);
  EXPECT_EQ(kTansyEmptyString.length, 0u);
  EXPECT_EQ(kTansyEmptySourcePosition.line, 0u);
  EXPECT_EQ(kTansyEmptySourcePosition.column, 0u);
  EXPECT_EQ(kTansyEmptySourcePosition.offset, 0u);
  EXPECT_EQ(kTansyNoChar, -1);
  // U+FFFD is the Unicode replacement character.
  EXPECT_EQ(kUtf8ReplacementChar, 0xFFFD);
  // The string is built from pointer and length because a piece carries its own length, and a
  // terminating NUL is not something to rely on.
  EXPECT_EQ(std::string(kScriptTag.data, kScriptTag.length), "script");

  // The default hooks are the system allocator's.
  void* block = kTansyDefaultOptions.allocator(nullptr, 16);
  // ASSERT, not EXPECT: the memset below would otherwise write through a null pointer.
  ASSERT_NE(block, nullptr);
  // Fills all 16 requested bytes, to show that the whole block can be written.
  std::memset(block, 0xab, 16);
  kTansyDefaultOptions.deallocator(nullptr, block);
  // Releasing a null block must do nothing, as with free, so callers need no check of their own.
  kTansyDefaultOptions.deallocator(nullptr, nullptr);
}

}  // namespace
