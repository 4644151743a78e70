// Parses every page of the benchmark corpus of real web pages and checks that
// each parse finishes with a consistent tree and that releasing the output
// gives back every block obtained through the memory hooks.  In the Sanitize
// build any sanitizer report or leak fails the run as well.
//
// The corpus is taken from $TANSY_BENCH_CORPUS, defaulting to
// ../shared/bench-corpus/web beside the source tree.
#include <gtest/gtest.h>
#include <tansy/tansy.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "test_support.h"
#include "counting_allocator.h"

namespace {

namespace fs = std::filesystem;

std::string corpus_dir() {
  std::string dir;
  if (const char* env = std::getenv("TANSY_BENCH_CORPUS"); env && *env) {
    dir = env;
  } else {
    dir = tansy_test::source_dir() + "/../shared/bench-corpus/web";
  }
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return std::string();
  return dir;
}

const TansyVector* children_of(const TansyNode* node) {
  if (node->type == TANSY_NODE_DOCUMENT) return &node->v.document.children;
  if (node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE) {
    return &node->v.element.children;
  }
  return nullptr;
}

// Walks the tree without recursion and checks every parent link and index.
// Returns a description of the first inconsistency, or an empty string.
std::string check_tree(const TansyNode* document, size_t* node_count) {
  std::vector<const TansyNode*> pending{document};
  *node_count = 0;
  while (!pending.empty()) {
    const TansyNode* node = pending.back();
    pending.pop_back();
    ++*node_count;
    const TansyVector* children = children_of(node);
    if (!children) continue;
    for (uint32_t i = 0; i < children->length; ++i) {
      const auto* child = static_cast<const TansyNode*>(children->data[i]);
      if (!child) return "null child";
      if (child->parent != node) return "child with a wrong parent";
      if (child->index_within_parent != i) return "child with a wrong index_within_parent";
      if (child->type == TANSY_NODE_DOCUMENT) return "document node below the document";
      pending.push_back(child);
    }
  }
  return std::string();
}

TEST(BenchCorpus, EveryPageParsesToAConsistentTreeAndReleasesAllMemory) {
  std::string dir = corpus_dir();
  if (dir.empty()) {
    if (tansy_test::running_in_ci()) {
      FAIL() << "benchmark corpus not found (set TANSY_BENCH_CORPUS)";
    }
    GTEST_SKIP() << "benchmark corpus not found beside the source tree; set "
                    "TANSY_BENCH_CORPUS to its directory of web pages";
  }

  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_regular_file()) pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  ASSERT_FALSE(pages.empty()) << "no pages in " << dir;

  size_t parsed = 0;
  for (const fs::path& page : pages) {
    SCOPED_TRACE(page.filename().string());
    std::ifstream in(page, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << page;
    std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    tansy_test::BlockCounter counter;
    TansyOptions options = kTansyDefaultOptions;
    counter.install(&options);

    TansyOutput* output = tansy_parse_with_options(&options, html.data(), html.size());
    ASSERT_NE(output, nullptr);
    ASSERT_NE(output->document, nullptr);
    ASSERT_NE(output->root, nullptr);
    EXPECT_EQ(output->root->type, TANSY_NODE_ELEMENT);
    EXPECT_EQ(output->root->v.element.tag, TANSY_TAG_HTML);
    EXPECT_EQ(output->root->parent, output->document);

    size_t nodes = 0;
    EXPECT_EQ(check_tree(output->document, &nodes), "");
    // Every page has at least html, head and body below the document.
    EXPECT_GE(nodes, 4u);

    tansy_destroy_output(&options, output);
    EXPECT_EQ(counter.live, 0) << "blocks not released after tansy_destroy_output";
    ++parsed;
  }
  std::printf("parsed %zu pages from %s\n", parsed, dir.c_str());
}

}  // namespace
