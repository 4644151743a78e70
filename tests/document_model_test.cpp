// Attribute lookup and the release of trees and outputs.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "util.h"

namespace {

using tansy_test::CountingAllocator;

// Builds records by hand through the parser's hooks, as the tree builder would.
struct TreeBuilder {
  // Borrowed, not owned. Its options select the hooks, so a tree built here has to be destroyed
  // with the same options, or its blocks would go back through the wrong hook.
  TansyParser* parser;

  // Zeroing the record first leaves the parent and the payload empty. The index keeps its detached
  // marker until append gives the node a position.
  TansyNode* node(TansyNodeType type) {
    TansyNode* n = tansy::allocate<TansyNode>(parser);
    std::memset(n, 0, sizeof(*n));
    n->type = type;
    n->index_within_parent = tansy::kDetachedIndex;
    return n;
  }

  // The children vector gets a block at once unless the capacity is 0, so even a childless element
  // owns two blocks. Attributes start without a block and gain one with the first attribute.
  TansyNode* element(TansyTag tag, size_t children_capacity = 1) {
    TansyNode* n = node(TANSY_NODE_ELEMENT);
    n->v.element.tag = tag;
    tansy_vector_init(parser, children_capacity, &n->v.element.children);
    n->v.element.attributes = kTansyEmptyVector;
    return n;
  }

  // Each of the three strings is a block of its own, even when empty, because destroying the
  // document releases them one by one.
  TansyNode* document() {
    TansyNode* n = node(TANSY_NODE_DOCUMENT);
    tansy_vector_init(parser, 1, &n->v.document.children);
    n->v.document.name = tansy_copy_stringz(parser, "html");
    n->v.document.public_identifier = tansy_copy_stringz(parser, "");
    n->v.document.system_identifier = tansy_copy_stringz(parser, "");
    return n;
  }

  // Serves the node types that keep their payload in v.text; the tests use it for text,
  // whitespace, comment and CDATA nodes.
  TansyNode* text(TansyNodeType type, const char* s) {
    TansyNode* n = node(type);
    n->v.text.text = tansy_copy_stringz(parser, s);
    return n;
  }

  // Adds the record without looking for an equal name, so a test can create duplicates. From then
  // on the element owns it, and destroying the element releases it.
  TansyAttribute* attribute(TansyNode* element, const char* name, const char* value) {
    TansyAttribute* a = tansy::allocate<TansyAttribute>(parser);
    std::memset(a, 0, sizeof(*a));
    a->name = tansy_copy_stringz(parser, name);
    a->value = tansy_copy_stringz(parser, value);
    tansy_vector_add(parser, a, &element->v.element.attributes);
    return a;
  }

  void append(TansyNode* parent, TansyNode* child) {
    // Any parent other than a document is taken to have the element payload, which also holds for
    // templates. A text node must not be passed as parent.
    TansyVector* children = parent->type == TANSY_NODE_DOCUMENT ? &parent->v.document.children
                                                                : &parent->v.element.children;
    child->parent = parent;
    // Read before the add, while length still equals the position the child is about to take.
    child->index_within_parent = children->length;
    tansy_vector_add(parser, child, children);
  }
};

// Trees are built by hand through the counted hooks and released through the library's destroy
// functions, so a test can compare the exact order of releases. The DocumentParseTest cases use
// trees made by the parser instead.
class DocumentTest : public ::testing::Test {
 protected:
  CountingAllocator counter;
  TansyOptions options = counter.options();
  TansyParser parser = tansy_test::parser_with(&options);
  // Declared last because it points to parser, which points to options, which in turn points to
  // counter.
  TreeBuilder build{&parser};

  void TearDown() override {
    EXPECT_TRUE(counter.live.empty()) << counter.live.size() << " blocks still live";
    EXPECT_EQ(counter.foreign_releases, 0u);
  }
};

TEST_F(DocumentTest, GetAttributeIgnoresAsciiCaseAndTakesTheFirstMatch) {
  TansyNode* a = build.element(TANSY_TAG_A);
  TansyAttribute* href = build.attribute(a, "href", "/one");
  TansyAttribute* title = build.attribute(a, "title", "t");
  // A second match, differing in case alone, is placed after the first. Both spellings must return
  // the record added first, even where the later one matches exactly.
  build.attribute(a, "HREF", "/two");
  EXPECT_EQ(tansy_get_attribute(&a->v.element.attributes, "HREF"), href);
  EXPECT_EQ(tansy_get_attribute(&a->v.element.attributes, "href"), href);
  EXPECT_EQ(tansy_get_attribute(&a->v.element.attributes, "TiTlE"), title);
  // A prefix, a longer name and an empty name all fail: the whole name has to match.
  EXPECT_EQ(tansy_get_attribute(&a->v.element.attributes, "hre"), nullptr);
  EXPECT_EQ(tansy_get_attribute(&a->v.element.attributes, "hrefs"), nullptr);
  EXPECT_EQ(tansy_get_attribute(&a->v.element.attributes, ""), nullptr);

  TansyNode* bare = build.element(TANSY_TAG_DIV);
  // These two checks pin down the case under test, a lookup in a vector that has no block.
  ASSERT_EQ(bare->v.element.attributes.data, nullptr);
  ASSERT_EQ(bare->v.element.attributes.capacity, 0u);
  EXPECT_EQ(tansy_get_attribute(&bare->v.element.attributes, "href"), nullptr);
  tansy_destroy_node(&options, a);
  tansy_destroy_node(&options, bare);
}

TEST_F(DocumentTest, DestroyAttributeReleasesNameValueAndRecordOnly) {
  static const char kInput[] = "<a href=x>";
  TansyNode* a = build.element(TANSY_TAG_A);
  TansyAttribute* attr = build.attribute(a, "href", "x");
  // In the input, '<', 'a' and the space take offsets 0 to 2, href takes 3 to 6, '=' is 7 and the
  // value is 8. Releasing either span would count as a foreign release.
  attr->original_name = {kInput + 3, 4};  // spans into the input are left alone
  attr->original_value = {kInput + 8, 1};
  // Saved now because the record that holds them is gone after the call.
  char* name = attr->name;
  char* value = attr->value;
  counter.release_order.clear();
  tansy_destroy_attribute(&parser, attr);
  EXPECT_EQ(counter.release_order, (std::vector<void*>{name, value, attr}));
  // The vector still lists the released attribute. A length of 0 keeps the next call from
  // releasing it again, while the vector's own block is still freed.
  a->v.element.attributes.length = 0;
  tansy_destroy_node(&options, a);
}

TEST_F(DocumentTest, DestroyNodeReleasesEverythingInOrder) {
  TansyNode* doc = build.document();
  TansyNode* html = build.element(TANSY_TAG_HTML);
  build.append(doc, html);
  TansyNode* comment = build.text(TANSY_NODE_COMMENT, "c");
  build.append(doc, comment);
  TansyAttribute* lang = build.attribute(html, "lang", "en");
  TansyAttribute* dir = build.attribute(html, "dir", "ltr");
  TansyNode* body = build.element(TANSY_TAG_BODY);
  build.append(html, body);
  TansyNode* text = build.text(TANSY_NODE_TEXT, "hi");
  build.append(body, text);
  TansyNode* space = build.text(TANSY_NODE_WHITESPACE, " ");
  build.append(body, space);
  TansyNode* cdata = build.text(TANSY_NODE_CDATA, "x");
  build.append(body, cdata);
  TansyNode* tmpl = build.element(TANSY_TAG_TEMPLATE);
  // Changing the type is enough, because a template keeps its children in the element payload.
  tmpl->type = TANSY_NODE_TEMPLATE;
  build.append(body, tmpl);
  TansyNode* inside = build.text(TANSY_NODE_TEXT, "t");
  build.append(tmpl, inside);

  // Collected before the release, while the records can still be read. An element gives up its
  // attributes first, then its children, then the children block and finally its own record. Body
  // has no attributes, so no attribute block is listed for it.
  std::vector<void*> expected = {
      // html: attributes in order, their block
      lang->name, lang->value, lang, dir->name, dir->value, dir, html->v.element.attributes.data,
      // body's children in index order
      text->v.text.text, text, space->v.text.text, space, cdata->v.text.text, cdata,
      inside->v.text.text, inside, tmpl->v.element.children.data, tmpl,
      body->v.element.children.data, body,
      html->v.element.children.data, html,
      comment->v.text.text, comment,
      // the document last: children block, doctype strings, node
      doc->v.document.children.data, doc->v.document.name, doc->v.document.public_identifier,
      doc->v.document.system_identifier, doc};
  // Taken before the release, this total shows that the expected list covers every block of the
  // tree.
  const size_t blocks = counter.live.size();
  // Child vectors that grew during the build have already released their old blocks; clearing
  // drops those entries.
  counter.release_order.clear();
  tansy_destroy_node(&options, doc);
  EXPECT_EQ(counter.release_order, expected);
  EXPECT_EQ(counter.release_order.size(), blocks);
}

TEST_F(DocumentTest, DestroyNodeOfASubtreeLeavesTheRestAlone) {
  TansyNode* parent = build.element(TANSY_TAG_DIV);
  TansyNode* child = build.element(TANSY_TAG_P);
  build.append(parent, child);
  build.append(child, build.text(TANSY_NODE_TEXT, "x"));
  // The caller detaches the subtree first.
  tansy_vector_remove(&parser, child, &parent->v.element.children);
  // Both directions of the link are now cut. The parent no longer lists the child, so its own
  // release below cannot reach it again, and the child no longer points out of the subtree.
  child->parent = nullptr;
  tansy_destroy_node(&options, child);
  EXPECT_EQ(parent->v.element.children.length, 0u);
  EXPECT_EQ(parent->parent, nullptr);
  EXPECT_TRUE(counter.owns(parent));
  tansy_destroy_node(&options, parent);
}

TEST_F(DocumentTest, DestroyNodeOfAnUnknownTypeReleasesOnlyTheNode) {
  // Made with node() and not element(), since a payload block would stay live when the type
  // selects no payload to release.
  TansyNode* odd = build.node(static_cast<TansyNodeType>(42));
  tansy_destroy_node(&options, odd);
  EXPECT_EQ(counter.release_order, (std::vector<void*>{odd}));
}

// Releases a chain of elements nested `depth` levels deep on a thread with a
// small stack, so that any recursion proportional to depth would crash.
struct DeepTree {
  // A thread function takes a single pointer, so the options and the root travel together. The
  // struct sits on the creating thread's stack and stays valid because that thread joins before
  // returning.
  const TansyOptions* options;
  TansyNode* root;
};

void* destroy_on_small_stack(void* arg) {
  auto* tree = static_cast<DeepTree*>(arg);
  tansy_destroy_node(tree->options, tree->root);
  return nullptr;
}

TEST(DocumentDeepTest, DestroysAMillionLevelsWithoutRecursion) {
  // Counting only (no per-block map) to keep two million blocks cheap.
  struct Counts {
    size_t live = 0, total = 0;
  } counts;
  TansyOptions options = kTansyDefaultOptions;
  options.userdata = &counts;
  // Lambdas without captures convert to the plain function pointers the options hold, so the
  // counts have to be reached through userdata.
  options.allocator = [](void* userdata, size_t size) -> void* {
    auto* c = static_cast<Counts*>(userdata);
    ++c->live;
    ++c->total;
    return std::malloc(size);
  };
  options.deallocator = [](void* userdata, void* block) {
    // Null must not be counted, or the unsigned live count would drop too far and could wrap.
    if (block) --static_cast<Counts*>(userdata)->live;
    std::free(block);
  };
  TansyParser parser = tansy_test::parser_with(&options);
  TreeBuilder build{&parser};

  constexpr int kDepth = 1000000;
  TansyNode* root = build.element(TANSY_TAG_DIV);
  TansyNode* current = root;
  for (int i = 1; i < kDepth; ++i) {
    TansyNode* child = build.element(i % 2 ? TANSY_TAG_SPAN : TANSY_TAG_DIV);
    build.append(current, child);
    current = child;
  }
  build.append(current, build.text(TANSY_NODE_TEXT, "deep"));
  // Each of the 1,000,000 elements owns a record and a one-slot children block that never has to
  // grow. The text node adds its record and its string, which makes 2,000,002.
  ASSERT_EQ(counts.live, 2u * kDepth + 2);

  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  // 256 KiB spread over a million levels is about a quarter of a byte per level, so one stack
  // frame per level cannot fit.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  DeepTree tree = {&options, root};
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attr, &destroy_on_small_stack, &tree), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attr);
  // The join places all of the worker's updates before this read, so a plain counter is enough.
  EXPECT_EQ(counts.live, 0u);
}

TEST_F(DocumentTest, DestroyOutputReleasesTreeErrorsAndRecord) {
  // A copy, so that _output can be set without touching the parser that build uses. Both point to
  // the same options and therefore to the same counter.
  TansyParser p = parser;
  TansyOutput* output = tansy::allocate<TansyOutput>(&p);
  p._output = output;
  output->document = build.document();
  output->root = build.element(TANSY_TAG_HTML);
  build.append(output->document, output->root);
  // This call receives just the parser and finds the output's error list through _output, so that
  // field has to be set first.
  tansy_init_errors(&p);
  // The three errors differ in what they own: nothing extra, a string, and a vector. A payload
  // left behind would show up in TearDown as a live block.
  TansyError* plain = tansy_add_error(&p);
  plain->type = TANSY_ERR_EOF_IN_TAG_NAME;
  TansyError* dup = tansy_add_error(&p);
  dup->type = TANSY_ERR_DUPLICATE_ATTRIBUTE;
  dup->v.duplicate_attr.name = tansy_copy_stringz(&p, "x");
  TansyError* tree = tansy_add_error(&p);
  tree->type = TANSY_ERR_PARSER;
  tansy_vector_init(&p, 1, &tree->v.parser.tag_stack);
  // The tag is an integer carried in a pointer slot: the stack owns its block, but the entries are
  // not blocks to release.
  tansy_vector_add(&p, reinterpret_cast<void*>(intptr_t{TANSY_TAG_HTML}), &tree->v.parser.tag_stack);

  // Read after the last error was added, since adding may move the block, and before the call that
  // releases output.
  void* errors_block = output->errors.data;
  counter.release_order.clear();
  tansy_destroy_output(&options, output);
  // The record goes last, after the error list's block.
  ASSERT_GE(counter.release_order.size(), 2u);
  EXPECT_EQ(counter.release_order.back(), output);
  EXPECT_EQ(counter.release_order[counter.release_order.size() - 2], errors_block);
}

TEST(DocumentParseTest, DocumentNodeOfAParse) {
  CountingAllocator counter;
  TansyOptions options = counter.options();
  for (const char* input : {"", "hello", "<!-- c -->"}) {
    TansyOutput* output = tansy_parse_with_options(&options, input, std::strlen(input));
    ASSERT_NE(output, nullptr);
    const TansyNode* doc = output->document;
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->type, TANSY_NODE_DOCUMENT);
    EXPECT_EQ(doc->parent, nullptr);
    // A document has no parent to hold a position in, and the largest size_t marks that.
    EXPECT_EQ(doc->index_within_parent, static_cast<size_t>(-1));
    // Compared as a whole and not masked, so no further flag may be set on the document.
    EXPECT_EQ(doc->parse_flags, TANSY_INSERTION_BY_PARSER);
    EXPECT_EQ(doc->client_data, nullptr);
    // No DOCTYPE: the strings are owned empty strings, not null.
    EXPECT_FALSE(doc->v.document.has_doctype);
    for (const char* s : {doc->v.document.name, doc->v.document.public_identifier,
                          doc->v.document.system_identifier}) {
      ASSERT_NE(s, nullptr);
      EXPECT_STREQ(s, "");
      EXPECT_TRUE(counter.owns(s));
    }
    tansy_destroy_output(&options, output);
    // Checked inside the loop, so a leak is reported together with the input that caused it.
    EXPECT_TRUE(counter.live.empty()) << input;
  }
}

// Returns null for an index past the end, so a test can assert on a missing node. The node passed
// in must itself be non-null and be a document or carry the element payload.
const TansyNode* child(const TansyNode* node, uint32_t index) {
  const TansyVector& children = node->type == TANSY_NODE_DOCUMENT ? node->v.document.children
                                                                  : node->v.element.children;
  return index < children.length ? static_cast<const TansyNode*>(children.data[index]) : nullptr;
}

TEST(DocumentParseTest, ElementsClosedByTheEndOfInput) {
  const std::string input = "<body><div>x";
  TansyOutput* output = tansy_parse_with_options(&kTansyDefaultOptions, input.data(), input.size());
  const TansyNode* html = child(output->document, 0);
  ASSERT_NE(html, nullptr);
  ASSERT_EQ(html->v.element.tag, TANSY_TAG_HTML);
  EXPECT_EQ(output->root, html);
  // Made because the first tag was body: by the parser, implied, no source text.
  EXPECT_EQ(html->parse_flags & 9, 9);
  EXPECT_EQ(html->v.element.original_tag.data, nullptr);
  EXPECT_EQ(html->v.element.original_tag.length, 0u);

  // Index 1, because the implied head element takes index 0 under html.
  const TansyNode* body = child(html, 1);
  ASSERT_NE(body, nullptr);
  const TansyNode* div = child(body, 0);
  ASSERT_NE(div, nullptr);
  ASSERT_EQ(div->v.element.tag, TANSY_TAG_DIV);
  // A tag written in the input spans its full source text, brackets included, in contrast to the
  // empty span of the implied html.
  EXPECT_EQ(std::string(div->v.element.original_tag.data, div->v.element.original_tag.length),
            "<div>");
  for (const TansyNode* closed : {html, body, div}) {
    EXPECT_TRUE(closed->parse_flags & TANSY_INSERTION_IMPLICIT_END_TAG)
        << tansy_normalized_tagname(closed->v.element.tag);
    // Without an end tag in the source the span stays empty, yet the end position below is still
    // filled in.
    EXPECT_EQ(closed->v.element.original_end_tag.data, nullptr);
    EXPECT_EQ(closed->v.element.original_end_tag.length, 0u);
    // The position of the end of the input.
    EXPECT_EQ(closed->v.element.end_pos.line, 1u);
    // The input is 6 + 5 + 1 = 12 bytes on one line, so the offset is 12 and the column, which
    // counts from 1, is 13.
    EXPECT_EQ(closed->v.element.end_pos.column, 13u);
    EXPECT_EQ(closed->v.element.end_pos.offset, 12u);
  }
  tansy_destroy_output(&kTansyDefaultOptions, output);
}

TEST(DocumentParseTest, TextSurvivesTheInputBuffer) {
  // Held on the heap so that the buffer can be freed at a chosen moment, while the tree is still
  // in use.
  std::string* input = new std::string("<p title=\"t\">text</p>");
  TansyOutput* output = tansy_parse_with_options(&kTansyDefaultOptions, input->data(), input->size());
  delete input;  // spans now dangle; owned strings stay valid
  // The path runs from the document to html, then to body at index 1 after the implied head, then
  // to p.
  const TansyNode* p = child(child(child(output->document, 0), 1), 0);
  ASSERT_NE(p, nullptr);
  TansyAttribute* title = tansy_get_attribute(&p->v.element.attributes, "TITLE");
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->name, "title");
  EXPECT_STREQ(title->value, "t");
  const TansyNode* text = child(p, 0);
  ASSERT_NE(text, nullptr);
  // Reads the node's own terminated copy; releasing the output afterwards does not need the input
  // either.
  EXPECT_STREQ(text->v.text.text, "text");
  tansy_destroy_output(&kTansyDefaultOptions, output);
}

}  // namespace
