// Shared by the libFuzzer target and the corpus driver.
#ifndef TANSY_FUZZ_PARSE_FUZZER_H
#define TANSY_FUZZ_PARSE_FUZZER_H

#include <cstddef>
#include <cstdint>

// Parses `data` under every option variant the fuzz target knows (the
// libFuzzer entry point runs two of them per input) and checks each result.
void tansy_fuzz_all_variants(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

#endif  // TANSY_FUZZ_PARSE_FUZZER_H
