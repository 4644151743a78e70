// Table insertion modes: where foster-parented nodes end up (parent, index,
// sibling renumbering), the text runs collected inside tables, and the flags
// and positions of implied table elements.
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

// The body is the second child of html, after the head that the parser creates even when the
// markup has no head tag.
TansyNode* body_of(const Parsed& p) { return child(p.output()->root, 1); }

// Every child records its parent and its own index.
void expect_consistent_children(TansyNode* parent) {
  // Foster parenting inserts into the middle of a child list, so the siblings after the new node
  // must have their stored index moved up. A skipped update shows here as an index that differs
  // from the loop position.
  for (uint32_t i = 0; i < child_count(parent); ++i) {
    TansyNode* c = child(parent, i);
    EXPECT_EQ(c->parent, parent) << "child " << i;
    EXPECT_EQ(c->index_within_parent, i) << "child " << i;
  }
}

// The characters are collected while the table is open and then moved to the table's parent, just
// before the table. The div therefore gets the text at index 0 and the table at index 1.
TEST(FosterParenting, TextGoesInFrontOfTheTableWithItsOwnSpanAndNoError) {
  const std::string prefix = "<!DOCTYPE html><div><table>";
  Parsed p(prefix + "ab<tr><td>c</table></div>");
  TansyNode* div = child(body_of(p), 0);
  ASSERT_EQ(tag_of(div), TANSY_TAG_DIV);
  ASSERT_EQ(child_count(div), 2u);
  expect_consistent_children(div);

  TansyNode* text = child(div, 0);
  EXPECT_EQ(text->type, TANSY_NODE_TEXT);
  EXPECT_STREQ(text->v.text.text, "ab");
  EXPECT_EQ(text_of(text->v.text.original_text), "ab");
  EXPECT_EQ(text->v.text.start_pos.offset, prefix.size());
  EXPECT_EQ(text->v.text.start_pos.line, 1u);
  EXPECT_EQ(text->v.text.start_pos.column, prefix.size() + 1);
  EXPECT_EQ(text->parse_flags, TANSY_INSERTION_NORMAL);

  EXPECT_EQ(tag_of(child(div, 1)), TANSY_TAG_TABLE);
  EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), 0);
}

// A run is fostered when it holds something other than whitespace. This one stays where it was
// written, as the table's first child, ahead of the tbody implied by the tr.
TEST(FosterParenting, WhitespaceOnlyRunStaysInsideTheTable) {
  Parsed p("<!DOCTYPE html><table> \n\t<tr></table>");
  TansyNode* table = child(body_of(p), 0);
  ASSERT_EQ(tag_of(table), TANSY_TAG_TABLE);
  ASSERT_EQ(child_count(table), 2u);
  TansyNode* ws = child(table, 0);
  EXPECT_EQ(ws->type, TANSY_NODE_WHITESPACE);
  EXPECT_STREQ(ws->v.text.text, " \n\t");
  EXPECT_EQ(tag_of(child(table, 1)), TANSY_TAG_TBODY);
  expect_consistent_children(table);
}

// The table starts at index 1 after the paragraph. The span takes index 1 and pushes it to 2, then
// the i element takes index 2 and pushes it to 3, so fostered elements keep their source order.
TEST(FosterParenting, ElementInsertedBeforeTableRenumbersTheTable) {
  Parsed p("<!DOCTYPE html><p>a</p><table><tr><td>1</td></tr><span>s</span><i>t</i></table>");
  TansyNode* body = body_of(p);
  ASSERT_EQ(child_count(body), 4u);
  EXPECT_EQ(tag_of(child(body, 0)), TANSY_TAG_P);
  EXPECT_EQ(tag_of(child(body, 1)), TANSY_TAG_SPAN);
  EXPECT_EQ(tag_of(child(body, 2)), TANSY_TAG_I);
  EXPECT_EQ(tag_of(child(body, 3)), TANSY_TAG_TABLE);
  expect_consistent_children(body);
  // The span's text went into the span, not in front of the table.
  TansyNode* span_text = child(child(body, 1), 0);
  ASSERT_NE(span_text, nullptr);
  EXPECT_STREQ(span_text->v.text.text, "s");
  EXPECT_EQ(span_text->parent, child(body, 1));
}

// The b element is still open for formatting when its paragraph ends, so the "y" inside the table
// makes the parser create it again. Both the clone and its text must go in front of the table,
// which leaves the table empty and the body with p, b and table.
TEST(FosterParenting, ReconstructedFormattingElementIsFosterParented) {
  Parsed p("<!DOCTYPE html><p><b>x</p><table>y</table>");
  TansyNode* body = body_of(p);
  ASSERT_EQ(child_count(body), 3u);
  expect_consistent_children(body);
  TansyNode* clone = child(body, 1);
  ASSERT_EQ(tag_of(clone), TANSY_TAG_B);
  // These flags tell the clone apart from an element that came from a tag in the source.
  EXPECT_TRUE(clone->parse_flags & TANSY_INSERTION_BY_PARSER);
  EXPECT_TRUE(clone->parse_flags & TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT);
  ASSERT_EQ(child_count(clone), 1u);
  EXPECT_STREQ(child(clone, 0)->v.text.text, "y");
  EXPECT_EQ(tag_of(child(body, 2)), TANSY_TAG_TABLE);
  EXPECT_EQ(child_count(child(body, 2)), 0u);
}

// The template was opened after the table and so lies above it on the stack of open elements. That
// makes it the foster parent: "x" is appended after the tr inside the template and is not placed
// before the table.
TEST(FosterParenting, TemplateAboveTheLastTableReceivesTheNode) {
  Parsed p("<!DOCTYPE html><table><template><tr>x");
  TansyNode* table = child(body_of(p), 0);
  ASSERT_EQ(tag_of(table), TANSY_TAG_TABLE);
  TansyNode* tmpl = child(table, 0);
  ASSERT_NE(tmpl, nullptr);
  EXPECT_EQ(tmpl->type, TANSY_NODE_TEMPLATE);
  ASSERT_EQ(child_count(tmpl), 2u);
  EXPECT_EQ(tag_of(child(tmpl, 0)), TANSY_TAG_TR);
  TansyNode* text = child(tmpl, 1);
  EXPECT_EQ(text->type, TANSY_NODE_TEXT);
  EXPECT_STREQ(text->v.text.text, "x");
  expect_consistent_children(tmpl);
  // A second body child would mean that the text had escaped in front of the table.
  EXPECT_EQ(child_count(body_of(p)), 1u);
}

// An implied element has no source text of its own, so it takes the start position of the token
// that caused it and an empty original tag. The tbody starts at 15 + 7 = 22, the same offset as
// the tr tag.
TEST(ImpliedTableElements, CarryParserFlagsAndThePositionOfTheirToken) {
  const std::string prefix = "<!DOCTYPE html><table>";
  Parsed p(prefix + "<tr><td>a</td></tr></table><table><col></table>");
  TansyNode* table = child(body_of(p), 0);
  TansyNode* tbody = child(table, 0);
  ASSERT_EQ(tag_of(tbody), TANSY_TAG_TBODY);
  EXPECT_EQ(tbody->parse_flags & (TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_IMPLIED),
            TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_IMPLIED);
  EXPECT_EQ(tbody->v.element.start_pos.offset, prefix.size());
  EXPECT_EQ(tbody->v.element.original_tag.length, 0u);
  TansyNode* tr = child(tbody, 0);
  ASSERT_EQ(tag_of(tr), TANSY_TAG_TR);
  // The tr was written in the source, so it must not inherit the implied flag from the tbody
  // created for it.
  EXPECT_EQ(tr->parse_flags & TANSY_INSERTION_IMPLIED, 0);
  EXPECT_EQ(text_of(tr->v.element.original_tag), "<tr>");

  // The second table checks the same for columns: a col directly in a table brings its own
  // colgroup.
  TansyNode* colgroup = child(child(body_of(p), 1), 0);
  ASSERT_EQ(tag_of(colgroup), TANSY_TAG_COLGROUP);
  EXPECT_TRUE(colgroup->parse_flags & TANSY_INSERTION_IMPLIED);
  EXPECT_EQ(tag_of(child(colgroup, 0)), TANSY_TAG_COL);
  EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), 0);

  // A tr directly in a table implies its tbody without an error, as the count of 0 above shows. A
  // td directly in a tbody also gets its implied row, but that costs one error.
  Parsed cell("<!DOCTYPE html><table><tbody><td>a</table>");
  TansyNode* implied_tr = child(child(child(body_of(cell), 0), 0), 0);
  ASSERT_EQ(tag_of(implied_tr), TANSY_TAG_TR);
  EXPECT_TRUE(implied_tr->parse_flags & TANSY_INSERTION_IMPLIED);
  EXPECT_EQ(cell.count_errors(TANSY_ERR_PARSER), 1);
}

// The type is matched without regard to case, so HIDDEN keeps the first input in the table while
// the text input is fostered in front of it.
TEST(TableFormControls, HiddenInputAndFormStayInsideTheTable) {
  Parsed p("<!DOCTYPE html><table><input type='HIDDEN'/><input type=text><form><form></table>");
  TansyNode* body = body_of(p);
  ASSERT_EQ(child_count(body), 2u);
  EXPECT_EQ(tag_of(child(body, 0)), TANSY_TAG_INPUT);  // the text input, fostered
  TansyNode* table = child(body, 1);
  ASSERT_EQ(tag_of(table), TANSY_TAG_TABLE);
  ASSERT_EQ(child_count(table), 2u);
  EXPECT_EQ(tag_of(child(table, 0)), TANSY_TAG_INPUT);
  TansyNode* form = child(table, 1);
  EXPECT_EQ(tag_of(form), TANSY_TAG_FORM);
  // The form is closed as soon as it is inserted, so it holds no children. The second form tag is
  // dropped because a form is already set, which keeps the table at two children.
  EXPECT_EQ(child_count(form), 0u);
  expect_consistent_children(table);
  // hidden input, text input, first form, second form.
  EXPECT_EQ(p.count_errors(TANSY_ERR_PARSER), 4);
  EXPECT_EQ(p.count_errors(TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG), 0);
}

// The two cells end in different ways. The first is cut off by the next td tag and ends where that
// tag starts, at 15 + 7 + 4 + 4 + 1 = 31; the second has its own end tag and records its text.
TEST(TableCells, CellEndPositionsComeFromTheClosingTokens) {
  const std::string head = "<!DOCTYPE html><table><tr><td>a";
  Parsed p(head + "<td>b</td></table>");
  TansyNode* tr = child(child(child(body_of(p), 0), 0), 0);
  ASSERT_EQ(tag_of(tr), TANSY_TAG_TR);
  ASSERT_EQ(child_count(tr), 2u);
  TansyNode* first = child(tr, 0);
  // Closed by the next td start tag.
  EXPECT_TRUE(first->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
  EXPECT_EQ(first->v.element.end_pos.offset, head.size());
  TansyNode* second = child(tr, 1);
  EXPECT_FALSE(second->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
  EXPECT_EQ(text_of(second->v.element.original_end_tag), "</td>");
}

// Whether each rule reports its error to the driver decides where a parse
// that stops on the first error ends: the count is the number of parser
// errors recorded up to the stop ("<!doctype x>" at the end is reported in
// any of these modes, so a rule that wrongly reports nothing lets it in).
TEST(TableResults, StopOnFirstErrorEndsWhereTheRulesReportAnError) {
  // A count of 2 means that the parse went on after the first error: a div in a table is recorded
  // as misplaced, but the in-body rules then accept it, so the final doctype adds the second. A
  // count of 1 is either a rule that stopped the parse or, after markup that reports nothing such
  // as fostered text, the doctype itself.
  struct Case {
    const char* html;
    int errors;
  } cases[] = {
      // Misplaced content goes through the in-body rules, whose result counts.
      {"<table><div><!doctype x>", 2},
      {"<table><tr><span><!doctype x>", 2},
      {"<table><table><!doctype x>", 1},
      {"<table><form><!doctype x>", 1},
      {"<table><form><form><!doctype x>", 1},
      {"<table><input type=HIDDEN><!doctype x>", 1},
      {"<table>x y</table><!doctype x>", 1},
      {"<table><caption><b></caption><!doctype x>", 1},
      {"<table><caption></caption><!doctype x>", 1},
      // The caption closes without an error; the td then reports one in table body.
      {"<table><caption><td><!doctype x>", 1},
      {"<table><caption></col><!doctype x>", 1},
      {"<table><colgroup></colgroup><!doctype x>", 1},
      {"<table><colgroup></col><!doctype x>", 1},
      {"<table><colgroup><template></template></colgroup><!doctype x>", 1},
      {"<table><tbody><td><!doctype x>", 1},
      {"<table><thead><tr></tbody><!doctype x>", 1},
      {"<table><tr><td></td></td><!doctype x>", 1},
      {"<table><tr><td><b></td><!doctype x>", 1},
      {"<table><tr><td></table><!doctype x>", 1},
      {"<table><tr><td><th><!doctype x>", 1},
  };
  // The valid doctype put in front keeps the start of the document from adding an error of its own
  // to the counts.
  for (const Case& c : cases) {
    EXPECT_EQ(tansy_test::parser_errors_at_stop(std::string("<!DOCTYPE html>") + c.html),
              c.errors)
        << c.html;
  }
}

}  // namespace
