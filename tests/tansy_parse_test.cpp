// Runs the tansy-parse tool as a user would and checks its command line, exit status and robustness.
#include <gtest/gtest.h>
#include <tansy/tansy.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

using nlohmann::json;
using namespace tansy_test;

// Starts the tansy-parse program in a separate process, feeds it arguments, files or standard
// input, and judges its exit status and its two output streams. Status 0 means the input was
// parsed, however malformed; 1 means the output could not be written; 2 means a bad command line
// or unreadable input. Such failures must print exactly one line, beginning with the program's
// name, on standard error. Other tests cover damaged input, deep nesting under a small stack, and
// the options that limit errors or change columns.
TEST(TansyParseTool, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
  };
  // In the last case the newline inside the argument is shown as "?", since echoing it would split
  // the message over two lines.
  const Case cases[] = {
      {{"/nonexistent/dir/page.html"}, "/nonexistent/dir/page.html"},
      {{temp_dir()}, "cannot read"},  // a directory
      {{"--no-such-option"}, "--no-such-option"},
      {{"-x"}, "-x"},
      // An unknown letter inside a group is named, not the word before it.
      {{"--errors", "-qx"}, "'-q'"},
      {{"--format=json", "-qh"}, "'-q'"},
      {{"--errors=yes"}, "--errors"},
      {{"--format=xml"}, "xml"},
      {{"--format"}, "--format"},
      {{"--tab-stop=0"}, "--tab-stop"},
      {{"--tab-stop=-3"}, "--tab-stop"},
      {{"--tab-stop=8x"}, "--tab-stop"},
      {{"--max-errors=lots"}, "--max-errors"},
      {{"--max-errors=99999999999"}, "--max-errors"},
      {{"--fragment="}, "--fragment"},
      {{"--fragment=html title"}, "--fragment"},
      {{"--fragment=svg "}, "--fragment"},
      {{"a.html", "b.html"}, "at most one"},
      {{"--format=two\nlines"}, "two?lines"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    RunResult r = tool(c.args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(count_lines(r.err), 1u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(c.message_part), std::string::npos) << shown << ": " << r.err;
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("tansy-parse: ", 0), 0u) << r.err;
  }
}

TEST(TansyParseTool, OutputThatCannotBeWrittenIsAFailure) {
  for (const char* format : {"--format=html5lib", "--format=json"}) {
    // On Linux every write to /dev/full fails for lack of space, which exercises the output error
    // path without filling a disk.
    RunResult r = run(TANSY_PARSE_BINARY, {format, sample_path()}, "", 0, "/dev/full");
    EXPECT_EQ(r.status, 1) << format;
    EXPECT_EQ(count_lines(r.err), 1u) << r.err;
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
  }
}

TEST(TansyParseTool, HelpAndVersion) {
  RunResult help = tool({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--format=", "json", "html5lib", "--errors", "--fragment=", "svg",
                             "math", "--max-errors=", "--tab-stop=", "--stop-on-first-error",
                             "--help", "--version", "Exit status"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  RunResult version = tool({"--version"});
  EXPECT_EQ(version.status, 0);
  // The expected text is built from the library header's macro, so the tool and the header cannot
  // drift apart.
  EXPECT_EQ(version.out, std::string("tansy-parse ") + TANSY_VERSION_STRING + "\n");
}

TEST(TansyParseTool, ReadsStandardInput) {
  std::string sample = read_file(sample_path());
  RunResult from_file = tool({"--format=json", sample_path()});
  ASSERT_EQ(from_file.status, 0) << from_file.err;
  ASSERT_TRUE(json::accept(from_file.out));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--format=json", "-"}, std::vector<std::string>{"--format=json"}}) {
    RunResult from_stdin = tool(args, sample);
    EXPECT_EQ(from_stdin.status, 0) << from_stdin.err;
    // Equal output also means that the JSON does not depend on the input's file name.
    EXPECT_EQ(from_stdin.out, from_file.out);
  }
}

TEST(TansyParseTool, EmptyInputIsParsed) {
  for (const char* format : {"--format=html5lib", "--format=json"}) {
    RunResult r = tool({format, "--errors", "-"}, "");
    EXPECT_EQ(r.status, 0) << format << ": " << r.err;
  }
  RunResult j = tool({"--format=json"}, "");
  ASSERT_TRUE(json::accept(j.out)) << j.out;
  json doc = json::parse(j.out);
  EXPECT_EQ(doc["document"]["type"], "document");
  EXPECT_TRUE(doc["errors"].is_array());
}

TEST(TansyParseTool, BinaryGarbageIsParsed) {
  std::string garbage;
  unsigned state = 12345;
  // A fixed seed makes the bytes the same on each run, so a failure can be reproduced. Unsigned
  // arithmetic wraps by definition.
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    // The shift skips the low bits, which repeat with short periods in this kind of generator.
    garbage.push_back(static_cast<char>(state >> 16));
  }
  // The explicit length of 10 keeps the embedded zero bytes. The tail adds an unfinished end tag
  // and two bytes that are not valid UTF-8.
  garbage += std::string("\0<p\0>\xff\xfe</\0", 10);
  std::string path = temp_dir() + "/garbage.bin";
  write_file(path, garbage);

  RunResult tree = tool({"--errors", path});
  EXPECT_EQ(tree.status, 0) << tree.err.substr(0, 400);
  EXPECT_FALSE(tree.err.empty()) << "garbage raises errors";

  RunResult as_json = tool({"--format=json", "--errors", path});
  EXPECT_EQ(as_json.status, 0);
  // The JSON parser rejects invalid UTF-8, so this also shows that the damaged bytes were not
  // passed through unchanged.
  ASSERT_TRUE(json::accept(as_json.out));
  json doc = json::parse(as_json.out);
  EXPECT_FALSE(doc["errors"].empty());
  // Every error's message is the one tansy_error_to_string gives, which is
  // also the first line of its caret diagnostic.
  std::string first = doc["errors"][0]["message"];
  EXPECT_EQ(as_json.err.rfind(first + "\n", 0), 0u);
}

TEST(TansyParseTool, DeepNestingNeedsNoDeepStack) {
  // 20000 nested elements with a 256 KiB stack: a walk that recursed once per
  // level would overflow it.  (No errors: each unclosed element would copy
  // the whole stack of open elements into its own.)
  std::string input = "<!DOCTYPE html>";
  for (int i = 0; i < 20000; ++i) input += "<div>";
  RunResult r = run(TANSY_PARSE_BINARY, {"--format=json", "--max-errors=0"}, input, 256 * 1024);
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(json::accept(r.out));
  size_t divs = 0;
  // Counting matches in the text avoids building a 20000-level tree in the test itself. It relies
  // on compact output, with no space after the colon.
  for (size_t at = r.out.find("\"tag\":\"div\""); at != std::string::npos;
       at = r.out.find("\"tag\":\"div\"", at + 1)) {
    ++divs;
  }
  EXPECT_EQ(divs, 20000u);
}

TEST(TansyParseTool, ErrorOptions) {
  // Four references without their semicolons: four errors.
  const std::string input = "<!DOCTYPE html>&ampa &ampb &ampc &ampd";
  auto error_count = [](const RunResult& r) { return json::parse(r.out)["errors"].size(); };

  RunResult all = tool({"--format=json"}, input);
  ASSERT_EQ(all.status, 0) << all.err;
  // This count is the baseline: the limits below prove nothing unless the input really raises more
  // errors.
  ASSERT_EQ(error_count(all), 4u);

  RunResult limited = tool({"--format=json", "--max-errors=2"}, input);
  ASSERT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(error_count(limited), 2u);

  RunResult none = tool({"--format=json", "--max-errors=0"}, input);
  EXPECT_EQ(error_count(none), 0u);

  RunResult stop = tool({"--format=json", "--stop-on-first-error"}, input);
  ASSERT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(error_count(stop), 1u) << "parsing stopped after the first error";

  // Columns follow the tab stop: a tab at column 1 moves to the tab stop.
  RunResult tab8 = tool({"--errors"}, "\t&ampx");
  RunResult tab4 = tool({"--errors", "--tab-stop=4"}, "\t&ampx");
  // The run without the option puts the reference in column 8, so 8 is the default tab stop.
  EXPECT_EQ(tab8.err.rfind("@1:8: ", 0), 0u) << tab8.err;
  EXPECT_EQ(tab4.err.rfind("@1:4: ", 0), 0u) << tab4.err;
}

}  // namespace
