// Vector and string buffer growth rules.
#include <gtest/gtest.h>

#include "util.h"

namespace {

TansyParser default_parser() {
  TansyParser parser = {};
  parser._options = &kTansyDefaultOptions;
  return parser;
}

TEST(VectorTest, GrowsByDoublingFromTwo) {
  TansyParser parser = default_parser();
  TansyVector v = kTansyEmptyVector;
  int items[20];
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 9; ++i) {
    tansy_vector_add(&parser, &items[i], &v);
    capacities.push_back(v.capacity);
  }
  EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 2, 4, 4, 8, 8, 8, 8, 16}));
  tansy_vector_destroy(&parser, &v);
}

}  // namespace
