// SVG and MathML content: attribute names and namespaces, namespace
// declaration checks, element names as written, breakout, end tags matched
// by their written names, and tansy_normalize_svg_tagname.
#include <gtest/gtest.h>
#include <tansy/tansy.h>

#include <cstring>
#include <string>
#include <vector>

#include "parser/parser.h"
#include "tree_builder_test_helpers.h"
#include "util.h"

namespace {

using namespace std::string_literals;

using tansy_test::child;
using tansy_test::Parsed;
using tansy_test::text_of;

// html > body
TansyNode* body_of(const Parsed& p) { return child(p.output()->root, 1); }

// The attribute vector stores untyped pointers, hence the cast. The index is not checked, so a
// caller must know from its markup, or assert first, that the element has more than i attributes.
TansyAttribute* attribute(TansyNode* element, uint32_t i) {
  return static_cast<TansyAttribute*>(element->v.element.attributes.data[i]);
}

// The lookup ignores case but needs the whole name: "foreign" is only the start of a row and
// "clippaths" has one letter too many, so both give null. "circle" gives null as well, so null
// means that the name has no mixed-case spelling to offer, not that the element is invalid.
TEST(NormalizeSvgTagname, GivesTheMixedCaseNameOfTableRowsOnly) {
  struct Case {
    const char* name;
    // Null stands for a name that must have no row.
    const char* expected;
  } cases[] = {
      {"foreignobject", "foreignObject"},
      {"FOREIGNOBJECT", "foreignObject"},
      {"clippath", "clipPath"},
      {"altglyph", "altGlyph"},
      {"textpath", "textPath"},
      {"fespotlight", "feSpotLight"},
      {"circle", nullptr},
      {"foreign", nullptr},
      {"clippaths", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    // The length travels with the pointer, so the last case passes a piece of length 0 and must
    // still get null.
    TansyStringPiece name = {c.name, std::strlen(c.name)};
    const char* result = tansy_normalize_svg_tagname(&name);
    if (c.expected) {
      ASSERT_NE(result, nullptr) << c.name;
      EXPECT_STREQ(result, c.expected) << c.name;
    } else {
      EXPECT_EQ(result, nullptr) << c.name;
    }
  }
}

// Each root also carries the name that is adjusted only on the other one: definitionurl on svg and
// viewbox on math must stay in lower case. The prefixed names lose their prefix on both roots and
// get a namespace instead, so xlink:href becomes "href" in the XLink namespace.
TEST(ForeignAttributes, SvgAndMathmlNamesAndNamespacesAreAdjusted) {
  Parsed p(
      "<!DOCTYPE html><svg viewbox='0 0 1 1' xlink:href='#a' definitionurl=d "
      "xml:lang=en xmlns:xlink='http://www.w3.org/1999/xlink' other=o></svg>"
      "<math definitionurl=u viewbox=v xlink:type=simple></math>");
  TansyNode* svg = child(body_of(p), 0);
  ASSERT_NE(svg, nullptr);
  EXPECT_EQ(svg->v.element.tag_namespace, TANSY_NAMESPACE_SVG);
  struct Expected {
    const char* name;
    const char* original_name;
    TansyAttributeNamespaceEnum ns;
    const char* value;
  };
  // Rows are matched to attributes by index, so they must stay in the order in which the markup
  // writes them.
  const Expected svg_attrs[] = {
      {"viewBox", "viewbox", TANSY_ATTR_NAMESPACE_NONE, "0 0 1 1"},
      {"href", "xlink:href", TANSY_ATTR_NAMESPACE_XLINK, "#a"},
      {"definitionurl", "definitionurl", TANSY_ATTR_NAMESPACE_NONE, "d"},
      {"lang", "xml:lang", TANSY_ATTR_NAMESPACE_XML, "en"},
      {"xlink", "xmlns:xlink", TANSY_ATTR_NAMESPACE_XMLNS, "http://www.w3.org/1999/xlink"},
      {"other", "other", TANSY_ATTR_NAMESPACE_NONE, "o"},
  };
  // This has to stop the test on a mismatch, because the loop reads six entries without checking
  // the index.
  ASSERT_EQ(svg->v.element.attributes.length, 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    TansyAttribute* a = attribute(svg, i);
    EXPECT_STREQ(a->name, svg_attrs[i].name);
    // The original name still has its prefix and its written case, for example "xlink:href" beside
    // the adjusted "href".
    EXPECT_EQ(text_of(a->original_name), svg_attrs[i].original_name);
    EXPECT_EQ(a->attr_namespace, svg_attrs[i].ns) << svg_attrs[i].name;
    EXPECT_STREQ(a->value, svg_attrs[i].value);
  }

  TansyNode* math = child(body_of(p), 1);
  ASSERT_NE(math, nullptr);
  EXPECT_EQ(math->v.element.tag_namespace, TANSY_NAMESPACE_MATHML);
  ASSERT_EQ(math->v.element.attributes.length, 3u);
  EXPECT_STREQ(attribute(math, 0)->name, "definitionURL");
  EXPECT_STREQ(attribute(math, 1)->name, "viewbox");
  EXPECT_STREQ(attribute(math, 2)->name, "type");
  EXPECT_EQ(attribute(math, 2)->attr_namespace, TANSY_ATTR_NAMESPACE_XLINK);
  // The xmlns:xlink declaration above has the expected value, so it must not count as an error.
  EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), 0);
}

// The adjustment goes by the namespace of the element itself and is not limited to the svg and
// math roots. pathlength and definitionurl appear on both inner elements, and on each of them just
// one of the two changes.
TEST(ForeignAttributes, NestedElementsAreAdjustedByTheirOwnNamespace) {
  Parsed p("<!DOCTYPE html><svg><path pathlength=1 definitionurl=x/></svg>"
           "<math><mi definitionurl=y pathlength=2></mi></math>");
  TansyNode* path = child(child(body_of(p), 0), 0);
  ASSERT_NE(path, nullptr);
  EXPECT_STREQ(attribute(path, 0)->name, "pathLength");
  EXPECT_STREQ(attribute(path, 1)->name, "definitionurl");
  TansyNode* mi = child(child(body_of(p), 1), 0);
  ASSERT_NE(mi, nullptr);
  EXPECT_STREQ(attribute(mi, 0)->name, "definitionURL");
  EXPECT_STREQ(attribute(mi, 1)->name, "pathlength");
}

// A plain xmlns is compared with the namespace the element really has, so the SVG address on an mi
// is an error although it is a valid namespace. The comparison is exact: the upper-case address
// fails. Each attribute is checked separately, which is why xmlns=x together with xmlns:xlink=y
// gives 2.
TEST(ForeignElements, NamespaceDeclarationsMustMatch) {
  struct Case {
    const char* html;
    int errors;
  } cases[] = {
      {"<svg xmlns='http://www.w3.org/2000/svg'></svg>", 0},
      {"<svg xmlns='http://www.w3.org/1998/Math/MathML'></svg>", 1},
      {"<svg xmlns='HTTP://WWW.W3.ORG/2000/SVG'></svg>", 1},
      {"<svg xmlns:xlink='http://www.w3.org/1999/xlink'></svg>", 0},
      {"<svg xmlns:xlink='http://example.com/'></svg>", 1},
      {"<svg xmlns=x xmlns:xlink=y></svg>", 2},
      {"<math xmlns='http://www.w3.org/1998/Math/MathML'></math>", 0},
      {"<math><mi xmlns='http://www.w3.org/2000/svg'></mi></math>", 1},
      {"<svg><g xmlns='http://www.w3.org/2000/svg'></g></svg>", 0},
  };
  for (const Case& c : cases) {
    Parsed p(std::string("<!DOCTYPE html>") + c.html);
    EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), c.errors) << c.html;
  }
}

TEST(ForeignElements, KeepTagAndWrittenNameAndSelfCloseWithoutError) {
  Parsed p("<!DOCTYPE html><svg><foreignObject/><clipPath><circle/></clipPath></svg>");
  TansyNode* svg = child(body_of(p), 0);
  // clipPath being the second child of svg, further down, depends on the slash here: if
  // foreignObject stayed open, clipPath would end up inside it.
  TansyNode* fo = child(svg, 0);
  ASSERT_NE(fo, nullptr);
  EXPECT_EQ(fo->v.element.tag, TANSY_TAG_FOREIGNOBJECT);
  EXPECT_EQ(fo->v.element.tag_namespace, TANSY_NAMESPACE_SVG);
  EXPECT_EQ(text_of(fo->v.element.original_tag), "<foreignObject/>");
  EXPECT_EQ(fo->v.element.children.length, 0u);

  TansyNode* clip = child(svg, 1);
  ASSERT_NE(clip, nullptr);
  // clipPath has no tag value of its own, so the name can only be recovered from the source text,
  // as the next steps do.
  EXPECT_EQ(clip->v.element.tag, TANSY_TAG_UNKNOWN);
  // The call narrows the piece it is given from the whole tag "<clipPath>" to the name, so it
  // works on a copy and the node keeps its full original text.
  TansyStringPiece name = clip->v.element.original_tag;
  tansy_tag_from_original_text(&name);
  EXPECT_STREQ(tansy_normalize_svg_tagname(&name), "clipPath");
  TansyNode* circle = child(clip, 0);
  ASSERT_NE(circle, nullptr);
  // An empty circle shows that the slash closed it; the errors below show that foreign content
  // accepts such a slash.
  EXPECT_EQ(circle->v.element.children.length, 0u);
  EXPECT_EQ(p.count_errors(TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG), 0);
  EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), 0);
}

TEST(ForeignEndTags, MatchByWrittenNameIgnoringCase) {
  // Two different unknown tags do not match each other; letter case does not
  // matter; a space after the name of an end tag is not part of the name.
  Parsed p("<!DOCTYPE html><svg><g><rect></G><use></use ></svg ><p>");
  TansyNode* body = body_of(p);
  // The tree is svg(g(rect), use) followed by p. The end tag </G> has to pop rect and then g, or
  // use would land inside rect.
  TansyNode* svg = child(body, 0);
  ASSERT_NE(svg, nullptr);
  TansyNode* g = child(svg, 0);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(child(g, 0), nullptr);              // rect inside g
  TansyNode* use = child(svg, 1);               // use after g, inside svg
  ASSERT_NE(use, nullptr);
  EXPECT_EQ(text_of(use->v.element.original_tag), "<use>");
  // Finding p as the second child of body proves that "</svg >" closed the svg in spite of the
  // space.
  TansyNode* para = child(body, 1);              // p after svg, in the body
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(para->v.element.tag, TANSY_TAG_P);
  EXPECT_EQ(para->v.element.tag_namespace, TANSY_NAMESPACE_HTML);
  // Only </G> closing the rect above the g is an error.
  EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), 1);
}

// A breakout tag pops foreign elements until an HTML element is current and is then inserted there
// as HTML. Here <p> pops g and svg, and <font size=1> pops the second svg, so all four elements
// become children of the div: svg, p, svg, font.
TEST(ForeignBreakout, HtmlStartTagsLeaveForeignContentOutsideFragments) {
  Parsed p("<!DOCTYPE html><div><svg><g><p>x</p><svg><font size=1>y</font></div>");
  TansyNode* div = child(body_of(p), 0);
  ASSERT_NE(div, nullptr);
  ASSERT_EQ(div->v.element.children.length, 4u);
  EXPECT_EQ(child(div, 0)->v.element.tag, TANSY_TAG_SVG);
  EXPECT_EQ(child(child(div, 0), 0)->v.element.tag, TANSY_TAG_UNKNOWN);  // g
  EXPECT_EQ(child(div, 1)->v.element.tag, TANSY_TAG_P);
  EXPECT_EQ(child(div, 1)->v.element.tag_namespace, TANSY_NAMESPACE_HTML);
  EXPECT_EQ(child(div, 2)->v.element.tag, TANSY_TAG_SVG);
  EXPECT_EQ(child(div, 3)->v.element.tag, TANSY_TAG_FONT);
  EXPECT_EQ(child(div, 3)->v.element.tag_namespace, TANSY_NAMESPACE_HTML);

  // font breaks out only with certain attributes, such as size above. Without them it stays an SVG
  // element.
  Parsed font("<!DOCTYPE html><svg><font>x</font></svg>");
  TansyNode* svg_font = child(child(body_of(font), 0), 0);
  ASSERT_NE(svg_font, nullptr);
  EXPECT_EQ(svg_font->v.element.tag_namespace, TANSY_NAMESPACE_SVG);
}

// With an svg context the p is not moved out: it is inserted where it stands, in the SVG
// namespace, and the error is still recorded. The check asks for at least one error and leaves the
// exact total open.
TEST(ForeignBreakout, FragmentWithForeignContextKeepsTheElementForeign) {
  Parsed p("<p>x", TANSY_TAG_SVG, TANSY_NAMESPACE_SVG);
  // In a fragment the parsed content hangs directly below the root, with no head or body between,
  // hence index 0.
  TansyNode* para = child(p.output()->root, 0);
  ASSERT_NE(para, nullptr);
  EXPECT_EQ(para->v.element.tag, TANSY_TAG_P);
  EXPECT_EQ(para->v.element.tag_namespace, TANSY_NAMESPACE_SVG);
  EXPECT_GE(p.count_errors(TANSY_ERR_PARSER), 1);
}

TEST(ForeignText, NullBecomesReplacementCharacterAndLeavesFramesetOk) {
  // Text in svg clears frameset-ok, so a later frameset is dropped; a null
  // character (turned into U+FFFD) and whitespace do not.
  struct Case {
    // This must be a std::string built from literals with the s suffix. A plain C string would end
    // at the null character and the first case would lose its frameset.
    std::string html;
    bool frameset_replaces_body;
  } cases[] = {
      {"<svg>\0 </svg><frameset>"s, true},
      {"<svg>x</svg><frameset>"s, false},
      {"<svg><![CDATA[x]]></svg><frameset>"s, false},
  };
  for (const Case& c : cases) {
    Parsed p("<!DOCTYPE html>" + c.html);
    // Child 0 of html is the head; child 1 is the body, or the frameset that replaced it.
    TansyNode* second = child(p.output()->root, 1);
    ASSERT_NE(second, nullptr) << c.html;
    EXPECT_EQ(second->v.element.tag == TANSY_TAG_FRAMESET, c.frameset_replaces_body) << c.html;
  }

  Parsed p("<!DOCTYPE html><svg>\0\0</svg>"s);
  TansyNode* text = child(child(body_of(p), 0), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->type, TANSY_NODE_TEXT);
  // Each null becomes the three bytes EF BF BD, so two nulls give six bytes, gathered in a single
  // text node.
  EXPECT_STREQ(text->v.text.text, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Inside an HTML integration point start tags follow the HTML rules. That is why b and div, which
// would otherwise break out, stay where they are written and get the HTML namespace. The encoding
// value is matched without regard to case, as 'TEXT/HTML' shows.
TEST(IntegrationPoints, SvgTitleAndAnnotationXmlWithHtmlEncoding) {
  Parsed p("<!DOCTYPE html><svg><title><b>x</b></title></svg>"
           "<math><annotation-xml encoding='TEXT/HTML'><div></div></annotation-xml>"
           "<annotation-xml><div></div></annotation-xml></math>");
  TansyNode* title = child(child(body_of(p), 0), 0);
  ASSERT_NE(title, nullptr);
  EXPECT_TRUE(tansy::is_html_integration_point(title));
  TansyNode* b = child(title, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->v.element.tag_namespace, TANSY_NAMESPACE_HTML);

  TansyNode* math = child(body_of(p), 1);
  ASSERT_NE(math, nullptr);
  TansyNode* annotation = child(math, 0);
  ASSERT_NE(annotation, nullptr);
  EXPECT_TRUE(tansy::is_html_integration_point(annotation));
  EXPECT_EQ(child(annotation, 0)->v.element.tag_namespace, TANSY_NAMESPACE_HTML);
  // The two predicates are independent: the encoding makes annotation-xml an HTML integration
  // point but not a MathML one.
  EXPECT_FALSE(tansy::is_mathml_integration_point(annotation));

  // Without the encoding the div breaks out and closes the math element.
  TansyNode* plain = child(math, 1);
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(tansy::is_html_integration_point(plain));
  EXPECT_EQ(plain->v.element.children.length, 0u);
  // The div pops annotation-xml and math, so it follows svg and math as the third child of body.
  TansyNode* div = child(body_of(p), 2);
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(div->v.element.tag, TANSY_TAG_DIV);
}

// Which foreign-content rules report their error to the driver decides
// where a parse that stops on the first error ends.  The count is the number
// of parser errors up to the stop; the "<!doctype x>" at the end is reported
// wherever it is reached.
TEST(ForeignResults, StopOnFirstErrorEndsWhereTheRulesReportAnError) {
  struct Case {
    const char* html;
    // TANSY_TAG_LAST stands for a whole document; any other tag is the context element of a
    // fragment.
    TansyTag context;
    TansyNamespaceEnum ns;
    int errors;
  } cases[] = {
      {"<svg><p><!doctype x>", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, 1},
      {"<svg><font face=x><!doctype x>", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, 1},
      {"<svg><font><!doctype x>", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, 1},
      {"<svg><g></g><!--c--> x<![CDATA[y]]><!doctype x>", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, 1},
      // Namespace-declaration errors are recorded but not reported.
      {"<svg><g xmlns=bad xmlns:xlink=bad><!doctype x>", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, 3},
      // A name mismatch is reported when the end tag closes a foreign element...
      {"<svg><g><path></g><!doctype x>", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, 1},
      // ... and beside the insertion mode's own error (the svg is still the
      // current node when the in-body rules see </div> or </p>).
      {"<div><svg></div><!doctype x>", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, 2},
      {"<svg></p><!doctype x>", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, 2},
      // In a fragment the breakout tag stays foreign and reports nothing.
      {"<p><!doctype x>", TANSY_TAG_SVG, TANSY_NAMESPACE_SVG, 2},
      {"<g></g><!doctype x>", TANSY_TAG_SVG, TANSY_NAMESPACE_SVG, 1},
  };
  // A total of 1 can arise in two ways. In "<svg><p>" the breakout is reported and the parse ends
  // before the final doctype; in "<svg><font>" nothing is wrong until that doctype. Errors that
  // are recorded but not reported add up: two bad declarations plus the doctype give 3.
  for (const Case& c : cases) {
    // Only whole documents get the leading doctype. In a fragment it would itself be an error and
    // end the parse before the markup under test.
    std::string html = c.context == TANSY_TAG_LAST ? std::string("<!DOCTYPE html>") + c.html
                                                   : std::string(c.html);
    EXPECT_EQ(tansy_test::parser_errors_at_stop(html, c.context, c.ns), c.errors) << c.html;
  }
}

}  // namespace
