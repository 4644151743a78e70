// Runs the html5lib tokenizer tests (tokenizer/*.test) against the lexer and
// compares token streams.  Parse-error counts are compared and reported
// separately; only token streams decide pass or fail.
//
// Tests whose token stream the library does not produce are listed, with the
// reason, in tests/html5lib_tokenizer_expectations.txt.  The run fails when
// a test outside the list fails, and when a listed test passes or no longer
// exists, so the list can only shrink.
//
// Usage: html5lib_tokenizer_runner [--list-failures] [--verbose]
//   --list-failures  print every failing test as an expectations entry
//   --verbose        print details of every failing test, listed or not
//   --error-counts   print every run whose parse-error count differs
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "test_support.h"
#include "tokenizer/tokenizer.h"
#include "util.h"

namespace {

using json = nlohmann::json;

// Exit status for a run without the suite outside CI. It differs from 0 (passed) and 1 (failed),
// so a caller can tell a skipped run from either.
constexpr int kSkipped = 77;

// Picks the shortest form by range and fills it six bits at a time from the top. U+00E9 becomes C3
// A9, U+20AC becomes E2 82 AC and U+1F600 becomes F0 9F 98 80.
void append_utf8(uint32_t cp, std::string* out) {
  // Surrogates are written in the three-byte form; the decoder rejects them.
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Reads exactly four hex digits at s[i], in either case, and writes *value only on success. Fewer
// than four characters left, or any other character, gives false, and the caller then keeps the
// text as it is.
bool parse_hex4(const std::string& s, size_t i, uint32_t* value) {
  if (i + 4 > s.size()) return false;
  uint32_t v = 0;
  for (size_t k = i; k < i + 4; ++k) {
    const char c = s[k];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
  }
  *value = v;
  return true;
}

// The second round of unescaping of "doubleEscaped" tests: \uXXXX, with
// surrogate pairs combined.
std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    // Set only when parse_hex4 succeeds, which is the last condition of the test below, so the
    // branch never reads it unset.
    uint32_t unit;
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'u' && parse_hex4(s, i + 2, &unit)) {
      i += 6;
      uint32_t low;
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < s.size() && s[i] == '\\' &&
          s[i + 1] == 'u' && parse_hex4(s, i + 2, &low) && low >= 0xDC00 && low <= 0xDFFF) {
        i += 6;
        append_utf8(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00), &out);
      } else {
        append_utf8(unit, &out);
      }
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

// Rebuilds the value recursively with unescape applied to each string. Object keys are included
// because attribute names are keys in the expected tokens. Numbers, booleans and null come back
// unchanged.
json unescape_all(const json& value) {
  if (value.is_string()) return unescape(value.get<std::string>());
  if (value.is_array()) {
    json out = json::array();
    for (const json& item : value) out.push_back(unescape_all(item));
    return out;
  }
  if (value.is_object()) {
    json out = json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      out[unescape(it.key())] = unescape_all(it.value());
    }
    return out;
  }
  return value;
}

// Appends a token to a stream, merging adjacent character tokens.
void push_token(json token, json* stream) {
  // The lexer's text arrives one character per token while the tests write whole runs, so both
  // streams pass through here to become comparable. "a" followed by "b" ends up as the single
  // token ["Character", "ab"].
  if (token[0] == "Character" && !stream->empty() && stream->back()[0] == "Character") {
    stream->back()[1] = stream->back()[1].get<std::string>() + token[1].get<std::string>();
    return;
  }
  stream->push_back(std::move(token));
}

// An expected token stream in the form that run_lexer produces, with the parse errors taken out
// and counted.
struct Expected {
  json tokens = json::array();
  size_t errors = 0;
};

Expected normalise_expected(const json& output) {
  Expected expected;
  for (const json& item : output) {
    // Dropping the marker before push_token lets character tokens on either side of a parse error
    // merge, as they do in the lexer's stream, which carries no markers.
    if (item.is_string() && item == "ParseError") {
      ++expected.errors;
      continue;
    }
    json token = item;
    // convert() adds a fourth element only for self-closing tags, so an explicit false is removed
    // here. Otherwise equal tokens would compare as different.
    if (token[0] == "StartTag" && token.size() == 4 && token[3] == false) token.erase(3);
    push_token(std::move(token), &expected.tokens);
  }
  return expected;
}

// The lower-cased name of a tag token, read back from its span.  A span may
// begin with the text of dropped "</>" sequences, which precede the tag.
std::string tag_name_from_span(TansyStringPiece span, bool is_end_tag) {
  std::string text(span.data, span.length);
  size_t i = 0;
  while (text.compare(i, 3, "</>") == 0) i += 3;
  // The bracketed texts returned for a malformed span cannot equal an expected tag name, so the
  // token comparison fails and the printed stream shows the cause.
  if (i >= text.size() || text[i] != '<') return "<bad tag span>";
  ++i;
  if (is_end_tag) {
    if (i >= text.size() || text[i] != '/') return "<bad end tag span>";
    ++i;
  }
  // The name is decoded with a parser and output of its own, so errors met while rereading it do
  // not add to the count that run_lexer takes.
  TansyOptions options = kTansyDefaultOptions;
  options.max_errors = 0;
  TansyOutput output = {};
  TansyParser parser = {};
  parser._options = &options;
  parser._output = &output;
  tansy_init_errors(&parser);
  Utf8Iterator iter;
  utf8iterator_init(&parser, text.data() + i, text.size() - i, &iter);
  std::string name;
  // Stops at the characters that end a tag name in HTML: whitespace, '/', '>' or the end of the
  // span (-1). Attributes later in the span are therefore never read.
  for (int c = utf8iterator_current(&iter);
       c != -1 && c != '\t' && c != '\n' && c != '\f' && c != ' ' && c != '/' && c != '>';
       utf8iterator_next(&iter), c = utf8iterator_current(&iter)) {
    // The HTML tokenizer replaces a NUL in a tag name with U+FFFD, and the tests expect that
    // replacement.
    if (c == 0) c = 0xFFFD;
    append_utf8(static_cast<uint32_t>(tansy::ascii_to_lower(c)), &name);
  }
  tansy_destroy_errors(&parser);
  return name;
}

// Checks the token's tag enum against the name in its source span. A known tag must agree with the
// span. For an unknown tag the span is the only source of the name, so it is returned unchecked. A
// disagreement yields a text that fails the comparison and names both sides.
std::string checked_tag_name(const TansyToken& token, TansyTag tag, bool is_end_tag) {
  std::string name = tag_name_from_span(token.original_text, is_end_tag);
  if (tag != TANSY_TAG_UNKNOWN && name != tansy_normalized_tagname(tag)) {
    return "<tag " + std::string(tansy_normalized_tagname(tag)) + " but span names " + name + ">";
  }
  return name;
}

// JSON text of a value, with malformed UTF-8 shown as U+FFFD.
std::string show(const json& value) {
  // With the default strict handler, dump() throws on malformed UTF-8, and a lone surrogate
  // written by append_utf8 is malformed. Replacing it keeps a failure report from ending the run.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Keeps a missing identifier (null) apart from an empty one (""), a difference the tests check.
// The present flag decides, and a null pointer also gives null.
json nullable(const char* s, bool present) { return present && s ? json(s) : json(nullptr); }

// Turns a lexer token into the array form of the test files. The strings are copied into the JSON
// value, so the result outlives the token that run_lexer destroys straight afterwards.
json convert(const TansyToken& token) {
  switch (token.type) {
    case TANSY_TOKEN_DOCTYPE: {
      const TansyTokenDocType& d = token.v.doc_type;
      // An empty name counts as missing and becomes null. The last element is the tests'
      // correctness flag, the reverse of force_quirks.
      return json::array({"DOCTYPE", nullable(d.name, d.name && *d.name),
                          nullable(d.public_identifier, d.has_public_identifier),
                          nullable(d.system_identifier, d.has_system_identifier),
                          !d.force_quirks});
    }
    case TANSY_TOKEN_START_TAG: {
      json attrs = json::object();
      const TansyVector& v = token.v.start_tag.attributes;
      for (uint32_t i = 0; i < v.length; ++i) {
        const TansyAttribute* attr = static_cast<const TansyAttribute*>(v.data[i]);
        // A JSON object holds one value per key, so assigning twice would hide a repeated
        // attribute. Returning a marker token makes the test fail visibly instead.
        if (attrs.contains(attr->name)) return json::array({"<duplicate attribute>", attr->name});
        attrs[attr->name] = attr->value;
      }
      json t = json::array(
          {"StartTag", checked_tag_name(token, token.v.start_tag.tag, false), attrs});
      if (token.v.start_tag.is_self_closing) t.push_back(true);
      return t;
    }
    case TANSY_TOKEN_END_TAG:
      return json::array({"EndTag", checked_tag_name(token, token.v.end_tag, true)});
    case TANSY_TOKEN_COMMENT:
      return json::array({"Comment", token.v.text});
    // All remaining token types, whitespace and NUL among them, are compared as plain characters
    // by their code point. The end-of-file token does not get here, because run_lexer filters it
    // out.
    default: {
      std::string s;
      append_utf8(static_cast<uint32_t>(token.v.character), &s);
      return json::array({"Character", s});
    }
  }
}

struct Actual {
  json tokens = json::array();
  size_t errors = 0;
};

// Maps the state names used in the test files to lexer states. An unknown name returns false and
// leaves *state unset, so the caller must not go on to run the lexer.
bool state_from_name(const std::string& name, TansyTokenizerEnum* state) {
  static const std::map<std::string, TansyTokenizerEnum> kStates = {
      {"Data state", TANSY_LEX_DATA},
      {"PLAINTEXT state", TANSY_LEX_PLAINTEXT},
      {"RCDATA state", TANSY_LEX_RCDATA},
      {"RAWTEXT state", TANSY_LEX_RAWTEXT},
      {"Script data state", TANSY_LEX_SCRIPT},
      {"CDATA section state", TANSY_LEX_CDATA},
  };
  auto it = kStates.find(name);
  if (it == kStates.end()) return false;
  *state = it->second;
  return true;
}

// Runs the lexer alone, without tree construction, from the given state to the end of input. The
// options, output and parser are locals wired together by hand, so the error list must be set up
// before the tokenizer and destroyed after it.
Actual run_lexer(const std::string& input, TansyTokenizerEnum state,
                 const std::string* last_start_tag) {
  TansyOptions options = kTansyDefaultOptions;
  TansyOutput output = {};
  TansyParser parser = {};
  parser._options = &options;
  parser._output = &output;
  tansy_init_errors(&parser);
  tansy_tokenizer_state_init(&parser, input.data(), input.size());
  tansy_tokenizer_set_state(&parser, state);
  // The test starts in the middle of a CDATA section, with no opening marker in the input, so the
  // flag has to be set by hand along with the state.
  if (state == TANSY_LEX_CDATA) parser._tokenizer_state->_is_in_cdata = true;
  // In RCDATA, RAWTEXT and script data an end tag counts only when it matches the last start tag.
  // The input does not contain that tag, so the test supplies it.
  if (last_start_tag) {
    parser._tokenizer_state->_tag_state._last_start_tag = tansy_tag_enum(last_start_tag->c_str());
  }
  Actual actual;
  // Every token consumes input or ends it; the bound only guards the runner.
  const size_t max_tokens = 4 * input.size() + 16;
  for (size_t n = 0;; ++n) {
    // A 5-byte input gives a bound of 36, which allows 37 calls. A lexer that never reports the
    // end then leaves a marker token, which fails the test instead of hanging the run.
    if (n > max_tokens) {
      actual.tokens.push_back(json::array({"<lexer did not reach the end>"}));
      break;
    }
    TansyToken token;
    tansy_lex(&parser, &token);
    // The type is read before the token is destroyed, because the loop still needs it afterwards.
    const bool eof = token.type == TANSY_TOKEN_EOF;
    if (!eof) push_token(convert(token), &actual.tokens);
    tansy_token_destroy(&parser, &token);
    if (eof) break;
  }
  tansy_tokenizer_state_destroy(&parser);
  // Read before tansy_destroy_errors releases the list.
  actual.errors = output.errors.length;
  tansy_destroy_errors(&parser);
  return actual;
}

// One listed failure. main sets seen when a run with this key takes place, and entries still
// unseen at the end are reported.
struct ExpectationEntry {
  std::string reason;
  std::string description;
  bool seen = false;
};

// Reads "reason: <text>" headers and "<file>#<index> | <state> | <description>"
// entries, each entry belonging to the reason above it.
bool read_expectations(const std::string& path, std::map<std::string, ExpectationEntry>* out) {
  std::ifstream in(path);
  if (!in) {
    std::printf("cannot read %s\n", path.c_str());
    return false;
  }
  std::string line, reason;
  int line_number = 0;
  bool ok = true;
  while (std::getline(in, line)) {
    ++line_number;
    if (line.empty() || line[0] == '#') continue;
    if (line.rfind("reason:", 0) == 0) {
      reason = line.substr(7);
      // A header with no text leaves reason empty, so the entries below it are rejected as
      // malformed until a proper header appears.
      reason.erase(0, reason.find_first_not_of(' '));
      continue;
    }
    // Only the first two separators split the line, so a description may itself contain " | ". For
    // "a.test#3 | Data state | x | y" the key is "a.test#3 | Data state" and the description is "x
    // | y".
    const size_t bar1 = line.find(" | ");
    const size_t bar2 = bar1 == std::string::npos ? bar1 : line.find(" | ", bar1 + 3);
    if (bar2 == std::string::npos || reason.empty()) {
      std::printf("%s:%d: malformed entry (or entry before any reason)\n", path.c_str(),
                  line_number);
      ok = false;
      // Reading goes on after a malformed line, so one run reports them all. The false result
      // still fails the run.
      continue;
    }
    const std::string key = line.substr(0, bar1) + " | " + line.substr(bar1 + 3, bar2 - bar1 - 3);
    (*out)[key] = {reason, line.substr(bar2 + 3), false};
  }
  return ok;
}

struct FileFigures {
  size_t runs = 0;
  size_t passed = 0;
  size_t listed_failures = 0;
  size_t errors_agree = 0;
};

// Returns the names sorted, because readdir gives no fixed order and the report should be the same
// on each run. A directory that cannot be opened gives an empty list, which main treats as a
// failure.
std::vector<std::string> test_files(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".test") == 0) files.push_back(name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  bool list_failures = false;
  bool verbose = false;
  bool error_counts = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--list-failures") list_failures = true;
    if (arg == "--verbose") verbose = true;
    if (arg == "--error-counts") error_counts = true;
  }

  const std::string suite = tansy_test::html5lib_tests_dir();
  if (suite.empty()) {
    std::printf(
        "html5lib tokenizer tests not found (set TANSY_HTML5LIB_TESTS to the html5lib-tests "
        "directory)\n");
    // Under CI a missing suite is a failure, so a broken setup cannot pass as a skipped run.
    if (tansy_test::running_in_ci()) {
      std::printf("FAILED: the conformance suite is required under CI\n");
      return 1;
    }
    std::printf("SKIPPED\n");
    return kSkipped;
  }
  const std::string dir = suite + "/tokenizer";
  const std::vector<std::string> files = test_files(dir);
  if (files.empty()) {
    std::printf("FAILED: no tokenizer/*.test files in %s\n", suite.c_str());
    return 1;
  }

  std::map<std::string, ExpectationEntry> expectations;
  const std::string expectations_path =
      tansy_test::source_dir() + "/tests/html5lib_tokenizer_expectations.txt";
  // A list that cannot be read fails the run, but the tests still run against whatever entries
  // were loaded.
  bool ok = read_expectations(expectations_path, &expectations);

  FileFigures total;
  for (const std::string& file : files) {
    std::ifstream in(dir + "/" + file);
    // With exceptions turned off, bad JSON yields a discarded value. The file is reported and the
    // remaining files still run.
    const json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
      std::printf("FAILED: %s is not valid JSON\n", file.c_str());
      ok = false;
      continue;
    }
    const json& tests = doc.contains("tests") ? doc["tests"] : doc["xmlViolationTests"];
    FileFigures figures;
    for (size_t index = 0; index < tests.size(); ++index) {
      const json& test = tests[index];
      const bool double_escaped = test.value("doubleEscaped", false);
      std::string input = test["input"].get<std::string>();
      json output = test["output"];
      if (double_escaped) {
        input = unescape(input);
        output = unescape_all(output);
      }
      const Expected expected = normalise_expected(output);
      std::string last_start_tag;
      const bool has_last_start_tag = test.contains("lastStartTag");
      if (has_last_start_tag) last_start_tag = test["lastStartTag"].get<std::string>();
      const json states =
          test.contains("initialStates") ? test["initialStates"] : json::array({"Data state"});
      const std::string description = test["description"].get<std::string>();

      for (const json& state_name : states) {
        const std::string name = state_name.get<std::string>();
        // The key has the form that read_expectations builds. The index is zero-based, and each
        // initial state is a separate run, so one test can be listed for one state and pass in
        // another.
        const std::string key = file + "#" + std::to_string(index) + " | " + name;
        ++figures.runs;
        TansyTokenizerEnum state;
        if (!state_from_name(name, &state)) {
          std::printf("FAILED: %s: unsupported initial state\n", key.c_str());
          ok = false;
          continue;
        }
        const Actual actual =
            run_lexer(input, state, has_last_start_tag ? &last_start_tag : nullptr);
        const bool passed = actual.tokens == expected.tokens;
        if (actual.errors == expected.errors) {
          ++figures.errors_agree;
        } else if (error_counts) {
          std::printf("error count %zu, expected %zu: %s (%s) input %s\n", actual.errors,
                      expected.errors, key.c_str(), description.c_str(),
                      show(json(input)).c_str());
        }

        auto entry = expectations.find(key);
        const bool listed = entry != expectations.end();
        // Marked before the result is looked at, so an entry whose test now passes is reported
        // once, as passing, and not again as missing.
        if (listed) entry->second.seen = true;
        if (passed) {
          ++figures.passed;
          if (listed) {
            std::printf("FAILED: %s (%s) is listed as failing but passes now: remove it\n",
                        key.c_str(), description.c_str());
            ok = false;
          }
          continue;
        }
        if (listed) {
          ++figures.listed_failures;
          // Entries are found by position, so a test inserted into the suite would shift them onto
          // other tests. Comparing the descriptions exposes that.
          if (entry->second.description != description) {
            std::printf("FAILED: %s: listed description \"%s\" does not match \"%s\"\n",
                        key.c_str(), entry->second.description.c_str(), description.c_str());
            ok = false;
          }
        } else {
          ok = false;
        }
        // Printed in the entry format that read_expectations accepts, so the output can be pasted
        // under a reason header.
        if (list_failures) std::printf("%s | %s\n", key.c_str(), description.c_str());
        if (!listed || verbose) {
          std::printf("%s: %s (%s)\n  input:    %s\n  expected: %s\n  actual:   %s\n",
                      listed ? "listed failure" : "FAILED", key.c_str(), description.c_str(),
                      show(json(input)).c_str(), show(expected.tokens).c_str(),
                      show(actual.tokens).c_str());
        }
      }
    }
    std::printf("%-28s token streams %5zu/%-5zu passed (%zu listed failures), error counts agree "
                "%5zu/%zu\n",
                file.c_str(), figures.passed, figures.runs, figures.listed_failures,
                figures.errors_agree, figures.runs);
    total.runs += figures.runs;
    total.passed += figures.passed;
    total.listed_failures += figures.listed_failures;
    total.errors_agree += figures.errors_agree;
  }
  // An entry that no run matched names a test, index or state that is gone, so it has to leave the
  // list.
  for (const auto& [key, entry] : expectations) {
    if (!entry.seen) {
      std::printf("FAILED: listed test %s (%s) does not exist\n", key.c_str(),
                  entry.description.c_str());
      ok = false;
    }
  }
  std::printf("%-28s token streams %5zu/%-5zu passed (%zu listed failures), error counts agree "
              "%5zu/%zu\n",
              "total", total.passed, total.runs, total.listed_failures, total.errors_agree,
              total.runs);
  std::printf("%s\n", ok ? "OK" : "FAILED");
  return ok ? 0 : 1;
}
