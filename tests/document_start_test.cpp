// Document start: DOCTYPE handling and quirks mode, the implied html, head
// and body elements, the head's contents and the text mode.
#include <gtest/gtest.h>

#include <string>

#include "tree_builder_test_helpers.h"

namespace {

using tansy_test::child;
using tansy_test::has_flags;
using tansy_test::outline;
using tansy_test::Parsed;

// Parses short HTML strings and checks how the start of a document comes out: the DOCTYPE fields
// and quirks mode, the tree shape, the insertion flags and the number of parser errors. Each test
// builds a Parsed from its input and compares outline() of a node with a string in which children
// stand in parentheses after their parent. Most inputs open with a plain DOCTYPE, because a
// missing one is itself an error and would shift the expected counts. The constant here is the
// flag pair for elements that no start tag in the input created.
constexpr unsigned kImplied = TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_IMPLIED;

TEST(DocumentStartTest, EmptyInputImpliesEverythingInQuirksMode) {
  Parsed p("");
  ASSERT_NE(p.root(), nullptr);
  EXPECT_EQ(outline(p.document()), "(html(head,body))");
  for (const TansyNode* node : {p.root(), p.head(), p.body()}) {
    EXPECT_TRUE(has_flags(node, kImplied | TANSY_INSERTION_IMPLICIT_END_TAG))
        << tansy_normalized_tagname(node->v.element.tag);
  }
  EXPECT_EQ(p.doc().doc_type_quirks_mode, TANSY_DOCTYPE_QUIRKS);
  EXPECT_FALSE(p.doc().has_doctype);
  // EXPECT_STREQ tells a null pointer from an empty string, so without a DOCTYPE these fields must
  // still point at real, empty strings.
  EXPECT_STREQ(p.doc().name, "");
  EXPECT_STREQ(p.doc().public_identifier, "");
  EXPECT_STREQ(p.doc().system_identifier, "");
  // Only the missing DOCTYPE is an error.
  ASSERT_EQ(p.parser_errors(), 1);
  const TansyError* error = static_cast<const TansyError*>(p.output()->errors.data[0]);
  EXPECT_EQ(error->v.parser.parser_state, TANSY_INSERTION_MODE_INITIAL);
  EXPECT_EQ(error->v.parser.input_type, TANSY_TOKEN_EOF);
}

// Mode and error count vary independently: the XHTML 1.0 Strict identifier alone gives no quirks
// but one error, and with its system identifier no quirks and no error.
struct DoctypeCase {
  const char* doctype;
  TansyQuirksModeEnum mode;
  int parser_errors;
};

class QuirksDecisionTest : public testing::TestWithParam<DoctypeCase> {};

TEST_P(QuirksDecisionTest, DecidesModeAndLegality) {
  const DoctypeCase& c = GetParam();
  // The trailing paragraph gives the parser content after the DOCTYPE and adds no error, so the
  // count belongs to the DOCTYPE alone.
  Parsed p(std::string(c.doctype) + "<p>x");
  EXPECT_TRUE(p.doc().has_doctype);
  EXPECT_EQ(p.doc().doc_type_quirks_mode, c.mode) << c.doctype;
  EXPECT_EQ(p.parser_errors(), c.parser_errors) << c.doctype;
}

// Several rows differ only in the system identifier: HTML 4.01 Transitional gives quirks without
// one and limited quirks with one. The last rows show that a system identifier alone, or a name
// other than html, is enough for quirks.
INSTANTIATE_TEST_SUITE_P(
    Doctypes, QuirksDecisionTest,
    testing::Values(
        DoctypeCase{"<!DOCTYPE html>", TANSY_DOCTYPE_NO_QUIRKS, 0},
        DoctypeCase{"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", TANSY_DOCTYPE_NO_QUIRKS,
                    0},
        DoctypeCase{"<!DOCTYPE html SYSTEM \"about:other\">", TANSY_DOCTYPE_NO_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">",
                    TANSY_DOCTYPE_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                    "\"http://www.w3.org/TR/html4/loose.dtd\">",
                    TANSY_DOCTYPE_LIMITED_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\">",
                    TANSY_DOCTYPE_LIMITED_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0//EN\">",
                    TANSY_DOCTYPE_NO_QUIRKS, 0},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
                    "\"http://www.w3.org/TR/html4/strict.dtd\">",
                    TANSY_DOCTYPE_NO_QUIRKS, 0},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">",
                    TANSY_DOCTYPE_NO_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
                    "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">",
                    TANSY_DOCTYPE_NO_QUIRKS, 0},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">",
                    TANSY_DOCTYPE_NO_QUIRKS, 0},
        // Prefixes ignore case and trailing text; exact matches respect case.
        DoctypeCase{"<!DOCTYPE html PUBLIC \"-//w3c//dtd html 3.2 final//en\">",
                    TANSY_DOCTYPE_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"HTML\">", TANSY_DOCTYPE_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE html PUBLIC \"html\">", TANSY_DOCTYPE_NO_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE html SYSTEM "
                    "\"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\">",
                    TANSY_DOCTYPE_QUIRKS, 1},
        DoctypeCase{"<!DOCTYPE foo>", TANSY_DOCTYPE_QUIRKS, 1}));

TEST(DocumentStartTest, IllegalDoctypeErrorIsRecordedBeforeHtml) {
  Parsed p("<!DOCTYPE html SYSTEM \"x\">");
  ASSERT_EQ(p.parser_errors(), 1);
  const TansyError* error = static_cast<const TansyError*>(p.output()->errors.data[0]);
  EXPECT_EQ(error->v.parser.input_type, TANSY_TOKEN_DOCTYPE);
  // The mode has already moved on when this error is recorded, unlike the missing DOCTYPE error,
  // which carries the initial mode.
  EXPECT_EQ(error->v.parser.parser_state, TANSY_INSERTION_MODE_BEFORE_HTML);
  EXPECT_EQ(error->position.offset, 0u);
}

TEST(DocumentStartTest, DoctypeStringsMoveIntoTheDocument) {
  Parsed p("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0//EN\" 'sys'>");
  EXPECT_STREQ(p.doc().name, "html");
  EXPECT_STREQ(p.doc().public_identifier, "-//W3C//DTD HTML 4.0//EN");
  EXPECT_STREQ(p.doc().system_identifier, "sys");
}

TEST(DocumentStartTest, ForceQuirksDoctypeGivesQuirks) {
  // A DOCTYPE without a name still sets has_doctype, so the quirks mode here comes from the token
  // and not from its absence.
  Parsed p("<!DOCTYPE>");
  EXPECT_TRUE(p.doc().has_doctype);
  EXPECT_EQ(p.doc().doc_type_quirks_mode, TANSY_DOCTYPE_QUIRKS);
}

TEST(DocumentStartTest, CommentsBeforeHtmlBelongToTheDocument) {
  // The first comment does not end the initial mode, so the DOCTYPE after it is still accepted
  // without an error. The spaces between the parts leave no text nodes.
  Parsed p(" <!--a--> <!DOCTYPE html> <!--b--> <html>");
  EXPECT_EQ(outline(p.document()), "(<!--a-->,<!--b-->,html(head,body))");
  EXPECT_FALSE(has_flags(p.root(), TANSY_INSERTION_IMPLIED));
  EXPECT_EQ(p.parser_errors(), 0);
}

TEST(DocumentStartTest, EndTagsBeforeHeadImplyOrAreDropped) {
  // </br> implies html and head and then becomes a br in the body.
  Parsed br("<!DOCTYPE html></br>");
  EXPECT_EQ(outline(br.root()), "html(head,body(br))");
  EXPECT_TRUE(has_flags(br.head(), kImplied));
  // </foo> is dropped before html and before head, one error each.
  Parsed dropped("<!DOCTYPE html></foo><html></foo>");
  EXPECT_EQ(dropped.parser_errors(), 2);
  // The html element comes from its own tag, which shows that the first foo end tag was dropped
  // without implying one.
  EXPECT_FALSE(has_flags(dropped.root(), TANSY_INSERTION_IMPLIED));
  EXPECT_TRUE(has_flags(dropped.head(), kImplied));
}

TEST(DocumentStartTest, HeadElementAfterHeadGoesIntoTheHead) {
  Parsed p("<!DOCTYPE html><head></head> <title>x</title><p>");
  // The space stays between head and body because it arrives after the head is closed, while the
  // late title is put back into the closed head at the cost of one error.
  EXPECT_EQ(outline(p.root()), "html(head(title(\"x\")),\" \",body(p))");
  EXPECT_EQ(p.parser_errors(), 1);
  EXPECT_TRUE(has_flags(p.body(), kImplied));
}

TEST(DocumentStartTest, SelfClosingHeadTags) {
  Parsed voids("<!DOCTYPE html><meta charset=\"x\"/><link/><base/>");
  EXPECT_EQ(voids.count_errors(TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG), 0);
  EXPECT_EQ(outline(voids.head()), "head(meta,link,base)");
  Parsed title("<!DOCTYPE html><title/>x</title>");
  // The slash is not honoured on title: it costs one error and the element stays open, so x
  // becomes its text.
  EXPECT_EQ(title.count_errors(TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG), 1);
  EXPECT_EQ(outline(title.head()), "head(title(\"x\"))");
}

TEST(DocumentStartTest, EndOfInputInRawText) {
  for (const char* tag : {"title", "style", "script"}) {
    // Markup inside these elements is plain text, so the b tag must not become an element and the
    // one error is the end of input.
    Parsed p(std::string("<!DOCTYPE html><") + tag + ">a<b>");
    const TansyNode* element = child(p.head(), 0);
    ASSERT_NE(element, nullptr) << tag;
    EXPECT_STREQ(tansy_normalized_tagname(element->v.element.tag), tag);
    EXPECT_EQ(outline(element), std::string(tag) + "(\"a<b>\")");
    EXPECT_EQ(p.parser_errors(), 1) << tag;
    EXPECT_TRUE(has_flags(element, TANSY_INSERTION_IMPLICIT_END_TAG));
    // The end of input goes on to the saved mode, which implies the body.
    ASSERT_NE(p.body(), nullptr) << tag;
  }
}

TEST(DocumentStartTest, RawTextEndTagClosesTheElement) {
  Parsed p("<!DOCTYPE html><script>if (a</b) x();</script><style>p{}</style>");
  // Only the element's own end tag closes it, so the b end tag inside the script stays text.
  EXPECT_EQ(outline(p.head()), "head(script(\"if (a</b) x();\"),style(\"p{}\"))");
  const TansyNode* script = child(p.head(), 0);
  EXPECT_FALSE(has_flags(script, TANSY_INSERTION_IMPLICIT_END_TAG));
  EXPECT_EQ(std::string(script->v.element.original_end_tag.data,
                        script->v.element.original_end_tag.length),
            "</script>");
  EXPECT_EQ(p.parser_errors(), 0);
}

TEST(DocumentStartTest, NoscriptInHead) {
  Parsed ok("<!DOCTYPE html><head><noscript><link><!--c--></noscript></head>");
  EXPECT_EQ(outline(ok.head()), "head(noscript(link,<!--c-->))");
  EXPECT_EQ(ok.parser_errors(), 0);
  // Anything else closes the noscript (an error) and is handled in head.
  Parsed closed("<!DOCTYPE html><head><noscript><p>x");
  EXPECT_EQ(outline(closed.root()), "html(head(noscript),body(p(\"x\")))");
  // Only leaving the noscript counts: closing the head and opening the body for the paragraph add
  // no error.
  EXPECT_EQ(closed.parser_errors(), 1);
}

TEST(DocumentStartTest, StrayTemplateEndTagIsDropped) {
  Parsed p("<!DOCTYPE html><head></template><meta>");
  EXPECT_EQ(outline(p.head()), "head(meta)");
  EXPECT_EQ(p.parser_errors(), 1);
}

TEST(DocumentStartTest, TemplateEndTagClosesListItemsAndRowGroupsSilently) {
  Parsed li("<!DOCTYPE html><template><li></template>");
  EXPECT_EQ(outline(li.head()), "head(template(li))");
  EXPECT_EQ(li.parser_errors(), 0);
  Parsed thead("<!DOCTYPE html><template><thead></template>");
  EXPECT_EQ(outline(thead.head()), "head(template(thead))");
  EXPECT_EQ(thead.parser_errors(), 0);
}

TEST(DocumentStartTest, ExplicitHeadAndBodyCarryNoImpliedFlag) {
  Parsed p("<!DOCTYPE html><html><head></head><body></body></html>");
  // All six tags are written out, so no flag for a made-up start or end may be set on any node.
  for (const TansyNode* node : {p.root(), p.head(), p.body()}) {
    EXPECT_FALSE(has_flags(node, TANSY_INSERTION_IMPLIED));
    EXPECT_FALSE(has_flags(node, TANSY_INSERTION_BY_PARSER));
    EXPECT_FALSE(has_flags(node, TANSY_INSERTION_IMPLICIT_END_TAG));
  }
  EXPECT_EQ(p.parser_errors(), 0);
}

}  // namespace
