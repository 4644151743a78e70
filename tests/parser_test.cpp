// What the tree dump cannot show: parse flags, positions and spans, sibling
// indexes, the stop-on-first-error option and fragment set-up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "parser/parser.h"
#include "counting_allocator.h"

namespace {

struct FragmentContext {
  TansyTag tag;
  TansyNamespaceEnum ns = TANSY_NAMESPACE_HTML;
};

// One parse through counting hooks; the destructor releases the output and
// checks that every block came back.
class Parse {
 public:
  explicit Parse(std::string input, bool stop_on_first_error = false,
                 FragmentContext context = {TANSY_TAG_LAST})
      : input_(std::move(input)) {
    options_ = kTansyDefaultOptions;
    counter_.install(&options_);
    options_.stop_on_first_error = stop_on_first_error;
    options_.fragment_context = context.tag;
    options_.fragment_namespace = context.ns;
    output_ = tansy_parse_with_options(&options_, input_.data(), input_.size());
  }
  Parse(const Parse&) = delete;
  Parse& operator=(const Parse&) = delete;
  ~Parse() {
    tansy_destroy_output(&options_, output_);
    EXPECT_EQ(counter_.live, 0) << "blocks not released after parsing: " << input_;
  }

  const TansyOutput* output() const { return output_; }
  const TansyNode* document() const { return output_->document; }
  const TansyNode* root() const { return output_->root; }
  const char* input() const { return input_.data(); }

  // The nth element (from 0, in document order) with this tag, or null.
  const TansyNode* element(TansyTag tag, int nth = 0) const {
    for (const TansyNode* node : preorder()) {
      if (tansy::is_element(node) && node->v.element.tag == tag && nth-- == 0) return node;
    }
    return nullptr;
  }

  std::vector<const TansyNode*> preorder() const {
    std::vector<const TansyNode*> order, pending{output_->document};
    while (!pending.empty()) {
      const TansyNode* node = pending.back();
      pending.pop_back();
      order.push_back(node);
      const TansyVector* children = children_of(node);
      if (!children) continue;
      for (uint32_t i = children->length; i-- > 0;) {
        pending.push_back(static_cast<const TansyNode*>(children->data[i]));
      }
    }
    return order;
  }

  std::string dump() const {
    TansyParser parser = {};
    parser._options = &options_;
    TansyStringBuffer buffer;
    tansy_string_buffer_init(&parser, &buffer);
    tansy::dump_tree(&parser, output_, options_.fragment_context != TANSY_TAG_LAST, &buffer);
    std::string text(buffer.data, buffer.length);
    tansy_string_buffer_destroy(&parser, &buffer);
    return text;
  }

  std::vector<TansyErrorType> error_types() const {
    std::vector<TansyErrorType> types;
    for (uint32_t i = 0; i < output_->errors.length; ++i) {
      types.push_back(static_cast<const TansyError*>(output_->errors.data[i])->type);
    }
    return types;
  }

  static const TansyVector* children_of(const TansyNode* node) {
    if (node->type == TANSY_NODE_DOCUMENT) return &node->v.document.children;
    if (tansy::is_element(node)) return &node->v.element.children;
    return nullptr;
  }

 private:
  std::string input_;
  tansy_test::BlockCounter counter_;
  TansyOptions options_;
  TansyOutput* output_;
};

const TansyNode* child(const TansyNode* node, uint32_t index) {
  const TansyVector* children = Parse::children_of(node);
  if (!children || index >= children->length) return nullptr;
  return static_cast<const TansyNode*>(children->data[index]);
}

uint32_t child_count(const TansyNode* node) {
  const TansyVector* children = Parse::children_of(node);
  return children ? children->length : 0;
}

std::string piece(TansyStringPiece p) { return p.data ? std::string(p.data, p.length) : ""; }

::testing::AssertionResult position_is(TansySourcePosition pos, uint32_t line, uint32_t column,
                                       uint32_t offset) {
  if (pos.line == line && pos.column == column && pos.offset == offset) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "position is " << pos.line << ":" << pos.column << " @"
                                       << pos.offset << ", expected " << line << ":" << column
                                       << " @" << offset;
}

// ---------------------------------------------------------------------------
// Documents and parse flags
// ---------------------------------------------------------------------------

constexpr unsigned kImpliedAndClosed =
    TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_IMPLIED | TANSY_INSERTION_IMPLICIT_END_TAG;

TEST(ParserTest, EmptyInputYieldsImpliedHtmlHeadAndBody) {
  Parse p("");
  const TansyNode* doc = p.document();
  EXPECT_EQ(doc->type, TANSY_NODE_DOCUMENT);
  EXPECT_EQ(doc->parent, nullptr);
  EXPECT_EQ(doc->index_within_parent, static_cast<size_t>(-1));
  EXPECT_EQ(doc->parse_flags, TANSY_INSERTION_BY_PARSER);
  EXPECT_FALSE(doc->v.document.has_doctype);
  EXPECT_EQ(doc->v.document.doc_type_quirks_mode, TANSY_DOCTYPE_QUIRKS);
  for (const char* s : {doc->v.document.name, doc->v.document.public_identifier,
                        doc->v.document.system_identifier}) {
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
  }
  ASSERT_EQ(child_count(doc), 1u);
  const TansyNode* html = child(doc, 0);
  EXPECT_EQ(html, p.root());
  ASSERT_EQ(child_count(html), 2u);
  for (const TansyNode* node : {html, child(html, 0), child(html, 1)}) {
    EXPECT_EQ(node->parse_flags, kImpliedAndClosed) << kTansyTagNames[node->v.element.tag];
    EXPECT_EQ(node->v.element.original_tag.data, nullptr);
    EXPECT_TRUE(position_is(node->v.element.start_pos, 1, 1, 0));
    EXPECT_TRUE(position_is(node->v.element.end_pos, 1, 1, 0));
  }
  EXPECT_EQ(child(html, 0)->v.element.tag, TANSY_TAG_HEAD);
  EXPECT_EQ(child(html, 1)->v.element.tag, TANSY_TAG_BODY);
}

struct FlagCase {
  const char* input;
  TansyTag tag;
  int nth;
  unsigned must_have;
  unsigned must_not_have;
};

void check_flags(const FlagCase& c) {
  Parse p(c.input);
  const TansyNode* node = p.element(c.tag, c.nth);
  ASSERT_NE(node, nullptr) << c.input << ": no " << kTansyTagNames[c.tag] << " #" << c.nth;
  unsigned flags = node->parse_flags;
  EXPECT_EQ(flags & c.must_have, c.must_have)
      << c.input << ": " << kTansyTagNames[c.tag] << " #" << c.nth << " has flags " << flags;
  EXPECT_EQ(flags & c.must_not_have, 0u)
      << c.input << ": " << kTansyTagNames[c.tag] << " #" << c.nth << " has flags " << flags;
}

TEST(ParserTest, ParseFlagsRecordHowElementsWereMadeAndClosed) {
  constexpr unsigned kByParser = TANSY_INSERTION_BY_PARSER;
  constexpr unsigned kImplicit = TANSY_INSERTION_IMPLICIT_END_TAG;
  constexpr unsigned kImplied = TANSY_INSERTION_IMPLIED;
  const FlagCase cases[] = {
      // Written and closed by its own end tag: no bits at all.
      {"<!DOCTYPE html><div></div>", TANSY_TAG_DIV, 0, 0, ~0u},
      // Still open at the end of input.
      {"<!DOCTYPE html><p>x", TANSY_TAG_P, 0, kImplicit, kByParser},
      // A void element is popped while its own start tag is in hand.
      {"<!DOCTYPE html><br>", TANSY_TAG_BR, 0, kImplicit, kByParser},
      // Closed by the end tag of an enclosing element.
      {"<!DOCTYPE html><div><span></div>", TANSY_TAG_SPAN, 0, kImplicit, kByParser},
      {"<!DOCTYPE html><div><span></div>", TANSY_TAG_DIV, 0, 0, kImplicit | kByParser},
      // image becomes an img taken from the token.
      {"<!DOCTYPE html><image>", TANSY_TAG_IMG, 0, TANSY_INSERTION_FROM_IMAGE, kByParser},
      // isindex is replaced by parser-made form, hr, label, input, hr.
      {"<!DOCTYPE html><isindex>", TANSY_TAG_FORM, 0, kByParser | TANSY_INSERTION_FROM_ISINDEX, 0},
      {"<!DOCTYPE html><isindex>", TANSY_TAG_HR, 1, kByParser | TANSY_INSERTION_FROM_ISINDEX, 0},
      {"<!DOCTYPE html><isindex>", TANSY_TAG_INPUT, 0, kByParser | TANSY_INSERTION_FROM_ISINDEX, 0},
      // Implied html, head and body; a written body is not parser-made.
      {"<!DOCTYPE html><body>", TANSY_TAG_HTML, 0, kByParser | kImplied, 0},
      {"<!DOCTYPE html><body>", TANSY_TAG_BODY, 0, kImplicit, kByParser | kImplied},
      // End tags of body and html mark them as closed by their own end tag.
      {"<!DOCTYPE html><body></body></html>", TANSY_TAG_BODY, 0, 0, kImplicit},
      {"<!DOCTYPE html><body></body></html>", TANSY_TAG_HTML, 0, kByParser | kImplied, kImplicit},
      {"<!DOCTYPE html><body></body>", TANSY_TAG_HTML, 0, kImplicit, 0},
  };
  for (const FlagCase& c : cases) check_flags(c);
}

TEST(ParserTest, StrayEndTagFlags) {
  constexpr unsigned kMade = TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_CONVERTED_FROM_END_TAG;
  // Made from stray end tags, then closed by that same end tag.
  const FlagCase cases[] = {
      {"<!DOCTYPE html><body></p>", TANSY_TAG_P, 0, kMade,
       TANSY_INSERTION_IMPLICIT_END_TAG | TANSY_INSERTION_IMPLIED},
      {"<!DOCTYPE html><body></br>", TANSY_TAG_BR, 0, kMade, TANSY_INSERTION_IMPLICIT_END_TAG},
  };
  for (const FlagCase& c : cases) check_flags(c);
}

TEST(ParserTest, FormattingElementFlags) {
  constexpr unsigned kByParser = TANSY_INSERTION_BY_PARSER;
  const FlagCase cases[] = {
      // Reconstructed after the p that held the first b closed.
      {"<p><b>x</p>y", TANSY_TAG_B, 1, kByParser | TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT,
       TANSY_INSERTION_ADOPTION_AGENCY_CLONED},
      // Adoption agency: the first b counts as implicitly closed, the p moves,
      // and a clone of b takes over the p's children.
      {"<b><p>x</b>y", TANSY_TAG_B, 0, TANSY_INSERTION_IMPLICIT_END_TAG, kByParser},
      {"<b><p>x</b>y", TANSY_TAG_P, 0, TANSY_INSERTION_ADOPTION_AGENCY_MOVED, kByParser},
      {"<b><p>x</b>y", TANSY_TAG_B, 1, kByParser | TANSY_INSERTION_ADOPTION_AGENCY_CLONED,
       TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT},
  };
  for (const FlagCase& c : cases) check_flags(c);
}

TEST(ParserTest, TableFlagsAndIgnoredBodyEndTag) {
  const FlagCase cases[] = {
      {"<table><tr>", TANSY_TAG_TBODY, 0,
       TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_IMPLIED | TANSY_INSERTION_IMPLICIT_END_TAG, 0},
      {"<table><td>", TANSY_TAG_TR, 0, TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_IMPLIED, 0},
      {"<table><col>", TANSY_TAG_COLGROUP, 0, TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_IMPLIED,
       0},
  };
  for (const FlagCase& c : cases) check_flags(c);

  // An end tag body ignored inside a table still counts as the body's own
  // end tag, but no handler recorded where the body ended.
  Parse p("<!DOCTYPE html><body><table></body></table>");
  const TansyNode* body = p.element(TANSY_TAG_BODY);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG, 0u);
  EXPECT_TRUE(position_is(body->v.element.end_pos, 0, 0, 0));
}

// ---------------------------------------------------------------------------
// Positions, original tags and text spans
// ---------------------------------------------------------------------------

TEST(ParserTest, ElementPositionsAndOriginalTags) {
  //                  0         1         2
  //                  0123456789 0123456789012345
  Parse p("<div id=a>\n<span>x</div><br/><p>abc");
  const TansyNode* div = p.element(TANSY_TAG_DIV);
  const TansyNode* span = p.element(TANSY_TAG_SPAN);
  const TansyNode* br = p.element(TANSY_TAG_BR);
  const TansyNode* para = p.element(TANSY_TAG_P);
  ASSERT_TRUE(div && span && br && para);

  EXPECT_EQ(piece(div->v.element.original_tag), "<div id=a>");
  EXPECT_TRUE(position_is(div->v.element.start_pos, 1, 1, 0));
  EXPECT_EQ(piece(div->v.element.original_end_tag), "</div>");
  EXPECT_TRUE(position_is(div->v.element.end_pos, 2, 8, 18));

  // Closed by the div's end tag: that tag is its original_end_tag.
  EXPECT_EQ(piece(span->v.element.original_tag), "<span>");
  EXPECT_TRUE(position_is(span->v.element.start_pos, 2, 1, 11));
  EXPECT_EQ(piece(span->v.element.original_end_tag), "</div>");
  EXPECT_TRUE(position_is(span->v.element.end_pos, 2, 8, 18));
  EXPECT_NE(span->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG, 0u);

  // A void element ends where it starts, with no end tag.
  EXPECT_EQ(piece(br->v.element.original_tag), "<br/>");
  EXPECT_TRUE(position_is(br->v.element.start_pos, 2, 14, 24));
  EXPECT_TRUE(position_is(br->v.element.end_pos, 2, 14, 24));
  EXPECT_EQ(br->v.element.original_end_tag.data, nullptr);

  // Closed by the end of input: end_pos is where the input ends.
  EXPECT_TRUE(position_is(para->v.element.start_pos, 2, 19, 29));
  EXPECT_TRUE(position_is(para->v.element.end_pos, 2, 25, 35));
  EXPECT_EQ(para->v.element.original_end_tag.data, nullptr);
  EXPECT_NE(para->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG, 0u);
}

TEST(ParserTest, TextNodesCarryDecodedTextAndTheirSourceSpan) {
  {
    Parse p("<p>a&amp;b<br>");
    const TansyNode* text = child(p.element(TANSY_TAG_P), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->type, TANSY_NODE_TEXT);
    EXPECT_STREQ(text->v.text.text, "a&b");
    EXPECT_EQ(piece(text->v.text.original_text), "a&amp;b");
    EXPECT_TRUE(position_is(text->v.text.start_pos, 1, 4, 3));
  }
  {
    // Markup that makes no node stays inside the span of the run around it.
    Parse p("<p>a</x>b<br>");
    const TansyNode* text = child(p.element(TANSY_TAG_P), 0);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->v.text.text, "ab");
    EXPECT_EQ(piece(text->v.text.original_text), "a</x>b");
  }
  {
    // Whitespace alone stays a whitespace node; a comment splits runs.
    Parse p("<p> \n<!--c-->a<span> \t</span>");
    const TansyNode* para = p.element(TANSY_TAG_P);
    ASSERT_EQ(child_count(para), 4u);
    EXPECT_EQ(child(para, 0)->type, TANSY_NODE_WHITESPACE);
    EXPECT_STREQ(child(para, 0)->v.text.text, " \n");
    EXPECT_EQ(child(para, 1)->type, TANSY_NODE_COMMENT);
    EXPECT_STREQ(child(para, 1)->v.text.text, "c");
    EXPECT_EQ(piece(child(para, 1)->v.text.original_text), "<!--c-->");
    EXPECT_EQ(child(para, 2)->type, TANSY_NODE_TEXT);
    EXPECT_EQ(child(child(para, 3), 0)->type, TANSY_NODE_WHITESPACE);
  }
}

TEST(ParserTest, LineFeedRightAfterPreListingAndTextareaIsDropped) {
  struct Case {
    const char* input;
    TansyTag tag;
    const char* text;
  } cases[] = {
      {"<pre>\n\nx</pre>", TANSY_TAG_PRE, "\nx"},
      {"<listing>\nx</listing>", TANSY_TAG_LISTING, "x"},
      {"<textarea>\n\nx</textarea>", TANSY_TAG_TEXTAREA, "\nx"},
      {"<pre>x\ny</pre>", TANSY_TAG_PRE, "x\ny"},
      // Only a line feed that comes right after the start tag.
      {"<pre><b></b>\nx</pre>", TANSY_TAG_PRE, nullptr},
  };
  for (const Case& c : cases) {
    Parse p(c.input);
    const TansyNode* element = p.element(c.tag);
    ASSERT_NE(element, nullptr) << c.input;
    if (c.text) {
      ASSERT_EQ(child_count(element), 1u) << c.input;
      EXPECT_STREQ(child(element, 0)->v.text.text, c.text) << c.input;
    } else {
      ASSERT_EQ(child_count(element), 2u) << c.input;
      EXPECT_STREQ(child(element, 1)->v.text.text, "\nx") << c.input;
    }
  }
}

// ---------------------------------------------------------------------------
// Sibling indexes
// ---------------------------------------------------------------------------

void expect_consistent_links(const Parse& p) {
  for (const TansyNode* node : p.preorder()) {
    const TansyVector* children = Parse::children_of(node);
    for (uint32_t i = 0; children && i < children->length; ++i) {
      const TansyNode* c = static_cast<const TansyNode*>(children->data[i]);
      EXPECT_EQ(c->parent, node) << p.input();
      EXPECT_EQ(c->index_within_parent, i) << p.input();
    }
  }
}

TEST(ParserTest, IndexWithinParentAfterFosterParentingAndAdoption) {
  {
    Parse p("<div><table>a<tr><td>b</td></tr>c</table></div>");
    const TansyNode* div = p.element(TANSY_TAG_DIV);
    // Both foster-parented runs go in front of the table, each as its own
    // node; the second insertion moves the table to index 2.
    ASSERT_EQ(child_count(div), 3u);
    EXPECT_STREQ(child(div, 0)->v.text.text, "a");
    EXPECT_STREQ(child(div, 1)->v.text.text, "c");
    EXPECT_EQ(child(div, 2), p.element(TANSY_TAG_TABLE));
    expect_consistent_links(p);
  }
  for (const char* input : {"<table><b>x<tr><td>y</b>z</table>w",
                            "<div><table><i>a</i><tr><td>b</table><table>c<template>d",
                            "<a><p>x</a>y<div>z</a>", "<b><div><p>x</b>y<table><b>q</table>"}) {
    Parse p(input);
    expect_consistent_links(p);
  }
}

// ---------------------------------------------------------------------------
// Errors and stop_on_first_error
// ---------------------------------------------------------------------------

TEST(ParserTest, StopOnFirstErrorEndsAfterTheFirstFaultyToken) {
  const char* input = "<!DOCTYPE html><div>a</span>b<p>c";
  Parse full(input);
  EXPECT_NE(full.element(TANSY_TAG_P), nullptr);

  Parse stopped(input, /*stop_on_first_error=*/true);
  EXPECT_EQ(stopped.element(TANSY_TAG_P), nullptr);
  EXPECT_EQ(stopped.output()->errors.length, 1u);
  const TansyNode* div = stopped.element(TANSY_TAG_DIV);
  ASSERT_NE(div, nullptr);
  ASSERT_EQ(child_count(div), 1u);
  EXPECT_STREQ(child(div, 0)->v.text.text, "a");
  for (TansyTag tag : {TANSY_TAG_HTML, TANSY_TAG_BODY, TANSY_TAG_DIV}) {
    EXPECT_NE(stopped.element(tag)->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG, 0u)
        << kTansyTagNames[tag];
  }
}

TEST(ParserTest, UnacknowledgedSelfClosingTagIsReportedButDoesNotStop) {
  // The div start tag passes through several modes before in-body takes
  // it; it is still one error, for its last pass.
  Parse div("<!DOCTYPE html><div/></div><p>x", /*stop_on_first_error=*/true);
  EXPECT_EQ(div.error_types(),
            std::vector<TansyErrorType>{TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG});
  EXPECT_NE(div.element(TANSY_TAG_P), nullptr);

  Parse br("<!DOCTYPE html><br/><hr/><img/>");
  EXPECT_TRUE(br.error_types().empty());
}

TEST(ParserTest, StoppingWithATokenWaitingToBeReprocessedLeaksNothing) {
  // Each input's first error comes from a handler that also asks for its
  // start tag, attributes and all, to be reprocessed; the Parse destructor
  // checks that every block is released.
  {
    Parse p("<!DOCTYPE html><body></body><div id=a class=b>", /*stop_on_first_error=*/true);
    EXPECT_EQ(p.element(TANSY_TAG_DIV), nullptr);
    EXPECT_FALSE(p.error_types().empty());
  }
  {
    Parse p("<!DOCTYPE html><table><table id=a title=b>", /*stop_on_first_error=*/true);
    EXPECT_EQ(p.element(TANSY_TAG_TABLE, 1), nullptr);
  }
}

TEST(ParserTest, ParseStopsAtNulOnlyForTheTerminatedEntry) {
  static const char kInput[] = "<p>a\0<b>c";
  TansyOutput* terminated = tansy_parse(kInput);
  TansyOutput* counted =
      tansy_parse_with_options(&kTansyDefaultOptions, kInput, sizeof kInput - 1);
  auto has_b = [](const TansyOutput* out) {
    std::vector<const TansyNode*> pending{out->document};
    while (!pending.empty()) {
      const TansyNode* n = pending.back();
      pending.pop_back();
      if (tansy::is_element(n) && n->v.element.tag == TANSY_TAG_B) return true;
      const TansyVector* children = Parse::children_of(n);
      for (uint32_t i = 0; children && i < children->length; ++i) {
        pending.push_back(static_cast<const TansyNode*>(children->data[i]));
      }
    }
    return false;
  };
  EXPECT_FALSE(has_b(terminated));
  EXPECT_TRUE(has_b(counted));
  tansy_destroy_output(&kTansyDefaultOptions, terminated);
  tansy_destroy_output(&kTansyDefaultOptions, counted);
}

// ---------------------------------------------------------------------------
// Fragments
// ---------------------------------------------------------------------------

// Set-up that the driver alone decides, whatever the insertion modes do.
TEST(ParserTest, FragmentRootIsTheOnlyChildAndTheContextStaysOutside) {
  const FragmentContext contexts[] = {
      {TANSY_TAG_DIV},      {TANSY_TAG_TD},     {TANSY_TAG_TR},
      {TANSY_TAG_HTML},     {TANSY_TAG_TEMPLATE}, {TANSY_TAG_TEXTAREA},
      {TANSY_TAG_SCRIPT},   {TANSY_TAG_PLAINTEXT}, {TANSY_TAG_UNKNOWN},
      {TANSY_TAG_TITLE, TANSY_NAMESPACE_SVG}, {TANSY_TAG_MI, TANSY_NAMESPACE_MATHML},
  };
  for (const FragmentContext& context : contexts) {
    Parse p("x<p>y</p><!--z-->", false, context);
    const char* name = kTansyTagNames[context.tag];
    ASSERT_NE(p.root(), nullptr) << name;
    EXPECT_EQ(p.root()->type, TANSY_NODE_ELEMENT) << name;
    EXPECT_EQ(p.root()->v.element.tag, TANSY_TAG_HTML) << name;
    EXPECT_EQ(p.root()->v.element.tag_namespace, TANSY_NAMESPACE_HTML) << name;
    EXPECT_EQ(p.root()->parse_flags, kImpliedAndClosed) << name;
    EXPECT_EQ(p.root()->v.element.original_tag.data, nullptr) << name;
    ASSERT_EQ(child_count(p.document()), 1u) << name;
    EXPECT_EQ(child(p.document(), 0), p.root()) << name;
    EXPECT_EQ(p.root()->parent, p.document()) << name;
    if (context.tag != TANSY_TAG_HTML && context.tag != TANSY_TAG_P) {
      for (const TansyNode* node : p.preorder()) {
        if (tansy::is_element(node)) EXPECT_NE(node->v.element.tag, context.tag) << name;
      }
    }
  }
}

TEST(ParserTest, StopOnFirstErrorAlsoStopsAtLexerErrors) {
  // The invalid reference is the first error, found while lexing.
  Parse p("x&#0;y<p>z", /*stop_on_first_error=*/true, {TANSY_TAG_DIV});
  EXPECT_EQ(p.error_types(), std::vector<TansyErrorType>{TANSY_ERR_NUMERIC_CHAR_REF_INVALID});
  EXPECT_EQ(p.element(TANSY_TAG_P), nullptr);
  ASSERT_NE(p.root(), nullptr);
  EXPECT_NE(p.root()->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG, 0u);
  int texts = 0;
  for (const TansyNode* node : p.preorder()) {
    if (node->type != TANSY_NODE_TEXT) continue;
    ++texts;
    EXPECT_STREQ(node->v.text.text, "x\xEF\xBF\xBD");
    // The character of the faulty token is in the text, so its source is too.
    EXPECT_EQ(piece(node->v.text.original_text), "x&#0;");
  }
  EXPECT_EQ(texts, 1);
}

TEST(ParserTest, StopOnFirstErrorKeepsTextSpansUpToTheFaultyToken) {
  // The stray end tag is not part of the text before it.
  Parse end_tag("<!DOCTYPE html><p>ab</span>c", /*stop_on_first_error=*/true);
  const TansyNode* p = end_tag.element(TANSY_TAG_P);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(child_count(p), 1u);
  EXPECT_EQ(piece(child(p, 0)->v.text.original_text), "ab");

  // A reference without its semicolon: the text ends with the decoded
  // character, and the span with the reference as written.
  Parse reference("<!DOCTYPE html><p>ab&ampc", /*stop_on_first_error=*/true);
  p = reference.element(TANSY_TAG_P);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(child_count(p), 1u);
  EXPECT_STREQ(child(p, 0)->v.text.text, "ab&");
  EXPECT_EQ(piece(child(p, 0)->v.text.original_text), "ab&amp");
}

TEST(ParserTest, StopOnFirstErrorStillFosterParentsTextCollectedInATable) {
  // The text is cut short by the reference without its semicolon; what was
  // collected goes in front of the table, as it does in a full parse.
  Parse plain("<!DOCTYPE html><table>a&ampb", /*stop_on_first_error=*/true);
  EXPECT_EQ(plain.dump(),
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     \"a&\"\n"
            "|     <table>\n");
  Parse nested("<!DOCTYPE html><b><table> a&ampb", /*stop_on_first_error=*/true);
  EXPECT_EQ(nested.dump(),
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     <b>\n"
            "|       \" a&\"\n|       <table>\n");
  // White space alone stays in the table.
  Parse spaces("<!DOCTYPE html><table>\n&#32x", /*stop_on_first_error=*/true);
  EXPECT_EQ(spaces.dump(),
            "| <!DOCTYPE html>\n| <html>\n|   <head>\n|   <body>\n|     <table>\n"
            "|       \"\n \"\n");
}

TEST(ParserTest, FragmentContextsChooseTheFirstModeAndLexerState) {
  struct Case {
    const char* input;
    FragmentContext context;
    const char* dump;
  } cases[] = {
      // td: in body, where a td start tag is ignored.
      {"a<td>b", {TANSY_TAG_TD}, "| \"ab\"\n"},
      // html without a head: before head.
      {"<p>x", {TANSY_TAG_HTML}, "| <head>\n| <body>\n|   <p>\n|     \"x\"\n"},
      // title and textarea read their contents as RCDATA.
      {"<b>x&amp;</b>", {TANSY_TAG_TEXTAREA}, "| \"<b>x&</b>\"\n"},
      {"<b>x</b>", {TANSY_TAG_TITLE}, "| \"<b>x</b>\"\n"},
      {"<b>x</b>", {TANSY_TAG_STYLE}, "| \"<b>x</b>\"\n"},
      // noscript is parsed as markup.
      {"<b>x</b>", {TANSY_TAG_NOSCRIPT}, "| <b>\n|   \"x\"\n"},
  };
  for (const Case& c : cases) {
    Parse p(c.input, false, c.context);
    EXPECT_EQ(p.dump(), c.dump) << c.input << " in " << kTansyTagNames[c.context.tag];
    // The root is the parser's html element, the document's only child; the
    // context element itself is never part of the tree.
    ASSERT_NE(p.root(), nullptr);
    EXPECT_EQ(p.root()->v.element.tag, TANSY_TAG_HTML);
    EXPECT_EQ(p.root()->parse_flags, kImpliedAndClosed);
    ASSERT_EQ(child_count(p.document()), 1u);
    EXPECT_EQ(child(p.document(), 0), p.root());
    if (c.context.tag != TANSY_TAG_HTML) {
      for (const TansyNode* node : p.preorder()) {
        if (tansy::is_element(node)) EXPECT_NE(node->v.element.tag, c.context.tag) << c.input;
      }
    }
  }
}

TEST(ParserTest, FragmentInRowAndTemplateContexts) {
  {
    Parse p("<td>x", false, {TANSY_TAG_TR});
    EXPECT_EQ(p.dump(), "| <td>\n|   \"x\"\n");
  }
  {
    Parse p("<tr><td>x", false, {TANSY_TAG_TEMPLATE});
    EXPECT_EQ(p.dump(), "| <tr>\n|   <td>\n|     \"x\"\n");
  }
}

TEST(ParserTest, FragmentInForeignContext) {
  // Inside svg, markup that is not HTML stays SVG.
  Parse svg("<g><rect/></g>", false, {TANSY_TAG_SVG, TANSY_NAMESPACE_SVG});
  EXPECT_EQ(svg.dump(), "| <svg g>\n|   <svg rect>\n");
  // An SVG title is no RCDATA element: its contents are markup, and as an
  // HTML integration point it takes HTML elements.
  Parse title("<b>x</b>", false, {TANSY_TAG_TITLE, TANSY_NAMESPACE_SVG});
  EXPECT_EQ(title.dump(), "| <b>\n|   \"x\"\n");
}

}  // namespace
