// Vector growth, insertion, removal and lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hooked_test.h"
#include "util.h"

namespace {

using tansy_test::HookedTest;

// Exercises the growable pointer vector through the hooks of the HookedTest fixture. The tests
// pass addresses of local variables as items, since the vector stores and compares pointers
// without reading what they point to. They check contents and length after each kind of change,
// and use the fixture's counter to see when a block is allocated or released. The death tests at
// the end cover the index limits and use the default hooks instead.
TEST_F(HookedTest, VectorGrowsByDoublingFromTwo) {
  TansyVector v = kTansyEmptyVector;
  int items[20];
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 17; ++i) {
    tansy_vector_add(&parser, &items[i], &v);
    capacities.push_back(v.capacity);
  }
  // The capacity changes just when an add finds the block full: the third add takes it from 2 to
  // 4, the fifth to 8, the ninth to 16 and the seventeenth to 32.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 2, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16,
                                               16, 16, 32}));
  for (int i = 0; i < 17; ++i) EXPECT_EQ(v.data[i], &items[i]);
  // Each growth allocated a new block and released the old one.
  EXPECT_EQ(counter.allocations, 5u);
  // Of the five blocks, for 2, 4, 8, 16 and 32 items, the last is still in use.
  EXPECT_EQ(counter.releases, 4u);
  EXPECT_EQ(counter.live.size(), 1u);
  tansy_vector_destroy(&parser, &v);
}

// With capacity 0 there is no block, and destroying such a vector does not call the release hook
// at all, not even with null.
TEST_F(HookedTest, VectorInitAllocatesOnlyForNonZeroCapacity) {
  TansyVector empty;
  tansy_vector_init(&parser, 0, &empty);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.length, 0u);
  EXPECT_EQ(empty.capacity, 0u);
  EXPECT_EQ(counter.allocations, 0u);
  tansy_vector_destroy(&parser, &empty);
  EXPECT_EQ(counter.releases + counter.null_releases, 0u);

  TansyVector ten;
  tansy_vector_init(&parser, 10, &ten);
  EXPECT_EQ(counter.sizes.back(), 10 * sizeof(void*));
  int items[11];
  for (int i = 0; i < 10; ++i) tansy_vector_add(&parser, &items[i], &ten);
  EXPECT_EQ(ten.capacity, 10u);
  // Growth doubles the capacity at hand and does not round to a power of two, so a full vector of
  // 10 goes to 20.
  tansy_vector_add(&parser, &items[10], &ten);
  EXPECT_EQ(ten.capacity, 20u);
  EXPECT_EQ(ten.length, 11u);
  tansy_vector_destroy(&parser, &ten);
}

// Popping an empty vector returns null and leaves the length at 0 instead of wrapping. Since null
// is also a value a vector could hold, the length is what tells the two apart.
TEST_F(HookedTest, VectorPopIndexOfAndRemove) {
  TansyVector v;
  tansy_vector_init(&parser, 1, &v);
  EXPECT_EQ(tansy_vector_pop(&parser, &v), nullptr);
  EXPECT_EQ(v.length, 0u);
  int a, b, c, absent;
  EXPECT_EQ(tansy_vector_index_of(&v, &a), -1);
  for (int* p : {&a, &b, &c}) tansy_vector_add(&parser, p, &v);
  EXPECT_EQ(tansy_vector_index_of(&v, &c), 2);
  EXPECT_EQ(tansy_vector_index_of(&v, &absent), -1);
  // Removing an item that is not present changes nothing and is not an error.
  tansy_vector_remove(&parser, &absent, &v);
  EXPECT_EQ(v.length, 3u);
  tansy_vector_remove(&parser, &b, &v);
  ASSERT_EQ(v.length, 2u);
  EXPECT_EQ(v.data[0], &a);
  EXPECT_EQ(v.data[1], &c);
  EXPECT_EQ(tansy_vector_pop(&parser, &v), &c);
  EXPECT_EQ(v.length, 1u);
  // Popping and removing never shrink the block.
  EXPECT_EQ(v.capacity, 4u);
  tansy_vector_destroy(&parser, &v);
}

// The search goes from the front and compares addresses, so the second copy of seven is not
// reported. Null was not added and gives -1, whatever the unused slots of the block contain.
TEST_F(HookedTest, VectorIndexOfFindsTheFirstIdenticalPointer) {
  TansyVector v = kTansyEmptyVector;
  // Small integers and sentinels are stored as opaque pointers.
  void* seven = reinterpret_cast<void*>(static_cast<intptr_t>(7));
  static int marker;
  for (void* p : {seven, static_cast<void*>(&marker), seven}) tansy_vector_add(&parser, p, &v);
  EXPECT_EQ(tansy_vector_index_of(&v, seven), 0);
  EXPECT_EQ(tansy_vector_index_of(&v, &marker), 1);
  EXPECT_EQ(tansy_vector_index_of(&v, nullptr), -1);
  tansy_vector_destroy(&parser, &v);
}

TEST_F(HookedTest, VectorInsertAtAndRemoveAt) {
  TansyVector v = kTansyEmptyVector;
  int items[5];
  // Copies just the first length slots, because those up to the capacity have not been set. It
  // captures v by reference, so each call sees the current state.
  auto contents = [&v]() { return std::vector<void*>(v.data, v.data + v.length); };
  tansy_vector_insert_at(&parser, &items[1], 0, &v);  // into an empty vector
  tansy_vector_insert_at(&parser, &items[2], 1, &v);  // index == length appends
  tansy_vector_insert_at(&parser, &items[0], 0, &v);  // shifts everything up
  tansy_vector_insert_at(&parser, &items[4], 3, &v);
  tansy_vector_insert_at(&parser, &items[3], 3, &v);  // in the middle
  EXPECT_EQ(contents(),
            (std::vector<void*>{&items[0], &items[1], &items[2], &items[3], &items[4]}));
  // The removed item is returned and the ones above it move down by one, so an index taken earlier
  // may now name a different item.
  EXPECT_EQ(tansy_vector_remove_at(&parser, 1, &v), &items[1]);
  EXPECT_EQ(contents(), (std::vector<void*>{&items[0], &items[2], &items[3], &items[4]}));
  EXPECT_EQ(tansy_vector_remove_at(&parser, 3, &v), &items[4]);
  EXPECT_EQ(tansy_vector_remove_at(&parser, 0, &v), &items[0]);
  EXPECT_EQ(contents(), (std::vector<void*>{&items[2], &items[3]}));
  tansy_vector_destroy(&parser, &v);
}

// Inserting allows index == length, which appends, but removing needs an index below it. The
// patterns match the text of the failed conditions, so rewording a condition in the vector code
// also means changing it here. EXPECT_DEATH runs its block in a child process, so neither vector
// affects this one.
TEST(VectorDeathTest, IndexInvariants) {
  TansyParser parser = tansy_test::parser_with(&kTansyDefaultOptions);
  int item;
  EXPECT_DEATH(
      {
        TansyVector v = kTansyEmptyVector;
        tansy_vector_insert_at(&parser, &item, 1, &v);
      },
      "index <= vector->length");
  EXPECT_DEATH(
      {
        TansyVector v = kTansyEmptyVector;
        tansy_vector_remove_at(&parser, 0, &v);
      },
      "index < vector->length");
}

}  // namespace
