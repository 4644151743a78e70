/*
 * Tansy: an HTML parsing library.
 *
 * Hand tansy_parse_with_options() a buffer of UTF-8 HTML and get back the
 * complete document tree, with source positions and spans for every node and
 * attribute, parse flags telling how each node came to be, and the list of
 * parse errors.  Release the result with tansy_destroy_output().
 *
 * This header compiles as C99 and as C++.
 */
#ifndef TANSY_TANSY_H
#define TANSY_TANSY_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

/* The numeric parts and the string are separate literals, so a version change has to touch both:
   0, 1 and 0 here must agree with "0.1.0" below. */
#define TANSY_VERSION_MAJOR 0
#define TANSY_VERSION_MINOR 1
#define TANSY_VERSION_PATCH 0
#define TANSY_VERSION_STRING "0.1.0"

#if defined(TANSY_BUILDING_LIBRARY)
/* Keeps the marked symbols visible when the library is compiled with hidden visibility. Code that
   merely includes the header gets the empty definition, since it declares these symbols and does
   not define them. */
#define TANSY_EXPORT __attribute__((visibility("default")))
#else
#define TANSY_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ------------------------------------------------------------------------ */
/* Core containers                                                          */
/* ------------------------------------------------------------------------ */

/* Growable array of untyped pointers.  Owns its block, not what it points to. */
typedef struct {
  /* The slots carry no type, so a reader must cast each one to the type named beside the vector's
     declaration, for example TansyNode* for children and TansyError* for errors. */
  void** data;
  /* Slots 0 to length - 1 are in use; capacity only says how far the block can fill before it has
     to grow. */
  uint32_t length;
  uint32_t capacity;
} TansyVector;

/* Non-owning view of bytes; not NUL-terminated. */
typedef struct {
  /* Pass length along with data, as in printf("%.*s"), because the byte after the view usually
     belongs to the surrounding text. The view is good only while the buffer it points into is
     alive. */
  const char* data;
  size_t length;
} TansyStringPiece;

/* Owned growable bytes; the text is not NUL-terminated. */
typedef struct {
  /* Needs tansy_string_buffer_init() before use and tansy_string_buffer_destroy() after, both
     through a parser whose _options name the same allocator pair. Read exactly length bytes from
     data. */
  char* data;
  size_t length;
  size_t capacity;
} TansyStringBuffer;

/* userdata is the pointer stored in TansyOptions, which lets a plain function reach its own state.
   The block must be aligned for any object type, so a hook that puts a header in front has to pad
   it to the maximum alignment. */
typedef void* (*TansyAllocatorFunction)(void* userdata, size_t size);
/* Receives the pointer but not the size. A hook that counts bytes must therefore remember each
   size itself, for instance in a header in front of the block. */
typedef void (*TansyDeallocatorFunction)(void* userdata, void* ptr);

/* ------------------------------------------------------------------------ */
/* Tags                                                                     */
/* ------------------------------------------------------------------------ */

typedef enum {
  /* The first tag has the value 0, so a zero-filled TansyTag means the html element and not "no
     tag"; TANSY_TAG_LAST has to be set explicitly for that. */
  TANSY_TAG_HTML, TANSY_TAG_HEAD, TANSY_TAG_TITLE, TANSY_TAG_BASE,
  TANSY_TAG_LINK, TANSY_TAG_META, TANSY_TAG_STYLE, TANSY_TAG_SCRIPT,
  TANSY_TAG_NOSCRIPT, TANSY_TAG_TEMPLATE,
  TANSY_TAG_BODY, TANSY_TAG_ARTICLE, TANSY_TAG_SECTION, TANSY_TAG_NAV,
  TANSY_TAG_ASIDE, TANSY_TAG_H1, TANSY_TAG_H2, TANSY_TAG_H3, TANSY_TAG_H4,
  TANSY_TAG_H5,
  TANSY_TAG_H6, TANSY_TAG_HGROUP, TANSY_TAG_HEADER, TANSY_TAG_FOOTER,
  TANSY_TAG_ADDRESS, TANSY_TAG_P, TANSY_TAG_HR, TANSY_TAG_PRE,
  TANSY_TAG_BLOCKQUOTE, TANSY_TAG_OL,
  TANSY_TAG_UL, TANSY_TAG_LI, TANSY_TAG_DL, TANSY_TAG_DT, TANSY_TAG_DD,
  TANSY_TAG_FIGURE, TANSY_TAG_FIGCAPTION, TANSY_TAG_MAIN, TANSY_TAG_DIV,
  TANSY_TAG_A,
  TANSY_TAG_EM, TANSY_TAG_STRONG, TANSY_TAG_SMALL, TANSY_TAG_S,
  TANSY_TAG_CITE, TANSY_TAG_Q, TANSY_TAG_DFN, TANSY_TAG_ABBR, TANSY_TAG_DATA,
  TANSY_TAG_TIME,
  TANSY_TAG_CODE, TANSY_TAG_VAR, TANSY_TAG_SAMP, TANSY_TAG_KBD, TANSY_TAG_SUB,
  TANSY_TAG_SUP, TANSY_TAG_I, TANSY_TAG_B, TANSY_TAG_U, TANSY_TAG_MARK,
  TANSY_TAG_RUBY, TANSY_TAG_RT, TANSY_TAG_RP, TANSY_TAG_BDI, TANSY_TAG_BDO,
  TANSY_TAG_SPAN, TANSY_TAG_BR, TANSY_TAG_WBR, TANSY_TAG_INS, TANSY_TAG_DEL,
  TANSY_TAG_IMAGE, TANSY_TAG_IMG, TANSY_TAG_IFRAME, TANSY_TAG_EMBED,
  TANSY_TAG_OBJECT, TANSY_TAG_PARAM, TANSY_TAG_VIDEO, TANSY_TAG_AUDIO,
  TANSY_TAG_SOURCE, TANSY_TAG_TRACK,
  TANSY_TAG_CANVAS, TANSY_TAG_MAP, TANSY_TAG_AREA, TANSY_TAG_MATH,
  TANSY_TAG_MI, TANSY_TAG_MO, TANSY_TAG_MN, TANSY_TAG_MS, TANSY_TAG_MTEXT,
  TANSY_TAG_MGLYPH,
  TANSY_TAG_MALIGNMARK, TANSY_TAG_ANNOTATION_XML, TANSY_TAG_SVG,
  TANSY_TAG_FOREIGNOBJECT, TANSY_TAG_DESC, TANSY_TAG_TABLE,
  TANSY_TAG_CAPTION, TANSY_TAG_COLGROUP, TANSY_TAG_COL, TANSY_TAG_TBODY,
  TANSY_TAG_THEAD, TANSY_TAG_TFOOT, TANSY_TAG_TR, TANSY_TAG_TD, TANSY_TAG_TH,
  TANSY_TAG_FORM, TANSY_TAG_FIELDSET, TANSY_TAG_LEGEND, TANSY_TAG_LABEL,
  TANSY_TAG_INPUT,
  TANSY_TAG_BUTTON, TANSY_TAG_SELECT, TANSY_TAG_DATALIST, TANSY_TAG_OPTGROUP,
  TANSY_TAG_OPTION, TANSY_TAG_TEXTAREA, TANSY_TAG_KEYGEN, TANSY_TAG_OUTPUT,
  TANSY_TAG_PROGRESS, TANSY_TAG_METER,
  TANSY_TAG_DETAILS, TANSY_TAG_SUMMARY, TANSY_TAG_MENU, TANSY_TAG_MENUITEM,
  TANSY_TAG_APPLET, TANSY_TAG_ACRONYM, TANSY_TAG_BGSOUND, TANSY_TAG_DIR,
  TANSY_TAG_FRAME, TANSY_TAG_FRAMESET,
  TANSY_TAG_NOFRAMES, TANSY_TAG_ISINDEX, TANSY_TAG_LISTING, TANSY_TAG_XMP,
  TANSY_TAG_NEXTID, TANSY_TAG_NOEMBED, TANSY_TAG_PLAINTEXT, TANSY_TAG_RB,
  TANSY_TAG_STRIKE, TANSY_TAG_BASEFONT,
  TANSY_TAG_BIG, TANSY_TAG_BLINK, TANSY_TAG_CENTER, TANSY_TAG_FONT,
  TANSY_TAG_MARQUEE, TANSY_TAG_MULTICOL, TANSY_TAG_NOBR, TANSY_TAG_SPACER,
  /* New names belong before TANSY_TAG_UNKNOWN: an element's tag may be anything from 0 up to and
     including UNKNOWN, while LAST must stay outside that range. An insertion shifts the value of
     every later tag, so code compiled against the earlier numbering must be rebuilt. */
  TANSY_TAG_TT, TANSY_TAG_RTC,
  /* Any name outside the table. */
  TANSY_TAG_UNKNOWN,
  /* One past the last real tag: "no tag". */
  TANSY_TAG_LAST
} TansyTag;

/* Canonical (lower-case) name of every tag; "" for UNKNOWN and LAST. */
TANSY_EXPORT extern const char* const kTansyTagNames[];

/* Gives no usable name for TANSY_TAG_UNKNOWN. Test for that value first and take the name from the
   element's original_tag instead, as the tree-printing examples do. */
TANSY_EXPORT const char* tansy_normalized_tagname(TansyTag tag);
/* Expects a NUL-terminated name; for a TansyStringPiece use the variant with a length. */
TANSY_EXPORT TansyTag tansy_tag_enum(const char* tagname);
/* The length is an unsigned int while TansyStringPiece.length is a size_t, so passing a piece's
   length narrows it where size_t is wider. */
TANSY_EXPORT TansyTag tansy_tagn_enum(const char* tagname, unsigned int length);
/* Narrows a tag's original text ("<div class=x>", "</div>") to its name. */
TANSY_EXPORT void tansy_tag_from_original_text(TansyStringPiece* text);
/* Mixed-case SVG form of a lower-case tag name ("foreignObject"), or NULL. */
TANSY_EXPORT const char* tansy_normalize_svg_tagname(const TansyStringPiece* tagname);

/* ------------------------------------------------------------------------ */
/* Document model                                                           */
/* ------------------------------------------------------------------------ */

typedef struct {
  /* Line and column are meant for people. The column depends on the tab_stop the parse was given,
     so two parses of the same bytes can report different columns. */
  uint32_t line;   /* 1-based */
  uint32_t column; /* 1-based, tabs expanded to the tab stop */
  /* The field to use for indexing the input, since it does not depend on tab_stop. Being 32 bits
     wide, it can express offsets up to 4294967295. */
  uint32_t offset; /* 0-based byte offset */
} TansySourcePosition;

/* The type decides which member of TansyNode.v may be read: document for DOCUMENT, element for
   ELEMENT and TEMPLATE, text for the other four. */
typedef enum {
  TANSY_NODE_DOCUMENT = 0,
  TANSY_NODE_ELEMENT = 1,
  TANSY_NODE_TEXT = 2,
  TANSY_NODE_CDATA = 3,
  TANSY_NODE_COMMENT = 4,
  TANSY_NODE_WHITESPACE = 5,
  /* Shares v.element with ordinary elements. A switch that handles TANSY_NODE_ELEMENT but forgets
     this value would skip the template's tag, attributes and whole subtree. */
  TANSY_NODE_TEMPLATE = 6
} TansyNodeType;

/* Needed next to the tag to identify an element, because some names exist in several vocabularies:
   TANSY_TAG_TITLE can be the HTML title or the SVG one. */
typedef enum {
  TANSY_NAMESPACE_HTML = 0,
  TANSY_NAMESPACE_SVG = 1,
  TANSY_NAMESPACE_MATHML = 2
} TansyNamespaceEnum;

/* Numbered independently of TansyNamespaceEnum, so the two must not be mixed: 1 is XLink here but
   SVG there. */
typedef enum {
  TANSY_ATTR_NAMESPACE_NONE = 0,
  TANSY_ATTR_NAMESPACE_XLINK = 1,
  TANSY_ATTR_NAMESPACE_XML = 2,
  TANSY_ATTR_NAMESPACE_XMLNS = 3
} TansyAttributeNamespaceEnum;

/* The values are not ordered by strictness: limited quirks is 2 although it lies between the other
   two in behaviour. Compare for equality, not with less-than. */
typedef enum {
  TANSY_DOCTYPE_NO_QUIRKS = 0,
  TANSY_DOCTYPE_QUIRKS = 1,
  TANSY_DOCTYPE_LIMITED_QUIRKS = 2
} TansyQuirksModeEnum;

/* Bits of TansyNode.parse_flags: how the tree builder made or closed a node. */
typedef enum {
  /* Zero has no bit to test, so check for it with ==, and for the others with &. Flags combine:
     IMPLICIT_END_TAG with IMPLIED is 2 + 8 = 10, a value that has no enumerator of its own. In C++
     the result of | is an integer and needs a cast back. */
  TANSY_INSERTION_NORMAL = 0,
  TANSY_INSERTION_BY_PARSER = 1 << 0,
  TANSY_INSERTION_IMPLICIT_END_TAG = 1 << 1,
  /* The value 4 (bit 2) has no enumerator, so the bits are not contiguous; loops over the flags
     should not assume they are. */
  TANSY_INSERTION_IMPLIED = 1 << 3,
  TANSY_INSERTION_CONVERTED_FROM_END_TAG = 1 << 4,
  TANSY_INSERTION_FROM_ISINDEX = 1 << 5,
  TANSY_INSERTION_FROM_IMAGE = 1 << 6,
  TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT = 1 << 7,
  TANSY_INSERTION_ADOPTION_AGENCY_CLONED = 1 << 8,
  TANSY_INSERTION_ADOPTION_AGENCY_MOVED = 1 << 9
} TansyParseFlags;

/* Holds each text twice. The owned strings are NUL-terminated and outlive the input; the original_
   views show the source spelling, need their length, and dangle once the input buffer is freed. */
typedef struct {
  TansyAttributeNamespaceEnum attr_namespace;
  char* name;                      /* owned, normalised */
  TansyStringPiece original_name;  /* points into the input */
  char* value;                     /* owned, decoded */
  TansyStringPiece original_value; /* points into the input */
  TansySourcePosition name_start;
  TansySourcePosition name_end;
  TansySourcePosition value_start;
  TansySourcePosition value_end;
} TansyAttribute;

typedef struct {
  TansyVector children; /* TansyNode* */
  /* Tells a document without a doctype from one whose doctype has empty parts. The strings below
     cannot do so, because they are expected to be non-null in both cases. */
  bool has_doctype;
  char* name;
  char* public_identifier;
  char* system_identifier;
  TansyQuirksModeEnum doc_type_quirks_mode;
} TansyDocument;

typedef struct {
  TansyVector children; /* TansyNode* */
  /* When this is TANSY_TAG_UNKNOWN the tag alone cannot tell two elements apart; the name then has
     to come from original_tag. */
  TansyTag tag;
  TansyNamespaceEnum tag_namespace;
  /* Covers the tag as written, attributes included. tansy_tag_from_original_text() narrows the
     piece it is given in place, so pass a copy to keep the full span in the node. */
  TansyStringPiece original_tag;     /* points into the input */
  TansyStringPiece original_end_tag; /* points into the input */
  TansySourcePosition start_pos;
  TansySourcePosition end_pos;
  TansyVector attributes; /* TansyAttribute* */
} TansyElement;

typedef struct {
  /* Non-null and NUL-terminated for all four text-like types, so it can be printed with %s, unlike
     original_text. */
  char* text;                     /* owned, decoded */
  TansyStringPiece original_text; /* points into the input */
  TansySourcePosition start_pos;
} TansyText;

/* Declared ahead of the struct so that its parent member can use the short name. */
typedef struct TansyNode TansyNode;
/* Two links must agree throughout the tree: a child's parent points to the node whose children
   hold it, and index_within_parent equals its slot there. The stackless walk in the C example
   relies on both. Code that edits children must renumber the later siblings: after removing slot 1
   of 4, the nodes from slots 2 and 3 must say 1 and 2. */
struct TansyNode {
  TansyNodeType type;
  /* Null for the document, which is what ends a walk that climbs from child to parent. */
  TansyNode* parent;
  /* Test parent before using this to find the next sibling: the detached value plus 1 wraps round
     to 0, which looks like a valid slot. */
  size_t index_within_parent; /* (size_t)-1 while detached */
  TansyParseFlags parse_flags;
  union {
    TansyDocument document; /* TANSY_NODE_DOCUMENT */
    TansyElement element;   /* TANSY_NODE_ELEMENT, TANSY_NODE_TEMPLATE */
    TansyText text;         /* TEXT, CDATA, COMMENT, WHITESPACE */
  } v;
  /* As the library leaves this alone, it does not free what it points to either. Release such data
     before the tree is destroyed, while the nodes can still be reached. */
  void* client_data; /* never touched by the library after creation */
};

/* Start from a copy of kTansyDefaultOptions and change single fields. A zero-filled struct has
   null hooks, and its fragment_context of 0 would select a fragment inside html. */
typedef struct {
  /* Replace allocator and deallocator together, since a block obtained from one is handed back to
     the other. */
  TansyAllocatorFunction allocator;
  TansyDeallocatorFunction deallocator;
  /* Must stay valid until tansy_destroy_output() has returned, because the deallocator still
     receives it there. */
  void* userdata;
  int tab_stop;
  /* Ends the parse early, yet an output with a document is still expected, so the caller inspects
     and destroys the result as usual. */
  bool stop_on_first_error;
  /* A negative value such as -1 sets no limit. Otherwise it bounds errors.length: with 2, at most
     two records are kept. */
  int max_errors;
  /* TANSY_TAG_LAST asks for a whole document. Any other tag, TANSY_TAG_UNKNOWN included, parses
     the input as the content of such an element. */
  TansyTag fragment_context;
  /* Qualifies fragment_context: TANSY_TAG_TITLE with the SVG namespace gives a different context
     from the HTML title. */
  TansyNamespaceEnum fragment_namespace;
} TansyOptions;

typedef struct {
  /* Top of the tree and the starting point for a walk; its own parent is null. */
  TansyNode* document;
  /* Expected to be set for a fragment parse. For a document parse, check it before use. */
  TansyNode* root;
  /* The records refer to the input through original_text, so the input must still exist when they
     are rendered. */
  TansyVector errors; /* TansyError* */
} TansyOutput;

/* Also the options to hand to tansy_destroy_output() for a result of tansy_parse(), which takes
   none itself. */
TANSY_EXPORT extern const TansyOptions kTansyDefaultOptions;
TANSY_EXPORT extern const TansyVector kTansyEmptyVector;
TANSY_EXPORT extern const TansyStringPiece kTansyEmptyString;
TANSY_EXPORT extern const TansySourcePosition kTansyEmptySourcePosition;

/* ------------------------------------------------------------------------ */
/* Tokens and lexer states                                                  */
/* ------------------------------------------------------------------------ */

typedef enum {
  TANSY_TOKEN_DOCTYPE = 0,
  TANSY_TOKEN_START_TAG = 1,
  TANSY_TOKEN_END_TAG = 2,
  TANSY_TOKEN_COMMENT = 3,
  TANSY_TOKEN_WHITESPACE = 4,
  TANSY_TOKEN_CHARACTER = 5,
  TANSY_TOKEN_CDATA = 6,
  TANSY_TOKEN_NULL = 7,
  TANSY_TOKEN_EOF = 8
} TansyTokenType;

/* The two has_ flags keep an absent identifier apart from an empty one. The HTML standard treats
   these differently when it picks the quirks mode, so an empty string is not enough. */
typedef struct {
  char* name;
  char* public_identifier;
  char* system_identifier;
  bool force_quirks;
  bool has_public_identifier;
  bool has_system_identifier;
} TansyTokenDocType;

typedef struct {
  TansyTag tag;
  TansyVector attributes; /* TansyAttribute* */
  /* Records only that the slash was written. In HTML content it does not close a non-void element,
     which is why an unacknowledged one has its own error type. */
  bool is_self_closing;
} TansyTokenStartTag;

/* As with nodes, type selects the member of v. Some members own memory, so a token that has been
   dealt with goes to tansy_token_destroy(). */
typedef struct {
  TansyTokenType type;
  TansySourcePosition position;
  TansyStringPiece original_text;
  union {
    TansyTokenDocType doc_type;
    TansyTokenStartTag start_tag;
    TansyTag end_tag;
    char* text;    /* comment body, owned */
    /* An int, so that -1 for the end of input lies outside the range of code points, which ends at
       0x10FFFF. */
    int character; /* one-character tokens; -1 for EOF */
  } v;
} TansyToken;

/* The states follow the tokenizer of the HTML standard. The text alone does not determine the
   state: tree construction has to switch it after certain start tags, for example for a script or
   textarea, through tansy_tokenizer_set_state(). */
typedef enum {
  TANSY_LEX_DATA,
  TANSY_LEX_CHAR_REF_IN_DATA,
  TANSY_LEX_RCDATA,
  TANSY_LEX_CHAR_REF_IN_RCDATA,
  /* Unlike RCDATA, raw text has no character reference state beside it: an ampersand there is
     ordinary text. */
  TANSY_LEX_RAWTEXT,
  TANSY_LEX_SCRIPT,
  /* Has no matching end tag states, because nothing but the end of the input leaves it. */
  TANSY_LEX_PLAINTEXT,
  TANSY_LEX_TAG_OPEN,
  TANSY_LEX_END_TAG_OPEN,
  TANSY_LEX_TAG_NAME,
  TANSY_LEX_RCDATA_LT,
  TANSY_LEX_RCDATA_END_TAG_OPEN,
  TANSY_LEX_RCDATA_END_TAG_NAME,
  TANSY_LEX_RAWTEXT_LT,
  TANSY_LEX_RAWTEXT_END_TAG_OPEN,
  TANSY_LEX_RAWTEXT_END_TAG_NAME,
  TANSY_LEX_SCRIPT_LT,
  TANSY_LEX_SCRIPT_END_TAG_OPEN,
  TANSY_LEX_SCRIPT_END_TAG_NAME,
  TANSY_LEX_SCRIPT_ESCAPED_START,
  TANSY_LEX_SCRIPT_ESCAPED_START_DASH,
  TANSY_LEX_SCRIPT_ESCAPED,
  TANSY_LEX_SCRIPT_ESCAPED_DASH,
  TANSY_LEX_SCRIPT_ESCAPED_DASH_DASH,
  TANSY_LEX_SCRIPT_ESCAPED_LT,
  TANSY_LEX_SCRIPT_ESCAPED_END_TAG_OPEN,
  TANSY_LEX_SCRIPT_ESCAPED_END_TAG_NAME,
  /* Double escaping covers a script start tag inside a comment-like section of a script. The next
     script end tag then closes only that inner level, and the element itself goes on. */
  TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_START,
  TANSY_LEX_SCRIPT_DOUBLE_ESCAPED,
  TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_DASH,
  TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_DASH_DASH,
  TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_LT,
  TANSY_LEX_SCRIPT_DOUBLE_ESCAPED_END,
  TANSY_LEX_BEFORE_ATTR_NAME,
  TANSY_LEX_ATTR_NAME,
  TANSY_LEX_AFTER_ATTR_NAME,
  TANSY_LEX_BEFORE_ATTR_VALUE,
  TANSY_LEX_ATTR_VALUE_DOUBLE_QUOTED,
  TANSY_LEX_ATTR_VALUE_SINGLE_QUOTED,
  TANSY_LEX_ATTR_VALUE_UNQUOTED,
  TANSY_LEX_CHAR_REF_IN_ATTR_VALUE,
  TANSY_LEX_AFTER_ATTR_VALUE_QUOTED,
  TANSY_LEX_SELF_CLOSING_START_TAG,
  TANSY_LEX_BOGUS_COMMENT,
  TANSY_LEX_MARKUP_DECLARATION,
  TANSY_LEX_COMMENT_START,
  TANSY_LEX_COMMENT_START_DASH,
  TANSY_LEX_COMMENT,
  TANSY_LEX_COMMENT_END_DASH,
  TANSY_LEX_COMMENT_END,
  TANSY_LEX_COMMENT_END_BANG,
  TANSY_LEX_DOCTYPE,
  TANSY_LEX_BEFORE_DOCTYPE_NAME,
  TANSY_LEX_DOCTYPE_NAME,
  TANSY_LEX_AFTER_DOCTYPE_NAME,
  TANSY_LEX_AFTER_DOCTYPE_PUBLIC_KEYWORD,
  TANSY_LEX_BEFORE_DOCTYPE_PUBLIC_ID,
  TANSY_LEX_DOCTYPE_PUBLIC_ID_DOUBLE_QUOTED,
  TANSY_LEX_DOCTYPE_PUBLIC_ID_SINGLE_QUOTED,
  TANSY_LEX_AFTER_DOCTYPE_PUBLIC_ID,
  TANSY_LEX_BETWEEN_DOCTYPE_PUBLIC_SYSTEM_ID,
  TANSY_LEX_AFTER_DOCTYPE_SYSTEM_KEYWORD,
  TANSY_LEX_BEFORE_DOCTYPE_SYSTEM_ID,
  TANSY_LEX_DOCTYPE_SYSTEM_ID_DOUBLE_QUOTED,
  TANSY_LEX_DOCTYPE_SYSTEM_ID_SINGLE_QUOTED,
  TANSY_LEX_AFTER_DOCTYPE_SYSTEM_ID,
  TANSY_LEX_BOGUS_DOCTYPE,
  /* Reached only in foreign content (SVG or MathML); in HTML content the same opening is read as a
     bogus comment. Hence the lexer has to be told about the current node through
     tansy_tokenizer_set_is_current_node_foreign(). */
  TANSY_LEX_CDATA
} TansyTokenizerEnum;

/* ------------------------------------------------------------------------ */
/* Insertion modes                                                          */
/* ------------------------------------------------------------------------ */

typedef enum {
  /* These are the modes of the HTML standard's tree construction; the current one decides how the
     next token is handled. A token can change the mode and then be handled again under the new
     one. */
  TANSY_INSERTION_MODE_INITIAL,
  TANSY_INSERTION_MODE_BEFORE_HTML,
  TANSY_INSERTION_MODE_BEFORE_HEAD,
  TANSY_INSERTION_MODE_IN_HEAD,
  TANSY_INSERTION_MODE_IN_HEAD_NOSCRIPT,
  TANSY_INSERTION_MODE_AFTER_HEAD,
  TANSY_INSERTION_MODE_IN_BODY,
  TANSY_INSERTION_MODE_TEXT,
  TANSY_INSERTION_MODE_IN_TABLE,
  /* Characters inside a table are gathered first, because only the complete run shows whether it
     is all whitespace and may stay, or must be moved out in front of the table. */
  TANSY_INSERTION_MODE_IN_TABLE_TEXT,
  TANSY_INSERTION_MODE_IN_CAPTION,
  TANSY_INSERTION_MODE_IN_COLUMN_GROUP,
  TANSY_INSERTION_MODE_IN_TABLE_BODY,
  TANSY_INSERTION_MODE_IN_ROW,
  TANSY_INSERTION_MODE_IN_CELL,
  TANSY_INSERTION_MODE_IN_SELECT,
  TANSY_INSERTION_MODE_IN_SELECT_IN_TABLE,
  TANSY_INSERTION_MODE_IN_TEMPLATE,
  TANSY_INSERTION_MODE_AFTER_BODY,
  TANSY_INSERTION_MODE_IN_FRAMESET,
  TANSY_INSERTION_MODE_AFTER_FRAMESET,
  TANSY_INSERTION_MODE_AFTER_AFTER_BODY,
  TANSY_INSERTION_MODE_AFTER_AFTER_FRAMESET
} TansyInsertionMode;

/* ------------------------------------------------------------------------ */
/* Errors                                                                   */
/* ------------------------------------------------------------------------ */

typedef enum {
  /* The values are written out so that they stay fixed. A new error should take an unused number
     at the end and not push the others along. */
  TANSY_ERR_UTF8_INVALID = 0,
  TANSY_ERR_UTF8_TRUNCATED = 1,
  TANSY_ERR_NULL_CHARACTER = 2,
  TANSY_ERR_NUMERIC_CHAR_REF_NO_DIGITS = 3,
  TANSY_ERR_NUMERIC_CHAR_REF_WITHOUT_SEMICOLON = 4,
  TANSY_ERR_NUMERIC_CHAR_REF_INVALID = 5,
  TANSY_ERR_NAMED_CHAR_REF_WITHOUT_SEMICOLON = 6,
  TANSY_ERR_NAMED_CHAR_REF_INVALID = 7,
  TANSY_ERR_TAG_OPEN_QUESTION_MARK = 8,
  TANSY_ERR_EOF_IN_TAG_NAME = 9,
  TANSY_ERR_TAG_OPEN_INVALID = 10,
  TANSY_ERR_END_TAG_EMPTY = 11,
  TANSY_ERR_EOF_AFTER_END_TAG_OPEN = 12,
  TANSY_ERR_END_TAG_INVALID = 13,
  TANSY_ERR_EOF_IN_ESCAPED_SCRIPT = 14,
  TANSY_ERR_EOF_IN_ATTR_NAME = 15,
  TANSY_ERR_ATTR_NAME_INVALID = 16,
  TANSY_ERR_EOF_IN_DOUBLE_QUOTED_VALUE = 17,
  TANSY_ERR_EOF_IN_SINGLE_QUOTED_VALUE = 18,
  TANSY_ERR_EOF_IN_UNQUOTED_VALUE = 19,
  TANSY_ERR_ATTR_VALUE_MISSING = 20,
  TANSY_ERR_ATTR_VALUE_INVALID = 21,
  TANSY_ERR_EOF_AFTER_QUOTED_VALUE = 22,
  TANSY_ERR_NO_SPACE_AFTER_QUOTED_VALUE = 23,
  TANSY_ERR_DUPLICATE_ATTRIBUTE = 24,
  TANSY_ERR_EOF_AFTER_SOLIDUS = 25,
  TANSY_ERR_SOLIDUS_NOT_CLOSING = 26,
  TANSY_ERR_BAD_MARKUP_DECLARATION = 27,
  TANSY_ERR_EOF_IN_COMMENT = 28,
  TANSY_ERR_COMMENT_MALFORMED = 29,
  TANSY_ERR_COMMENT_BANG_AFTER_DASHES = 30,
  TANSY_ERR_COMMENT_DASH_AFTER_DASHES = 31,
  /* 32 is reserved and never recorded. */
  TANSY_ERR_EOF_IN_COMMENT_END_BANG = 33,
  TANSY_ERR_EOF_IN_DOCTYPE = 34,
  TANSY_ERR_DOCTYPE_INVALID = 35,
  TANSY_ERR_DOCTYPE_NO_SPACE = 36,
  TANSY_ERR_DOCTYPE_PREMATURE_CLOSE = 37,
  TANSY_ERR_DOCTYPE_BAD_KEYWORD = 38,
  TANSY_ERR_DOCTYPE_ID_PREMATURE_CLOSE = 39,
  TANSY_ERR_PARSER = 40,
  TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG = 41
} TansyErrorType;

typedef enum {
  TANSY_TOKENIZER_ERROR_IN_DATA = 0,
  TANSY_TOKENIZER_ERROR_IN_CHAR_REF = 1,
  TANSY_TOKENIZER_ERROR_IN_RCDATA = 2,
  TANSY_TOKENIZER_ERROR_IN_RAWTEXT = 3,
  TANSY_TOKENIZER_ERROR_IN_PLAINTEXT = 4,
  TANSY_TOKENIZER_ERROR_IN_SCRIPT = 5,
  TANSY_TOKENIZER_ERROR_IN_TAG = 6,
  TANSY_TOKENIZER_ERROR_IN_SELF_CLOSING_TAG = 7,
  TANSY_TOKENIZER_ERROR_IN_ATTR_NAME = 8,
  TANSY_TOKENIZER_ERROR_IN_ATTR_VALUE = 9,
  /* 10 is reserved and never recorded. */
  TANSY_TOKENIZER_ERROR_IN_COMMENT = 11,
  TANSY_TOKENIZER_ERROR_IN_DOCTYPE = 12,
  TANSY_TOKENIZER_ERROR_IN_CDATA = 13
} TansyTokenizerErrorState;

typedef struct {
  /* Separately allocated, so the record has to be released with tansy_error_destroy(); freeing
     only the record itself would leak the name. */
  char* name; /* owned */
  uint32_t original_index;
  uint32_t new_index;
} TansyDuplicateAttrError;

typedef struct {
  int codepoint;
  TansyTokenizerErrorState state;
} TansyTokenizerError;

typedef struct {
  TansyTokenType input_type;
  TansyTag input_tag;
  TansyInsertionMode parser_state;
  /* Cast each slot to an integer and never dereference it. A null slot is a valid entry here,
     since TANSY_TAG_HTML has the value 0. */
  TansyVector tag_stack; /* TansyTag values stored in the pointer slots; owned */
} TansyParserError;

typedef struct {
  TansyErrorType type;
  TansySourcePosition position;
  const char* original_text; /* points into the input */
  /* The members overlap, so type has to be checked before one is read. Two of them, duplicate_attr
     and parser, hold memory of their own. */
  union {
    uint64_t codepoint;
    TansyStringPiece text;
    TansyDuplicateAttrError duplicate_attr;
    TansyTokenizerError tokenizer;
    TansyParserError parser;
  } v;
} TansyError;

/* ------------------------------------------------------------------------ */
/* Parser context and the input iterator                                    */
/* ------------------------------------------------------------------------ */

struct TansyTokenizerState;
/* Both state structs are only declared here, so users of this header can hold pointers to them but
   cannot depend on their layout. */
struct TansyParserState;

/* Per-parse context.  Callers of the container and message functions may
 * build one on the stack with only _options set. */
typedef struct TansyParser {
  /* The container functions find the allocator hooks through this pointer. The options must
     therefore outlive the parser, and the pointer must not change to other hooks between
     allocating a block and releasing it. */
  const TansyOptions* _options;
  TansyOutput* _output;
  struct TansyTokenizerState* _tokenizer_state;
  struct TansyParserState* _parser_state;
} TansyParser;

typedef struct {
  const char* _start;
  /* Goes together with _mark_pos. Both have to be saved and restored as a pair, or the reported
     line and column would no longer match the byte being read. */
  const char* _mark;
  const char* _end;
  int _current;
  int _width;
  TansySourcePosition _pos;
  TansySourcePosition _mark_pos;
  TansyParser* _parser;
} Utf8Iterator;

typedef struct {
  /* Two slots are needed because some named references stand for two code points: NotEqualTilde;
     gives U+2242 followed by U+0338. */
  int first;
  int second;
} CharRefCodepoints;

typedef struct {
  /* A parent alone would not be enough: content misplaced in a table is inserted in front of that
     table, which can be in the middle of the parent's children. */
  TansyNode* target;
  int index;
} TansyInsertionLocation;

TANSY_EXPORT extern const int kTansyNoChar;
TANSY_EXPORT extern const int kUtf8ReplacementChar;
TANSY_EXPORT extern const TansyStringPiece kScriptTag;

/* ------------------------------------------------------------------------ */
/* Parsing and the result                                                   */
/* ------------------------------------------------------------------------ */

TANSY_EXPORT TansyOutput* tansy_parse(const char* buffer);
/* Takes exactly buffer_length bytes and needs no terminating NUL. The tree and the errors keep
   pointers into buffer, so it must stay alive and unchanged while those views are used. */
TANSY_EXPORT TansyOutput* tansy_parse_with_options(const TansyOptions* options,
                                                   const char* buffer,
                                                   size_t buffer_length);
/* Pass options with the same hooks and userdata as for the parse, or blocks would reach the wrong
   deallocator. The nodes, attributes, strings and error records of this output are all invalid
   afterwards. */
TANSY_EXPORT void tansy_destroy_output(const TansyOptions* options, TansyOutput* output);
TANSY_EXPORT void tansy_destroy_node(const TansyOptions* options, TansyNode* node);
TANSY_EXPORT TansyAttribute* tansy_get_attribute(const TansyVector* attributes,
                                                 const char* name);
TANSY_EXPORT void tansy_destroy_attribute(TansyParser* parser, TansyAttribute* attribute);

/* ------------------------------------------------------------------------ */
/* Error records and messages                                               */
/* ------------------------------------------------------------------------ */

TANSY_EXPORT TansyError* tansy_add_error(TansyParser* parser);
TANSY_EXPORT void tansy_init_errors(TansyParser* parser);
TANSY_EXPORT void tansy_destroy_errors(TansyParser* parser);
TANSY_EXPORT void tansy_error_destroy(TansyParser* parser, TansyError* error);
/* The output buffer must already be initialised, and the message in it has no terminating NUL. The
   parser needs nothing but _options, so errors can be rendered after the parse has finished. */
TANSY_EXPORT void tansy_error_to_string(TansyParser* parser, const TansyError* error,
                                        TansyStringBuffer* output);
/* source_text is read as a NUL-terminated string, a stricter demand than the parse makes, and must
   be the text the error came from. To reuse one buffer for several errors, clear it before each
   call. */
TANSY_EXPORT void tansy_caret_diagnostic_to_string(TansyParser* parser,
                                                   const TansyError* error,
                                                   const char* source_text,
                                                   TansyStringBuffer* output);
TANSY_EXPORT void tansy_print_caret_diagnostic(TansyParser* parser, const TansyError* error,
                                               const char* source_text);

/* ------------------------------------------------------------------------ */
/* Allocation, containers and strings                                       */
/* ------------------------------------------------------------------------ */

TANSY_EXPORT void* tansy_parser_allocate(TansyParser* parser, size_t size);
TANSY_EXPORT void tansy_parser_deallocate(TansyParser* parser, void* ptr);
TANSY_EXPORT char* tansy_copy_stringz(TansyParser* parser, const char* str);
TANSY_EXPORT void tansy_debug(const char* format, ...);

TANSY_EXPORT void tansy_vector_init(TansyParser* parser, size_t initial_capacity,
                                    TansyVector* vector);
TANSY_EXPORT void tansy_vector_destroy(TansyParser* parser, TansyVector* vector);
TANSY_EXPORT void tansy_vector_add(TansyParser* parser, void* element, TansyVector* vector);
TANSY_EXPORT void* tansy_vector_pop(TansyParser* parser, TansyVector* vector);
/* Elements are untyped, so only the pointers themselves can be compared; equal content at another
   address does not match. */
TANSY_EXPORT int tansy_vector_index_of(const TansyVector* vector, const void* element);
/* Later elements move up by one slot. The vector knows nothing of nodes, so after changing a
   children vector the caller must also set parent and index_within_parent. */
TANSY_EXPORT void tansy_vector_insert_at(TansyParser* parser, void* element,
                                         unsigned int index, TansyVector* vector);
TANSY_EXPORT void tansy_vector_remove(TansyParser* parser, void* element, TansyVector* vector);
/* Later elements move down by one slot. The removed element is handed back rather than freed, as
   the vector does not own it. */
TANSY_EXPORT void* tansy_vector_remove_at(TansyParser* parser, unsigned int index,
                                          TansyVector* vector);

TANSY_EXPORT void tansy_string_buffer_init(TansyParser* parser, TansyStringBuffer* output);
/* Growing can move the block, so fetch data again after any call that may enlarge the buffer. */
TANSY_EXPORT void tansy_string_buffer_reserve(TansyParser* parser, size_t min_capacity,
                                              TansyStringBuffer* output);
TANSY_EXPORT void tansy_string_buffer_append_codepoint(TansyParser* parser, int c,
                                                       TansyStringBuffer* output);
TANSY_EXPORT void tansy_string_buffer_append_string(TansyParser* parser,
                                                    const TansyStringPiece* str,
                                                    TansyStringBuffer* output);
/* Use this where a C string is required, as the buffer's own bytes lack the terminator. The input
   is left as it was and still needs its own destroy call. */
TANSY_EXPORT char* tansy_string_buffer_to_string(TansyParser* parser,
                                                 const TansyStringBuffer* input);
TANSY_EXPORT void tansy_string_buffer_clear(TansyParser* parser, TansyStringBuffer* input);
TANSY_EXPORT void tansy_string_buffer_destroy(TansyParser* parser, TansyStringBuffer* buffer);

TANSY_EXPORT bool tansy_string_equals(const TansyStringPiece* str1, const TansyStringPiece* str2);
TANSY_EXPORT bool tansy_string_equals_ignore_case(const TansyStringPiece* str1,
                                                  const TansyStringPiece* str2);
TANSY_EXPORT void tansy_string_copy(TansyParser* parser, TansyStringPiece* dest,
                                    const TansyStringPiece* source);

/* ------------------------------------------------------------------------ */
/* Input iterator                                                           */
/* ------------------------------------------------------------------------ */

TANSY_EXPORT void utf8iterator_init(TansyParser* parser, const char* source,
                                    size_t source_length, Utf8Iterator* iter);
TANSY_EXPORT void utf8iterator_next(Utf8Iterator* iter);
TANSY_EXPORT int utf8iterator_current(const Utf8Iterator* iter);
TANSY_EXPORT void utf8iterator_get_position(const Utf8Iterator* iter,
                                            TansySourcePosition* output);
TANSY_EXPORT const char* utf8iterator_get_char_pointer(const Utf8Iterator* iter);
TANSY_EXPORT const char* utf8iterator_get_end_pointer(const Utf8Iterator* iter);
TANSY_EXPORT bool utf8iterator_maybe_consume_match(Utf8Iterator* iter, const char* prefix,
                                                   size_t length, bool case_sensitive);
/* Remembers the current place so that a lookahead which fails can return to it with
   utf8iterator_reset(). There is a single mark, and a second call replaces the first. */
TANSY_EXPORT void utf8iterator_mark(Utf8Iterator* iter);
TANSY_EXPORT void utf8iterator_reset(Utf8Iterator* iter);
TANSY_EXPORT void utf8iterator_fill_error_at_mark(Utf8Iterator* iter, TansyError* error);
TANSY_EXPORT bool utf8_is_invalid_code_point(int c);

/* ------------------------------------------------------------------------ */
/* Lexer and character references                                           */
/* ------------------------------------------------------------------------ */

TANSY_EXPORT void tansy_tokenizer_state_init(TansyParser* parser, const char* text,
                                             size_t text_length);
/* Counterpart of tansy_tokenizer_state_init(), which must come before the first tansy_lex() call;
   this one comes after the last. */
TANSY_EXPORT void tansy_tokenizer_state_destroy(TansyParser* parser);
/* Has to be called before the tansy_lex() call it should affect, because text already read under
   the old state is not split again. */
TANSY_EXPORT void tansy_tokenizer_set_state(TansyParser* parser, TansyTokenizerEnum state);
TANSY_EXPORT void tansy_tokenizer_set_is_current_node_foreign(TansyParser* parser,
                                                              bool is_foreign);
TANSY_EXPORT bool tansy_lex(TansyParser* parser, TansyToken* output);
TANSY_EXPORT void tansy_token_destroy(TansyParser* parser, TansyToken* token);

/* The attribute case needs its own flag because the HTML standard is more lenient there: in a
   value such as ?a=1&copy=2 the name lacks its semicolon and is followed by an equals sign, so it
   stays plain text. */
TANSY_EXPORT bool consume_char_ref(TansyParser* parser, Utf8Iterator* input,
                                   int additional_allowed_char, bool is_in_attribute,
                                   CharRefCodepoints* output);

/* ------------------------------------------------------------------------ */
/* Tree construction internals                                              */
/* ------------------------------------------------------------------------ */

TANSY_EXPORT TansyNode* clone_node(TansyParser* parser, TansyNode* node,
                                   TansyParseFlags reason);
TANSY_EXPORT TansyInsertionLocation get_appropriate_insertion_location(
    TansyParser* parser, TansyNode* override_target);
TANSY_EXPORT void clear_stack_to_table_body_context(TansyParser* parser);

#ifdef __cplusplus
}
#endif

#endif /* TANSY_TANSY_H */
