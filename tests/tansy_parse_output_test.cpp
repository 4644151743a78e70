// Runs the tansy-parse tool and the example programs as a user would and
// checks what they print: the sample document's tree, its JSON and its caret
// diagnostics, fragments, and the examples' walks.
#include <gtest/gtest.h>
#include <tansy/tansy.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tool_runner.h"

namespace {

using nlohmann::json;
using namespace tansy_test;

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

// The sample contains five parse errors, yet the status is 0 and standard error stays empty: bad
// markup is not a failure of the tool. Without a format option the output is the html5lib tree.
TEST(TansyParseTool, PrintsTheSampleTree) {
  RunResult r = tool({sample_path()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kSampleTree);
  EXPECT_EQ(r.err, "") << "diagnostics only with --errors";
}


TEST(TansyParseTool, Fragments) {
  // The context element is written as a namespace and a tag name in one argument, and the markup
  // arrives on standard input.
  RunResult svg = tool({"--fragment=svg title"}, "<b>x</b><path/>");
  EXPECT_EQ(svg.status, 0) << svg.err;
  // An SVG title is an HTML integration point: its content is HTML.
  EXPECT_EQ(svg.out, "| <b>\n|   \"x\"\n| <path>\n");

  // The "mi" context makes most content HTML, but mglyph is an exception and stays in the MathML
  // namespace.
  RunResult math = tool({"--fragment=math mi", "--format=json"}, "<mglyph/>");
  ASSERT_EQ(math.status, 0) << math.err;
  json doc = json::parse(math.out);
  // In JSON the fragment still hangs below an implied html root, which the html5lib output leaves
  // out.
  json root = doc["document"]["children"][0];
  EXPECT_EQ(root["tag"], "html");
  EXPECT_EQ(root["parse_flags"], json::array({"by_parser", "implicit_end_tag", "implied"}));
  EXPECT_EQ(root["children"][0]["tag"], "mglyph");
  EXPECT_EQ(root["children"][0]["namespace"], "mathml");

  // With td as the context, the nested <td> start tag is ignored, and the text on both sides of it
  // joins into one node.
  RunResult td = tool({"--fragment=td"}, "a<td>b");
  EXPECT_EQ(td.status, 0) << td.err;
  EXPECT_EQ(td.out, "| \"ab\"\n");
}

TEST(TansyParseTool, CaretDiagnosticsOnStandardError) {
  RunResult r = tool({"--errors", sample_path()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kSampleTree) << "the tree still goes to standard output";
  // Each diagnostic has three lines: message, source line and caret. The caret is indented by the
  // column less one, so column 19 puts 18 spaces before it.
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
  // accept reports invalid JSON as a test failure with the output attached, where parse would
  // throw.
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
  // The vectors hold pointers into document, so document must not be changed or destroyed while
  // they are in use.
  std::vector<const json*> pending = {&document};
  while (!pending.empty()) {
    const json* node = pending.back();
    pending.pop_back();
    if ((*node)["type"] == "element") elements.push_back(node);
    if ((*node)["type"] == "text") texts.push_back(node);
    if (node->contains("children")) {
      const json& children = (*node)["children"];
      // The stack pops the last entry first, so pushing children in reverse makes the walk visit
      // them in document order. The nth argument of find relies on that order.
      for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(&*it);
    }
  }
  auto find = [&](const std::string& tag, int nth = 0) -> const json& {
    for (const json* e : elements) {
      // The counter drops only when the tag matches, because && stops early otherwise; nth = 1
      // therefore returns the second match.
      if ((*e)["tag"] == tag && nth-- == 0) return *e;
    }
    // The lambda returns a reference, so the fallback value has to outlive the call.
    static const json none;
    ADD_FAILURE() << "no element " << tag;
    return none;
  };
  // A span is a pair of byte offsets, start and exclusive end, into the source text.
  auto slice = [&](const json& span) {
    return sample.substr(span[0].get<size_t>(), span[1].get<size_t>() - span[0].get<size_t>());
  };

  json h1 = find("h1");
  EXPECT_EQ(h1["namespace"], "html");
  EXPECT_EQ(h1["parse_flags"], json::array());
  // The span covers the whole start tag as written, including the repeated attribute that the
  // element does not keep.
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
  // "<h1 " takes four columns, so the name begins in column 5.
  EXPECT_EQ(cls["name_start"]["column"], 5);
  EXPECT_EQ(cls["value_start"]["line"], 8);
  // Searching for the word instead of comparing keeps this independent of whether the span
  // includes the quotes.
  EXPECT_NE(slice(cls["value_span"]).find("title"), std::string::npos);

  // The reconstructed i after the misnested b, and the div that </body>
  // could not close.
  json second_i = find("i", 1);
  EXPECT_EQ(second_i["parse_flags"],
            json::array({"by_parser", "reconstructed_formatting_element"}));
  // A clone keeps the start tag of the element it was cloned from.
  EXPECT_EQ(slice(second_i["span"]), "<i>");
  // The clone and its source element report the same offsets, so a span does not identify an
  // element uniquely.
  EXPECT_EQ(second_i["span"], find("i", 0)["span"]);
  json div = find("div");
  EXPECT_EQ(div["parse_flags"], json::array({"implicit_end_tag"}));
  EXPECT_EQ(div["end_tag_span"], nullptr);

  // Without this flag the loop would pass silently if no text node matched.
  bool saw_fish = false;
  for (const json* t : texts) {
    if ((*t)["text"] == "Fish & chips \xC2\xA9 2026.") {
      saw_fish = true;
      // The node's text has its references decoded, while the span still gives the markup as
      // typed, with the missing semicolon.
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
  // The last three errors come from tree construction and share one kind, unlike the two lexer
  // errors before them, which have kinds of their own.
  for (size_t i = 2; i < 5; ++i) {
    EXPECT_EQ(errors[i]["kind"], 40);
    EXPECT_EQ(errors[i]["kind_name"], "parser");
  }
  EXPECT_EQ(errors[3]["position"], json({{"line", 11}, {"column", 1},
                                         {"offset", sample.find("</span>")}}));
  EXPECT_EQ(errors[3]["source_offset"], sample.find("</span>"));
}

TEST(TansyParseTool, JsonForeignContent) {
  RunResult r = tool({"--format=json"},
                     "<!DOCTYPE html><svg xlink:href=\"#a\"><foreignObject><p>t</p>"
                     "</foreignObject><CLIPPATH/></svg><math><mi>x</mi></math>");
  ASSERT_EQ(r.status, 0) << r.err;
  // The doctype is not among the children, so index 0 is html, and index 1 below it is body, after
  // the implied head.
  json body = json::parse(r.out)["document"]["children"][0]["children"][1];
  json svg = body["children"][0];
  EXPECT_EQ(svg["tag"], "svg");
  EXPECT_EQ(svg["namespace"], "svg");
  // The xlink prefix of the attribute becomes a namespace instead of remaining part of a plain
  // name.
  EXPECT_EQ(svg["attributes"][0]["namespace"], "xlink");
  EXPECT_EQ(svg["attributes"][0]["value"], "#a");
  // SVG names in their mixed case, for tags in the table and outside it.
  EXPECT_EQ(svg["children"][0]["tag"], "foreignObject");
  // foreignObject is an HTML integration point, so the p inside it returns to the HTML namespace.
  EXPECT_EQ(svg["children"][0]["children"][0]["tag"], "p");
  EXPECT_EQ(svg["children"][0]["children"][0]["namespace"], "html");
  // The self-closing CLIPPATH ends at once and is a sibling of foreignObject, with its name
  // changed to the SVG spelling.
  EXPECT_EQ(svg["children"][1]["tag"], "clipPath");
  json math = body["children"][1];
  EXPECT_EQ(math["namespace"], "mathml");
  EXPECT_EQ(math["children"][0]["tag"], "mi");
  EXPECT_EQ(math["children"][0]["children"][0]["text"], "x");
}

TEST(TansyParseTool, EmptyInputGivesTheImpliedTree) {
  // "-" selects standard input. Even with no bytes to read, the parser supplies html, head and
  // body.
  RunResult r = tool({"-"}, "");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "| <html>\n|   <head>\n|   <body>\n");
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
  // Both programs run without arguments and must print identical text, so a change to either one's
  // output has to be made in both and in expected.
  for (const char* program : {WALK_TREE_C_BINARY, WALK_TREE_CPP_BINARY}) {
    RunResult r = run(program, {});
    EXPECT_EQ(r.status, 0) << program << ": " << r.err;
    EXPECT_EQ(r.out, expected) << program;
  }
}

}  // namespace
