// A memory hook pair that keeps track of every block it hands out, for tests
// that check what the library allocates and releases.
#ifndef TANSY_TESTS_COUNTING_ALLOCATOR_H
#define TANSY_TESTS_COUNTING_ALLOCATOR_H

#include <tansy/tansy.h>

#include <cstdlib>
#include <unordered_map>
#include <vector>

namespace tansy_test {

struct CountingAllocator {
  std::unordered_map<void*, size_t> live;  // block -> requested size
  size_t allocations = 0;
  size_t releases = 0;      // non-null blocks released
  size_t null_releases = 0; // release hook called with null
  size_t foreign_releases = 0;  // blocks this allocator never handed out
  std::vector<size_t> sizes;       // every requested size, in order
  std::vector<void*> release_order;  // every non-null release, in order

  static void* allocate(void* userdata, size_t size) {
    auto* self = static_cast<CountingAllocator*>(userdata);
    // Zero-sized requests still get a distinct block, as malloc may give.
    void* block = std::malloc(size ? size : 1);
    self->live[block] = size;
    self->sizes.push_back(size);
    ++self->allocations;
    return block;
  }

  static void release(void* userdata, void* block) {
    auto* self = static_cast<CountingAllocator*>(userdata);
    if (!block) {
      ++self->null_releases;
      return;
    }
    auto it = self->live.find(block);
    if (it == self->live.end()) {
      ++self->foreign_releases;
      return;  // never free what we did not allocate
    }
    self->live.erase(it);
    ++self->releases;
    self->release_order.push_back(block);
    std::free(block);
  }

  TansyOptions options() {
    TansyOptions options = kTansyDefaultOptions;
    options.allocator = &CountingAllocator::allocate;
    options.deallocator = &CountingAllocator::release;
    options.userdata = this;
    return options;
  }

  bool owns(const void* block) const { return live.count(const_cast<void*>(block)) != 0; }
};

// A lighter hook pair that only counts: the blocks still held and every
// block handed out.  Parses and fuzz runs check `live` is 0 at the end.
struct BlockCounter {
  long live = 0;
  long total = 0;

  static void* allocate(void* userdata, size_t size) {
    auto* self = static_cast<BlockCounter*>(userdata);
    ++self->live;
    ++self->total;
    return std::malloc(size);
  }
  static void deallocate(void* userdata, void* ptr) {
    if (ptr) --static_cast<BlockCounter*>(userdata)->live;
    std::free(ptr);
  }

  // Points the memory hooks of `options` at this counter.
  void install(TansyOptions* options) {
    options->allocator = &BlockCounter::allocate;
    options->deallocator = &BlockCounter::deallocate;
    options->userdata = this;
  }
};

// A parser context whose only field is the options, as the library's own
// destroy functions build one.
inline TansyParser parser_with(const TansyOptions* options) {
  TansyParser parser = {};
  parser._options = options;
  return parser;
}

}  // namespace tansy_test

#endif  // TANSY_TESTS_COUNTING_ALLOCATOR_H
