// Runs the tansy-parse tool and the example programs as a user would and
// checks what they print and how they exit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <tansy/tansy.h>

#include "test_support.h"

extern char** environ;

namespace {

using nlohmann::json;

struct RunResult {
  int status = -1;  // exit status, or 128 + signal number
  std::string out;
  std::string err;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary);
  out << data;
}

std::string temp_dir() {
  static std::string dir = [] {
    std::string pattern = testing::TempDir() + "tansy_parse_test.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? std::string(made) : testing::TempDir();
  }();
  return dir;
}

// Runs `program` with `args`, feeding `input` on standard input.
RunResult run(const std::string& program, const std::vector<std::string>& args,
        const std::string& input = "") {
  std::string dir = temp_dir();
  std::string in_path = dir + "/stdin", out_path = dir + "/stdout", err_path = dir + "/stderr";
  write_file(in_path, input);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  RunResult result;
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ADD_FAILURE() << "cannot run " << program;
    return result;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  return result;
}

RunResult tool(const std::vector<std::string>& args, const std::string& input = "") {
  return run(TANSY_PARSE_BINARY, args, input);
}

std::string sample_path() { return tansy_test::source_dir() + "/examples/sample.html"; }

size_t count_lines(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

// The html5lib-format tree of examples/sample.html.
const char* const kSampleTree =
    "| <!DOCTYPE html>\n"
    "| <html>\n"
    "|   lang=\"en\"\n"
    "|   <head>\n"
    "|     \"\n"
    "\"\n"
    "|     <meta>\n"
    "|       charset=\"utf-8\"\n"
    "|     \"\n"
    "\"\n"
    "|     <title>\n"
    "|       \"Tansy sample\"\n"
    "|     \"\n"
    "\"\n"
    "|   \"\n"
    "\"\n"
    "|   <body>\n"
    "|     \"\n"
    "\"\n"
    "|     <h1>\n"
    "|       class=\"title\"\n"
    "|       \"A short sample\"\n"
    "|     \"\n"
    "\"\n"
    "|     <p>\n"
    "|       \"Fish & chips \xC2\xA9 2026.\"\n"
    "|     \"\n"
    "\"\n"
    "|     <p>\n"
    "|       <b>\n"
    "|         \"bold \"\n"
    "|         <i>\n"
    "|           \"both\"\n"
    "|       <i>\n"
    "|         \" italic\"\n"
    "|     \"\n"
    "\n"
    "\"\n"
    "|     <div>\n"
    "|       id=\"main\"\n"
    "|       \"\n"
    "\"\n"
    "|       <p>\n"
    "|         \"This div is never closed.\n"
    "\n"
    "\n"
    "\"\n";

TEST(TansyParseTool, PrintsTheSampleTree) {
  RunResult r = tool({sample_path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kSampleTree);
  EXPECT_EQ(r.err, "") << "diagnostics only with --errors";
}

TEST(TansyParseTool, ReadsStandardInput) {
  std::string sample = read_file(sample_path());
  RunResult dash = tool({"-"}, sample);
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, kSampleTree);
  RunResult no_file = tool({}, sample);
  EXPECT_EQ(no_file.status, 0) << no_file.err;
  EXPECT_EQ(no_file.out, kSampleTree);
}

TEST(TansyParseTool, CaretDiagnosticsOnStandardError) {
  RunResult r = tool({"--errors", sample_path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSampleTree) << "the tree still goes to standard output";
  EXPECT_EQ(r.err,
            "@8:19: Attribute class occurs multiple times, at positions 0 and 1.\n"
            "<h1 class=\"title\" class=\"again\">A short sample</h1>\n"
            "                  ^\n"
            "@9:9: The named character reference &amp should be followed by a semicolon.\n"
            "<p>Fish &amp chips &copy; 2026.</p>\n"
            "        ^\n"
            "@10:19: That tag isn't allowed here  Currently open tags: html, body, p, b, i..\n"
            "<p><b>bold <i>both</b> italic</i></p>\n"
            "                  ^\n"
            "@11:1: That tag isn't allowed here  Currently open tags: html, body..\n"
            "</span>\n"
            "^\n"
            "@14:1: That tag isn't allowed here  Currently open tags: html, body, div, p..\n"
            "</body>\n"
            "^\n");
}

TEST(TansyParseTool, JsonDocument) {
  std::string sample = read_file(sample_path());
  RunResult r = tool({"--format=json", sample_path()});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(json::accept(r.out)) << r.out;
  json doc = json::parse(r.out);

  json document = doc["document"];
  EXPECT_EQ(document["type"], "document");
  EXPECT_EQ(document["parse_flags"], json::array({"by_parser"}));
  EXPECT_EQ(document["has_doctype"], true);
  EXPECT_EQ(document["doctype"]["name"], "html");
  EXPECT_EQ(document["quirks_mode"], "no-quirks");

  // Collect every element by walking the JSON tree (iteratively).
  std::vector<const json*> elements;
  std::vector<const json*> texts;
  std::vector<const json*> pending = {&document};
  while (!pending.empty()) {
    const json* node = pending.back();
    pending.pop_back();
    if ((*node)["type"] == "element") elements.push_back(node);
    if ((*node)["type"] == "text") texts.push_back(node);
    if (node->contains("children")) {
      const json& children = (*node)["children"];
      for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&*it);
    }
  }
  auto find = [&](const std::string& tag, int nth = 0) -> const json& {
    for (const json* e : elements) {
      if ((*e)["tag"] == tag && nth-- == 0) return *e;
    }
    static const json none;
    ADD_FAILURE() << "no element " << tag;
    return none;
  };
  auto slice = [&](const json& span) {
    return sample.substr(span[0].get<size_t>(), span[1].get<size_t>() - span[0].get<size_t>());
  };

  json h1 = find("h1");
  EXPECT_EQ(h1["namespace"], "html");
  EXPECT_EQ(h1["parse_flags"], json::array());
  EXPECT_EQ(slice(h1["span"]), "<h1 class=\"title\" class=\"again\">");
  EXPECT_EQ(slice(h1["end_tag_span"]), "</h1>");
  EXPECT_EQ(h1["start"], json({{"line", 8}, {"column", 1}, {"offset", sample.find("<h1")}}));
  EXPECT_EQ(h1["end"]["line"], 8);
  ASSERT_EQ(h1["attributes"].size(), 1u);
  json cls = h1["attributes"][0];
  EXPECT_EQ(cls["name"], "class");
  EXPECT_EQ(cls["value"], "title");
  EXPECT_EQ(cls["namespace"], nullptr);
  EXPECT_EQ(slice(cls["name_span"]), "class");
  EXPECT_EQ(cls["name_start"]["column"], 5);
  EXPECT_EQ(cls["value_start"]["line"], 8);
  EXPECT_NE(slice(cls["value_span"]).find("title"), std::string::npos);

  // The reconstructed i after the misnested b, and the div that </body>
  // could not close.
  json second_i = find("i", 1);
  EXPECT_EQ(second_i["parse_flags"],
            json::array({"by_parser", "reconstructed_formatting_element"}));
  EXPECT_EQ(second_i["span"], nullptr) << "made by the parser, not from a tag";
  json div = find("div");
  EXPECT_EQ(div["parse_flags"], json::array({"implicit_end_tag"}));
  EXPECT_EQ(div["end_tag_span"], nullptr);

  bool saw_fish = false;
  for (const json* t : texts) {
    if ((*t)["text"] == "Fish & chips \xC2\xA9 2026.") {
      saw_fish = true;
      EXPECT_EQ(slice((*t)["span"]), "Fish &amp chips &copy; 2026.");
      EXPECT_EQ((*t)["start"]["line"], 9);
    }
  }
  EXPECT_TRUE(saw_fish);

  json errors = doc["errors"];
  ASSERT_EQ(errors.size(), 5u) << errors.dump(1);
  EXPECT_EQ(errors[0]["kind"], 24);
  EXPECT_EQ(errors[0]["kind_name"], "duplicate_attribute");
  EXPECT_EQ(errors[0]["message"],
            "@8:19: Attribute class occurs multiple times, at positions 0 and 1.");
  EXPECT_EQ(errors[1]["kind_name"], "named_char_ref_without_semicolon");
  EXPECT_EQ(errors[1]["position"]["line"], 9);
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(errors[i]["kind"], 40);
    EXPECT_EQ(errors[i]["kind_name"], "parser");
  }
  EXPECT_EQ(errors[3]["position"], json({{"line", 11}, {"column", 1},
                                         {"offset", sample.find("</span>")}}));
  EXPECT_EQ(errors[3]["source_offset"], sample.find("</span>"));
}

TEST(TansyParseTool, Fragments) {
  RunResult svg = tool({"--fragment=svg title"}, "<b>x</b><path/>");
  EXPECT_EQ(svg.status, 0) << svg.err;
  // An SVG title is an HTML integration point: its content is HTML.
  EXPECT_EQ(svg.out, "| <b>\n|   \"x\"\n| <path>\n");

  RunResult math = tool({"--fragment=math mi", "--format=json"}, "<mglyph/>");
  ASSERT_EQ(math.status, 0) << math.err;
  json doc = json::parse(math.out);
  json root = doc["document"]["children"][0];
  EXPECT_EQ(root["tag"], "html");
  EXPECT_EQ(root["parse_flags"], json::array({"by_parser", "implicit_end_tag", "implied"}));
  EXPECT_EQ(root["children"][0]["tag"], "mglyph");
  EXPECT_EQ(root["children"][0]["namespace"], "mathml");

  RunResult td = tool({"--fragment=td"}, "a<td>b");
  EXPECT_EQ(td.status, 0) << td.err;
  EXPECT_EQ(td.out, "| \"ab\"\n");
}

TEST(TansyParseTool, ErrorOptions) {
  const std::string input = "</a></b></c></d>";
  auto error_count = [](const RunResult& r) { return json::parse(r.out)["errors"].size(); };

  RunResult all = tool({"--format=json"}, input);
  ASSERT_EQ(all.status, 0) << all.err;
  ASSERT_GE(error_count(all), 4u);

  RunResult limited = tool({"--format=json", "--max-errors=2"}, input);
  ASSERT_EQ(limited.status, 0) << limited.err;
  EXPECT_EQ(error_count(limited), 2u);

  RunResult none = tool({"--format=json", "--max-errors=0"}, input);
  EXPECT_EQ(error_count(none), 0u);

  RunResult stop = tool({"--format=json", "--stop-on-first-error"}, "</a><p>text");
  ASSERT_EQ(stop.status, 0) << stop.err;
  EXPECT_EQ(stop.out.find("\"text\":\"text\""), std::string::npos) << "parsing stopped early";

  // Columns follow the tab stop.
  RunResult tab8 = tool({"--errors"}, "\t&ampx");
  RunResult tab4 = tool({"--errors", "--tab-stop=4"}, "\t&ampx");
  EXPECT_EQ(tab8.err.rfind("@1:9: ", 0), 0u) << tab8.err;
  EXPECT_EQ(tab4.err.rfind("@1:5: ", 0), 0u) << tab4.err;
}

TEST(TansyParseTool, EmptyInputGivesATree) {
  RunResult r = tool({"-"}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "| <html>\n|   <head>\n|   <body>\n");
  RunResult j = tool({"--format=json", "--errors"}, "");
  EXPECT_EQ(j.status, 0) << j.err;
  EXPECT_TRUE(json::accept(j.out)) << j.out;
}

TEST(TansyParseTool, BinaryGarbageIsParsed) {
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  garbage += std::string("\0<p\0>\xff\xfe</\0", 10);
  std::string path = temp_dir() + "/garbage.bin";
  write_file(path, garbage);

  RunResult tree = tool({"--errors", path});
  EXPECT_EQ(tree.status, 0) << tree.err.substr(0, 400);
  EXPECT_EQ(tree.out.rfind("| <html>\n", 0), 0u);
  EXPECT_FALSE(tree.err.empty()) << "garbage raises errors";

  RunResult as_json = tool({"--format=json", path});
  EXPECT_EQ(as_json.status, 0);
  EXPECT_TRUE(json::accept(as_json.out));
}

TEST(TansyParseTool, BadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    const char* message_part;
  };
  const Case cases[] = {
      {{"/nonexistent/dir/page.html"}, "/nonexistent/dir/page.html"},
      {{temp_dir()}, "cannot read"},  // a directory
      {{"--no-such-option"}, "--no-such-option"},
      {{"-x"}, "-x"},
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
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    RunResult r = tool(c.args);
    EXPECT_EQ(r.status, 2) << shown;
    EXPECT_EQ(r.out, "") << shown;
    EXPECT_EQ(count_lines(r.err), 1u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(c.message_part), std::string::npos) << shown << ": " << r.err;
    EXPECT_EQ(r.err.rfind("tansy-parse: ", 0), 0u) << r.err;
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
  EXPECT_EQ(version.out, std::string("tansy-parse ") + TANSY_VERSION_STRING + "\n");
}

TEST(Examples, WalkTreeProgramsPrintTheTree) {
  const std::string expected =
      "#document\n"
      "  <html>\n"
      "    <head>\n"
      "      <title>\n"
      "        \"Walk\"\n"
      "    <body>\n"
      "      <p class=\"intro\">\n"
      "        \"Hello, \"\n"
      "        <b>\n"
      "          \"tansy\"\n"
      "        \"!\"\n"
      "        <!-- note -->\n"
      "      <ul>\n"
      "        <li>\n"
      "          \"one\"\n"
      "        <li>\n"
      "          \"two\"\n"
      "error @1:70: That tag isn't allowed here  Currently open tags: html, body, p..\n";
  for (const char* program : {WALK_TREE_C_BINARY, WALK_TREE_CPP_BINARY}) {
    RunResult r = run(program, {});
    EXPECT_EQ(r.status, 0) << program << ": " << r.err;
    EXPECT_EQ(r.out, expected) << program;
  }
}

}  // namespace
