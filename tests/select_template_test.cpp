// Select, template and the modes after the body: pending text inside
// template contents, how select elements are closed, and the html end tag's
// position and text.
#include <gtest/gtest.h>
#include <tansy/tansy.h>

#include <string>

#include "tree_builder_test_helpers.h"

namespace {

using tansy_test::child;
using tansy_test::child_count;
using tansy_test::Parsed;
using tansy_test::tag_of;
using tansy_test::text_of;

// Works by position: the html element's first child is the head and its second the body, which
// holds while no comment or whitespace node lands between them. In a frameset document index 1 is
// the frameset, so the Frameset test reads that child directly.
TansyNode* head_of(const Parsed& p) { return child(p.output()->root, 0); }
TansyNode* body_of(const Parsed& p) { return child(p.output()->root, 1); }

// In each case a run of characters is followed by a table part that is legal in template contents.
// The run must be flushed as a single node before the element is inserted, so the template ends up
// with exactly two children: the text at index 0 and the element at index 1.
TEST(TemplateText, PendingTextBecomesOneNodeBeforeTableParts) {
  struct Case {
    const char* contents;
    TansyNodeType text_type;
    const char* text;
    TansyTag next;
  } cases[] = {
      {"ab<tr>", TANSY_NODE_TEXT, "ab", TANSY_TAG_TR},
      {" \n<td>", TANSY_NODE_WHITESPACE, " \n", TANSY_TAG_TD},
      {"a b<caption>", TANSY_NODE_TEXT, "a b", TANSY_TAG_CAPTION},
      {"x<col>", TANSY_NODE_TEXT, "x", TANSY_TAG_COL},
  };
  // The size of this prefix is the expected text offset: 15 bytes of doctype plus 10 of template
  // tag puts the first character at offset 25.
  const std::string prefix = "<!DOCTYPE html><template>";
  for (const Case& c : cases) {
    Parsed p(prefix + c.contents + "</template>");
    // The markup has no head tag, so the template start tag makes the parser create the head and
    // put the template inside it.
    TansyNode* tmpl = child(head_of(p), 0);
    // The ASSERT checks guard the reads below them. A failure returns from the whole test, so
    // later cases in the table are not run either.
    ASSERT_NE(tmpl, nullptr) << c.contents;
    ASSERT_EQ(tmpl->type, TANSY_NODE_TEMPLATE) << c.contents;
    ASSERT_EQ(child_count(tmpl), 2u) << c.contents;
    TansyNode* text = child(tmpl, 0);
    EXPECT_EQ(text->type, c.text_type) << c.contents;
    EXPECT_STREQ(text->v.text.text, c.text) << c.contents;
    // The decoded text and the slice of the input are checked separately, because a node could
    // have the right characters while pointing at the wrong source span.
    EXPECT_EQ(text_of(text->v.text.original_text), c.text) << c.contents;
    EXPECT_EQ(text->v.text.start_pos.offset, prefix.size()) << c.contents;
    EXPECT_EQ(text->parent, tmpl);
    TansyNode* next = child(tmpl, 1);
    EXPECT_EQ(tag_of(next), c.next) << c.contents;
    EXPECT_EQ(next->index_within_parent, 1u);
    // No implied tbody, tr or colgroup inside template contents.
    EXPECT_FALSE(next->parse_flags & TANSY_INSERTION_IMPLIED) << c.contents;
  }
}

// Text directly in a table would be moved in front of it. Here the open template takes the text,
// so the body keeps the table as its one child; a fostered node would make the count 2.
TEST(TemplateText, TextInATemplateInsideATableIsNotFosterParented) {
  Parsed p("<!DOCTYPE html><table><template>x y</template></table>");
  TansyNode* body = body_of(p);
  ASSERT_EQ(child_count(body), 1u);
  TansyNode* tmpl = child(child(body, 0), 0);
  ASSERT_NE(tmpl, nullptr);
  EXPECT_EQ(tmpl->type, TANSY_NODE_TEMPLATE);
  ASSERT_EQ(child_count(tmpl), 1u);
  EXPECT_STREQ(child(tmpl, 0)->v.text.text, "x y");
}

TEST(TemplateEnd, EndOfInputClosesAnOpenTemplateWithAnError) {
  Parsed p("<!DOCTYPE html><template><div>a");
  TansyNode* tmpl = child(head_of(p), 0);
  ASSERT_NE(tmpl, nullptr);
  // The template was closed by the end of input and not by a tag, which this flag records.
  EXPECT_TRUE(tmpl->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
  EXPECT_EQ(tag_of(child(tmpl, 0)), TANSY_TAG_DIV);
  // A lower bound is enough here: the test needs the unclosed template to be reported but does not
  // pin how many errors the end of input produces.
  EXPECT_GE(p.count_errors(TANSY_ERR_PARSER), 1);
  // The parse went on past the template: a body was created.
  EXPECT_EQ(tag_of(body_of(p)), TANSY_TAG_BODY);
}

// The input start tag first closes the open option and select and is then handled again in the
// body, which makes it a sibling of the select. The later select end tag finds nothing open to
// close and adds no node.
TEST(SelectClosing, InputClosesTheSelectAndIsInsertedAfterIt) {
  const std::string head = "<!DOCTYPE html><select><option>a";
  Parsed p(head + "<input></select>");
  TansyNode* body = body_of(p);
  ASSERT_EQ(child_count(body), 2u);
  TansyNode* select = child(body, 0);
  ASSERT_EQ(tag_of(select), TANSY_TAG_SELECT);
  EXPECT_TRUE(select->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
  // An implicitly closed element ends where the token that closed it begins: 15 + 8 + 8 + 1 = 32,
  // the offset of the input tag.
  EXPECT_EQ(select->v.element.end_pos.offset, head.size());
  EXPECT_EQ(tag_of(child(body, 1)), TANSY_TAG_INPUT);
  EXPECT_EQ(child(body, 1)->index_within_parent, 1u);
}

// The td tag has to close the select and the first cell before it opens a new cell. If it were
// ignored inside the select, the row would have one cell and "b" would be option text.
TEST(SelectInTable, CellStartTagClosesTheSelect) {
  Parsed p("<!DOCTYPE html><table><tr><td><select><option>a<td>b</table>");
  // The path is body, table, implied tbody, tr.
  TansyNode* tr = child(child(child(body_of(p), 0), 0), 0);
  ASSERT_EQ(tag_of(tr), TANSY_TAG_TR);
  ASSERT_EQ(child_count(tr), 2u);
  EXPECT_EQ(tag_of(child(child(tr, 0), 0)), TANSY_TAG_SELECT);
  EXPECT_STREQ(child(child(tr, 1), 0)->v.text.text, "b");
}

// The space inside the end tag shows that the recorded text is the raw source slice and not a
// rebuilt tag. The tag starts at 15 + 6 + 7 = 28, which is the expected end offset.
TEST(AfterBody, HtmlEndTagRecordsItsPositionAndText) {
  const std::string head = "<!DOCTYPE html><body></body>";
  Parsed p(head + "</html ><!--c-->");
  TansyNode* html = p.output()->root;
  EXPECT_EQ(html->v.element.end_pos.offset, head.size());
  EXPECT_EQ(text_of(html->v.element.original_end_tag), "</html >");
  EXPECT_FALSE(html->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
  // After the html end tag a comment belongs to the document, next to the html element. The count
  // of 2 also shows that the doctype takes up no child slot.
  ASSERT_EQ(child_count(p.output()->document), 2u);
  TansyNode* comment = child(p.output()->document, 1);
  EXPECT_EQ(comment->type, TANSY_NODE_COMMENT);
  EXPECT_EQ(comment->index_within_parent, 1u);
  EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), 0);
}

// Counterpart of the test above: without an html end tag the comment becomes the last child of
// html, at index 2 after the head and the body.
TEST(AfterBody, CommentAfterBodyEndTagGoesToTheHtmlElement) {
  Parsed p("<!DOCTYPE html><body></body><!--c-->");
  TansyNode* html = p.output()->root;
  ASSERT_EQ(child_count(html), 3u);
  EXPECT_EQ(child(html, 2)->type, TANSY_NODE_COMMENT);
  EXPECT_EQ(child(html, 2)->parent, html);
}

// The "x" leaves no node and costs one parser error, so the outer frameset holds just the frame
// and the nested frameset. The slash on the frame tag must be acknowledged, or it would add an
// error of its own kind.
TEST(Frameset, FramesAreAcknowledgedAndTextIsDropped) {
  const std::string head = "<!DOCTYPE html><frameset><frame/>x<frameset></frameset></frameset>";
  Parsed p(head + "</html><!--c-->");
  TansyNode* frameset = child(p.output()->root, 1);
  ASSERT_EQ(tag_of(frameset), TANSY_TAG_FRAMESET);
  ASSERT_EQ(child_count(frameset), 2u);
  EXPECT_EQ(tag_of(child(frameset, 0)), TANSY_TAG_FRAME);
  EXPECT_EQ(tag_of(child(frameset, 1)), TANSY_TAG_FRAMESET);
  EXPECT_EQ(p.count_errors(TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG), 0);
  EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), 1);  // the text
  EXPECT_EQ(p.output()->root->v.element.end_pos.offset, head.size());
  EXPECT_EQ(child(p.output()->document, 1)->type, TANSY_NODE_COMMENT);
}

// Where a parse that stops on the first error ends shows which rules report
// their error: the count is the number of parser errors up to the stop, and
// the "<!doctype x>" at the end is reported in every mode reached here.
TEST(SelectTemplateClosingResults, StopOnFirstErrorEndsWhereTheRulesReportAnError) {
  // The expected 1 has two sources. After valid markup it is the final doctype; after a faulty tag
  // it is that tag, and the doctype is not reached. A rule that records its error without
  // reporting it lets the parse run on to the doctype and gives 2, while one that reports failure
  // without recording an error gives 0.
  struct Case {
    const char* html;
    int errors;
  } cases[] = {
      {"<select><option><option><optgroup></optgroup><!doctype x>", 1},
      {"<select><select><!doctype x>", 1},
      {"<select><input><!doctype x>", 1},
      {"<select><div><!doctype x>", 1},
      {"<select></optgroup><!doctype x>", 1},
      {"<select></select></select><!doctype x>", 1},
      {"<table><tr><td><select><td><!doctype x>", 1},
      {"<table><tr><td><select></tr><!doctype x>", 1},
      {"<table><tr><td><select></tbody><!doctype x>", 1},
      {"<template><div></div></template><!doctype x>", 1},
      {"<template><tr></tr></template><!doctype x>", 1},
      {"<template></p><!doctype x>", 1},
      {"<template><!doctype x>", 1},
      {"<body></body>x<!doctype x>", 1},
      {"<body></body><!--c--></html><!doctype x>", 1},
      {"<body></body></html>x<!doctype x>", 1},
      {"<frameset>x<!doctype x>", 1},
      {"<frameset><frame><frameset></frameset></frameset><!doctype x>", 1},
      {"<frameset></frameset><p><!doctype x>", 1},
      {"<frameset></frameset></p><!doctype x>", 1},
      {"<frameset></frameset></html><!doctype x>", 1},
      {"<frameset></frameset></html><p><!doctype x>", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tansy_test::parser_errors_at_stop(std::string("<!DOCTYPE html>") + c.html),
              c.errors)
        << c.html;
  }
  // The end of input inside a frameset reports its error.
  EXPECT_EQ(tansy_test::parser_errors_at_stop("<!DOCTYPE html><frameset>"), 1);
}

}  // namespace
