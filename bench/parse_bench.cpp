// Parse throughput and peak memory over a directory of web pages.
//
// One benchmark per page (parse/<file>) and one over all pages together
// (parse/all).  Each reports MB of input parsed per second and, from one extra parse
// through counting allocation hooks, the peak bytes held at once, that peak
// per input byte, and the number of allocations per parse.
//
// The corpus is $TANSY_BENCH_CORPUS, or ../shared/bench-corpus/web beside
// the source tree.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <tansy/tansy.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Page {
  std::string name;
  std::string bytes;
};

// Hooks that keep a size header in front of each block, so that the bytes
// held can be followed exactly.
struct MemoryCounter {
  size_t current = 0;
  size_t peak = 0;
  size_t allocations = 0;

  static constexpr size_t kHeader = alignof(std::max_align_t);

  static void* allocate(void* userdata, size_t size) {
    auto* self = static_cast<MemoryCounter*>(userdata);
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    std::memcpy(block, &size, sizeof size);
    self->current += size;
    self->peak = std::max(self->peak, self->current);
    ++self->allocations;
    return block + kHeader;
  }
  static void deallocate(void* userdata, void* ptr) {
    if (!ptr) return;
    auto* self = static_cast<MemoryCounter*>(userdata);
    auto* block = static_cast<unsigned char*>(ptr) - kHeader;
    size_t size;
    std::memcpy(&size, block, sizeof size);
    self->current -= size;
    std::free(block);
  }
};

std::string corpus_dir() {
  if (const char* env = std::getenv("TANSY_BENCH_CORPUS"); env && *env) return env;
  return TANSY_DEFAULT_BENCH_CORPUS;
}

std::vector<Page> load_pages(const std::string& dir) {
  std::vector<Page> pages;
  DIR* d = opendir(dir.c_str());
  if (!d) return pages;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(dir + "/" + e->d_name, std::ios::binary);
    if (!in) continue;
    Page page{e->d_name, std::string(std::istreambuf_iterator<char>(in), {})};
    if (!page.bytes.empty()) pages.push_back(std::move(page));
  }
  closedir(d);
  std::sort(pages.begin(), pages.end(),
            [](const Page& a, const Page& b) { return a.name < b.name; });
  return pages;
}

// Parses once through the counting hooks and records the memory figures.
void report_memory(benchmark::State& state, const std::vector<const Page*>& pages) {
  size_t peak = 0, allocations = 0, input = 0;
  for (const Page* page : pages) {
    MemoryCounter counter;
    TansyOptions options = kTansyDefaultOptions;
    options.allocator = &MemoryCounter::allocate;
    options.deallocator = &MemoryCounter::deallocate;
    options.userdata = &counter;
    TansyOutput* output =
        tansy_parse_with_options(&options, page->bytes.data(), page->bytes.size());
    tansy_destroy_output(&options, output);
    if (counter.current != 0) state.SkipWithError("memory not released after the parse");
    peak = std::max(peak, counter.peak);
    allocations += counter.allocations;
    input += page->bytes.size();
  }
  state.counters["peak_bytes"] = benchmark::Counter(static_cast<double>(peak));
  state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations));
  if (pages.size() == 1) {
    state.counters["peak_per_input_byte"] =
        benchmark::Counter(static_cast<double>(peak) / static_cast<double>(input));
  }
}

void parse_pages(benchmark::State& state, std::vector<const Page*> pages) {
  size_t bytes = 0;
  for (const Page* page : pages) bytes += page->bytes.size();
  for (auto _ : state) {
    for (const Page* page : pages) {
      TansyOutput* output =
          tansy_parse_with_options(&kTansyDefaultOptions, page->bytes.data(), page->bytes.size());
      benchmark::DoNotOptimize(output);
      tansy_destroy_output(&kTansyDefaultOptions, output);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = benchmark::Counter(static_cast<double>(bytes) / 1e6,
                                              benchmark::Counter::kIsIterationInvariantRate);
  state.counters["input_bytes"] = benchmark::Counter(static_cast<double>(bytes));
  report_memory(state, pages);
}

}  // namespace

int main(int argc, char** argv) {
  static std::vector<Page> pages = load_pages(corpus_dir());
  if (pages.empty()) {
    std::fprintf(stderr, "no pages found in %s (set TANSY_BENCH_CORPUS)\n",
                 corpus_dir().c_str());
    return 1;
  }
  std::vector<const Page*> all;
  for (const Page& page : pages) {
    all.push_back(&page);
    benchmark::RegisterBenchmark(("parse/" + page.name).c_str(), parse_pages,
                                 std::vector<const Page*>{&page})
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("parse/all", parse_pages, all)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
