// Parses a small document and prints its tree, one node per line, indented
// by depth, followed by the parse errors.  The same walk as walk_tree.c, here
// with an explicit stack, so that any nesting depth is safe.
#include <tansy/tansy.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// A tree span of child pointers, usable in range-for.
struct Children {
  const TansyVector* vector;
  auto begin() const { return vector ? vector->data : nullptr; }
  auto end() const { return vector ? vector->data + vector->length : nullptr; }
};

Children children_of(const TansyNode& node) {
  switch (node.type) {
    case TANSY_NODE_DOCUMENT:
      return {&node.v.document.children};
    case TANSY_NODE_ELEMENT:
    case TANSY_NODE_TEMPLATE:
      return {&node.v.element.children};
    default:
      return {nullptr};
  }
}

std::string describe(const TansyNode& node) {
  switch (node.type) {
    case TANSY_NODE_DOCUMENT:
      return "#document";
    case TANSY_NODE_ELEMENT:
    case TANSY_NODE_TEMPLATE: {
      const TansyElement& element = node.v.element;
      std::string text = "<";
      if (element.tag == TANSY_TAG_UNKNOWN) {
        // Names outside the tag table: take the name as written.
        TansyStringPiece name = element.original_tag;
        tansy_tag_from_original_text(&name);
        text += std::string_view(name.data, name.length);
      } else {
        text += tansy_normalized_tagname(element.tag);
      }
      for (uint32_t i = 0; i < element.attributes.length; ++i) {
        const auto* attr = static_cast<const TansyAttribute*>(element.attributes.data[i]);
        text = text + " " + attr->name + "=\"" + attr->value + "\"";
      }
      return text + ">";
    }
    case TANSY_NODE_COMMENT:
      return std::string("<!-- ") + node.v.text.text + " -->";
    default:
      return std::string("\"") + node.v.text.text + "\"";
  }
}

// Renders an error as "@line:column: message."
std::string message_of(const TansyError& error) {
  TansyParser parser{};
  parser._options = &kTansyDefaultOptions;
  TansyStringBuffer buffer;
  tansy_string_buffer_init(&parser, &buffer);
  tansy_error_to_string(&parser, &error, &buffer);
  std::string text(buffer.data, buffer.length);
  tansy_string_buffer_destroy(&parser, &buffer);
  return text;
}

}  // namespace

int main() {
  const char* html =
      "<!DOCTYPE html><title>Walk</title>"
      "<p class=intro>Hello, <b>tansy</b>!</span>"
      "<!--note--><ul><li>one<li>two</ul>";
  TansyOutput* output = tansy_parse(html);

  // Pairs of (node, depth); children are pushed in reverse so that they
  // come off the stack in document order.
  std::vector<std::pair<const TansyNode*, int>> stack = {{output->document, 0}};
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    std::printf("%*s%s\n", 2 * depth, "", describe(*node).c_str());
    Children children = children_of(*node);
    for (auto it = children.end(); it != children.begin();) {
      --it;
      stack.emplace_back(static_cast<const TansyNode*>(*it), depth + 1);
    }
  }

  for (uint32_t i = 0; i < output->errors.length; ++i) {
    std::printf("error %s\n", message_of(*static_cast<const TansyError*>(output->errors.data[i])).c_str());
  }

  tansy_destroy_output(&kTansyDefaultOptions, output);
  return 0;
}
