// Foreign (SVG and MathML) content: the token rules used while the adjusted
// current node is a foreign element, the integration points, the attribute
// adjustments and the insertion of foreign elements.
//
// Element names are never rewritten: a foreign element keeps its tag and its
// original tag text, and tansy_normalize_svg_tagname gives the mixed-case SVG
// form on request.  Attribute names are rewritten in place.
#include <cstring>

#include "error.h"
#include "parser/parser.h"
#include "util.h"

namespace tansy {

// One spelling change, from the lower-case form to the mixed-case form. Both pieces are built from
// string literals, so their data is also zero-terminated and can be passed on as a C string.
struct StringReplacement {
  TansyStringPiece from;
  TansyStringPiece to;
};

// Splits a prefixed attribute name into its local name and a namespace. For instance, "xlink:href"
// becomes "href" in the XLink namespace.
struct NamespacedAttributeReplacement {
  const char* from;
  const char* local_name;
  TansyAttributeNamespaceEnum attr_namespace;
};

// The length comes from sizeof less the terminator, so "refx" gives 5 - 1 = 4. The argument must
// be a literal or an array, as a pointer would yield the size of the pointer.
#define TANSY_PIECE(s) \
  TansyStringPiece { s, sizeof(s) - 1 }
#define TANSY_REPLACEMENT(from, to) \
  StringReplacement { TANSY_PIECE(from), TANSY_PIECE(to) }

// The tables are read-only and shared by every parse.
constexpr StringReplacement kSvgTagReplacements[] = {
    TANSY_REPLACEMENT("altglyph", "altGlyph"),
    TANSY_REPLACEMENT("altglyphdef", "altGlyphDef"),
    TANSY_REPLACEMENT("altglyphitem", "altGlyphItem"),
    TANSY_REPLACEMENT("animatecolor", "animateColor"),
    TANSY_REPLACEMENT("animatemotion", "animateMotion"),
    TANSY_REPLACEMENT("animatetransform", "animateTransform"),
    TANSY_REPLACEMENT("clippath", "clipPath"),
    TANSY_REPLACEMENT("feblend", "feBlend"),
    TANSY_REPLACEMENT("fecolormatrix", "feColorMatrix"),
    TANSY_REPLACEMENT("fecomponenttransfer", "feComponentTransfer"),
    TANSY_REPLACEMENT("fecomposite", "feComposite"),
    TANSY_REPLACEMENT("feconvolvematrix", "feConvolveMatrix"),
    TANSY_REPLACEMENT("fediffuselighting", "feDiffuseLighting"),
    TANSY_REPLACEMENT("fedisplacementmap", "feDisplacementMap"),
    TANSY_REPLACEMENT("fedistantlight", "feDistantLight"),
    TANSY_REPLACEMENT("feflood", "feFlood"),
    TANSY_REPLACEMENT("fefunca", "feFuncA"),
    TANSY_REPLACEMENT("fefuncb", "feFuncB"),
    TANSY_REPLACEMENT("fefuncg", "feFuncG"),
    TANSY_REPLACEMENT("fefuncr", "feFuncR"),
    TANSY_REPLACEMENT("fegaussianblur", "feGaussianBlur"),
    TANSY_REPLACEMENT("feimage", "feImage"),
    TANSY_REPLACEMENT("femerge", "feMerge"),
    TANSY_REPLACEMENT("femergenode", "feMergeNode"),
    TANSY_REPLACEMENT("femorphology", "feMorphology"),
    TANSY_REPLACEMENT("feoffset", "feOffset"),
    TANSY_REPLACEMENT("fepointlight", "fePointLight"),
    TANSY_REPLACEMENT("fespecularlighting", "feSpecularLighting"),
    TANSY_REPLACEMENT("fespotlight", "feSpotLight"),
    TANSY_REPLACEMENT("fetile", "feTile"),
    TANSY_REPLACEMENT("feturbulence", "feTurbulence"),
    TANSY_REPLACEMENT("foreignobject", "foreignObject"),
    TANSY_REPLACEMENT("glyphref", "glyphRef"),
    TANSY_REPLACEMENT("lineargradient", "linearGradient"),
    TANSY_REPLACEMENT("radialgradient", "radialGradient"),
    TANSY_REPLACEMENT("textpath", "textPath"),
};

// Applied only to start tags inserted in the SVG namespace. Attributes not listed here keep the
// name they came with.
constexpr StringReplacement kSvgAttributeReplacements[] = {
    TANSY_REPLACEMENT("attributename", "attributeName"),
    TANSY_REPLACEMENT("attributetype", "attributeType"),
    TANSY_REPLACEMENT("basefrequency", "baseFrequency"),
    TANSY_REPLACEMENT("baseprofile", "baseProfile"),
    TANSY_REPLACEMENT("calcmode", "calcMode"),
    TANSY_REPLACEMENT("clippathunits", "clipPathUnits"),
    TANSY_REPLACEMENT("diffuseconstant", "diffuseConstant"),
    TANSY_REPLACEMENT("edgemode", "edgeMode"),
    TANSY_REPLACEMENT("filterunits", "filterUnits"),
    TANSY_REPLACEMENT("glyphref", "glyphRef"),
    TANSY_REPLACEMENT("gradienttransform", "gradientTransform"),
    TANSY_REPLACEMENT("gradientunits", "gradientUnits"),
    TANSY_REPLACEMENT("kernelmatrix", "kernelMatrix"),
    TANSY_REPLACEMENT("kernelunitlength", "kernelUnitLength"),
    TANSY_REPLACEMENT("keypoints", "keyPoints"),
    TANSY_REPLACEMENT("keysplines", "keySplines"),
    TANSY_REPLACEMENT("keytimes", "keyTimes"),
    TANSY_REPLACEMENT("lengthadjust", "lengthAdjust"),
    TANSY_REPLACEMENT("limitingconeangle", "limitingConeAngle"),
    TANSY_REPLACEMENT("markerheight", "markerHeight"),
    TANSY_REPLACEMENT("markerunits", "markerUnits"),
    TANSY_REPLACEMENT("markerwidth", "markerWidth"),
    TANSY_REPLACEMENT("maskcontentunits", "maskContentUnits"),
    TANSY_REPLACEMENT("maskunits", "maskUnits"),
    TANSY_REPLACEMENT("numoctaves", "numOctaves"),
    TANSY_REPLACEMENT("pathlength", "pathLength"),
    TANSY_REPLACEMENT("patterncontentunits", "patternContentUnits"),
    TANSY_REPLACEMENT("patterntransform", "patternTransform"),
    TANSY_REPLACEMENT("patternunits", "patternUnits"),
    TANSY_REPLACEMENT("pointsatx", "pointsAtX"),
    TANSY_REPLACEMENT("pointsaty", "pointsAtY"),
    TANSY_REPLACEMENT("pointsatz", "pointsAtZ"),
    TANSY_REPLACEMENT("preservealpha", "preserveAlpha"),
    TANSY_REPLACEMENT("preserveaspectratio", "preserveAspectRatio"),
    TANSY_REPLACEMENT("primitiveunits", "primitiveUnits"),
    TANSY_REPLACEMENT("refx", "refX"),
    TANSY_REPLACEMENT("refy", "refY"),
    TANSY_REPLACEMENT("repeatcount", "repeatCount"),
    TANSY_REPLACEMENT("repeatdur", "repeatDur"),
    TANSY_REPLACEMENT("requiredextensions", "requiredExtensions"),
    TANSY_REPLACEMENT("requiredfeatures", "requiredFeatures"),
    TANSY_REPLACEMENT("specularconstant", "specularConstant"),
    TANSY_REPLACEMENT("specularexponent", "specularExponent"),
    TANSY_REPLACEMENT("spreadmethod", "spreadMethod"),
    TANSY_REPLACEMENT("startoffset", "startOffset"),
    TANSY_REPLACEMENT("stddeviation", "stdDeviation"),
    TANSY_REPLACEMENT("stitchtiles", "stitchTiles"),
    TANSY_REPLACEMENT("surfacescale", "surfaceScale"),
    TANSY_REPLACEMENT("systemlanguage", "systemLanguage"),
    TANSY_REPLACEMENT("tablevalues", "tableValues"),
    TANSY_REPLACEMENT("targetx", "targetX"),
    TANSY_REPLACEMENT("targety", "targetY"),
    TANSY_REPLACEMENT("textlength", "textLength"),
    TANSY_REPLACEMENT("viewbox", "viewBox"),
    TANSY_REPLACEMENT("viewtarget", "viewTarget"),
    TANSY_REPLACEMENT("xchannelselector", "xChannelSelector"),
    TANSY_REPLACEMENT("ychannelselector", "yChannelSelector"),
    TANSY_REPLACEMENT("zoomandpan", "zoomAndPan"),
};

// The key is the whole name with its prefix. No local name equals the key of a later row, so an
// attribute renamed by one row is not picked up again by another.
constexpr NamespacedAttributeReplacement kForeignAttributeReplacements[] = {
    {"xlink:actuate", "actuate", TANSY_ATTR_NAMESPACE_XLINK},
    {"xlink:href", "href", TANSY_ATTR_NAMESPACE_XLINK},
    {"xlink:role", "role", TANSY_ATTR_NAMESPACE_XLINK},
    {"xlink:show", "show", TANSY_ATTR_NAMESPACE_XLINK},
    {"xlink:title", "title", TANSY_ATTR_NAMESPACE_XLINK},
    {"xlink:type", "type", TANSY_ATTR_NAMESPACE_XLINK},
    {"xml:base", "base", TANSY_ATTR_NAMESPACE_XML},
    {"xml:lang", "lang", TANSY_ATTR_NAMESPACE_XML},
    {"xml:space", "space", TANSY_ATTR_NAMESPACE_XML},
    {"xmlns", "xmlns", TANSY_ATTR_NAMESPACE_XMLNS},
    {"xmlns:xlink", "xlink", TANSY_ATTR_NAMESPACE_XMLNS},
};

// Namespace URIs, indexed by TansyNamespaceEnum.
constexpr const char* kLegalXmlns[] = {
    "http://www.w3.org/1999/xhtml",
    "http://www.w3.org/2000/svg",
    "http://www.w3.org/1998/Math/MathML",
};

namespace {

// The one value accepted for an xmlns:xlink declaration, whichever namespace the element is in.
constexpr const char kXlinkNamespace[] = "http://www.w3.org/1999/xlink";

// The exact counts guard against rows lost or doubled during edits. Whoever adds or removes a row
// has to change the number with it.
static_assert(sizeof(kSvgTagReplacements) / sizeof(kSvgTagReplacements[0]) == 36);
static_assert(sizeof(kSvgAttributeReplacements) / sizeof(kSvgAttributeReplacements[0]) == 58);
static_assert(sizeof(kForeignAttributeReplacements) / sizeof(kForeignAttributeReplacements[0]) ==
              11);
// insert_foreign_element uses the namespace as an index without a range check, so there must be a
// URI for each of the three values.
static_assert(sizeof(kLegalXmlns) / sizeof(kLegalXmlns[0]) == 3);

// Start tags that break out of foreign content (font only with color, face
// or size).
constexpr TokenTagSet kBreakoutTags = token_tags({
    TANSY_TAG_B,      TANSY_TAG_BIG,    TANSY_TAG_BLOCKQUOTE, TANSY_TAG_BODY,  TANSY_TAG_BR,
    TANSY_TAG_CENTER, TANSY_TAG_CODE,   TANSY_TAG_DD,         TANSY_TAG_DIV,   TANSY_TAG_DL,
    TANSY_TAG_DT,     TANSY_TAG_EM,     TANSY_TAG_EMBED,      TANSY_TAG_H1,    TANSY_TAG_H2,
    TANSY_TAG_H3,     TANSY_TAG_H4,     TANSY_TAG_H5,         TANSY_TAG_H6,    TANSY_TAG_HEAD,
    TANSY_TAG_HR,     TANSY_TAG_I,      TANSY_TAG_IMG,        TANSY_TAG_LI,    TANSY_TAG_LISTING,
    TANSY_TAG_MENU,   TANSY_TAG_META,   TANSY_TAG_NOBR,       TANSY_TAG_OL,    TANSY_TAG_P,
    TANSY_TAG_PRE,    TANSY_TAG_RUBY,   TANSY_TAG_S,          TANSY_TAG_SMALL, TANSY_TAG_SPAN,
    TANSY_TAG_STRIKE, TANSY_TAG_STRONG, TANSY_TAG_SUB,        TANSY_TAG_SUP,   TANSY_TAG_TABLE,
    TANSY_TAG_TT,     TANSY_TAG_U,      TANSY_TAG_UL,         TANSY_TAG_VAR,
});

// Inside these elements, text and start tags other than mglyph and malignmark are handled as HTML
// by the current insertion mode.
constexpr TansyTagSet kMathmlTextIntegrationPoints = make_tag_set({
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MI},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MO},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MN},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MS},
    {TANSY_NAMESPACE_MATHML, TANSY_TAG_MTEXT},
});

// Inside these SVG elements, text and every start tag are handled as HTML. End tags still go
// through the foreign rules, which is how the elements themselves get closed.
constexpr TansyTagSet kSvgHtmlIntegrationPoints = make_tag_set({
    {TANSY_NAMESPACE_SVG, TANSY_TAG_TITLE},
    {TANSY_NAMESPACE_SVG, TANSY_TAG_FOREIGNOBJECT},
    {TANSY_NAMESPACE_SVG, TANSY_TAG_DESC},
});

// Only presence counts, not the value, so a font tag with an empty color attribute also breaks out
// of foreign content.
bool token_has_attribute(const TansyToken* token, const char* name) {
  TANSY_ASSERT(token->type == TANSY_TOKEN_START_TAG);
  return tansy_get_attribute(&token->v.start_tag.attributes, name) != nullptr;
}

// Gives an attribute a new (owned) name.
void rename_attribute(TansyParser* parser, TansyAttribute* attr, const char* name) {
  // The old name is freed before the new one is copied, so the name passed in must not point into
  // the attribute itself. The callers in this file pass literals or table strings.
  tansy_parser_deallocate(parser, attr->name);
  attr->name = tansy_copy_stringz(parser, name);
}

inline TansyStringPiece element_name_as_written(const TansyNode* node) {
  return tag_name_as_written(node->v.element.original_tag);
}

// A font tag with none of the three attributes, or with others such as class only, stays in
// foreign content.
bool is_breakout_start_tag(const TansyToken* token) {
  if (token->type != TANSY_TOKEN_START_TAG) return false;
  if (kBreakoutTags.contains(token->v.start_tag.tag)) return true;
  return token->v.start_tag.tag == TANSY_TAG_FONT &&
         (token_has_attribute(token, "color") || token_has_attribute(token, "face") ||
          token_has_attribute(token, "size"));
}

bool handle_foreign_start_tag(TansyParser* parser, TansyToken* token) {
  // The new element takes the namespace of the adjusted current node. In a fragment with an svg
  // context, the first element therefore becomes SVG although its parent on the stack is the html
  // root.
  TansyNamespaceEnum ns = get_adjusted_current_node(parser)->v.element.tag_namespace;
  if (ns == TANSY_NAMESPACE_MATHML) {
    adjust_mathml_attributes(parser, token);
  } else if (ns == TANSY_NAMESPACE_SVG) {
    adjust_svg_attributes(parser, token);
  }
  // The attributes must be adjusted before the insertion, which moves them out of the token and
  // checks the namespaces assigned here.
  adjust_foreign_attributes(parser, token);
  insert_foreign_element(parser, token, ns);
  // A self-closing foreign element has no content, so it is taken off the stack at once but stays
  // in the tree. Acknowledging the flag keeps the token loop from reporting the slash as an error.
  if (token->v.start_tag.is_self_closing) {
    pop_current_node(parser);
    parser->_parser_state->_self_closing_flag_acknowledged = true;
  }
  return true;
}

// Closes the nearest foreign element with the name of the end tag, or leaves the tag to the
// insertion mode if an HTML element is met first. With html, body, svg and g open, an svg end tag
// records an error because g is current, then pops g and svg and returns false.
bool handle_foreign_end_tag(TansyParser* parser, TansyToken* token) {
  TansyParserState* state = parser->_parser_state;
  TansyNode* node = get_current_node(parser);
  TANSY_ASSERT(node != NULL);
  // Names are compared as text, ignoring case, since the element keeps its tag as written and
  // foreignObject must match foreignobject.
  TansyStringPiece token_name = tag_name_as_written(token->original_text);
  TansyStringPiece node_name = element_name_as_written(node);
  bool is_success = true;
  if (!tansy_string_equals_ignore_case(&node_name, &token_name)) {
    parser_add_parse_error(parser, token);
    is_success = false;
  }

  // With a single open element there is nothing foreign on the stack. That happens in a fragment,
  // where the context element alone made the dispatch choose the foreign rules.
  if (state->_open_elements.length > 1) {
    // Walk down through the foreign elements looking for one of that name.
    int i = static_cast<int>(state->_open_elements.length) - 1;
    for (;;) {
      node = static_cast<TansyNode*>(state->_open_elements.data[i]);
      node_name = element_name_as_written(node);
      tansy_debug("Foreign %.*s node at %d.\n", static_cast<int>(node_name.length),
                  node_name.data, i);
      if (tansy_string_equals_ignore_case(&node_name, &token_name)) {
        tansy_debug("Matches.\n");
        // The matching element is known to be on the stack, so popping until it comes off ends
        // there, and everything opened inside it is closed too.
        while (pop_current_node(parser) != node) {
        }
        return is_success;
      }
      --i;
      node = static_cast<TansyNode*>(state->_open_elements.data[i]);
      // The test comes before the next comparison, so an HTML element is not matched by name here.
      // With html, body and svg open, a p end tag stops at body and is left to the insertion mode.
      if (i == 0 || node->v.element.tag_namespace == TANSY_NAMESPACE_HTML) break;
    }
  } else {
    node = static_cast<TansyNode*>(state->_open_elements.data[0]);
  }

  TANSY_ASSERT(node->v.element.tag_namespace == TANSY_NAMESPACE_HTML);
  // The handler is called directly, because handle_token would look at the unchanged current node
  // and send the tag straight back to the foreign rules.
  bool handled = kTokenHandlers[state->_insertion_mode](parser, token);
  // A name mismatch recorded above keeps the result false even if the insertion mode accepts the
  // tag.
  return is_success && handled;
}

}  // namespace

bool is_mathml_integration_point(const TansyNode* node) {
  return node_tag_in_set(node, &kMathmlTextIntegrationPoints);
}

// The SVG elements qualify by name alone, whereas annotation-xml does so only when its encoding
// attribute names one of the two HTML types.
bool is_html_integration_point(const TansyNode* node) {
  if (node_tag_in_set(node, &kSvgHtmlIntegrationPoints)) return true;
  return node_qualified_tag_is(node, TANSY_NAMESPACE_MATHML, TANSY_TAG_ANNOTATION_XML) &&
         (attribute_matches(&node->v.element.attributes, "encoding", "text/html") ||
          attribute_matches(&node->v.element.attributes, "encoding", "application/xhtml+xml"));
}

// MathML has a single attribute that needs its mixed-case spelling back, so no table is used.
void adjust_mathml_attributes(TansyParser* parser, TansyToken* token) {
  TANSY_ASSERT(token->type == TANSY_TOKEN_START_TAG);
  TansyAttribute* attr = tansy_get_attribute(&token->v.start_tag.attributes, "definitionurl");
  if (attr) rename_attribute(parser, attr, "definitionURL");
}

void adjust_svg_attributes(TansyParser* parser, TansyToken* token) {
  TANSY_ASSERT(token->type == TANSY_TOKEN_START_TAG);
  const TansyVector* attributes = &token->v.start_tag.attributes;
  if (attributes->length == 0) return;
  // The search runs over the table rather than the attributes: each row looks up its lower-case
  // name in the token, and most rows find nothing.
  for (const StringReplacement& row : kSvgAttributeReplacements) {
    TansyAttribute* attr = tansy_get_attribute(attributes, row.from.data);
    if (attr) rename_attribute(parser, attr, row.to.data);
  }
}

// Runs for both SVG and MathML start tags. The namespace set here is what insert_foreign_element
// later uses to find the declarations it has to check.
void adjust_foreign_attributes(TansyParser* parser, TansyToken* token) {
  TANSY_ASSERT(token->type == TANSY_TOKEN_START_TAG);
  const TansyVector* attributes = &token->v.start_tag.attributes;
  if (attributes->length == 0) return;
  for (const NamespacedAttributeReplacement& row : kForeignAttributeReplacements) {
    TansyAttribute* attr = tansy_get_attribute(attributes, row.from);
    if (!attr) continue;
    rename_attribute(parser, attr, row.local_name);
    attr->attr_namespace = row.attr_namespace;
  }
}

// Creates the element from the token, inserts it and then checks its namespace declarations. A
// wrong declaration is only reported: the element stays in the tree and keeps the namespace that
// was passed in.
TansyNode* insert_foreign_element(TansyParser* parser, TansyToken* token,
                                  TansyNamespaceEnum tag_namespace) {
  TANSY_ASSERT(token->type == TANSY_TOKEN_START_TAG);
  TansyNode* element = create_element_from_token(parser, token, tag_namespace);
  insert_element(parser, element);

  // Namespace declarations must agree with the namespace the element is in.
  const TansyVector* attributes = &element->v.element.attributes;
  bool bad_xmlns = false;
  bool bad_xlink = false;
  for (uint32_t i = 0; i < attributes->length; ++i) {
    const TansyAttribute* attr = static_cast<const TansyAttribute*>(attributes->data[i]);
    if (attr->attr_namespace != TANSY_ATTR_NAMESPACE_XMLNS) continue;
    // The names compared are those left by adjust_foreign_attributes, so a declaration written as
    // xmlns:xlink appears here as "xlink".
    if (std::strcmp(attr->name, "xmlns") == 0) {
      // An svg element that declares the MathML URI, for example, is an error, since the
      // declaration has to name the namespace the element was given.
      if (std::strcmp(attr->value, kLegalXmlns[tag_namespace]) != 0) bad_xmlns = true;
    } else if (std::strcmp(attr->name, "xlink") == 0) {
      if (std::strcmp(attr->value, kXlinkNamespace) != 0) bad_xlink = true;
    }
  }
  if (bad_xmlns) parser_add_parse_error(parser, token);
  if (bad_xlink) parser_add_parse_error(parser, token);
  return element;
}

bool handle_in_foreign_content(TansyParser* parser, TansyToken* token) {
  tansy_debug("Handling foreign content");
  TansyParserState* state = parser->_parser_state;
  switch (token->type) {
    case TANSY_TOKEN_DOCTYPE:
      parser_add_parse_error(parser, token);
      ignore_token(parser);
      return false;
    case TANSY_TOKEN_COMMENT:
      // The comment goes to the real current node, not the adjusted one, because a fragment's
      // context element is not part of the tree.
      append_comment_node(parser, get_current_node(parser), token);
      return true;
    case TANSY_TOKEN_WHITESPACE:
      insert_text_token(parser, token);
      return true;
    case TANSY_TOKEN_CHARACTER:
    case TANSY_TOKEN_CDATA:
      insert_text_token(parser, token);
      tansy_debug("Setting frameset_ok to false.\n");
      // Real text rules out a later frameset. White space and zero characters leave the flag
      // alone.
      state->_frameset_ok = false;
      return true;
    case TANSY_TOKEN_NULL:
      parser_add_parse_error(parser, token);
      // The zero character is replaced in the token before insertion, so the tree receives U+FFFD
      // instead.
      token->v.character = kUtf8ReplacementChar;
      insert_text_token(parser, token);
      return false;
    case TANSY_TOKEN_START_TAG:
      if (is_breakout_start_tag(token)) {
        parser_add_parse_error(parser, token);
        if (state->_fragment_ctx) {
          // A fragment whose context is foreign keeps the element foreign.
          handle_foreign_start_tag(parser, token);
          return true;
        }
        TansyNode* current;
        // At least one element is popped, then more until an integration point or an HTML element
        // is current. With html, body, svg and g open, a div start tag pops g and svg and stops at
        // body.
        do {
          pop_current_node(parser);
          current = get_current_node(parser);
        } while (!(is_mathml_integration_point(current) || is_html_integration_point(current) ||
                   current->v.element.tag_namespace == TANSY_NAMESPACE_HTML));
        // The token keeps its attributes and goes through dispatch again. The loop above stopped
        // at a node where a breakout start tag goes to the insertion mode, so it does not come
        // back here.
        state->_reprocess_current_token = true;
        return false;
      }
      return handle_foreign_start_tag(parser, token);
    case TANSY_TOKEN_END_TAG:
      return handle_foreign_end_tag(parser, token);
    case TANSY_TOKEN_EOF:
      break;
  }
  // The end of input is always handled by the insertion mode.
  TANSY_ASSERT(token->type != TANSY_TOKEN_EOF);
  return true;
}

}  // namespace tansy

// Looks the name up without regard to case, so both "clippath" and "CLIPPATH" give "clipPath". The
// result is a static string that the caller must not free. It is null for names without a
// mixed-case form, such as "rect", and the caller then keeps the name it has.
extern "C" const char* tansy_normalize_svg_tagname(const TansyStringPiece* tagname) {
  for (const tansy::StringReplacement& row : tansy::kSvgTagReplacements) {
    if (tansy_string_equals_ignore_case(tagname, &row.from)) return row.to.data;
  }
  return nullptr;
}
