// The in-body rules: parse flags, positions and errors of what they build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tree_builder_test_helpers.h"

namespace {

using tansy_test::attribute_value;
using tansy_test::child;
using tansy_test::find_all;
using tansy_test::find_first;
using tansy_test::has_flags;
using tansy_test::outline;
using tansy_test::Parsed;
using tansy_test::text_of;

// Every input but one below starts with this 15-character string, so expected offsets are written
// as its size plus a distance. It also keeps the document out of quirks mode, which changes how a
// table treats an open p.
const std::string kDoctype = "<!DOCTYPE html>";

struct OutlineCase {
  // Reaches the parser as a C string, so a case cannot hold a NUL; NullCharacterIsDropped builds
  // its input with an explicit length for that reason.
  const char* body_html;
  // Starts at body itself: children stand in parentheses, text in quotes, and neighbouring text
  // shows as one string.
  const char* body_outline;
  // Includes the errors raised at the end of input for elements left open. For "<p><button><div>"
  // the count is 2, for button and div; the open p adds nothing.
  int parser_errors;
};

class InBodyOutlineTest : public testing::TestWithParam<OutlineCase> {};

TEST_P(InBodyOutlineTest, BuildsTreeWithErrors) {
  const OutlineCase& c = GetParam();
  Parsed p(kDoctype + c.body_html);
  // Stops the case here when there is no body, before outline is handed a null node. The input is
  // streamed because the cases have no names of their own.
  ASSERT_NE(p.body(), nullptr) << c.body_html;
  EXPECT_EQ(outline(p.body()), c.body_outline) << c.body_html;
  EXPECT_EQ(p.parser_errors(), c.parser_errors) << c.body_html;
}

// To work out a count, add the tags that break a rule to the elements reported at the end. In
// "<li><ul></li>x" the ul hides the li from its end tag (1) and is itself left open (2), while the
// open li is exempt. In "<span><div>x</span>y" the end tag stops at the div and is dropped (1),
// then span and div are both open at the end (3).
INSTANTIATE_TEST_SUITE_P(
    Cases, InBodyOutlineTest,
    testing::Values(
        // A block container closes an open p, except across a button.
        OutlineCase{"<p>a<div>b", "body(p(\"a\"),div(\"b\"))", 1},
        OutlineCase{"<p><button><div>", "body(p(button(div)))", 2},
        OutlineCase{"<h1>a<h2>b</h2>", "body(h1(\"a\"),h2(\"b\"))", 1},
        OutlineCase{"<h1>a</h3>b", "body(h1(\"a\"),\"b\")", 1},
        OutlineCase{"<li>a<div><li>b", "body(li(\"a\",div),li(\"b\"))", 1},
        OutlineCase{"<dl><dd>a<dt>b</dl>", "body(dl(dd(\"a\"),dt(\"b\")))", 0},
        OutlineCase{"<li><ul></li>x", "body(li(ul(\"x\")))", 2},
        OutlineCase{"<a href=1>x<a href=2>y</a>", "body(a(\"x\"),a(\"y\"))", 1},
        OutlineCase{"<span><abbr>x</span>y", "body(span(abbr(\"x\")),\"y\")", 1},
        OutlineCase{"<span><div>x</span>y", "body(span(div(\"xy\")))", 3},
        OutlineCase{"<object><applet></object>x</applet>", "body(object(applet(\"x\")))", 2},
        OutlineCase{"<td>x<caption>y", "body(\"xy\")", 2},
        OutlineCase{"<ruby><rb>a<rt>b</ruby>", "body(ruby(rb(\"a\"),rt(\"b\")))", 0},
        OutlineCase{"<div><rtc>x</rtc></div>", "body(div(rtc(\"x\")))", 1},
        OutlineCase{"<p><b></p><param><img>", "body(p(b),param,b(img))", 2},
        OutlineCase{"<pre>\n\nx</pre><textarea>\ny</textarea><listing>\nz</listing>",
                    "body(pre(\"\nx\"),textarea(\"y\"),listing(\"z\"))", 0},
        OutlineCase{"<plaintext></plaintext><b>", "body(plaintext(\"</plaintext><b>\"))", 1},
        OutlineCase{"<xmp><b></xmp><iframe><i></iframe><noembed><u></noembed>",
                    "body(xmp(\"<b>\"),iframe(\"<i>\"),noembed(\"<u>\"))", 0},
        OutlineCase{"a<!--c-->b", "body(\"a\",<!--c-->,\"b\")", 0},
        OutlineCase{"<option>a<option>b<optgroup>c", "body(option(\"a\"),option(\"b\"),optgroup(\"c\"))",
                    0},
        // Unknown elements are matched by the names written in the input.
        OutlineCase{"<foo><bar></foo>x", "body(foo(bar),\"x\")", 1},
        OutlineCase{"<foo>a</bar>b", "body(foo(\"ab\"))", 2},
        OutlineCase{"<Foo>a</fOO>b", "body(Foo(\"a\"),\"b\")", 0},
        // Text collected in a form stays there when the form end tag closes it.
        OutlineCase{"<form>x</form>y", "body(form(\"x\"),\"y\")", 0},
        OutlineCase{"<form><div></form>x", "body(form(div(\"x\")))", 2},
        OutlineCase{"<form><form id=b></form>", "body(form)", 1},
        OutlineCase{"</form>x", "body(\"x\")", 1}));

TEST(InBodyTest, StrayParagraphEndTagMakesAnEmptyParagraph) {
  Parsed p(kDoctype + "ab</p>c");
  EXPECT_EQ(outline(p.body()), "body(\"ab\",p,\"c\")");
  EXPECT_EQ(p.parser_errors(), 1);
  const TansyNode* para = find_first(p.body(), TANSY_TAG_P);
  ASSERT_NE(para, nullptr);
  EXPECT_TRUE(has_flags(para, TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_CONVERTED_FROM_END_TAG));
  EXPECT_FALSE(has_flags(para, TANSY_INSERTION_IMPLICIT_END_TAG));
  // Made from the end tag and closed by it on reprocessing.
  EXPECT_EQ(para->v.element.start_pos.offset, kDoctype.size() + 2);
  // The end tag begins at 15 + 2 = 17. One token both opens and closes the paragraph, so start and
  // end share that offset.
  EXPECT_EQ(para->v.element.end_pos.offset, kDoctype.size() + 2);
  EXPECT_EQ(text_of(para->v.element.original_end_tag), "</p>");
  // No start tag was written, so this piece is empty and the source text is found only in
  // original_end_tag.
  EXPECT_EQ(para->v.element.original_tag.length, 0u);
}

TEST(InBodyTest, BrEndTagMakesABrAndClearsFramesetOk) {
  Parsed p(kDoctype + "</br><frameset>");
  // The outline is taken from the root to show that body kept its place beside head and no
  // frameset was added.
  EXPECT_EQ(outline(p.root()), "html(head,body(br))");
  const TansyNode* br = find_first(p.body(), TANSY_TAG_BR);
  ASSERT_NE(br, nullptr);
  EXPECT_TRUE(has_flags(br, TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_CONVERTED_FROM_END_TAG));
  EXPECT_EQ(br->v.element.attributes.length, 0u);
  EXPECT_EQ(p.parser_errors(), 2);  // </br>, and the frameset that may not replace the body
}

TEST(InBodyTest, FramesetReplacesTheBodyOnlyWhileFramesetOk) {
  // The mixed case shows that the type value is compared without regard to case. A hidden input
  // leaves frameset-ok set; the text input and the plain character below clear it.
  Parsed hidden(kDoctype + "<input type=HiDdEn><frameset>");
  EXPECT_EQ(hidden.body(), nullptr);
  EXPECT_NE(hidden.root_child(TANSY_TAG_FRAMESET), nullptr);
  Parsed text(kDoctype + "<input type=text><frameset>");
  EXPECT_EQ(outline(text.root()), "html(head,body(input))");
  Parsed chars(kDoctype + "x<frameset>");
  EXPECT_EQ(chars.root_child(TANSY_TAG_FRAMESET), nullptr);
}

TEST(InBodyTest, ImageBecomesImg) {
  Parsed p(kDoctype + "<image src=a>");
  const TansyNode* img = find_first(p.body(), TANSY_TAG_IMG);
  ASSERT_NE(img, nullptr);
  EXPECT_TRUE(has_flags(img, TANSY_INSERTION_FROM_IMAGE));
  EXPECT_EQ(attribute_value(img, "src"), "a");
  // The tag is renamed in the tree, but the source piece keeps the spelling the author of the page
  // used.
  EXPECT_EQ(text_of(img->v.element.original_tag), "<image src=a>");
  EXPECT_EQ(p.parser_errors(), 1);
  EXPECT_TRUE(find_all(p.body(), TANSY_TAG_IMAGE).empty());
}

TEST(InBodyTest, IsindexExpandsToAForm) {
  const std::string tag = "<isindex prompt=\"Q? \" action=/s size=4 name=n>";
  Parsed p(kDoctype + "<p>" + tag);
  // The new form closes the open p and becomes its sibling. The attributes are shared out: prompt
  // turns into the label's text, action goes to the form, size stays on the input, and the written
  // name=n gives way to name=isindex.
  EXPECT_EQ(outline(p.body()), "body(p,form(hr,label(\"Q? \",input),hr))");
  EXPECT_EQ(p.parser_errors(), 1);
  const TansyNode* form = find_first(p.body(), TANSY_TAG_FORM);
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->v.element.attributes.length, 1u);
  EXPECT_EQ(attribute_value(form, "action"), "/s");
  const TansyNode* input = find_first(p.body(), TANSY_TAG_INPUT);
  // Has to hold before data[0] and data[1] are read. The copied size comes first and the made-up
  // name last.
  ASSERT_EQ(input->v.element.attributes.length, 2u);
  const TansyAttribute* size = static_cast<const TansyAttribute*>(input->v.element.attributes.data[0]);
  const TansyAttribute* name = static_cast<const TansyAttribute*>(input->v.element.attributes.data[1]);
  EXPECT_STREQ(size->name, "size");
  EXPECT_STREQ(name->name, "name");
  EXPECT_STREQ(name->value, "isindex");
  EXPECT_EQ(text_of(name->original_value), "isindex");
  EXPECT_EQ(name->name_start.line, 0u);
  for (TansyTag t : {TANSY_TAG_FORM, TANSY_TAG_HR, TANSY_TAG_LABEL, TANSY_TAG_INPUT}) {
    // find_all is needed because the expansion makes two hr elements, and both must carry the
    // flags.
    for (const TansyNode* node : find_all(p.body(), t)) {
      EXPECT_TRUE(has_flags(node, TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_FROM_ISINDEX));
    }
  }
  // The prompt text starts at the isindex tag.
  const TansyNode* label = find_first(p.body(), TANSY_TAG_LABEL);
  const TansyNode* prompt = child(label, 0);
  EXPECT_EQ(prompt->type, TANSY_NODE_TEXT);
  EXPECT_EQ(prompt->v.text.start_pos.offset, kDoctype.size() + 3);
}

TEST(InBodyTest, IsindexDefaultsAndNesting) {
  Parsed plain(kDoctype + "<isindex>");
  const TansyNode* label = find_first(plain.body(), TANSY_TAG_LABEL);
  ASSERT_NE(label, nullptr);
  const char* text = child(label, 0)->v.text.text;
  // The trailing space is part of the default prompt and is counted in the 51.
  EXPECT_EQ(std::strlen(text), 51u);
  EXPECT_STREQ(text, "This is a searchable index. Enter search keywords: ");
  // Inside an open form it is dropped.
  Parsed nested(kDoctype + "<form><isindex>");
  EXPECT_EQ(outline(nested.body()), "body(form)");
  EXPECT_EQ(nested.parser_errors(), 2);  // isindex, and the form left open
  // An empty prompt leaves no text, and later whitespace stays whitespace.
  Parsed empty(kDoctype + "<isindex prompt=''> ");
  EXPECT_EQ(outline(empty.body()), "body(form(hr,label(input),hr),\" \")");
  EXPECT_EQ(child(empty.body(), 1)->type, TANSY_NODE_WHITESPACE);
}

TEST(InBodyTest, EndOfInputReportsElementsLeftOpen) {
  EXPECT_EQ(Parsed(kDoctype + "<div><span>").parser_errors(), 2);
  // The li start tag closes the p, so only the li is open at the end, and an open li is not
  // reported.
  EXPECT_EQ(Parsed(kDoctype + "<p>a<li>b").parser_errors(), 0);
}

TEST(InBodyTest, BodyEndTagRecordsItsPositionOnTheBody) {
  const std::string html = kDoctype + "<div>a</body>";
  Parsed p(html);
  // The open div is reported once, at the body end tag; reaching the end of input adds no second
  // error.
  EXPECT_EQ(p.parser_errors(), 1);
  const TansyNode* body = p.body();
  EXPECT_FALSE(has_flags(body, TANSY_INSERTION_IMPLICIT_END_TAG));
  // "<div>a" is 6 characters long, so the end tag starts at 15 + 6 = 21.
  EXPECT_EQ(body->v.element.end_pos.offset, html.find("</body>"));
  EXPECT_EQ(text_of(body->v.element.original_end_tag), "</body>");
  EXPECT_TRUE(has_flags(find_first(body, TANSY_TAG_DIV), TANSY_INSERTION_IMPLICIT_END_TAG));
}

TEST(InBodyTest, FormEndTagTakesTheFormOffTheStackDirectly) {
  Parsed p(kDoctype + "<form><div></form>x");
  const TansyNode* form = find_first(p.body(), TANSY_TAG_FORM);
  ASSERT_NE(form, nullptr);
  // The form leaves the stack from beneath the open div instead of being popped, so none of the
  // closing details are filled in: no flag, no end position, no end tag text.
  EXPECT_FALSE(has_flags(form, TANSY_INSERTION_IMPLICIT_END_TAG));
  EXPECT_EQ(form->v.element.end_pos.line, 0u);
  EXPECT_EQ(form->v.element.original_end_tag.length, 0u);
}

TEST(InBodyTest, FormEndTagAcrossATableForgetsTheForm) {
  // The table hides the form from the end tag, which is dropped; the form
  // pointer is gone all the same, so a later form may nest.
  Parsed p(kDoctype + "<form><table></form></table><form>");
  // The first form is still on the stack, so the second one lands inside it, after the table.
  EXPECT_EQ(outline(p.body()), "body(form(table,form))");
}

TEST(InBodyTest, FormsInsideTemplates) {
  // A template does not touch the form pointer: the outer form stays the one
  // a later end tag closes.
  Parsed nested(kDoctype + "<form><template><form></template></form>x");
  EXPECT_EQ(outline(nested.body()), "body(form(template(form)),\"x\")");
  // Inside a template the form end tag pops what was opened inside the form.
  Parsed popped(kDoctype + "<template><form><div></form>x</template>");
  // A template that comes before any body content is placed in the head, so the outline is taken
  // there. The one error is for the div still open at the form end tag.
  EXPECT_EQ(outline(popped.head()), "head(template(form(div),\"x\"))");
  EXPECT_EQ(popped.parser_errors(), 1);
}

TEST(InBodyTest, FramesetReplacingTheBodyRenumbersItsSiblings) {
  Parsed p(kDoctype + "</body><!--c--><frameset>");
  EXPECT_EQ(outline(p.root()), "html(head,<!--c-->,frameset)");
  // The children start as head 0, body 1, comment 2. Removing the body must move the comment down
  // to 1 before the frameset is appended as 2; a stale index would show up here.
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(child(p.root(), i)->index_within_parent, i);
}

TEST(InBodyTest, RepeatedHtmlAndBodyStartTagsMergeAttributes) {
  Parsed p(kDoctype + "<html id=a><body class=c><html id=b lang=l><body class=d title=t>");
  // The first value written for an attribute wins, so id stays "a"; only names not yet present,
  // such as lang and title, are added.
  EXPECT_EQ(attribute_value(p.root(), "id"), "a");
  EXPECT_EQ(attribute_value(p.root(), "lang"), "l");
  EXPECT_EQ(attribute_value(p.body(), "class"), "c");
  EXPECT_EQ(attribute_value(p.body(), "title"), "t");
  EXPECT_EQ(p.parser_errors(), 2);
  // Inside a template both are dropped.
  Parsed in_template(kDoctype + "<body><template><html id=x><body id=y></template>");
  EXPECT_EQ(attribute_value(in_template.root(), "id"), "<none>");
  EXPECT_EQ(attribute_value(in_template.body(), "id"), "<none>");
  EXPECT_EQ(in_template.parser_errors(), 2);
}

TEST(InBodyTest, TableClosesAParagraphOutsideQuirksMode) {
  EXPECT_EQ(outline(Parsed(kDoctype + "<p><table>").body()), "body(p,table)");
  // Without a doctype the document is in quirks mode, and the table stays inside the p.
  EXPECT_EQ(outline(Parsed("<p><table>").body()), "body(p(table))");
}

TEST(InBodyTest, SelfClosingFlag) {
  Parsed p(kDoctype + "<svg/><br/><div/>");
  // The svg is closed by its own slash; if it stayed open, br and div would not be its siblings.
  EXPECT_EQ(outline(p.body()), "body(svg,br,div)");
  // Only the div leaves its self-closing flag unacknowledged.
  EXPECT_EQ(p.count_errors(TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG), 1);
  const TansyNode* svg = find_first(p.body(), TANSY_TAG_SVG);
  EXPECT_EQ(svg->v.element.tag_namespace, TANSY_NAMESPACE_SVG);
}

TEST(InBodyTest, NullCharacterIsDropped) {
  // The length of 3 is needed because a string built from the bare literal would end at the NUL
  // and lose the b.
  Parsed p(kDoctype + std::string("a\0b", 3));
  EXPECT_EQ(outline(p.body()), "body(\"ab\")");
  EXPECT_EQ(p.parser_errors(), 1);
}

TEST(InBodyTest, ElementsCarryTheirTokenPositions) {
  Parsed p(kDoctype + "<div>\n  <span>x</span></div>");
  const TansyNode* span = find_first(p.body(), TANSY_TAG_SPAN);
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->v.element.start_pos.line, 2u);
  // Columns count from 1, so two spaces of indent put the span at column 3. Its tag fills columns
  // 3 to 8 and the x column 9, hence the end position of 10 below.
  EXPECT_EQ(span->v.element.start_pos.column, 3u);
  EXPECT_EQ(text_of(span->v.element.original_tag), "<span>");
  EXPECT_EQ(text_of(span->v.element.original_end_tag), "</span>");
  EXPECT_EQ(span->v.element.end_pos.column, 10u);
}

TEST(InBodyTest, StopOnFirstErrorEndsAfterTheFirstFailingToken) {
  TansyOptions options = kTansyDefaultOptions;
  // Starting from the defaults keeps the allocator hooks set; only this one option differs.
  options.stop_on_first_error = true;
  // The only error here is the open i at the end of input, by which time the i is already in the
  // tree.
  Parsed clean(kDoctype + "<b>x</b><i>y", options);
  EXPECT_NE(find_first(clean.body(), TANSY_TAG_I), nullptr);
  // The stray p end tag is the first error, so parsing stops before the i start tag is handled.
  Parsed stray(kDoctype + "<b>x</p><i>y", options);
  EXPECT_EQ(find_first(stray.body(), TANSY_TAG_I), nullptr);
}

}  // namespace
