// How popping records the close of elements whose tags are outside the tag
// table: the names written in the input decide whether an end tag is their own.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "parser/parser.h"

namespace {

struct Parsed {
  std::string input;
  TansyOutput* output;
  explicit Parsed(std::string html) : input(std::move(html)) {
    output = tansy_parse_with_options(&kTansyDefaultOptions, input.data(), input.size());
  }
  ~Parsed() { tansy_destroy_output(&kTansyDefaultOptions, output); }
  // The first element child of body, then its first element child, and so on.
  const TansyNode* body_descendant(int depth) const {
    const TansyNode* html = output->root;
    const TansyNode* node = static_cast<const TansyNode*>(html->v.element.children.data[1]);
    for (int i = 0; i < depth; ++i) {
      node = static_cast<const TansyNode*>(node->v.element.children.data[0]);
    }
    return node;
  }
};

std::string end_tag_text(const TansyNode* node) {
  const TansyStringPiece& piece = node->v.element.original_end_tag;
  return piece.data ? std::string(piece.data, piece.length) : std::string();
}

TEST(OpenElementsTest, UnknownElementClosedByItsOwnEndTagInAnotherCase) {
  Parsed doc("<foo-bar>x</FOO-BAR >");
  const TansyNode* element = doc.body_descendant(1);
  ASSERT_EQ(element->v.element.tag, TANSY_TAG_UNKNOWN);
  EXPECT_FALSE(element->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
  EXPECT_EQ(end_tag_text(element), "</FOO-BAR >");
}

TEST(OpenElementsTest, UnknownElementClosedByAnotherUnknownEndTagIsImplicit) {
  // The inner unknown element is closed while the outer one's end tag is handled.
  Parsed doc("<outer-x><inner-x>x</outer-x>");
  const TansyNode* outer = doc.body_descendant(1);
  const TansyNode* inner = doc.body_descendant(2);
  ASSERT_EQ(inner->v.element.tag, TANSY_TAG_UNKNOWN);
  EXPECT_TRUE(inner->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
  EXPECT_EQ(end_tag_text(inner), "</outer-x>");
  EXPECT_FALSE(outer->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
}

TEST(OpenElementsTest, UnknownEndTagDoesNotCloseADifferentUnknownElement) {
  // </bar> names no open element: it is ignored, and foo stays open until the end.
  Parsed doc("<foo>a</bar>b");
  const TansyNode* foo = doc.body_descendant(1);
  ASSERT_EQ(foo->v.element.children.length, 1u);
  const TansyNode* text = static_cast<const TansyNode*>(foo->v.element.children.data[0]);
  EXPECT_STREQ(text->v.text.text, "ab");
  EXPECT_TRUE(foo->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG);
  EXPECT_EQ(end_tag_text(foo), "");
}

}  // namespace
