// The list of active formatting elements and the adoption agency algorithm.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "parser/parser.h"
#include "tree_builder_test_helpers.h"

namespace {

using tansy_test::find_all;
using tansy_test::find_first;
using tansy_test::has_flags;
using tansy_test::outline;
using tansy_test::Parsed;

// A std::string, so that adding a literal to it concatenates. It starts every document here
// because a missing doctype is a parse error in HTML and would disturb the exact error counts.
const std::string kDoctype = "<!DOCTYPE html>";

// A bare parser state holding only the list, with hand-made elements.
class FormattingListTest : public testing::Test {
 protected:
  FormattingListTest() {
    tansy_vector_init(&parser_, 5, &state_._active_formatting_elements);
  }
  // This frees only the storage of the list. The nodes it points to belong to the fixture's
  // deques.
  ~FormattingListTest() override { tansy_vector_destroy(&parser_, &state_._active_formatting_elements); }

  using Attrs = std::vector<std::pair<const char*, const char*>>;

  // Builds an element without running the parser. The names and values are string literals with
  // const cast away, so code under test must not write to them or free them. The node stays valid
  // as long as the fixture.
  TansyNode* element(TansyTag tag, Attrs attrs = {}) {
    // The records get their full size here and never grow, because the slots keep pointers into
    // them.
    std::vector<TansyAttribute>& records = attribute_records_.emplace_back(attrs.size());
    std::vector<void*>& slots = attribute_slots_.emplace_back();
    for (size_t i = 0; i < attrs.size(); ++i) {
      records[i].name = const_cast<char*>(attrs[i].first);
      records[i].value = const_cast<char*>(attrs[i].second);
      slots.push_back(&records[i]);
    }
    TansyNode& node = nodes_.emplace_back();
    node.type = TANSY_NODE_ELEMENT;
    node.v.element.tag = tag;
    node.v.element.tag_namespace = TANSY_NAMESPACE_HTML;
    // Taken after the loop, since adding slots could have moved their storage.
    node.v.element.attributes.data = slots.data();
    node.v.element.attributes.length = static_cast<uint32_t>(slots.size());
    node.v.element.attributes.capacity = static_cast<uint32_t>(slots.size());
    return &node;
  }

  void push(TansyNode* node) { tansy::add_formatting_element(&parser_, node); }
  const TansyVector& list() const { return state_._active_formatting_elements; }
  // No bounds check: assert the length of the list before using an index.
  TansyNode* at(uint32_t i) const { return static_cast<TansyNode*>(list().data[i]); }

  TansyParserState state_{};
  TansyParser parser_{&kTansyDefaultOptions, nullptr, nullptr, &state_};
  // Deques, because adding at the end leaves references to earlier items valid. With vectors, a
  // later element() call could move nodes that are already in the list.
  std::deque<TansyNode> nodes_;
  std::deque<std::vector<TansyAttribute>> attribute_records_;
  std::deque<std::vector<void*>> attribute_slots_;
};

// The second entry has its attributes in another order and the fourth writes "A" for "a", yet all
// four count as equal. The fourth push therefore drops the first and leaves second, third and
// fourth.
TEST_F(FormattingListTest, FourthEqualEntryRemovesTheEarliest) {
  TansyNode* first = element(TANSY_TAG_B, {{"a", "1"}, {"c", "2"}});
  TansyNode* second = element(TANSY_TAG_B, {{"c", "2"}, {"a", "1"}});
  push(first);
  push(second);
  push(element(TANSY_TAG_B, {{"a", "1"}, {"c", "2"}}));
  TansyNode* fourth = element(TANSY_TAG_B, {{"A", "1"}, {"c", "2"}});
  push(fourth);
  ASSERT_EQ(list().length, 3u);
  EXPECT_EQ(at(0), second);
  EXPECT_EQ(at(2), fourth);
}

// Three equal entries plus four that each differ in one respect make 7. The last push equals the
// first three, so one goes out as one comes in and the length stays 7.
TEST_F(FormattingListTest, UnequalElementsAreKept) {
  for (int i = 0; i < 3; ++i) push(element(TANSY_TAG_B, {{"a", "x"}}));
  push(element(TANSY_TAG_B, {{"a", "y"}}));             // other value
  push(element(TANSY_TAG_B, {{"a", "x"}, {"d", "4"}}));  // one attribute more
  push(element(TANSY_TAG_B, {{"a", "X"}}));              // values compare byte for byte
  push(element(TANSY_TAG_I, {{"a", "x"}}));              // other tag
  EXPECT_EQ(list().length, 7u);
  push(element(TANSY_TAG_B, {{"A", "x"}}));  // names ignore case: a fourth equal entry
  EXPECT_EQ(list().length, 7u);
}

TEST_F(FormattingListTest, MarkersBoundTheCountAndAreNeverRemoved) {
  for (int i = 0; i < 3; ++i) push(element(TANSY_TAG_B));
  push(&tansy::kActiveFormattingScopeMarker);
  push(&tansy::kActiveFormattingScopeMarker);
  // A fourth b, but the three earlier ones lie behind the markers and are not counted, so nothing
  // is dropped: 3 + 2 + 1 = 6.
  push(element(TANSY_TAG_B));
  EXPECT_EQ(list().length, 6u);

  tansy::clear_active_formatting_elements(&parser_);
  ASSERT_EQ(list().length, 4u);  // up to and including the last marker
  EXPECT_EQ(at(3), &tansy::kActiveFormattingScopeMarker);
  tansy::clear_active_formatting_elements(&parser_);
  EXPECT_EQ(list().length, 3u);
  tansy::clear_active_formatting_elements(&parser_);
  EXPECT_EQ(list().length, 0u);  // no marker: everything goes
}

// The search runs back from the end and gives up at a marker, so the first a is not found. The
// index counts from the start of the list: a, marker, b, a, i puts the second a at 3.
TEST_F(FormattingListTest, FindLastAnchorStopsAtTheMarker) {
  int index = -1;
  push(element(TANSY_TAG_A));
  push(&tansy::kActiveFormattingScopeMarker);
  push(element(TANSY_TAG_B));
  EXPECT_FALSE(tansy::find_last_anchor_index(&parser_, &index));
  push(element(TANSY_TAG_A));
  push(element(TANSY_TAG_I));
  ASSERT_TRUE(tansy::find_last_anchor_index(&parser_, &index));
  EXPECT_EQ(index, 3);
}

// </p> closes the b on the stack but leaves it in the list, so the text y makes the parser open a
// copy in the body, attributes included.
TEST(ReconstructionTest, ReopensImplicitlyClosedFormatting) {
  Parsed p(kDoctype + "<p><b class=k>x</p>y");
  EXPECT_EQ(outline(p.body()), "body(p(b(\"x\")),b(\"y\"))");
  std::vector<const TansyNode*> bs = find_all(p.body(), TANSY_TAG_B);
  ASSERT_EQ(bs.size(), 2u);
  EXPECT_FALSE(has_flags(bs[0], TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT));
  EXPECT_TRUE(has_flags(bs[1], TANSY_INSERTION_BY_PARSER |
                                   TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT));
  EXPECT_EQ(tansy_test::attribute_value(bs[1], "class"), "k");
  // The clone keeps the source's tag text and position.
  EXPECT_EQ(bs[1]->v.element.start_pos.offset, bs[0]->v.element.start_pos.offset);
}

TEST(ReconstructionTest, NeverReachesPastAMarker) {
  // The object reopens the b first; inside the object the b is out of reach:
  // its end tag is dropped without an error and the text gets no new b.
  Parsed p(kDoctype + "<p><b></p><object></b>x");
  EXPECT_EQ(outline(p.body()), "body(p(b),b(object(\"x\")))");
  EXPECT_EQ(p.parser_errors(), 3);  // </p> with b open, then b and object left open
}

// The p is the block inside the b, so </b> moves it out to the body and puts a clone of b around
// x. The p stays open, which is why y lands in it after the clone.
TEST(AdoptionAgencyTest, MisnestedParagraphMovesOutOfTheFormatting) {
  Parsed p(kDoctype + "<b><p>x</b>y");
  EXPECT_EQ(outline(p.body()), "body(b,p(b(\"x\"),\"y\"))");
  EXPECT_EQ(p.parser_errors(), 1);
  std::vector<const TansyNode*> bs = find_all(p.body(), TANSY_TAG_B);
  ASSERT_EQ(bs.size(), 2u);
  EXPECT_TRUE(has_flags(bs[0], TANSY_INSERTION_IMPLICIT_END_TAG));
  EXPECT_FALSE(has_flags(bs[0], TANSY_INSERTION_ADOPTION_AGENCY_CLONED));
  EXPECT_TRUE(has_flags(bs[1], TANSY_INSERTION_BY_PARSER | TANSY_INSERTION_ADOPTION_AGENCY_CLONED));
  const TansyNode* para = find_first(p.body(), TANSY_TAG_P);
  EXPECT_TRUE(has_flags(para, TANSY_INSERTION_ADOPTION_AGENCY_MOVED));
  EXPECT_FALSE(has_flags(bs[1], TANSY_INSERTION_ADOPTION_AGENCY_MOVED));
}

TEST(AdoptionAgencyTest, EndTagWithoutFormattingElementIsDroppedSilently) {
  Parsed p(kDoctype + "<div></b>x</div>");
  EXPECT_EQ(outline(p.body()), "body(div(\"x\"))");
  EXPECT_EQ(p.parser_errors(), 0);
}

// The fourth b pushes the first out of the list, but all four are on the stack. Three end tags use
// up the list entries; the last finds its b only as the current node and pops it. Otherwise y
// would fall inside that b.
TEST(AdoptionAgencyTest, ElementDroppedFromTheListIsSimplyPopped) {
  Parsed p(kDoctype + "<b><b><b><b>x</b></b></b></b>y");
  EXPECT_EQ(outline(p.body()), "body(b(b(b(b(\"x\")))),\"y\")");
  EXPECT_EQ(p.parser_errors(), 0);
}

// Walking up from the div, u, s and i are cloned; b is the fourth and is left out. The clones wrap
// the moved div, and a new a goes inside it around x.
TEST(AdoptionAgencyTest, DeepFormattingIsClonedOnlyThreeLevels) {
  Parsed p(kDoctype + "<a><b><i><s><u><div>x</a>");
  EXPECT_EQ(outline(p.body()), "body(a(b(i(s(u)))),i(s(u(div(a(\"x\"))))))");
  const TansyNode* b = find_first(p.body(), TANSY_TAG_B);
  EXPECT_FALSE(has_flags(b, TANSY_INSERTION_ADOPTION_AGENCY_CLONED));
  int clones = 0;
  for (TansyTag tag : {TANSY_TAG_A, TANSY_TAG_B, TANSY_TAG_I, TANSY_TAG_S, TANSY_TAG_U}) {
    for (const TansyNode* node : find_all(p.body(), tag)) {
      if (has_flags(node, TANSY_INSERTION_ADOPTION_AGENCY_CLONED)) ++clones;
    }
  }
  EXPECT_EQ(clones, 4);  // i, s, u and the new a
}

// Each round handles one div and makes one clone of b, so ten nested divs would give ten clones if
// the loop had no limit.
TEST(AdoptionAgencyTest, OuterLoopStopsAfterEightRounds) {
  std::string html = kDoctype + "<b>";
  for (int i = 0; i < 10; ++i) html += "<div>";
  Parsed p(html + "x</b>");
  int clones = 0;
  for (const TansyNode* b : find_all(p.body(), TANSY_TAG_B)) {
    if (has_flags(b, TANSY_INSERTION_ADOPTION_AGENCY_CLONED)) ++clones;
  }
  EXPECT_EQ(clones, 8);
}

}  // namespace
