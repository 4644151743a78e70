// Every block a parse obtains comes from the option hooks and goes back
// through them when the output is destroyed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "counting_allocator.h"

namespace {

using tansy_test::CountingAllocator;

// Mostly malformed markup, chosen by position in one test: SeparateHooksDoNotMix uses entry 2. The
// entry with NUL bytes passes its length, 21, because a std::string built from a plain literal
// would end at the first NUL.
const std::string kInputs[] = {
    "",
    "plain text",
    "<!DOCTYPE html><html lang=en><head><title>T &amp; t</title></head>"
    "<body><p class=a id=b>Hello <b>bold <i>both</b> italic</i></p></body></html>",
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
    "<p x=1 x=2 y=3 x=4>duplicates</p>",
    "<table><tr><td>1<td>2</tr>stray<caption>c</caption></table>",
    "<a><p>misnested</a> formatting</p><a href=x><div>adoption</div></a>",
    "<svg viewBox='0 0 1 1'><foreignObject><p>html</p></foreignObject><path d=M0/></svg>"
    "<math><mi>x</mi><annotation-xml encoding=text/html><div>y</div></annotation-xml></math>",
    "<template><tr><td>cell</td></tr></template><select><option>a<optgroup><option>b</select>",
    "<!-- comment --><!--> <!bogus><?pi?></ nope>&notin; &#x110000; &#0; &unknown;",
    "<script>if (a < b) { document.write('</scr' + 'ipt>'); }</script><style>p{}</style>"
    "<textarea>\n&lt;raw</textarea><plaintext><b>all text",
    "<frameset><frame src=a><noframes>x</noframes></frameset>",
    "<isindex prompt=q><image src=i><listing>\nx</listing><xmp><b></xmp>",
    std::string("nul \0 in text <a \0=x>", 21),
    "bad utf-8: \xff\xfe \xc3 \xe2\x82 end",
    "<div><div><div><div><div><span><span><span><b><i><u><s>deep</s></u></i></b>",
    "<p>unclosed <li>list <dd>def <h1>head <h2>head2",
};

// Every block reachable from the output must be one the hooks handed out.
void expect_owned(const CountingAllocator& counter, const void* block, const std::string& what) {
  // Uses EXPECT, so one foreign block is reported under its description and the walk goes on to
  // the remaining blocks.
  EXPECT_TRUE(counter.owns(block)) << what << " was not allocated through the hooks";
}

void expect_vector_owned(const CountingAllocator& counter, const TansyVector& v,
                         const std::string& what) {
  // A vector with capacity 0 has no block, since tansy_vector_init leaves data null in that case,
  // so there is nothing to look up.
  if (v.capacity > 0) expect_owned(counter, v.data, what);
}

void check_tree(const CountingAllocator& counter, const TansyNode* root) {
  // An explicit stack replaces recursion, so deeply nested input does not deepen the call stack.
  // The visiting order does not matter, because each node is checked on its own.
  std::vector<const TansyNode*> pending = {root};
  while (!pending.empty()) {
    const TansyNode* node = pending.back();
    pending.pop_back();
    expect_owned(counter, node, "a node");
    const TansyVector* children = nullptr;
    switch (node->type) {
      case TANSY_NODE_DOCUMENT:
        children = &node->v.document.children;
        // The three doctype strings are checked without asking whether the input had a doctype.
        // Inputs such as "plain text" must therefore also yield strings that came from the hooks.
        expect_owned(counter, node->v.document.name, "the doctype name");
        expect_owned(counter, node->v.document.public_identifier, "the public identifier");
        expect_owned(counter, node->v.document.system_identifier, "the system identifier");
        break;
      case TANSY_NODE_ELEMENT:
      case TANSY_NODE_TEMPLATE:
        children = &node->v.element.children;
        // An element owns the attribute array, each attribute record, and a separate name and
        // value string per attribute. An element with two attributes thus accounts for 1 + 2 * 3 =
        // 7 blocks besides the node itself.
        expect_vector_owned(counter, node->v.element.attributes, "an attribute block");
        for (uint32_t i = 0; i < node->v.element.attributes.length; ++i) {
          const auto* attr = static_cast<const TansyAttribute*>(node->v.element.attributes.data[i]);
          expect_owned(counter, attr, "an attribute");
          expect_owned(counter, attr->name, "an attribute name");
          expect_owned(counter, attr->value, "an attribute value");
        }
        break;
      default:
        // Node types not listed above are read through v.text and have no children, so children
        // stays null and the walk ends at them.
        expect_owned(counter, node->v.text.text, "a node's text");
        break;
    }
    if (children) {
      // Checks the array before its entries are read; the child nodes themselves are checked when
      // they are popped.
      expect_vector_owned(counter, *children, "a children block");
      for (uint32_t i = 0; i < children->length; ++i) {
        pending.push_back(static_cast<const TansyNode*>(children->data[i]));
      }
    }
  }
}

void check_errors(const CountingAllocator& counter, const TansyOutput* output) {
  expect_vector_owned(counter, output->errors, "the error block");
  for (uint32_t i = 0; i < output->errors.length; ++i) {
    const auto* error = static_cast<const TansyError*>(output->errors.data[i]);
    expect_owned(counter, error, "an error record");
    // Which payload may be read depends on the error type, so the type is tested first. For other
    // types the record itself is the one block checked.
    if (error->type == TANSY_ERR_DUPLICATE_ATTRIBUTE) {
      expect_owned(counter, error->v.duplicate_attr.name, "a duplicate attribute's name");
    } else if (error->type == TANSY_ERR_PARSER ||
               error->type == TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG) {
      // The tag stack is a vector held inside the error record, so its array is an extra block
      // only when its capacity is above 0.
      expect_vector_owned(counter, error->v.parser.tag_stack, "a tag stack");
    }
  }
}

struct Variant {
  const char* name;
  // A plain function pointer, so the lambdas in kVariants cannot capture anything.
  void (*configure)(TansyOptions* options);
};

// Each entry changes the options after the hooks are in place. The error limits and fragment
// contexts make the parse keep different sets of blocks, all of which must still be released.
const Variant kVariants[] = {
    {"defaults", [](TansyOptions*) {}},
    {"max_errors 0", [](TansyOptions* o) { o->max_errors = 0; }},
    {"max_errors 2", [](TansyOptions* o) { o->max_errors = 2; }},
    {"stop on first error", [](TansyOptions* o) { o->stop_on_first_error = true; }},
    {"tab stop 4", [](TansyOptions* o) { o->tab_stop = 4; }},
    {"fragment in div", [](TansyOptions* o) { o->fragment_context = TANSY_TAG_DIV; }},
    {"fragment in template", [](TansyOptions* o) { o->fragment_context = TANSY_TAG_TEMPLATE; }},
    {"fragment in svg title",
     [](TansyOptions* o) {
       o->fragment_context = TANSY_TAG_TITLE;
       o->fragment_namespace = TANSY_NAMESPACE_SVG;
     }},
};

TEST(AllocationTest, EveryBlockComesFromTheHooksAndIsReleased) {
  for (const Variant& variant : kVariants) {
    // One counter serves all inputs of a variant, so its totals grow from input to input, while
    // its live set must be empty again after each one.
    CountingAllocator counter;
    TansyOptions options = counter.options();
    // Runs after counter.options(), so that the variant's settings are applied on top of the hooks
    // and are not overwritten by them.
    variant.configure(&options);
    size_t index = 0;
    for (const std::string& input : kInputs) {
      SCOPED_TRACE(std::string(variant.name) + ", input " + std::to_string(index++));
      // The totals are cumulative, so a plain check for more than 0 would pass from the second
      // input on even if a parse bypassed the hooks. Comparing with this snapshot tests the
      // current parse.
      const size_t allocations_before = counter.allocations;
      TansyOutput* output = tansy_parse_with_options(&options, input.data(), input.size());
      ASSERT_NE(output, nullptr);
      // Nothing but the output itself is left once the parse has returned.
      expect_owned(counter, output, "the output");
      check_tree(counter, output->document);
      check_errors(counter, output);
      EXPECT_GT(counter.allocations, allocations_before);

      // The same options must be passed as for the parse, because the release hook is taken from
      // them.
      tansy_destroy_output(&options, output);
      EXPECT_TRUE(counter.live.empty()) << counter.live.size() << " blocks leaked";
      EXPECT_EQ(counter.foreign_releases, 0u);
      // Compares totals since the counter was created; together with the empty live set this shows
      // that each block was released once.
      EXPECT_EQ(counter.allocations, counter.releases);
    }
  }
}

TEST(AllocationTest, SeparateHooksDoNotMix) {
  CountingAllocator first, second;
  TansyOptions first_options = first.options();
  TansyOptions second_options = second.options();
  const std::string& input = kInputs[2];
  TansyOutput* a = tansy_parse_with_options(&first_options, input.data(), input.size());
  TansyOutput* b = tansy_parse_with_options(&second_options, input.data(), input.size());
  EXPECT_GT(first.allocations, 0u);
  // The same input and otherwise equal options must cost the same number of allocations, whichever
  // hooks are used.
  EXPECT_EQ(first.allocations, second.allocations);
  tansy_destroy_output(&first_options, a);
  EXPECT_TRUE(first.live.empty());
  // Destroying the first output must leave the second one's blocks alone; they go when b is
  // destroyed below.
  EXPECT_FALSE(second.live.empty());
  tansy_destroy_output(&second_options, b);
  EXPECT_TRUE(second.live.empty());
  EXPECT_EQ(first.foreign_releases + second.foreign_releases, 0u);
}

TEST(AllocationTest, DestroyingASubtreeReleasesExactlyItsBlocks) {
  CountingAllocator counter;
  TansyOptions options = counter.options();
  const char* input = "<p>one</p><div><b>two</b> three</div>";
  TansyOutput* output = tansy_parse_with_options(&options, input, std::strlen(input));
  // Detach the document from the output and release it on its own.
  TansyNode* document = output->document;
  const size_t live_before = counter.live.size();
  tansy_destroy_node(&options, document);
  EXPECT_LT(counter.live.size(), live_before);
  // The tree is gone, so the output must not keep a pointer to it.
  output->document = nullptr;
  // What is left is the output record, its error block and the errors.
  size_t expected = 1 + (output->errors.capacity > 0 ? 1 : 0);
  // Counts the blocks the errors hold: one per record, plus one for a duplicate attribute's name
  // or for a tag stack with capacity. For example, a single parser error with a tag stack gives 1
  // output + 1 error block + 1 record + 1 stack = 4.
  for (uint32_t i = 0; i < output->errors.length; ++i) {
    const auto* error = static_cast<const TansyError*>(output->errors.data[i]);
    expected += 1;
    if (error->type == TANSY_ERR_DUPLICATE_ATTRIBUTE) expected += 1;
    if ((error->type == TANSY_ERR_PARSER ||
         error->type == TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG) &&
        error->v.parser.tag_stack.capacity > 0) {
      expected += 1;
    }
  }
  EXPECT_EQ(counter.live.size(), expected);
  // The release functions take a parser, so one is built around the same options to reach the same
  // hooks.
  TansyParser parser = tansy_test::parser_with(&options);
  parser._output = output;
  // The errors go before the output record, because the error vector is stored inside that record.
  tansy_destroy_errors(&parser);
  tansy_parser_deallocate(&parser, output);
  EXPECT_TRUE(counter.live.empty());
}

}  // namespace
