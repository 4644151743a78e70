// Allocation helpers, vectors, string buffers and string pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "counting_allocator.h"
#include "util.h"

namespace {

using tansy_test::CountingAllocator;

// Checks the library's low-level containers by their visible effects: lengths, capacities,
// contents and the traffic at the memory hooks. Tests on this fixture allocate through a parser
// whose options point at one CountingAllocator, so sizes.back() is the size of the latest request.
// Each of them has to release its own blocks, since TearDown fails on a block still live or on a
// release of an unknown one. The default-hook and death tests use plain TEST with
// kTansyDefaultOptions instead.
class ContainersTest : public ::testing::Test {
 protected:
  CountingAllocator counter;
  // Member order matters: options stores the address of counter as userdata, and parser stores the
  // address of options.
  TansyOptions options = counter.options();
  TansyParser parser = tansy_test::parser_with(&options);

  // EXPECT rather than ASSERT lets both checks report, leaked blocks as well as pointers the
  // counter never handed out.
  void TearDown() override {
    EXPECT_TRUE(counter.live.empty()) << counter.live.size() << " blocks still live";
    EXPECT_EQ(counter.foreign_releases, 0u);
  }
};

// Converts to unsigned bytes so that 0xC3, for example, matches the expected table even where char
// is signed.
std::vector<uint8_t> bytes_of(const TansyStringBuffer& b) {
  return std::vector<uint8_t>(b.data, b.data + b.length);
}

// ---------------------------------------------------------------------------
// Allocation helpers

TEST_F(ContainersTest, HooksReceiveUserdataAndSizes) {
  void* block = tansy_parser_allocate(&parser, 24);
  // The block is recorded in the CountingAllocator that userdata points to, so this holds only if
  // the hook received the right userdata.
  ASSERT_TRUE(counter.owns(block));
  EXPECT_EQ(counter.sizes.back(), 24u);
  tansy_parser_deallocate(&parser, block);
  // Null goes to the hook unchanged; the hook must ignore it.
  tansy_parser_deallocate(&parser, nullptr);
  // The null call is counted apart from real releases, so releases stays at 1 although the hook
  // ran twice.
  EXPECT_EQ(counter.null_releases, 1u);
  EXPECT_EQ(counter.releases, 1u);
}

TEST_F(ContainersTest, CopyStringzCopiesTheTerminator) {
  char* copy = tansy_copy_stringz(&parser, "tansy");
  EXPECT_STREQ(copy, "tansy");
  // Five characters plus the terminating zero make 6 bytes; the empty string below still gets a
  // block of 1.
  EXPECT_EQ(counter.sizes.back(), 6u);
  tansy_parser_deallocate(&parser, copy);
  char* empty = tansy_copy_stringz(&parser, "");
  EXPECT_STREQ(empty, "");
  EXPECT_EQ(counter.sizes.back(), 1u);
  tansy_parser_deallocate(&parser, empty);
}

// No counter is installed here, so the test shows just that copying, releasing and releasing null
// work with the default hooks.
TEST(DefaultHooks, AllocateAndReleaseThroughTheSystemAllocator) {
  TansyParser parser = tansy_test::parser_with(&kTansyDefaultOptions);
  char* copy = tansy_copy_stringz(&parser, "abc");
  EXPECT_STREQ(copy, "abc");
  tansy_parser_deallocate(&parser, copy);
  tansy_parser_deallocate(&parser, nullptr);
}

// A failed allocation ends the process at once instead of returning null.
// (Under AddressSanitizer its own allocator reports the impossible size.)
TEST(DefaultHooksDeathTest, FailedAllocationEndsTheProcess) {
  TansyParser parser = tansy_test::parser_with(&kTansyDefaultOptions);
  // The request is far too large to be met. The pattern has alternatives because the message
  // depends on which allocator reports the failure.
  EXPECT_DEATH(tansy_parser_allocate(&parser, SIZE_MAX / 2),
               "out of memory|allocation-size-too-big|requested allocation size");
}

// ---------------------------------------------------------------------------
// Vectors

TEST_F(ContainersTest, VectorGrowsByDoublingFromTwo) {
  TansyVector v = kTansyEmptyVector;
  int items[20];
  std::vector<uint32_t> capacities;
  for (int i = 0; i < 17; ++i) {
    tansy_vector_add(&parser, &items[i], &v);
    capacities.push_back(v.capacity);
  }
  // Capacity after each add: the first add makes room for 2, and the 3rd, 5th, 9th and 17th find
  // the block full and double it.
  EXPECT_EQ(capacities, (std::vector<uint32_t>{2, 2, 4, 4, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16,
                                               16, 16, 32}));
  // Every growth must carry the earlier pointers over. The ints are never read; only their
  // addresses are stored.
  for (int i = 0; i < 17; ++i) EXPECT_EQ(v.data[i], &items[i]);
  // Each growth allocated a new block and released the old one.
  EXPECT_EQ(counter.allocations, 5u);
  // The blocks for 2, 4, 8, 16 and 32 pointers make five allocations. The last one is still in
  // use, so four have been released.
  EXPECT_EQ(counter.releases, 4u);
  EXPECT_EQ(counter.live.size(), 1u);
  tansy_vector_destroy(&parser, &v);
}

TEST_F(ContainersTest, VectorInitAllocatesOnlyForNonZeroCapacity) {
  TansyVector empty;
  tansy_vector_init(&parser, 0, &empty);
  EXPECT_EQ(empty.data, nullptr);
  EXPECT_EQ(empty.length, 0u);
  EXPECT_EQ(empty.capacity, 0u);
  EXPECT_EQ(counter.allocations, 0u);
  tansy_vector_destroy(&parser, &empty);
  // Destroying a vector without a block must not reach the hook at all, not even with null, hence
  // the sum of both counts.
  EXPECT_EQ(counter.releases + counter.null_releases, 0u);

  TansyVector ten;
  tansy_vector_init(&parser, 10, &ten);
  // Capacity counts pointers, while the hook is asked for bytes.
  EXPECT_EQ(counter.sizes.back(), 10 * sizeof(void*));
  int items[11];
  for (int i = 0; i < 10; ++i) tansy_vector_add(&parser, &items[i], &ten);
  EXPECT_EQ(ten.capacity, 10u);
  // The eleventh item overflows the exact fit of 10. Growth doubles the current capacity to 20 and
  // does not round to a power of two.
  tansy_vector_add(&parser, &items[10], &ten);
  EXPECT_EQ(ten.capacity, 20u);
  EXPECT_EQ(ten.length, 11u);
  tansy_vector_destroy(&parser, &ten);
}

TEST_F(ContainersTest, VectorPopIndexOfAndRemove) {
  TansyVector v;
  // Starting from 1, the three adds below grow the block to 2 and then to 4, the capacity checked
  // at the end.
  tansy_vector_init(&parser, 1, &v);
  // Popping an empty vector returns null and must leave length at 0 instead of wrapping the
  // unsigned count.
  EXPECT_EQ(tansy_vector_pop(&parser, &v), nullptr);
  EXPECT_EQ(v.length, 0u);
  int a, b, c, absent;
  EXPECT_EQ(tansy_vector_index_of(&v, &a), -1);
  for (int* p : {&a, &b, &c}) tansy_vector_add(&parser, p, &v);
  EXPECT_EQ(tansy_vector_index_of(&v, &c), 2);
  EXPECT_EQ(tansy_vector_index_of(&v, &absent), -1);
  // Removing a pointer that is not stored changes nothing, so a caller need not look it up first.
  tansy_vector_remove(&parser, &absent, &v);
  EXPECT_EQ(v.length, 3u);
  tansy_vector_remove(&parser, &b, &v);
  ASSERT_EQ(v.length, 2u);
  // The gap left by b is closed by moving c down, which keeps the order of the remaining items.
  EXPECT_EQ(v.data[0], &a);
  EXPECT_EQ(v.data[1], &c);
  EXPECT_EQ(tansy_vector_pop(&parser, &v), &c);
  EXPECT_EQ(v.length, 1u);
  // Popping and removing never shrink the block.
  EXPECT_EQ(v.capacity, 4u);
  tansy_vector_destroy(&parser, &v);
}

TEST_F(ContainersTest, VectorIndexOfFindsTheFirstIdenticalPointer) {
  TansyVector v = kTansyEmptyVector;
  // Small integers and sentinels are stored as opaque pointers.
  void* seven = reinterpret_cast<void*>(static_cast<intptr_t>(7));
  static int marker;
  for (void* p : {seven, static_cast<void*>(&marker), seven}) tansy_vector_add(&parser, p, &v);
  // The value 7 sits at indexes 0 and 2, and the lower one is reported. Entries are compared as
  // pointer values and not dereferenced, which is what allows integers to be stored.
  EXPECT_EQ(tansy_vector_index_of(&v, seven), 0);
  EXPECT_EQ(tansy_vector_index_of(&v, &marker), 1);
  EXPECT_EQ(tansy_vector_index_of(&v, nullptr), -1);
  tansy_vector_destroy(&parser, &v);
}

TEST_F(ContainersTest, VectorInsertAtAndRemoveAt) {
  TansyVector v = kTansyEmptyVector;
  int items[5];
  // Captures v by reference, so each call shows the contents at that moment.
  auto contents = [&v]() { return std::vector<void*>(v.data, v.data + v.length); };
  tansy_vector_insert_at(&parser, &items[1], 0, &v);  // into an empty vector
  tansy_vector_insert_at(&parser, &items[2], 1, &v);  // index == length appends
  tansy_vector_insert_at(&parser, &items[0], 0, &v);  // shifts everything up
  tansy_vector_insert_at(&parser, &items[4], 3, &v);
  tansy_vector_insert_at(&parser, &items[3], 3, &v);  // in the middle
  // The five inserts give 1, then 1 2, then 0 1 2, then 0 1 2 4, and finally 0 1 2 3 4.
  EXPECT_EQ(contents(),
            (std::vector<void*>{&items[0], &items[1], &items[2], &items[3], &items[4]}));
  EXPECT_EQ(tansy_vector_remove_at(&parser, 1, &v), &items[1]);
  EXPECT_EQ(contents(), (std::vector<void*>{&items[0], &items[2], &items[3], &items[4]}));
  // Index 3 is now the last item, so nothing has to move; removing index 0 next shifts everything
  // that is left.
  EXPECT_EQ(tansy_vector_remove_at(&parser, 3, &v), &items[4]);
  EXPECT_EQ(tansy_vector_remove_at(&parser, 0, &v), &items[0]);
  EXPECT_EQ(contents(), (std::vector<void*>{&items[2], &items[3]}));
  tansy_vector_destroy(&parser, &v);
}

TEST(VectorDeathTest, IndexInvariants) {
  TansyParser parser = tansy_test::parser_with(&kTansyDefaultOptions);
  int item;
  // The statement runs in a child process, so the vector is made inside it and nothing is left to
  // release here. The pattern matches the text of the violated condition, so rewording that
  // condition in the library breaks this test.
  EXPECT_DEATH(
      {
        TansyVector v = kTansyEmptyVector;
        tansy_vector_insert_at(&parser, &item, 1, &v);
      },
      "index <= vector->length");
  // Insertion accepts index == length because that appends. Removal needs an existing item, so
  // index 0 already fails on an empty vector.
  EXPECT_DEATH(
      {
        TansyVector v = kTansyEmptyVector;
        tansy_vector_remove_at(&parser, 0, &v);
      },
      "index < vector->length");
}

// ---------------------------------------------------------------------------
// String buffers

TEST_F(ContainersTest, StringBufferGrowth) {
  TansyStringBuffer b;
  tansy_string_buffer_init(&parser, &b);
  // An initialised buffer owns a block at once, unlike a vector initialised with capacity 0.
  EXPECT_EQ(b.capacity, 5u);
  EXPECT_EQ(b.length, 0u);
  EXPECT_EQ(counter.sizes.back(), 5u);
  for (char c : std::string("abcde")) tansy_string_buffer_append_codepoint(&parser, c, &b);
  // Five bytes fill the block exactly. No room is set aside for a terminator, so it is the sixth
  // byte that forces growth.
  EXPECT_EQ(b.capacity, 5u);
  tansy_string_buffer_append_codepoint(&parser, 'f', &b);
  EXPECT_EQ(b.capacity, 10u);
  EXPECT_EQ(std::string(b.data, b.length), "abcdef");
  tansy_string_buffer_destroy(&parser, &b);

  // One growth step doubles as often as needed: 5 -> 160 for 100 bytes.
  tansy_string_buffer_init(&parser, &b);
  std::string hundred(100, 'x');
  TansyStringPiece piece = {hundred.data(), hundred.size()};
  size_t before = counter.allocations;
  tansy_string_buffer_append_string(&parser, &piece, &b);
  EXPECT_EQ(b.capacity, 160u);
  // The sizes 10, 20, 40 and 80 in between are passed over without being requested from the hook.
  EXPECT_EQ(counter.allocations, before + 1);
  EXPECT_EQ(std::string(b.data, b.length), hundred);
  tansy_string_buffer_destroy(&parser, &b);
}

TEST_F(ContainersTest, StringBufferReserve) {
  TansyStringBuffer b;
  tansy_string_buffer_init(&parser, &b);
  tansy_string_buffer_append_codepoint(&parser, 'a', &b);
  tansy_string_buffer_append_codepoint(&parser, 'b', &b);
  size_t before = counter.allocations;
  tansy_string_buffer_reserve(&parser, 1, &b);  // below length
  tansy_string_buffer_reserve(&parser, 4, &b);  // below capacity
  tansy_string_buffer_reserve(&parser, 5, &b);  // equal to capacity
  EXPECT_EQ(b.capacity, 5u);
  EXPECT_EQ(counter.allocations, before);
  tansy_string_buffer_reserve(&parser, 12, &b);
  // 5 doubles to 10, still below 12, and then to 20. A reservation guarantees at least the
  // requested size, not exactly that size.
  EXPECT_EQ(b.capacity, 20u);
  EXPECT_EQ(std::string(b.data, b.length), "ab");
  tansy_string_buffer_destroy(&parser, &b);
}

// A zeroed record was never initialised; appending to it must still grow it
// (doubling from 0 alone would never make room).
TEST_F(ContainersTest, StringBufferZeroedRecordGrows) {
  TansyStringBuffer b = {nullptr, 0, 0};
  TansyStringPiece text = {"hello world", 11};
  tansy_string_buffer_append_string(&parser, &text, &b);
  // The result is the same as if the buffer had begun at the usual 5: of 5, 10 and 20, the last is
  // the first to hold 11 bytes.
  EXPECT_EQ(b.capacity, 20u);
  EXPECT_EQ(std::string(b.data, b.length), "hello world");
  tansy_string_buffer_destroy(&parser, &b);
}

TEST_F(ContainersTest, StringBufferEncodesUtf8) {
  // Rows sit on both sides of the points where a sequence gains a byte: 0x7F/0x80, 0x7FF/0x800 and
  // 0xFFFF/0x10000. For 0xE9 the top bits give 0xC0 | 0x03 = 0xC3 and the low six give 0x80 | 0x29
  // = 0xA9.
  struct Case {
    int codepoint;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0x00, {0x00}},
      {'A', {0x41}},
      {0x7F, {0x7F}},
      {0x80, {0xC2, 0x80}},
      {0xE9, {0xC3, 0xA9}},
      {0x7FF, {0xDF, 0xBF}},
      {0x800, {0xE0, 0xA0, 0x80}},
      {0x20AC, {0xE2, 0x82, 0xAC}},
      {0xD800, {0xED, 0xA0, 0x80}},  // not validated
      {0xFFFD, {0xEF, 0xBF, 0xBD}},
      {0xFFFF, {0xEF, 0xBF, 0xBF}},
      {0x10000, {0xF0, 0x90, 0x80, 0x80}},
      {0x1F600, {0xF0, 0x9F, 0x98, 0x80}},
      {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
      {-1, {0xFF}},  // negative values keep their low eight bits
  };
  for (const Case& c : cases) {
    TansyStringBuffer b;
    tansy_string_buffer_init(&parser, &b);
    // Start near the end of the block so that the whole sequence must be
    // reserved before it is written.
    for (int i = 0; i < 4; ++i) tansy_string_buffer_append_codepoint(&parser, '.', &b);
    // One byte of the 5-byte block is free here, so a one-byte sequence fills it exactly and a
    // longer one has to grow it first.
    tansy_string_buffer_append_codepoint(&parser, c.codepoint, &b);
    std::vector<uint8_t> expected = {'.', '.', '.', '.'};
    expected.insert(expected.end(), c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(bytes_of(b), expected) << std::hex << c.codepoint;
    EXPECT_GE(b.capacity, b.length);
    tansy_string_buffer_destroy(&parser, &b);
  }
}

TEST_F(ContainersTest, StringBufferToStringAndClear) {
  TansyStringBuffer b;
  tansy_string_buffer_init(&parser, &b);
  char* empty = tansy_string_buffer_to_string(&parser, &b);
  // The string takes length + 1 bytes, so an empty buffer yields an owned block holding just the
  // terminator.
  EXPECT_EQ(counter.sizes.back(), 1u);
  EXPECT_EQ(empty[0], '\0');
  tansy_parser_deallocate(&parser, empty);

  TansyStringPiece piece = {"hello", 5};
  tansy_string_buffer_append_string(&parser, &piece, &b);
  char* s = tansy_string_buffer_to_string(&parser, &b);
  EXPECT_STREQ(s, "hello");
  // The string is a block of its own: it has to be released separately and does not change with
  // the buffer.
  EXPECT_NE(s, b.data);
  EXPECT_EQ(b.length, 5u);  // the buffer keeps its text
  tansy_parser_deallocate(&parser, s);

  // Kept to show that clearing resets the length alone and goes on using the same block.
  char* block = b.data;
  tansy_string_buffer_clear(&parser, &b);
  EXPECT_EQ(b.length, 0u);
  EXPECT_EQ(b.capacity, 5u);
  EXPECT_EQ(b.data, block);
  tansy_string_buffer_destroy(&parser, &b);
}

TEST_F(ContainersTest, StringBufferAppendsEmptyPiece) {
  TansyStringBuffer b;
  tansy_string_buffer_init(&parser, &b);
  tansy_string_buffer_append_string(&parser, &kTansyEmptyString, &b);
  EXPECT_EQ(b.length, 0u);
  tansy_string_buffer_destroy(&parser, &b);
}

// ---------------------------------------------------------------------------
// String pieces

TEST(StringPieceTest, Equality) {
  // The NUL rows pass the length 3 explicitly, or the constructor would stop at the NUL. Ignoring
  // case, the comparison ends at a NUL both sides share, so 'b' and 'c' are not compared. '[' and
  // '{' differ by 0x20 just as 'A' and 'a' do, which catches folding applied to non-letters.
  struct Case {
    std::string a, b;
    bool equal, equal_ignoring_case;
  } cases[] = {
      {"div", "div", true, true},
      {"DIV", "div", false, true},
      {"div", "divs", false, false},
      {"", "", true, true},
      {"a-b", "A-B", false, true},
      {"\xc3\xa9", "\xc3\x89", false, false},  // only ASCII folds
      {"[", "{", false, false},
      {std::string("a\0b", 3), std::string("A\0c", 3), false, true},  // ends at a shared NUL
      {std::string("a\0b", 3), std::string("a\0b", 3), true, true},
  };
  for (const Case& c : cases) {
    // Both pieces borrow the storage of the row's strings, which outlives the comparisons.
    TansyStringPiece a = {c.a.data(), c.a.size()};
    TansyStringPiece b = {c.b.data(), c.b.size()};
    EXPECT_EQ(tansy_string_equals(&a, &b), c.equal) << c.a << " / " << c.b;
    EXPECT_EQ(tansy_string_equals_ignore_case(&a, &b), c.equal_ignoring_case)
        << c.a << " / " << c.b;
  }
  EXPECT_TRUE(tansy_string_equals(&kTansyEmptyString, &kTansyEmptyString));
  EXPECT_TRUE(tansy_string_equals_ignore_case(&kTansyEmptyString, &kTansyEmptyString));
}

TEST_F(ContainersTest, StringCopy) {
  // The length covers half of the literal, so a copy that ran on to the terminator would be
  // noticed.
  TansyStringPiece source = {"abcdef", 3};
  TansyStringPiece copy;
  tansy_string_copy(&parser, &copy, &source);
  EXPECT_EQ(copy.length, 3u);
  EXPECT_NE(copy.data, source.data);
  EXPECT_TRUE(counter.owns(copy.data));
  EXPECT_EQ(counter.sizes.back(), 3u);  // no terminator
  EXPECT_EQ(std::string(copy.data, copy.length), "abc");
  // The piece exposes its data as const, but the copy belongs to the caller; the cast satisfies
  // the release function's parameter type.
  tansy_parser_deallocate(&parser, const_cast<char*>(copy.data));

  // An empty piece still asks the hook, for zero bytes, and keeps the block.
  TansyStringPiece empty_copy;
  tansy_string_copy(&parser, &empty_copy, &kTansyEmptyString);
  EXPECT_EQ(counter.sizes.back(), 0u);
  EXPECT_EQ(empty_copy.length, 0u);
  // The counter hands out a real block even for zero bytes, so this one must be released like any
  // other.
  EXPECT_TRUE(counter.owns(empty_copy.data));
  tansy_parser_deallocate(&parser, const_cast<char*>(empty_copy.data));
}

}  // namespace
