// tansy-parse: parses an HTML file (or standard input) and prints the tree
// in the html5lib test format or as JSON, and optionally every parse error
// as a caret diagnostic on standard error.
//
// Exit status: 0 when the input was parsed (parse errors are not failures),
// 1 when the output could not be written, 2 for a bad command line or an
// unreadable input.
#include <getopt.h>
#include <tansy/tansy.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "parser/parser.h"

namespace {

using json = nlohmann::ordered_json;

// Parses one HTML input and writes its tree to standard output, as indented text or as JSON.
// main() turns the arguments into Settings, reads the whole input into one string, parses it, and
// passes the result to tansy::dump_tree or to JsonWriter; error diagnostics go to standard error
// afterwards. Spans and error positions in the result point into that string, so it has to stay
// unchanged until all output is written. Problems with the arguments or the input end the process
// through fail(), which happens before there is a parse result to release.
constexpr const char* kProgram = "tansy-parse";

// Options, defaults and exit statuses are repeated here as text. A change in parse_command_line,
// in Settings or in the exit codes has to be made here as well.
constexpr const char* kUsage =
    "Usage: tansy-parse [OPTIONS] [FILE|-]\n"
    "\n"
    "Parses FILE (or standard input when FILE is '-' or missing) as UTF-8 HTML\n"
    "and prints the document tree on standard output.\n"
    "\n"
    "Options:\n"
    "  --format=FORMAT         output format: 'html5lib' (default) prints the tree\n"
    "                          in the html5lib tree-construction test format; 'json'\n"
    "                          prints one JSON document with every node (type, tag,\n"
    "                          namespace, attributes, text, parse flags, positions,\n"
    "                          byte spans) and every error (kind, position, message)\n"
    "  --errors                print every parse error on standard error, with the\n"
    "                          source line and a caret under the error's column\n"
    "  --fragment=CONTEXT      parse the input as a fragment in the context of a\n"
    "                          CONTEXT element: a tag name such as 'td' for HTML,\n"
    "                          or 'svg NAME' / 'math NAME' for SVG and MathML\n"
    "                          (for example --fragment='svg title')\n"
    "  --max-errors=N          record at most N parse errors (negative: no limit;\n"
    "                          default: no limit)\n"
    "  --tab-stop=N            tab width used for column numbers, N >= 1 (default 8)\n"
    "  --stop-on-first-error   stop parsing after the first token that raised an\n"
    "                          error; the tree built so far is printed\n"
    "  -h, --help              show this help and exit\n"
    "  -V, --version           show the version and exit\n"
    "\n"
    "Exit status: 0 when the input was parsed (parse errors do not count as\n"
    "failures), 1 when the output could not be written, 2 for a bad option or\n"
    "an unreadable input.\n";

// Prints a one-line message on standard error and exits with status 2.
// Control characters (from file names or option values) are shown as '?'
// so that the message stays on one line.
[[noreturn]] void fail(std::string message) {
  for (char& c : message) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass the "<
    // 0x20" test and turn the UTF-8 in a file name into question marks.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  std::exit(2);
}

// The initial values are the program's defaults: text format, a whole document, standard input.
// is_fragment is kept beside the options because dump_tree takes it as a separate argument.
struct Settings {
  bool json_format = false;
  bool print_errors = false;
  bool is_fragment = false;
  TansyOptions options = kTansyDefaultOptions;
  std::string input_name = "-";
};

// Accepts a decimal number that fills the whole text and lies within [min, max]. On failure *out
// keeps its value. The range is checked while the value is still a long, so the limits must fit in
// an int for the narrowing that follows.
bool parse_int(const char* text, long min, long max, int* out) {
  if (!text || !*text) return false;
  // strtol sets errno on overflow but does not clear it on success, so an old value would make a
  // good number look bad.
  errno = 0;
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  // end is left at the first character not used. For "8x" that is the x, and for "abc" it is the
  // start of the text, so both are rejected by the same test.
  if (errno != 0 || *end != '\0' || value < min || value > max) return false;
  *out = static_cast<int>(value);
  return true;
}

// "td", "svg title", "math mi".
void parse_fragment_context(const std::string& context, TansyOptions* options) {
  // Without a space the whole value is an HTML tag name. The options are written after all checks
  // have passed, and fail() does not return.
  std::string name = context;
  TansyNamespaceEnum ns = TANSY_NAMESPACE_HTML;
  // Splits at the first space: "svg title" gives the prefix "svg" and the name "title". With two
  // spaces the name would begin with a space, which the check below refuses.
  size_t space = context.find(' ');
  if (space != std::string::npos) {
    std::string prefix = context.substr(0, space);
    if (prefix == "svg") {
      ns = TANSY_NAMESPACE_SVG;
    } else if (prefix == "math") {
      ns = TANSY_NAMESPACE_MATHML;
    } else {
      fail("bad --fragment value '" + context + "': the prefix must be 'svg' or 'math'");
    }
    name = context.substr(space + 1);
  }
  // These characters would end a tag name in markup, so a value containing one, such as "td>",
  // cannot be a single name. An empty name, as left by "svg ", is refused too.
  if (name.empty() || name.find_first_of(" \t\n\f\r/<>") != std::string::npos) {
    fail("bad --fragment value '" + context + "': expected a tag name");
  }
  options->fragment_context = tansy_tagn_enum(name.data(), static_cast<unsigned>(name.size()));
  options->fragment_namespace = ns;
}

// Goes through the options in order, so when one is repeated the later value wins. Help and
// version end the process as soon as they are reached, and options after them are not examined.
Settings parse_command_line(int argc, char** argv) {
  // The values start above the range of a char, so they cannot collide with 'h' and 'V', which the
  // long and short forms share. The error branch below also relies on this to recognise a long
  // option by its value.
  enum {
    kFormat = 1000,
    kErrors,
    kFragment,
    kMaxErrors,
    kTabStop,
    kStopOnFirstError,
  };
  // With a null flag pointer getopt_long returns the last field, the value handled in the switch.
  // The row of zeros marks the end of the table and must stay last.
  static const option kLongOptions[] = {
      {"format", required_argument, nullptr, kFormat},
      {"errors", no_argument, nullptr, kErrors},
      {"fragment", required_argument, nullptr, kFragment},
      {"max-errors", required_argument, nullptr, kMaxErrors},
      {"tab-stop", required_argument, nullptr, kTabStop},
      {"stop-on-first-error", no_argument, nullptr, kStopOnFirstError},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  Settings settings;
  opterr = 0;  // Our own one-line messages instead of getopt's.
  while (true) {
    // The leading colon makes getopt return ':' for a missing value and '?' for other errors, so
    // the two can have different messages.
    int c = getopt_long(argc, argv, ":hV", kLongOptions, nullptr);
    if (c == -1) break;
    switch (c) {
      case kFormat:
        if (std::strcmp(optarg, "html5lib") == 0) {
          settings.json_format = false;
        } else if (std::strcmp(optarg, "json") == 0) {
          settings.json_format = true;
        } else {
          fail(std::string("bad --format value '") + optarg + "': expected 'html5lib' or 'json'");
        }
        break;
      case kErrors:
        settings.print_errors = true;
        break;
      case kFragment:
        parse_fragment_context(optarg, &settings.options);
        settings.is_fragment = true;
        break;
      case kMaxErrors:
        // Negative numbers are let through on purpose, since they mean that there is no limit.
        if (!parse_int(optarg, INT_MIN, INT_MAX, &settings.options.max_errors)) {
          fail(std::string("bad --max-errors value '") + optarg + "': expected an integer");
        }
        break;
      case kTabStop:
        if (!parse_int(optarg, 1, INT_MAX, &settings.options.tab_stop)) {
          fail(std::string("bad --tab-stop value '") + optarg +
               "': expected an integer of at least 1");
        }
        break;
      case kStopOnFirstError:
        settings.options.stop_on_first_error = true;
        break;
      case 'h':
        std::fputs(kUsage, stdout);
        std::exit(0);
      case 'V':
        std::printf("%s %s\n", kProgram, TANSY_VERSION_STRING);
        std::exit(0);
      case ':':
        // A value can be missing only when the option is the last word, so the word just before
        // optind is the option itself.
        fail(std::string("option '") + argv[optind - 1] + "' needs a value (see --help)");
      default: {
        // getopt names the offending option in optopt: the letter of an
        // unknown short option (inside a group such as -qx, argv[optind - 1]
        // is still the word before the group), the value of a long option
        // given a value it does not take, or 0 for an unknown long option.
        bool long_option_with_value = optopt >= kFormat || optopt == 'h' || optopt == 'V';
        // For "-q" optopt is 'q' and the letter alone is reported. An 'h' or 'V' here must come
        // from a long option such as --help=x, because the short forms are known and do not lead
        // to this branch.
        if (optopt != 0 && !long_option_with_value) {
          fail(std::string("unknown option '-") + static_cast<char>(optopt) + "' (see --help)");
        }
        std::string text = argv[optind - 1];
        if (optopt != 0) {
          // A known long option that takes no value was given one.
          fail("option '" + text.substr(0, text.find('=')) + "' takes no value (see --help)");
        }
        fail("unknown option '" + text + "' (see --help)");
      }
    }
  }
  // Once the loop is done, optind is the index of the first word that is not an option. A lone "-"
  // counts as such a word and therefore ends up as the input name.
  if (argc - optind > 1) fail("expected at most one input file (see --help)");
  if (optind < argc) settings.input_name = argv[optind];
  return settings;
}

// Reads the whole input into memory, in binary mode so that line ends and offsets match the file.
// Any failure ends the program, so a returned string is complete, though it may be empty.
std::string read_input(const std::string& name) {
  bool from_stdin = name == "-";
  FILE* file = from_stdin ? stdin : std::fopen(name.c_str(), "rb");
  if (!file) fail("cannot open '" + name + "': " + std::strerror(errno));
  std::string data;
  char chunk[1 << 16];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) data.append(chunk, n);
  // fread returns 0 at the end of the file and on an error alike; ferror tells the two apart, so a
  // partly read file is not parsed as if it were whole.
  if (std::ferror(file)) {
    // Building the message allocates memory and may change errno, so the value is saved first.
    int saved = errno;
    fail("cannot read '" + (from_stdin ? std::string("standard input") : name) +
         "': " + std::strerror(saved));
  }
  if (!from_stdin) std::fclose(file);
  // Positions and offsets are 32-bit.
  if (data.size() > UINT32_MAX) fail("input '" + name + "' is larger than 4 GiB");
  return data;
}

// ---------------------------------------------------------------------------
// JSON

const char* node_type_name(TansyNodeType type) {
  // The switch has no default, so a compiler that warns about unhandled enumerators can point out
  // a new node type. Values outside the enumeration fall through to "unknown".
  switch (type) {
    case TANSY_NODE_DOCUMENT: return "document";
    case TANSY_NODE_ELEMENT: return "element";
    case TANSY_NODE_TEXT: return "text";
    case TANSY_NODE_CDATA: return "cdata";
    case TANSY_NODE_COMMENT: return "comment";
    case TANSY_NODE_WHITESPACE: return "whitespace";
    case TANSY_NODE_TEMPLATE: return "template";
  }
  return "unknown";
}

const char* namespace_name(TansyNamespaceEnum ns) {
  switch (ns) {
    case TANSY_NAMESPACE_HTML: return "html";
    case TANSY_NAMESPACE_SVG: return "svg";
    case TANSY_NAMESPACE_MATHML: return "mathml";
  }
  return "unknown";
}

// Returns json and not a string so that an attribute without a namespace appears as null, distinct
// from the named ones.
json attribute_namespace(TansyAttributeNamespaceEnum ns) {
  switch (ns) {
    case TANSY_ATTR_NAMESPACE_NONE: return nullptr;
    case TANSY_ATTR_NAMESPACE_XLINK: return "xlink";
    case TANSY_ATTR_NAMESPACE_XML: return "xml";
    case TANSY_ATTR_NAMESPACE_XMLNS: return "xmlns";
  }
  return "unknown";
}

const char* quirks_mode_name(TansyQuirksModeEnum mode) {
  switch (mode) {
    case TANSY_DOCTYPE_NO_QUIRKS: return "no-quirks";
    case TANSY_DOCTYPE_QUIRKS: return "quirks";
    case TANSY_DOCTYPE_LIMITED_QUIRKS: return "limited-quirks";
  }
  return "unknown";
}

// Works in two passes: flags in the table are listed by name in table order, then set bits the
// table lacks are added as "bit_" and their value. A set bit of value 2048 missing from the table
// would appear as "bit_2048", so no flag is dropped silently. With no flags set the result is an
// empty array.
json parse_flag_names(unsigned flags) {
  static const std::pair<unsigned, const char*> kFlags[] = {
      {TANSY_INSERTION_BY_PARSER, "by_parser"},
      {TANSY_INSERTION_IMPLICIT_END_TAG, "implicit_end_tag"},
      {TANSY_INSERTION_IMPLIED, "implied"},
      {TANSY_INSERTION_CONVERTED_FROM_END_TAG, "converted_from_end_tag"},
      {TANSY_INSERTION_FROM_ISINDEX, "from_isindex"},
      {TANSY_INSERTION_FROM_IMAGE, "from_image"},
      {TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT, "reconstructed_formatting_element"},
      {TANSY_INSERTION_ADOPTION_AGENCY_CLONED, "adoption_agency_cloned"},
      {TANSY_INSERTION_ADOPTION_AGENCY_MOVED, "adoption_agency_moved"},
  };
  json names = json::array();
  unsigned known = 0;
  for (const auto& [bit, name] : kFlags) {
    // Recorded whether or not the flag is set, because the second pass needs the full set of named
    // bits.
    known |= bit;
    if (flags & bit) names.push_back(name);
  }
  // Shifting the top bit out of an unsigned value gives 0, which ends the loop after the last bit.
  for (unsigned bit = 1; bit != 0; bit <<= 1) {
    if ((flags & bit) && !(known & bit)) names.push_back("bit_" + std::to_string(bit));
  }
  return names;
}

// The table is indexed by the error type's value, so its entries must follow the order of the
// enumeration. The static_assert catches a wrong number of names but not two in the wrong order.
const char* error_kind_name(int type) {
  static const char* const kNames[] = {
      "utf8_invalid", "utf8_truncated", "null_character", "numeric_char_ref_no_digits",
      "numeric_char_ref_without_semicolon", "numeric_char_ref_invalid",
      "named_char_ref_without_semicolon", "named_char_ref_invalid", "tag_open_question_mark",
      "eof_in_tag_name", "tag_open_invalid", "end_tag_empty", "eof_after_end_tag_open",
      "end_tag_invalid", "eof_in_escaped_script", "eof_in_attr_name", "attr_name_invalid",
      "eof_in_double_quoted_value", "eof_in_single_quoted_value", "eof_in_unquoted_value",
      "attr_value_missing", "attr_value_invalid", "eof_after_quoted_value",
      "no_space_after_quoted_value", "duplicate_attribute", "eof_after_solidus",
      "solidus_not_closing", "bad_markup_declaration", "eof_in_comment", "comment_malformed",
      "comment_bang_after_dashes", "comment_dash_after_dashes", "reserved",
      "eof_in_comment_end_bang", "eof_in_doctype", "doctype_invalid", "doctype_no_space",
      "doctype_premature_close", "doctype_bad_keyword", "doctype_id_premature_close", "parser",
      "unacknowledged_self_closing_tag",
  };
  static_assert(sizeof kNames / sizeof kNames[0] == TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG + 1);
  // The parameter is a plain int, so it is checked before it is used as an index.
  if (type < 0 || type > TANSY_ERR_UNACKNOWLEDGED_SELF_CLOSING_TAG) return "unknown";
  return kNames[type];
}

// The list of key and value pairs becomes an object, and ordered_json keeps the keys in the order
// written here.
json position(const TansySourcePosition& pos) {
  return {{"line", pos.line}, {"column", pos.column}, {"offset", pos.offset}};
}

// Writes the result as one JSON document: the tree goes out node by node, followed by the errors
// as one array. It also translates pointers from the parse result into byte offsets of the input.
class JsonWriter {
 public:
  // The string is held by reference and must outlive the writer. It has to be the same buffer that
  // was parsed, because span() and pointer_offset() compare addresses, and an equal copy would
  // turn their results into null.
  JsonWriter(const std::string& input, FILE* out) : input_(input), out_(out) {}

  // [start, end) byte offsets of a span of the input; null for an empty span
  // that refers to nothing, or for one outside the input.
  json span(const TansyStringPiece& piece) const {
    // Elements that were not written in the source can have no span; they get null instead of an
    // invented offset.
    if (!piece.data) return nullptr;
    const char* begin = input_.data();
    const char* end = begin + input_.size();
    // The length is compared with the bytes that remain after the start. Adding it to the pointer
    // first could run past the end of the buffer. A span of zero length exactly at the end passes.
    if (piece.data < begin || piece.data > end ||
        piece.length > static_cast<size_t>(end - piece.data)) {
      return nullptr;
    }
    size_t start = static_cast<size_t>(piece.data - begin);
    // The end is exclusive: a three-byte tag that starts at offset 6 gives [6, 9].
    return json::array({start, start + piece.length});
  }

  // Unlike an index, the offset may equal the input size, so that an error raised at the end of
  // the input still has a place.
  json pointer_offset(const char* p) const {
    if (!p || p < input_.data() || p > input_.data() + input_.size()) return nullptr;
    return static_cast<size_t>(p - input_.data());
  }

  // The element's name as the html5lib format shows it: the tag table's
  // name, the name as written for tags outside the table, and the mixed-case
  // form of SVG names.
  static std::string tag_name(const TansyElement& element) {
    std::string name;
    // The table is asked first. The written text serves for unknown tags, and the name stays empty
    // if there is none, as can happen for an element without a source tag.
    if (element.tag != TANSY_TAG_UNKNOWN && element.tag < TANSY_TAG_LAST) {
      name = tansy_normalized_tagname(element.tag);
    } else if (element.original_tag.data && element.original_tag.length > 0) {
      TansyStringPiece piece = element.original_tag;
      // The call narrows the piece from the whole tag to its name, so it is given a copy and the
      // element's own span stays as it was.
      tansy_tag_from_original_text(&piece);
      name.assign(piece.data, piece.length);
      for (char& c : name) {
        // Only A to Z are folded, independent of the locale, so the bytes of non-ASCII names stay
        // as written.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      }
    }
    if (element.tag_namespace == TANSY_NAMESPACE_SVG && !name.empty()) {
      TansyStringPiece piece = {name.data(), name.size()};
      // A null result means that SVG has no special spelling for this name, and the name found
      // above is kept.
      if (const char* svg_name = tansy_normalize_svg_tagname(&piece)) name = svg_name;
    }
    return name;
  }

  // Builds the node's object without its children, which write_tree adds as text. The type and
  // flags are common to all nodes; the type then decides which member of v may be read.
  json node_fields(const TansyNode* node) const {
    json fields = {{"type", node_type_name(node->type)},
                   {"parse_flags", parse_flag_names(static_cast<unsigned>(node->parse_flags))}};
    switch (node->type) {
      case TANSY_NODE_DOCUMENT: {
        const TansyDocument& doc = node->v.document;
        fields["has_doctype"] = doc.has_doctype;
        // The object is written even without a doctype, with empty strings. A reader has to look
        // at has_doctype to tell that from a doctype with an empty name.
        fields["doctype"] = {{"name", doc.name ? doc.name : ""},
                             {"public_identifier", doc.public_identifier ? doc.public_identifier : ""},
                             {"system_identifier", doc.system_identifier ? doc.system_identifier : ""}};
        fields["quirks_mode"] = quirks_mode_name(doc.doc_type_quirks_mode);
        break;
      }
      case TANSY_NODE_ELEMENT:
      case TANSY_NODE_TEMPLATE: {
        // Templates keep their data in the same member as elements, so both types share this
        // branch.
        const TansyElement& element = node->v.element;
        fields["tag"] = tag_name(element);
        fields["namespace"] = namespace_name(element.tag_namespace);
        // Attributes keep the order in which they are stored, and a missing name or value becomes
        // an empty string.
        json attributes = json::array();
        for (uint32_t i = 0; i < element.attributes.length; ++i) {
          const auto* attr = static_cast<const TansyAttribute*>(element.attributes.data[i]);
          attributes.push_back({{"name", attr->name ? attr->name : ""},
                                {"value", attr->value ? attr->value : ""},
                                {"namespace", attribute_namespace(attr->attr_namespace)},
                                {"name_start", position(attr->name_start)},
                                {"name_end", position(attr->name_end)},
                                {"value_start", position(attr->value_start)},
                                {"value_end", position(attr->value_end)},
                                {"name_span", span(attr->original_name)},
                                {"value_span", span(attr->original_value)}});
        }
        fields["attributes"] = std::move(attributes);
        fields["start"] = position(element.start_pos);
        fields["end"] = position(element.end_pos);
        fields["span"] = span(element.original_tag);
        fields["end_tag_span"] = span(element.original_end_tag);
        break;
      }
      case TANSY_NODE_TEXT:
      case TANSY_NODE_CDATA:
      case TANSY_NODE_COMMENT:
      case TANSY_NODE_WHITESPACE: {
        const TansyText& text = node->v.text;
        fields["text"] = text.text ? text.text : "";
        fields["start"] = position(text.start_pos);
        fields["span"] = span(text.original_text);
        break;
      }
    }
    return fields;
  }

  // Null means that the node type cannot have children, which differs from an empty vector.
  // write_tree relies on this to decide whether a node gets a "children" array.
  static const TansyVector* children_of(const TansyNode* node) {
    switch (node->type) {
      case TANSY_NODE_DOCUMENT: return &node->v.document.children;
      case TANSY_NODE_ELEMENT:
      case TANSY_NODE_TEMPLATE: return &node->v.element.children;
      default: return nullptr;
    }
  }

  // The result of fwrite is not checked here, because the stream remembers a failure and main()
  // tests for it at the end.
  void write(const std::string& text) { std::fwrite(text.data(), 1, text.size(), out_); }

  // Compact output, with non-ASCII text left as UTF-8. The replace handler matters because names
  // can come straight from the input: bytes that are not valid UTF-8 become U+FFFD, where the
  // default handler would throw.
  static std::string dump(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
  }

  // Writes the subtree under `root` without recursion, so that no nesting
  // depth can exhaust the stack: each node's own fields go out as one small
  // JSON object, its children follow in a "children" array.
  void write_tree(const TansyNode* root) {
    // A node whose array has been opened but not closed. next_child is the index of the child to
    // write next, and the stack as a whole is the path from the root to the current node.
    struct Frame {
      const TansyNode* node;
      uint32_t next_child;
    };
    std::vector<Frame> stack;
    auto open = [&](const TansyNode* node) {
      std::string fields = dump(node_fields(node));
      // Text-like nodes are complete at this point and are not pushed, so each frame on the stack
      // has a child vector.
      if (!children_of(node)) {
        write(fields);
        return;
      }
      // Leaves the object open so that "children" can follow inside it. The comma written next is
      // valid because the fields are never empty: "type" is present for each node. The loop below
      // writes the matching "]}" once the children are done.
      fields.pop_back();  // the closing brace
      write(fields);
      write(",\"children\":[");
      stack.push_back({node, 0});
    };
    open(root);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      const TansyVector* children = children_of(frame.node);
      if (frame.next_child < children->length) {
        // The comma goes before each child except the first, which avoids a trailing one that JSON
        // does not allow.
        if (frame.next_child > 0) write(",");
        // The index is advanced before open() runs, because open() may push a frame and move the
        // stack's storage, leaving the reference invalid.
        const auto* child = static_cast<const TansyNode*>(children->data[frame.next_child++]);
        open(child);  // may grow the stack: `frame` is not used after this
      } else {
        write("]}");
        stack.pop_back();
      }
    }
  }

  // The parser is needed just for the string buffer and the message functions; the tree and the
  // errors come from output. Errors are collected into one value before they are written, so
  // memory use grows with their number.
  void write_output(TansyParser* parser, const TansyOutput* output) {
    write("{\"document\":");
    write_tree(output->document);
    json errors = json::array();
    TansyStringBuffer message;
    tansy_string_buffer_init(parser, &message);
    for (uint32_t i = 0; i < output->errors.length; ++i) {
      const auto* error = static_cast<const TansyError*>(output->errors.data[i]);
      // One buffer serves all messages, and clearing it keeps an earlier message from being
      // carried into the next.
      tansy_string_buffer_clear(parser, &message);
      tansy_error_to_string(parser, error, &message);
      errors.push_back({{"kind", static_cast<int>(error->type)},
                        {"kind_name", error_kind_name(error->type)},
                        {"position", position(error->position)},
                        {"source_offset", pointer_offset(error->original_text)},
                        {"message", std::string(message.data, message.length)}});
    }
    tansy_string_buffer_destroy(parser, &message);
    write(",\"errors\":");
    write(dump(errors));
    write("}\n");
  }

 private:
  const std::string& input_;
  FILE* out_;
};

}  // namespace

int main(int argc, char** argv) {
  Settings settings = parse_command_line(argc, argv);
  // The input, NUL-terminated (std::string keeps a terminator after its
  // bytes), as the caret diagnostics need.
  std::string input = read_input(settings.input_name);

  // This parser does no parsing. It carries the options, and with them the allocation hooks, to
  // the buffer, dump and message functions, which take a parser argument.
  TansyParser parser = {};
  parser._options = &settings.options;
  TansyOutput* output = tansy_parse_with_options(&settings.options, input.c_str(), input.size());

  if (settings.json_format) {
    // The writer is given the same string whose c_str() was parsed, so the pointers in the output
    // fall inside it.
    JsonWriter(input, stdout).write_output(&parser, output);
  } else {
    TansyStringBuffer tree;
    tansy_string_buffer_init(&parser, &tree);
    tansy::dump_tree(&parser, output, settings.is_fragment, &tree);
    std::fwrite(tree.data, 1, tree.length, stdout);
    tansy_string_buffer_destroy(&parser, &tree);
  }

  // Diagnostics go to standard error after the tree has been handed to standard output, so they do
  // not mix with it when the two are redirected separately. The errors are found in the output
  // whether or not this option is given.
  if (settings.print_errors) {
    TansyStringBuffer diagnostic;
    tansy_string_buffer_init(&parser, &diagnostic);
    for (uint32_t i = 0; i < output->errors.length; ++i) {
      tansy_string_buffer_clear(&parser, &diagnostic);
      tansy_caret_diagnostic_to_string(
          &parser, static_cast<const TansyError*>(output->errors.data[i]), input.c_str(),
          &diagnostic);
      std::fwrite(diagnostic.data, 1, diagnostic.length, stderr);
    }
    tansy_string_buffer_destroy(&parser, &diagnostic);
  }

  // Must come after both kinds of output, since the errors printed above belong to the output. The
  // input string is destroyed later, when main returns.
  tansy_destroy_output(&settings.options, output);

  // Output may still sit in the stream's buffer, so a full disk might show up only at this flush.
  // ferror also catches an earlier write that failed even though the flush succeeds.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "%s: cannot write the output: %s\n", kProgram, std::strerror(errno));
    return 1;
  }
  return 0;
}
