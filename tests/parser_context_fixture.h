// A fixture holding a bare parser context: default options and an output
// whose error list is ready, for tests that drive the lexer or the input
// iterator by hand.
#ifndef TANSY_TESTS_PARSER_CONTEXT_FIXTURE_H
#define TANSY_TESTS_PARSER_CONTEXT_FIXTURE_H

#include <gtest/gtest.h>
#include <tansy/tansy.h>

namespace tansy_test {

class ParserContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    options_ = kTansyDefaultOptions;
    parser_._options = &options_;
    parser_._output = &output_;
    tansy_init_errors(&parser_);
  }
  void TearDown() override { tansy_destroy_errors(&parser_); }

  TansyOptions options_;
  TansyOutput output_ = {};
  TansyParser parser_ = {};
};

}  // namespace tansy_test

#endif  // TANSY_TESTS_PARSER_CONTEXT_FIXTURE_H
