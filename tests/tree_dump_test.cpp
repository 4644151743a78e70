// The html5lib-format tree dump, on trees built by hand so that every node
// kind and naming rule is covered independently of the insertion modes.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <string>
#include <string_view>

#include "parser/parser.h"
#include "util.h"

namespace {

// Compares the text form of hand-built trees with the expected lines. TreeBuilder plays the
// parser's part: its helpers allocate nodes, strings and attributes through a TansyParser whose
// options point at CountingHooks, and link them under one document node. A test then calls dump(),
// which runs tansy::dump_tree into a temporary buffer and returns a std::string. The counters see
// both the tree and the dump, so when the builder goes out of scope its destructor releases the
// document and expects the live count to be back at zero. Two tests go beyond the format and check
// stack use and allocation balance.
struct CountingHooks {
  long live = 0;
  long total = 0;
  static void* allocate(void* userdata, size_t size) {
    auto* self = static_cast<CountingHooks*>(userdata);
    ++self->live;
    ++self->total;
    return std::malloc(size);
  }
  static void deallocate(void* userdata, void* ptr) {
    auto* self = static_cast<CountingHooks*>(userdata);
    // Releasing null is legal and had no matching allocation, so it must not lower the count;
    // otherwise a null release could hide a leaked block.
    if (ptr) --self->live;
    std::free(ptr);
  }
};

// Builds trees node by node through the same hooks the library uses, so
// that destroy_node can release them.
class TreeBuilder {
 public:
  // The hooks must be in place before node() runs, because creating the document is already an
  // allocation through parser_. The defaults are copied first so that the remaining options keep
  // their usual values.
  TreeBuilder() {
    options_ = kTansyDefaultOptions;
    options_.allocator = &CountingHooks::allocate;
    options_.deallocator = &CountingHooks::deallocate;
    options_.userdata = &hooks_;
    parser_._options = &options_;
    output_.document = node(TANSY_NODE_DOCUMENT);
    output_.root = nullptr;
    output_.errors = kTansyEmptyVector;
  }
  // Everything the helpers create hangs from the document, so one destroy_node call has to free it
  // all. The members are destroyed after this body, so hooks_ can still be read here.
  ~TreeBuilder() {
    tansy::destroy_node(&parser_, output_.document);
    EXPECT_EQ(hooks_.live, 0) << "blocks left after releasing the tree and the dump";
  }

  TansyNode* document() { return output_.document; }

  // Copies the strings through the hooks, so the document owns them. An absent identifier is
  // passed as "" and not as null. Call it at most once per builder: a second call would overwrite
  // the three pointers, and the old blocks would show up in the destructor's live count.
  void set_doctype(const char* name, const char* public_id, const char* system_id) {
    TansyDocument* doc = &output_.document->v.document;
    doc->has_doctype = true;
    doc->name = tansy_copy_stringz(&parser_, name);
    doc->public_identifier = tansy_copy_stringz(&parser_, public_id);
    doc->system_identifier = tansy_copy_stringz(&parser_, system_id);
  }

  // Appends an element and returns it so that calls can be nested. The node kind depends on tag
  // and namespace together: a template tag in the MathML namespace becomes an ordinary element.
  // Without original_tag the span stays null and zero-length from the clearing in node().
  TansyNode* element(TansyNode* parent, TansyTag tag, TansyNamespaceEnum ns = TANSY_NAMESPACE_HTML,
                     std::string_view original_tag = {}) {
    TansyNode* n = node(tag == TANSY_TAG_TEMPLATE && ns == TANSY_NAMESPACE_HTML
                            ? TANSY_NODE_TEMPLATE
                            : TANSY_NODE_ELEMENT);
    n->v.element.tag = tag;
    n->v.element.tag_namespace = ns;
    // The spans point at string literals, which outlive the tree.
    if (!original_tag.empty()) n->v.element.original_tag = {original_tag.data(), original_tag.size()};
    append(parent, n);
    // The first element placed directly under the document becomes the root, and later ones do not
    // replace it. A comment added earlier does not count, because text() leaves root alone.
    if (parent == output_.document && !output_.root) output_.root = n;
    return n;
  }

  // Serves text, whitespace, CDATA and comment nodes alike, since the four kinds share the v.text
  // member.
  TansyNode* text(TansyNode* parent, TansyNodeType type, const char* content) {
    TansyNode* n = node(type);
    n->v.text.text = tansy_copy_stringz(&parser_, content);
    append(parent, n);
    return n;
  }

  // Attributes are stored in call order without a check for duplicates, which lets a test hand
  // them over unsorted.
  void attribute(TansyNode* element, const char* name, const char* value,
                 TansyAttributeNamespaceEnum ns = TANSY_ATTR_NAMESPACE_NONE) {
    auto* attr = tansy::allocate<TansyAttribute>(&parser_);
    // The block comes from malloc with arbitrary contents. Clearing it gives the source positions
    // and spans, which are not set here, a defined value.
    std::memset(attr, 0, sizeof *attr);
    attr->attr_namespace = ns;
    attr->name = tansy_copy_stringz(&parser_, name);
    attr->value = tansy_copy_stringz(&parser_, value);
    tansy_vector_add(&parser_, attr, &element->v.element.attributes);
  }

  // The result is copied out before the buffer is released, so a dump leaves no block behind in
  // the counters and can be repeated on the same tree.
  std::string dump(bool is_fragment = false) {
    TansyStringBuffer buffer;
    tansy_string_buffer_init(&parser_, &buffer);
    tansy::dump_tree(&parser_, &output_, is_fragment, &buffer);
    // The length is passed explicitly, so the copy does not rely on a terminator in the buffer.
    std::string result(buffer.data, buffer.length);
    tansy_string_buffer_destroy(&parser_, &buffer);
    return result;
  }

  const CountingHooks& hooks() const { return hooks_; }
  TansyParser* parser() { return &parser_; }

 private:
  TansyNode* node(TansyNodeType type) {
    auto* n = tansy::allocate<TansyNode>(&parser_);
    // Zeroed memory gives the child and attribute vectors a null block with length 0, a valid
    // empty state to which tansy_vector_add can append.
    std::memset(n, 0, sizeof *n);
    n->type = type;
    // Zero would read as "first child", so a node without a parent needs its own marker. append()
    // replaces it; the document keeps it.
    n->index_within_parent = tansy::kDetachedIndex;
    return n;
  }
  // The parent must be a document, an element or a template. The last two both keep their children
  // in v.element, so testing for the document is enough to pick the vector.
  void append(TansyNode* parent, TansyNode* child) {
    TansyVector* children = parent->type == TANSY_NODE_DOCUMENT ? &parent->v.document.children
                                                                : &parent->v.element.children;
    child->parent = parent;
    // Read before the add, the length is the index the child is about to get: with two children
    // present, the third gets 2.
    child->index_within_parent = children->length;
    tansy_vector_add(&parser_, child, children);
  }

  // options_ points at this member and parser_ points at options_, so a builder has to stay at one
  // address. A copied or moved builder would still allocate through the first one's counters.
  CountingHooks hooks_;
  TansyOptions options_;
  TansyParser parser_ = {};
  TansyOutput output_ = {};
};

// Each level indents by two spaces after the "| " prefix, and attributes sit one level below their
// element. Text is printed raw, so the newline in "a\nb" starts an output line without a prefix.
// The comment " c " keeps its own spaces next to those of the markers, giving two on either side.
TEST(TreeDumpTest, DocumentWithEveryNodeKind) {
  TreeBuilder t;
  t.set_doctype("html", "-//W3C//DTD HTML 4.01//EN", "");
  t.text(t.document(), TANSY_NODE_COMMENT, "before");
  TansyNode* html = t.element(t.document(), TANSY_TAG_HTML);
  t.element(html, TANSY_TAG_HEAD);
  TansyNode* body = t.element(html, TANSY_TAG_BODY);
  TansyNode* p = t.element(body, TANSY_TAG_P);
  t.attribute(p, "id", "x");
  t.text(p, TANSY_NODE_TEXT, "a\nb");
  t.text(body, TANSY_NODE_COMMENT, " c ");
  EXPECT_EQ(t.dump(),
            "| <!DOCTYPE html \"-//W3C//DTD HTML 4.01//EN\" \"\">\n"
            "| <!-- before -->\n"
            "| <html>\n"
            "|   <head>\n"
            "|   <body>\n"
            "|     <p>\n"
            "|       id=\"x\"\n"
            "|       \"a\nb\"\n"
            "|     <!--  c  -->\n");
}

// With both identifiers empty the line holds just the name; as soon as one is set, both are
// printed in quotes, as in potato "" "taco". An empty name still leaves the space after DOCTYPE.
TEST(TreeDumpTest, DoctypeForms) {
  struct Case {
    const char* name;
    const char* public_id;
    const char* system_id;
    const char* line;
  } cases[] = {
      {"html", "", "", "| <!DOCTYPE html>\n"},
      {"", "", "", "| <!DOCTYPE >\n"},
      {"potato", "", "taco", "| <!DOCTYPE potato \"\" \"taco\">\n"},
      {"html", "p", "s", "| <!DOCTYPE html \"p\" \"s\">\n"},
  };
  for (const Case& c : cases) {
    // A fresh builder per case starts without a doctype, and its destructor checks the balance of
    // that case separately.
    TreeBuilder t;
    t.set_doctype(c.name, c.public_id, c.system_id);
    EXPECT_EQ(t.dump(), c.line) << c.name << " / " << c.public_id << " / " << c.system_id;
  }
  // Here has_doctype is still false from the zeroed document, so no doctype line is expected at
  // all.
  TreeBuilder without;
  without.element(without.document(), TANSY_TAG_HTML);
  EXPECT_EQ(without.dump(), "| <html>\n");
}

// Whitespace, text and CDATA count as one run: " ", "a" and "<b>" print as the single string "
// a<b>", with no escaping of the markup characters. The comment ends that run, so the newline
// after it forms its own string, which the br element ends in turn.
TEST(TreeDumpTest, AdjacentTextLikeSiblingsMergeUntilAnotherNode) {
  TreeBuilder t;
  TansyNode* html = t.element(t.document(), TANSY_TAG_HTML);
  TansyNode* body = t.element(html, TANSY_TAG_BODY);
  t.text(body, TANSY_NODE_WHITESPACE, " ");
  t.text(body, TANSY_NODE_TEXT, "a");
  t.text(body, TANSY_NODE_CDATA, "<b>");
  t.text(body, TANSY_NODE_COMMENT, "x");
  t.text(body, TANSY_NODE_WHITESPACE, "\n");
  t.element(body, TANSY_TAG_BR);
  t.text(body, TANSY_NODE_TEXT, "z");
  EXPECT_EQ(t.dump(),
            "| <html>\n"
            "|   <body>\n"
            "|     \" a<b>\"\n"
            "|     <!-- x -->\n"
            "|     \"\n\"\n"
            "|     <br>\n"
            "|     \"z\"\n");
}

// The sort key is the printed name, including the prefix and its space. A space (0x20) is below
// ':' (0x3A), so "xlink href" comes before "xlink:href"; it is also below 'n', so "xml lang" comes
// before "xmlns xlink". Plain "xml" precedes both as the shorter string. The attributes are added
// in another order, so storage order cannot pass by chance.
TEST(TreeDumpTest, AttributesSortByDumpedNameWithNamespacePrefixes) {
  TreeBuilder t;
  TansyNode* html = t.element(t.document(), TANSY_TAG_HTML);
  TansyNode* svg = t.element(html, TANSY_TAG_SVG, TANSY_NAMESPACE_SVG);
  t.attribute(svg, "zeta", "1");
  t.attribute(svg, "href", "#a", TANSY_ATTR_NAMESPACE_XLINK);
  t.attribute(svg, "xlink:href", "raw");
  t.attribute(svg, "lang", "en", TANSY_ATTR_NAMESPACE_XML);
  t.attribute(svg, "xlink", "ns", TANSY_ATTR_NAMESPACE_XMLNS);
  t.attribute(svg, "xml", "plain");
  t.attribute(svg, "a", "");
  // Bytes compare unsigned: a non-ASCII name sorts after every ASCII one.
  t.attribute(svg, "\xC3\xA9t\xC3\xA9", "e");
  EXPECT_EQ(t.dump(),
            "| <html>\n"
            "|   <svg svg>\n"
            "|     a=\"\"\n"
            "|     xlink href=\"#a\"\n"
            "|     xlink:href=\"raw\"\n"
            "|     xml=\"plain\"\n"
            "|     xml lang=\"en\"\n"
            "|     xmlns xlink=\"ns\"\n"
            "|     zeta=\"1\"\n"
            "|     \xC3\xA9t\xC3\xA9=\"e\"\n");
}

// An HTML template adds a "content" line one level below itself, after its attributes, and its
// children go one level below that. The outer template is at depth 2, so content is at 3 and the
// div at 4; the nested template at depth 5 puts its text at 7.
TEST(TreeDumpTest, NamespacePrefixesAndTemplateContents) {
  TreeBuilder t;
  TansyNode* html = t.element(t.document(), TANSY_TAG_HTML);
  TansyNode* head = t.element(html, TANSY_TAG_HEAD);
  TansyNode* tmpl = t.element(head, TANSY_TAG_TEMPLATE);
  t.attribute(tmpl, "id", "t");
  TansyNode* div = t.element(tmpl, TANSY_TAG_DIV);
  t.text(div, TANSY_NODE_TEXT, "in");
  TansyNode* nested = t.element(div, TANSY_TAG_TEMPLATE);
  t.text(nested, TANSY_NODE_TEXT, "deeper");
  TansyNode* math = t.element(html, TANSY_TAG_MATH, TANSY_NAMESPACE_MATHML);
  t.element(math, TANSY_TAG_MI, TANSY_NAMESPACE_MATHML);
  // A template outside the HTML namespace has no contents line.
  t.element(math, TANSY_TAG_TEMPLATE, TANSY_NAMESPACE_MATHML, "<template>");
  EXPECT_EQ(t.dump(),
            "| <html>\n"
            "|   <head>\n"
            "|     <template>\n"
            "|       id=\"t\"\n"
            "|       content\n"
            "|         <div>\n"
            "|           \"in\"\n"
            "|           <template>\n"
            "|             content\n"
            "|               \"deeper\"\n"
            "|   <math math>\n"
            "|     <math mi>\n"
            "|     <math template>\n");
}

// For a tag outside the table the name comes from the written tag, without the '<' and up to the
// space, '/' or '>' that ends it. "<X/>" therefore prints as x, and attributes in the span are
// ignored.
TEST(TreeDumpTest, UnknownTagsPrintTheirWrittenNameLowerCased) {
  TreeBuilder t;
  TansyNode* html = t.element(t.document(), TANSY_TAG_HTML);
  TansyNode* body = t.element(html, TANSY_TAG_BODY);
  t.element(body, TANSY_TAG_UNKNOWN, TANSY_NAMESPACE_HTML, "<My-Widget data-x=1>");
  t.element(body, TANSY_TAG_UNKNOWN, TANSY_NAMESPACE_HTML, "<X/>");
  // The length is given because a view built from the bare literal would stop at the NUL. The five
  // bytes are '<', 'a', NUL, 'b' and '>', and the NUL is printed as U+FFFD.
  t.element(body, TANSY_TAG_UNKNOWN, TANSY_NAMESPACE_HTML, std::string_view("<a\0b>", 5));
  TansyNode* math = t.element(body, TANSY_TAG_MATH, TANSY_NAMESPACE_MATHML, "<math>");
  t.element(math, TANSY_TAG_UNKNOWN, TANSY_NAMESPACE_MATHML, "<MFenced open=(>");
  // The expected literal is split after \xBD because a hex escape takes in all hex digits that
  // follow it, and 'b' is one.
  EXPECT_EQ(t.dump(),
            "| <html>\n"
            "|   <body>\n"
            "|     <my-widget>\n"
            "|     <x>\n"
            "|     <a\xEF\xBF\xBD" "b>\n"
            "|     <math math>\n"
            "|       <math mfenced>\n");
}

// CLIPPATH has no tag value here, so its name goes through the written text before it becomes
// clipPath, while foreignObject starts from a known tag. Custom has no mixed-case form and stays
// lower-case.
TEST(TreeDumpTest, SvgElementsUseTheirMixedCaseNames) {
  TreeBuilder t;
  TansyNode* html = t.element(t.document(), TANSY_TAG_HTML);
  TansyNode* svg = t.element(html, TANSY_TAG_SVG, TANSY_NAMESPACE_SVG, "<svg>");
  t.element(svg, TANSY_TAG_UNKNOWN, TANSY_NAMESPACE_SVG, "<CLIPPATH id=c>");
  t.element(svg, TANSY_TAG_FOREIGNOBJECT, TANSY_NAMESPACE_SVG, "<foreignobject>");
  t.element(svg, TANSY_TAG_UNKNOWN, TANSY_NAMESPACE_SVG, "<Custom>");
  // Only SVG elements take the mixed-case form.
  t.element(html, TANSY_TAG_UNKNOWN, TANSY_NAMESPACE_HTML, "<clippath>");
  EXPECT_EQ(t.dump(),
            "| <html>\n"
            "|   <svg svg>\n"
            "|     <svg clipPath>\n"
            "|     <svg foreignObject>\n"
            "|     <svg custom>\n"
            "|   <clippath>\n");
}

// The root element itself is left out and its children start at depth 0. The root is the html
// element, which element() recorded when it was added to the document.
TEST(TreeDumpTest, FragmentDumpsTheChildrenOfTheRoot) {
  TreeBuilder t;
  TansyNode* html = t.element(t.document(), TANSY_TAG_HTML);
  t.text(html, TANSY_NODE_TEXT, "x");
  TansyNode* b = t.element(html, TANSY_TAG_B);
  t.text(b, TANSY_NODE_TEXT, "y");
  EXPECT_EQ(t.dump(/*is_fragment=*/true),
            "| \"x\"\n"
            "| <b>\n"
            "|   \"y\"\n");
}

// The dump of a deep tree grows with the square of its depth, so the depth
// stays modest; the walk runs on a thread with a small stack instead, which
// a walk that recursed once per level would overflow.
TEST(TreeDumpTest, DeepTreeDumpsOnASmallStack) {
  // The indentation alone comes to about 2 * (1 + ... + 5000), roughly 25 million bytes. Doubling
  // the depth would make that four times as much.
  constexpr int kDepth = 5000;
  TreeBuilder t;
  TansyNode* current = t.element(t.document(), TANSY_TAG_HTML);
  for (int i = 0; i < kDepth; ++i) current = t.element(current, TANSY_TAG_DIV);
  t.text(current, TANSY_NODE_TEXT, "leaf");

  // Carries the input to the thread and the result back. It needs no lock, because the result is
  // read after the join.
  struct Job {
    TreeBuilder* tree;
    std::string dump;
  } job{&t, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // With 128 KiB for 5000 levels there are about 26 bytes per level, too few for even a small call
  // frame.
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 128 * 1024), 0);
  pthread_t thread;
  // The lambda captures nothing, so it converts to the plain function pointer that pthread_create
  // takes; its state arrives through arg.
  auto run = [](void* arg) -> void* {
    auto* j = static_cast<Job*>(arg);
    j->dump = j->tree->dump();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);

  const std::string& dump = job.dump;
  size_t lines = 0;
  for (char c : dump) lines += c == '\n';
  // One line for html, 5000 for the divs and one for the text, 5002 in all.
  EXPECT_EQ(lines, static_cast<size_t>(kDepth) + 2);
  // html is at depth 0 and the innermost div at depth 5000, so the text is at 5001 and is indented
  // by 10002 spaces.
  std::string last_line = "| " + std::string(2 * (kDepth + 1), ' ') + "\"leaf\"\n";
  // If the dump were shorter than this line, the unsigned subtraction below would wrap and compare
  // would throw, so the test stops here instead.
  ASSERT_GE(dump.size(), last_line.size());
  EXPECT_EQ(dump.compare(dump.size() - last_line.size(), last_line.size(), last_line), 0);
}

// Checks the working memory of dump_tree and not just its result: the total must rise through the
// hooks, and live must return to its earlier value once the buffer is gone.
TEST(TreeDumpTest, AllocatesOnlyThroughTheHooksAndReleasesEverything) {
  TreeBuilder t;
  TansyNode* html = t.element(t.document(), TANSY_TAG_HTML);
  // Two attributes on each div, with alternating first names, take the attribute handling through
  // 50 elements.
  for (int i = 0; i < 50; ++i) {
    TansyNode* div = t.element(html, TANSY_TAG_DIV);
    t.attribute(div, i % 2 ? "b" : "a", "v");
    t.attribute(div, "c", "w");
  }
  // Taken after the tree is built, so the differences below come from the dump calls alone.
  long before_live = t.hooks().live;
  long before_total = t.hooks().total;
  TansyStringBuffer buffer = {nullptr, 0, 0};  // dump_tree sets up an empty buffer
  // A null output is accepted and leaves an empty buffer, which the next dump then uses.
  tansy::dump_tree(t.parser(), nullptr, false, &buffer);
  EXPECT_EQ(buffer.length, 0u);
  // This output borrows the builder's nodes. It must not be destroyed here, since the builder's
  // destructor releases the same document.
  TansyOutput output = {t.document(), html, kTansyEmptyVector};
  tansy::dump_tree(t.parser(), &output, false, &buffer);
  EXPECT_GT(t.hooks().total, before_total);
  EXPECT_GT(buffer.length, 0u);
  tansy_string_buffer_destroy(t.parser(), &buffer);
  EXPECT_EQ(t.hooks().live, before_live);
}

}  // namespace
