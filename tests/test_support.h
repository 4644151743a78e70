// Helpers shared by the test programs.
#ifndef TANSY_TESTS_TEST_SUPPORT_H
#define TANSY_TESTS_TEST_SUPPORT_H

#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tansy_test {

// Directory of the html5lib conformance suite: $TANSY_HTML5LIB_TESTS, or
// ../shared/html5lib-tests beside the source tree.  Empty when absent.
inline std::string html5lib_tests_dir() {
  std::string dir;
  if (const char* env = std::getenv("TANSY_HTML5LIB_TESTS"); env && *env) {
    dir = env;
  } else {
    dir = TANSY_DEFAULT_HTML5LIB_TESTS;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
  return dir;
}

// True when running under CI, where a missing suite is a failure.
inline bool running_in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

inline std::string source_dir() { return TANSY_SOURCE_DIR; }

}  // namespace tansy_test

#endif  // TANSY_TESTS_TEST_SUPPORT_H
