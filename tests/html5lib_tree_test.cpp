// Conformance runner for html5lib-tests/tree-construction/*.dat.
//
// Every test's #data is parsed (as a fragment when #document-fragment names
// a context element) and the html5lib-format dump of the result is compared
// with #document.  Tests marked #script-on are skipped: the parser treats
// scripting as disabled.
//
// tests/html5lib_tree_expectations.txt lists the tests that do not pass yet.
// The run fails when a test outside that list fails, and when a listed test
// passes (so that the list only ever shrinks).  Crashes, timeouts and leaked
// blocks always fail, listed or not.  Each test runs in a child process, so
// that one crash is reported as that test's failure and the run goes on.
//
// Environment:
//   TANSY_HTML5LIB_TESTS=<dir>        the suite (default ../shared/html5lib-tests)
//   TANSY_UPDATE_EXPECTATIONS=1       rewrite the expectations file from this run
//   TANSY_TREE_TEST=<file>[:<index>]  run only these tests and show every failure
//   TANSY_TREE_IN_PROCESS=1           no child processes (for debuggers)
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "parser/parser.h"
#include "counting_allocator.h"
#include "test_support.h"

namespace {

// Applies to each child process. Tests run in the test process itself have no time limit.
constexpr unsigned kTimeoutSeconds = 60;
// Limits the detailed reports across the whole run. Every failing id is still listed at the end,
// and TANSY_TREE_TEST lifts the limit.
constexpr int kDetailedFailures = 8;

struct TreeTest {
  std::string file;
  int index = 0;  // 1-based position in the file
  std::string data;
  bool is_fragment = false;
  std::string fragment_context;  // as written, e.g. "svg foreignObject"
  bool script_on = false;
  std::string expected;  // the #document lines, each ending in "\n"
  int expected_errors = 0;  // lines under #errors

  std::string id() const { return file + ":" + std::to_string(index); }
};

// Opened in binary mode so that no newline translation alters the carriage returns and control
// bytes some tests depend on. A file that cannot be read gives an empty string, and so no tests.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Splits on "\n" and keeps empty lines: "a\n" gives "a" and "". The parser below relies on those
// empty lines to find where a test ends.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Walks the lines as a state machine, with section naming the block being read. Input and tree
// lines are gathered on the side and moved into the newest test by finish(), which runs when the
// next test starts and once more at the end of the file.
std::vector<TreeTest> parse_dat_file(const std::string& name, const std::string& text) {
  enum Section { kNone, kData, kErrors, kFragment, kDocument };
  std::vector<TreeTest> tests;
  std::vector<std::string> data_lines, doc_lines;
  Section section = kNone;
  bool saw_new_errors = false;  // later editions list extra errors apart

  auto finish = [&]() {
    // Nothing has been read before the first #data, so tests is still empty and back() would be
    // invalid.
    if (section == kNone) return;
    TreeTest& t = tests.back();
    // Newlines go between the lines only, since the one before the next marker is not part of the
    // input: lines "a" and "b" give "a\nb", and one empty line gives empty input.
    for (size_t i = 0; i < data_lines.size(); ++i) {
      if (i) t.data += '\n';
      t.data += data_lines[i];
    }
    // Blank lines at the end separate tests; a blank line inside a text
    // node is always followed by the line with its closing quote.
    while (!doc_lines.empty() && doc_lines.back().empty()) doc_lines.pop_back();
    for (const std::string& line : doc_lines) t.expected += line + "\n";
    data_lines.clear();
    doc_lines.clear();
  };

  std::vector<std::string> lines = split_lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A "#data" line can also be part of an input or of a text node in a tree. It starts a test
    // only at the beginning of the file or after a blank line in the #document block.
    bool starts_test = line == "#data" &&
                       (section == kNone || (section == kDocument && i > 0 && lines[i - 1].empty()));
    if (starts_test) {
      finish();
      saw_new_errors = false;
      TreeTest t;
      t.file = name;
      t.index = static_cast<int>(tests.size()) + 1;
      tests.push_back(t);
      section = kData;
      continue;
    }
    switch (section) {
      case kNone:
        break;
      case kData:
        if (line == "#errors") {
          section = kErrors;
        } else {
          data_lines.push_back(line);
        }
        break;
      // The two sections share their markers. In kFragment the first line that is no marker is the
      // context element, and the section then returns to kErrors.
      case kErrors:
      case kFragment:
        if (line == "#document") {
          section = kDocument;
        } else if (line == "#document-fragment") {
          section = kFragment;
          tests.back().is_fragment = true;
        } else if (line == "#script-on") {
          tests.back().script_on = true;
        } else if (line == "#script-off" || line == "#errors" || line == "#new-errors") {
          // #script-off changes nothing, since scripting is already disabled. The other two
          // markers open a list of errors.
          if (line != "#script-off") section = kErrors;
          if (line == "#new-errors") saw_new_errors = true;
        } else if (section == kFragment) {
          tests.back().fragment_context = line;
          // Only one line names the context. Staying in kFragment would let a later line overwrite
          // it.
          section = kErrors;
        } else if (!line.empty() && !saw_new_errors) {
          ++tests.back().expected_errors;
        }
        break;
      case kDocument:
        doc_lines.push_back(line);
        break;
    }
  }
  finish();
  return tests;
}

// The result of one test. actual holds the dump when the parse finished, and detail explains a
// crash, timeout or leak.
struct Outcome {
  enum Kind { kPass, kMismatch, kCrash, kTimeout, kLeak } kind = kPass;
  std::string actual;
  std::string detail;
  long errors = -1;  // errors the parse recorded; -1 when unknown
};

// Parses the test's input and returns the dump; `leaked` receives the
// number of blocks not released after destroying the output, `errors` the
// number of parse errors.
std::string parse_and_dump(const TreeTest& t, long* leaked, long* errors) {
  // Installed in the options before parsing, so the parser's allocations pass through the counter.
  tansy_test::BlockCounter counter;
  TansyOptions options = kTansyDefaultOptions;
  counter.install(&options);
  if (t.is_fragment) {
    std::string name = t.fragment_context;
    options.fragment_namespace = TANSY_NAMESPACE_HTML;
    // A prefix picks the namespace and is cut off before the tag lookup: "svg foreignObject"
    // becomes the SVG namespace with "foreignObject". A name without a prefix is an HTML element.
    if (name.rfind("svg ", 0) == 0) {
      options.fragment_namespace = TANSY_NAMESPACE_SVG;
      name = name.substr(4);
    } else if (name.rfind("math ", 0) == 0) {
      options.fragment_namespace = TANSY_NAMESPACE_MATHML;
      name = name.substr(5);
    }
    options.fragment_context = tansy_tag_enum(name.c_str());
  }
  // The length is passed along with the pointer, so NUL bytes in the input reach the parser.
  TansyOutput* output = tansy_parse_with_options(&options, t.data.data(), t.data.size());
  *errors = output->errors.length;
  // A bare parser that only carries the options, so the dump buffer uses the same counting hooks
  // as the parse.
  TansyParser parser = {};
  parser._options = &options;
  TansyStringBuffer buffer;
  tansy_string_buffer_init(&parser, &buffer);
  tansy::dump_tree(&parser, output, t.is_fragment, &buffer);
  // The dump is copied out before the buffer is released. Buffer and output must both be gone
  // before counter.live is read, or their blocks would count as leaks.
  std::string dump(buffer.data, buffer.length);
  tansy_string_buffer_destroy(&parser, &buffer);
  tansy_destroy_output(&options, output);
  *leaked = counter.live;
  return dump;
}

// A leak outranks a mismatch. Mismatches can be excused by the expectations file but leaks cannot,
// so a test with both must be reported as a leak.
Outcome judge(const TreeTest& t, const std::string& actual, long leaked, long errors) {
  Outcome o;
  o.actual = actual;
  o.errors = errors;
  if (leaked != 0) {
    o.kind = Outcome::kLeak;
    o.detail = std::to_string(leaked) + " blocks not released";
  } else if (actual != t.expected) {
    o.kind = Outcome::kMismatch;
  }
  return o;
}

// Used for debugging and when no child can be started. A crash in here ends the whole run.
Outcome run_in_process(const TreeTest& t) {
  long leaked = 0, errors = 0;
  std::string actual = parse_and_dump(t, &leaked, &errors);
  return judge(t, actual, leaked, errors);
}

// A pipe may take only part of the data, so writing continues until everything is out. An
// interrupted call is retried, and a return of 0 counts as failure so the loop cannot spin.
bool write_all(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

// Runs the test in a child process: a crash or a hang in the parser then
// costs one test, not the whole run.
Outcome run_in_child(const TreeTest& t) {
  int fds[2];
  if (pipe(fds) != 0) return run_in_process(t);
  // Flushed before the fork, because the child would otherwise inherit a copy of the buffered
  // output and could print it a second time.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return run_in_process(t);
  }
  if (pid == 0) {
    close(fds[0]);
    // SIGALRM ends the process by default, and the parent recognises that signal as a timeout.
    alarm(kTimeoutSeconds);
    long leaked = 0, errors = 0;
    std::string dump = parse_and_dump(t, &leaked, &errors);
    // The pipe carries one line with the two counts and then the raw dump, for example "0 2\n"
    // followed by the tree.
    std::string header = std::to_string(leaked) + " " + std::to_string(errors) + "\n";
    bool ok = write_all(fds[1], header.data(), header.size()) &&
              write_all(fds[1], dump.data(), dump.size());
    close(fds[1]);
    // _exit skips the exit handlers and stdio flushing that belong to the parent's test run. A
    // status other than 0 tells the parent that the result is incomplete.
    _exit(ok ? 0 : 3);
  }
  // The parent must close its own copy of the write end, or read() would never see the end of the
  // data after the child exits.
  close(fds[1]);
  std::string received;
  char chunk[65536];
  // Reads to the end before waiting for the child. A pipe holds a limited amount, so a child with
  // a large dump would block in write() while the parent blocked in waitpid().
  while (true) {
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(chunk, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Outcome o;
  // Death by signal is checked first, because any output received by then may be cut short.
  if (WIFSIGNALED(status)) {
    int sig = WTERMSIG(status);
    o.kind = sig == SIGALRM ? Outcome::kTimeout : Outcome::kCrash;
    o.detail = sig == SIGALRM ? "no result after " + std::to_string(kTimeoutSeconds) + " s"
                              : std::string("killed by signal ") + strsignal(sig);
    return o;
  }
  size_t newline = received.find('\n');
  // A child that exits with a nonzero status, or sends no header line, counts as a crash even
  // though no signal ended it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || newline == std::string::npos) {
    o.kind = Outcome::kCrash;
    o.detail = "child exited with status " +
               std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return o;
  }
  char* rest = nullptr;
  // The first call stops at the space and leaves rest there for the second. Only the first newline
  // separates header from dump, so newlines in the tree are kept.
  long leaked = std::strtol(received.c_str(), &rest, 10);
  long errors = std::strtol(rest, nullptr, 10);
  return judge(t, received.substr(newline + 1), leaked, errors);
}

// ---------------------------------------------------------------------------
// The expectations file
// ---------------------------------------------------------------------------

std::string expectations_path() {
  return tansy_test::source_dir() + "/tests/html5lib_tree_expectations.txt";
}

// id -> reason
std::map<std::string, std::string> load_expectations(const std::string& path, bool* found) {
  std::map<std::string, std::string> entries;
  std::ifstream in(path);
  *found = static_cast<bool>(in);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t space = line.find_first_of(" \t");
    std::string id = line.substr(0, space);
    std::string reason;
    if (space != std::string::npos) {
      size_t start = line.find_first_not_of(" \t", space);
      if (start != std::string::npos) reason = line.substr(start);
    }
    entries[id] = reason;
  }
  return entries;
}

// Written at the top of each rewritten file. Its lines must all start with '#', or
// load_expectations would read them as entries.
const char kExpectationsHeader[] =
    "# Tree-construction tests (html5lib-tests/tree-construction/*.dat) that do\n"
    "# not pass yet, one per line:  <file>:<index>  <reason>\n"
    "# <index> counts the tests of a file from 1, in file order.\n"
    "#\n"
    "# tests/html5lib_tree_test.cpp fails when a test outside this list fails, and\n"
    "# when a listed test passes: then delete its line, so the list only shrinks.\n"
    "# Crashes, timeouts and leaks always fail and are never listed.\n"
    "#\n"
    "# To rewrite the list from the current results (reasons already written here\n"
    "# are kept; new entries get a reason guessed from the test's input, such as\n"
    "# \"needs table rules\", which is worth correcting by hand):\n"
    "#   TANSY_HTML5LIB_TESTS=/path/to/html5lib-tests TANSY_UPDATE_EXPECTATIONS=1 \\\n"
    "#     build/tests/html5lib_tree_test\n"
    "# To see the input, expected and actual trees of some tests:\n"
    "#   TANSY_TREE_TEST=tests1.dat:12 build/tests/html5lib_tree_test\n"
    "#   TANSY_TREE_TEST=tests1.dat build/tests/html5lib_tree_test\n";

// True when `text` holds the start or end tag `name` ("<td", "</td", followed
// by something that cannot continue a tag name).
bool mentions_tag(const std::string& text, const std::string& name) {
  for (const char* open : {"<", "</"}) {
    std::string needle = open + name;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
      // The character after the match decides: looking for "b" accepts "<b>" but not "<body>",
      // where an 'o' follows. The text must already be in lower case, since the search is
      // case-sensitive.
      size_t after = at + needle.size();
      if (after == text.size() || !std::isalnum(static_cast<unsigned char>(text[after]))) {
        return true;
      }
    }
  }
  return false;
}

bool mentions_any(const std::string& text, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (mentions_tag(text, name)) return true;
  }
  return false;
}

// A first guess at what a failing test needs, from what its input holds.
std::string guess_reason(const TreeTest& t) {
  std::string data = t.data;
  for (char& c : data) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  std::string context = t.fragment_context;
  for (char& c : context) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto context_is = [&](std::initializer_list<const char*> names) {
    for (const char* name : names) {
      if (context == name) return true;
    }
    return false;
  };
  // The first match wins, so the order of these tests sets the priority. An input with both
  // <table> and <b> is put down to table rules, because formatting elements are looked at later.
  if (context.rfind("svg ", 0) == 0 || context.rfind("math ", 0) == 0 ||
      mentions_any(data, {"svg", "math"})) {
    return "needs foreign content rules";
  }
  if (context_is({"template"}) || mentions_any(data, {"template"})) return "needs template rules";
  if (context_is({"select"}) || mentions_any(data, {"select", "option", "optgroup"})) {
    return "needs select rules";
  }
  if (context_is({"table", "caption", "colgroup", "tbody", "thead", "tfoot", "tr", "td", "th"}) ||
      mentions_any(data, {"table", "caption", "colgroup", "col", "tbody", "thead", "tfoot", "tr",
                          "td", "th"})) {
    return "needs table rules";
  }
  if (context_is({"frameset"}) || mentions_any(data, {"frameset", "frame", "noframes"})) {
    return "needs frameset rules";
  }
  if (mentions_any(data, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small",
                          "strike", "strong", "tt", "u"})) {
    return "needs formatting element rules";
  }
  // Only document-level and head tags (or none at all): the modes before the
  // body; anything else is in-body work.
  bool only_head_tags = true, any_tag = false;
  for (size_t at = data.find('<'); at != std::string::npos; at = data.find('<', at + 1)) {
    size_t start = at + 1;
    if (start < data.size() && data[start] == '/') ++start;
    size_t end = start;
    // A '!' is accepted only as the first character, so "<!doctype" is taken as one word. It then
    // fails the letter test below, where it is recognised as a doctype and not checked against the
    // head tags.
    while (end < data.size() && (std::isalnum(static_cast<unsigned char>(data[end])) ||
                                 data[end] == '-' || (end == start && data[end] == '!'))) {
      ++end;
    }
    if (end == start || !std::isalpha(static_cast<unsigned char>(data[start]))) {
      if (data.compare(start, 8, "!doctype") == 0) any_tag = true;
      continue;
    }
    any_tag = true;
    static const char* const kHeadTags[] = {"html", "head", "body", "title", "base", "link",
                                            "meta", "style", "script", "noscript"};
    std::string tag = data.substr(start, end - start);
    if (std::find(std::begin(kHeadTags), std::end(kHeadTags), tag) == std::end(kHeadTags)) {
      only_head_tags = false;
    }
  }
  // A single tag outside the list clears only_head_tags, so "<!doctype html><title>x" gets this
  // reason while "<!doctype html><p>" falls through to the next.
  if (context_is({"head", "html"}) || (any_tag && only_head_tags)) {
    return "needs document start rules";
  }
  return "needs in body rules";
}

// Compares file names as text and indexes as numbers, so "tests1.dat:2" comes before
// "tests1.dat:10". Comparing the whole ids as text would reverse them.
bool id_less(const std::string& a, const std::string& b) {
  size_t ca = a.rfind(':'), cb = b.rfind(':');
  std::string fa = a.substr(0, ca), fb = b.substr(0, cb);
  if (fa != fb) return fa < fb;
  return std::atoi(a.c_str() + ca + 1) < std::atoi(b.c_str() + cb + 1);
}

void write_expectations(const std::string& path,
                        const std::map<std::string, std::string>& entries) {
  std::vector<std::string> ids;
  for (const auto& [id, reason] : entries) ids.push_back(id);
  // The map orders its keys as plain text, so the ids are sorted again to follow the order of the
  // tests in each file.
  std::sort(ids.begin(), ids.end(), id_less);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << kExpectationsHeader;
  for (const std::string& id : ids) out << id << "  " << entries.at(id) << "\n";
}

// ---------------------------------------------------------------------------
// Reporting helpers
// ---------------------------------------------------------------------------

// Shows control characters of the input so that the test can be recognised.
std::string printable(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // A newline is shown as \n and also breaks the line, which keeps long inputs readable. Other
    // control characters appear in hex, a carriage return as \x0d, and bytes from 0x80 up pass
    // through so UTF-8 text stays legible.
    if (c == '\n') {
      out += "\\n\n";
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string describe(const TreeTest& t, const Outcome& o) {
  std::ostringstream s;
  s << "---- " << t.id();
  if (t.is_fragment) s << " (fragment in <" << t.fragment_context << ">)";
  s << "\n#data\n" << printable(t.data) << "\n#expected\n" << t.expected;
  // Only these two outcomes come with a dump. After a crash or timeout there is no tree to show,
  // and errors stays at -1, which drops the count below as well.
  if (o.kind == Outcome::kMismatch || o.kind == Outcome::kLeak) s << "#actual\n" << o.actual;
  if (o.errors >= 0) {
    s << "#errors: " << o.errors << " recorded, " << t.expected_errors << " listed\n";
  }
  if (!o.detail.empty()) s << "#problem\n" << o.detail << "\n";
  return s.str();
}

struct Selection {
  bool active = false;
  std::string file;
  int index = 0;  // 0: every test of the file
  // An inactive selection matches every test, so the main loop needs no separate case for a full
  // run.
  bool matches(const TreeTest& t) const {
    return !active || (t.file == file && (index == 0 || t.index == index));
  }
};

Selection selection_from_env() {
  Selection s;
  const char* env = std::getenv("TANSY_TREE_TEST");
  if (!env || !*env) return s;
  s.active = true;
  std::string spec = env;
  // "tests1.dat:12" selects one test and "tests1.dat" the whole file. atoi gives 0 for a suffix
  // that is not a number, which also selects the whole file.
  size_t colon = spec.rfind(':');
  if (colon != std::string::npos) {
    s.file = spec.substr(0, colon);
    s.index = std::atoi(spec.c_str() + colon + 1);
  } else {
    s.file = spec;
  }
  return s;
}

// Unset, empty and "0" mean off. Any other value means on.
bool env_flag(const char* name) {
  const char* v = std::getenv(name);
  return v && *v && std::string(v) != "0";
}

// Sorted, because readdir returns entries in no fixed order. A directory that cannot be opened
// gives an empty list.
std::vector<std::string> dat_files(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the selected tests, sorts their outcomes into lists, and checks those lists only at the
// end, so one run reports every problem.
TEST(Html5libTreeConstruction, MatchesExpectations) {
  std::string suite = tansy_test::html5lib_tests_dir();
  if (suite.empty()) {
    if (tansy_test::running_in_ci()) {
      FAIL() << "html5lib-tests not found (set TANSY_HTML5LIB_TESTS)";
    }
    GTEST_SKIP() << "html5lib-tests not found (set TANSY_HTML5LIB_TESTS); tree tests skipped";
  }
  const std::string dir = suite + "/tree-construction";
  std::vector<std::string> files = dat_files(dir);
  if (files.empty()) {
    if (tansy_test::running_in_ci()) FAIL() << "no .dat files in " << dir;
    GTEST_SKIP() << "no .dat files in " << dir;
  }

  const bool update = env_flag("TANSY_UPDATE_EXPECTATIONS");
  const bool in_process = env_flag("TANSY_TREE_IN_PROCESS");
  const Selection selection = selection_from_env();
  const std::string path = expectations_path();
  bool have_file = false;
  std::map<std::string, std::string> expected_failures = load_expectations(path, &have_file);
  if (!have_file) std::printf("note: %s not found; every failure counts\n", path.c_str());

  std::map<std::string, std::string> current_failures;  // for the update mode
  std::vector<std::string> unexpected, now_passing, hard_failures, details;
  std::map<std::string, bool> seen;
  int total_run = 0, total_pass = 0, total_skip = 0, total_error_counts = 0;

  for (const std::string& name : files) {
    std::vector<TreeTest> tests = parse_dat_file(name, read_file(dir + "/" + name));
    int run = 0, pass = 0, skip = 0, error_counts = 0;
    for (const TreeTest& t : tests) {
      if (!selection.matches(t)) continue;
      if (t.script_on) {
        ++skip;
        continue;
      }
      // Recorded only for tests that really run. A listed test that is now marked #script-on
      // therefore shows up as stale.
      seen[t.id()] = true;
      ++run;
      Outcome o = in_process ? run_in_process(t) : run_in_child(t);
      // A crash or timeout leaves errors at -1, which can never equal a listed count.
      if (o.errors == t.expected_errors) ++error_counts;
      const bool listed = expected_failures.count(t.id()) > 0;
      if (o.kind == Outcome::kPass) {
        ++pass;
        if (listed && !update) now_passing.push_back(t.id());
        continue;
      }
      // Anything other than a mismatch fails the run even when the test is listed. It also stays
      // out of current_failures, so an update never writes it to the file.
      bool hard = o.kind != Outcome::kMismatch;
      if (hard) {
        hard_failures.push_back(t.id() + " (" + o.detail + ")");
      } else {
        // An update keeps the reason already recorded for a listed test and guesses one only for a
        // new entry.
        current_failures[t.id()] = listed ? expected_failures[t.id()] : guess_reason(t);
        if (!listed && !update) unexpected.push_back(t.id());
      }
      // With a selection every failure is shown. Otherwise listed mismatches are left out, as are
      // new ones during an update, and the limit applies.
      bool show = selection.active || ((hard || (!listed && !update)) &&
                                       static_cast<int>(details.size()) < kDetailedFailures);
      if (show) details.push_back(describe(t, o));
    }
    total_run += run;
    total_pass += pass;
    total_skip += skip;
    total_error_counts += error_counts;
    if (run + skip > 0) {
      std::printf("tree-construction %-44s %4d/%-4d pass, error count matches in %4d%s\n",
                  name.c_str(), pass, run, error_counts,
                  skip ? (" (" + std::to_string(skip) + " #script-on skipped)").c_str() : "");
    }
  }
  std::printf("tree-construction total: %d/%d pass (%.1f%%), %d skipped\n", total_pass, total_run,
              total_run ? 100.0 * total_pass / total_run : 0.0, total_skip);
  // Error counts are reported, not enforced: the suite's lists follow their
  // own grouping of errors.
  std::printf("tree-construction error counts: %d/%d match #errors\n", total_error_counts,
              total_run);
  for (const std::string& d : details) std::printf("%s", d.c_str());

  std::vector<std::string> stale;
  // Under a selection most listed tests do not run, so their absence from seen would prove
  // nothing.
  if (!selection.active) {
    for (const auto& [id, reason] : expected_failures) {
      if (!seen.count(id)) stale.push_back(id);
    }
  }

  if (update) {
    // A partial run knows only the failures it saw, so writing the file from it would drop the
    // entries of all the tests left out.
    if (selection.active) {
      ADD_FAILURE() << "TANSY_UPDATE_EXPECTATIONS needs a full run (unset TANSY_TREE_TEST)";
    } else {
      write_expectations(path, current_failures);
      std::printf("wrote %zu entries to %s\n", current_failures.size(), path.c_str());
    }
  }

  auto joined = [](const std::vector<std::string>& ids) {
    std::string s;
    for (const std::string& id : ids) s += "\n  " + id;
    return s;
  };
  // EXPECT is used instead of ASSERT so that each list is reported even when an earlier one is not
  // empty. This check also holds during an update, while unexpected and now_passing stay empty
  // then.
  EXPECT_TRUE(hard_failures.empty())
      << hard_failures.size() << " tests crashed, hung or leaked:" << joined(hard_failures);
  EXPECT_TRUE(unexpected.empty())
      << unexpected.size() << " tests fail that are not in " << path
      << " (run with TANSY_TREE_TEST=<file>:<index> for details):" << joined(unexpected);
  EXPECT_TRUE(now_passing.empty())
      << now_passing.size() << " listed tests pass now; delete their lines from " << path
      << " (or rerun with TANSY_UPDATE_EXPECTATIONS=1):" << joined(now_passing);
  // An update rebuilds the file from the tests that ran, so stale entries are already gone from
  // it.
  if (!update) {
    EXPECT_TRUE(stale.empty()) << stale.size() << " entries of " << path
                               << " name no test that runs; delete them:" << joined(stale);
  }
}

}  // namespace
