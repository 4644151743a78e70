// Fuzz target: parses the input as a document and as fragments in several
// contexts, dumps and checks each tree, renders the errors, and releases
// everything.  Any crash, sanitizer report, broken tree link or unreleased
// block is a finding.
//
// Built as a libFuzzer binary with -DTANSY_BUILD_FUZZER=ON (clang), and as
// the plain `fuzz_corpus` test program, which runs the stored corpus.
#include "parse_fuzzer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "parser/parser.h"
#include "counting_allocator.h"

namespace {

struct Variant {
  const char* name;
  TansyTag context;  // TANSY_TAG_LAST for a document
  TansyNamespaceEnum ns;
  bool stop_on_first_error;
  int max_errors;
  int tab_stop;
};

// Variant 0 is always run; the first input byte picks one of the others.
constexpr Variant kVariants[] = {
    {"document", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"document, stop on first error", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, true, -1, 8},
    {"document, 2 errors kept, tab stop 1", TANSY_TAG_LAST, TANSY_NAMESPACE_HTML, false, 2, 1},
    {"fragment in div", TANSY_TAG_DIV, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in td", TANSY_TAG_TD, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in tr", TANSY_TAG_TR, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in table", TANSY_TAG_TABLE, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in select", TANSY_TAG_SELECT, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in template", TANSY_TAG_TEMPLATE, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in html", TANSY_TAG_HTML, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in textarea", TANSY_TAG_TEXTAREA, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in script", TANSY_TAG_SCRIPT, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in plaintext", TANSY_TAG_PLAINTEXT, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in frameset", TANSY_TAG_FRAMESET, TANSY_NAMESPACE_HTML, false, -1, 8},
    {"fragment in svg title", TANSY_TAG_TITLE, TANSY_NAMESPACE_SVG, false, -1, 8},
    {"fragment in svg foreignObject", TANSY_TAG_FOREIGNOBJECT, TANSY_NAMESPACE_SVG, false, -1, 8},
    {"fragment in math annotation-xml", TANSY_TAG_ANNOTATION_XML, TANSY_NAMESPACE_MATHML, false,
     -1, 8},
    {"fragment in unknown, stop on first error", TANSY_TAG_UNKNOWN, TANSY_NAMESPACE_HTML, true,
     -1, 8},
};
constexpr size_t kVariantCount = sizeof kVariants / sizeof kVariants[0];

[[noreturn]] void fail(const Variant& v, const char* what) {
  std::fprintf(stderr, "parse_fuzzer: %s (variant: %s)\n", what, v.name);
  std::abort();
}

// Every link of the tree agrees with its parent's children, without
// recursion.  Returns the number of nodes.
size_t check_tree(const Variant& v, const TansyNode* document) {
  std::vector<const TansyNode*> pending{document};
  size_t count = 0;
  while (!pending.empty()) {
    const TansyNode* node = pending.back();
    pending.pop_back();
    ++count;
    const TansyVector* children = nullptr;
    if (node->type == TANSY_NODE_DOCUMENT) {
      children = &node->v.document.children;
    } else if (node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE) {
      children = &node->v.element.children;
      if (node->v.element.tag < 0 || node->v.element.tag > TANSY_TAG_UNKNOWN) {
        fail(v, "element with an out-of-range tag");
      }
    } else if (!node->v.text.text) {
      fail(v, "text-like node without text");
    }
    if (!children) continue;
    for (uint32_t i = 0; i < children->length; ++i) {
      const TansyNode* child = static_cast<const TansyNode*>(children->data[i]);
      if (!child) fail(v, "null child");
      if (child->parent != node) fail(v, "child whose parent link is wrong");
      if (child->index_within_parent != i) fail(v, "child whose index_within_parent is wrong");
      if (child->type == TANSY_NODE_DOCUMENT) fail(v, "document below the document");
      pending.push_back(child);
    }
  }
  return count;
}

void run_variant(const Variant& v, const char* input, size_t size, bool render_errors) {
  tansy_test::BlockCounter counter;
  TansyOptions options = kTansyDefaultOptions;
  counter.install(&options);
  options.fragment_context = v.context;
  options.fragment_namespace = v.ns;
  options.stop_on_first_error = v.stop_on_first_error;
  options.max_errors = v.max_errors;
  options.tab_stop = v.tab_stop;

  TansyOutput* output = tansy_parse_with_options(&options, input, size);
  if (!output || !output->document) fail(v, "no output or no document");
  const TansyDocument* doc = &output->document->v.document;
  if (!doc->name || !doc->public_identifier || !doc->system_identifier) {
    fail(v, "doctype string left null");
  }
  if (v.context != TANSY_TAG_LAST && !output->root) fail(v, "fragment without a root");
  if (v.max_errors >= 0 && output->errors.length > static_cast<uint32_t>(v.max_errors)) {
    fail(v, "more errors kept than max_errors");
  }
  check_tree(v, output->document);

  TansyParser parser = {};
  parser._options = &options;
  TansyStringBuffer text;
  tansy_string_buffer_init(&parser, &text);
  tansy::dump_tree(&parser, output, v.context != TANSY_TAG_LAST, &text);
  if (render_errors) {
    for (uint32_t i = 0; i < output->errors.length; ++i) {
      const TansyError* error = static_cast<const TansyError*>(output->errors.data[i]);
      tansy_string_buffer_clear(&parser, &text);
      tansy_caret_diagnostic_to_string(&parser, error, input, &text);
    }
  }
  tansy_string_buffer_destroy(&parser, &text);
  tansy_destroy_output(&options, output);
  if (counter.live != 0) fail(v, "blocks not released after tansy_destroy_output");
}

}  // namespace

void tansy_fuzz_all_variants(const uint8_t* data, size_t size) {
  // Caret diagnostics read the source as a NUL-terminated string, so the
  // variant that renders them parses a terminated copy; the others parse
  // the bytes exactly as given, which lets a sanitizer catch any overread.
  std::vector<char> terminated(reinterpret_cast<const char*>(data),
                               reinterpret_cast<const char*>(data) + size);
  terminated.push_back('\0');
  run_variant(kVariants[0], terminated.data(), size, /*render_errors=*/true);
  for (size_t i = 1; i < kVariantCount; ++i) {
    run_variant(kVariants[i], reinterpret_cast<const char*>(data), size, false);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> terminated(reinterpret_cast<const char*>(data),
                               reinterpret_cast<const char*>(data) + size);
  terminated.push_back('\0');
  run_variant(kVariants[0], terminated.data(), size, /*render_errors=*/true);
  size_t pick = 1 + (size > 0 ? data[0] : 0) % (kVariantCount - 1);
  run_variant(kVariants[pick], reinterpret_cast<const char*>(data), size, false);
  return 0;
}
