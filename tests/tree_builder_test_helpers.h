// Small helpers for tests that parse a document and look at the tree.
#ifndef TANSY_TESTS_TREE_BUILDER_TEST_HELPERS_H
#define TANSY_TESTS_TREE_BUILDER_TEST_HELPERS_H

#include <tansy/tansy.h>

#include <string>
#include <utility>
#include <vector>

namespace tansy_test {

// Owns one parse result.
class Parsed {
 public:
  // Spans in the result point into the input, so the input is kept here.
  explicit Parsed(std::string html, TansyOptions options = kTansyDefaultOptions)
      : input_(std::move(html)),
        options_(options),
        output_(tansy_parse_with_options(&options_, input_.data(), input_.size())) {}
  // A fragment parsed in the context of this element.
  Parsed(std::string html, TansyTag context, TansyNamespaceEnum ns = TANSY_NAMESPACE_HTML)
      : Parsed(std::move(html), fragment_options(context, ns)) {}
  ~Parsed() { tansy_destroy_output(&options_, output_); }
  Parsed(const Parsed&) = delete;
  Parsed& operator=(const Parsed&) = delete;

  const TansyOutput* output() const { return output_; }
  const TansyNode* document() const { return output_->document; }
  const TansyDocument& doc() const { return output_->document->v.document; }
  const TansyNode* root() const { return output_->root; }

  // The first element child of the root with this tag (head, body, frameset).
  const TansyNode* root_child(TansyTag tag) const {
    const TansyVector& kids = output_->root->v.element.children;
    for (uint32_t i = 0; i < kids.length; ++i) {
      const TansyNode* n = static_cast<const TansyNode*>(kids.data[i]);
      if (n->type == TANSY_NODE_ELEMENT && n->v.element.tag == tag) return n;
    }
    return nullptr;
  }
  const TansyNode* body() const { return root_child(TANSY_TAG_BODY); }
  const TansyNode* head() const { return root_child(TANSY_TAG_HEAD); }

  // Errors of one kind.
  int count_errors(TansyErrorType type) const {
    int n = 0;
    for (uint32_t i = 0; i < output_->errors.length; ++i) {
      if (static_cast<const TansyError*>(output_->errors.data[i])->type == type) ++n;
    }
    return n;
  }
  int parser_errors() const { return count_errors(TANSY_ERR_PARSER); }

 private:
  static TansyOptions fragment_options(TansyTag context, TansyNamespaceEnum ns) {
    TansyOptions options = kTansyDefaultOptions;
    options.fragment_context = context;
    options.fragment_namespace = ns;
    return options;
  }

  std::string input_;
  TansyOptions options_;
  TansyOutput* output_;
};

inline const TansyVector& children_of(const TansyNode* node) {
  return node->type == TANSY_NODE_DOCUMENT ? node->v.document.children
                                           : node->v.element.children;
}

// The child at this index, or null (also when `node` is null).
inline const TansyNode* child(const TansyNode* node, uint32_t index) {
  if (!node) return nullptr;
  const TansyVector& kids = children_of(node);
  return index < kids.length ? static_cast<const TansyNode*>(kids.data[index]) : nullptr;
}
inline TansyNode* child(TansyNode* node, uint32_t index) {
  return const_cast<TansyNode*>(child(static_cast<const TansyNode*>(node), index));
}

inline uint32_t child_count(const TansyNode* node) { return children_of(node).length; }

// The element's tag; TANSY_TAG_LAST for a missing node.
inline TansyTag tag_of(const TansyNode* node) {
  return node ? node->v.element.tag : TANSY_TAG_LAST;
}

// The text of a span into the input; empty for a span that is not there.
inline std::string text_of(TansyStringPiece piece) {
  return piece.data ? std::string(piece.data, piece.length) : std::string();
}

// Every element with this tag, in document order.
inline std::vector<const TansyNode*> find_all(const TansyNode* top, TansyTag tag) {
  std::vector<const TansyNode*> found;
  std::vector<const TansyNode*> pending{top};
  while (!pending.empty()) {
    const TansyNode* node = pending.back();
    pending.pop_back();
    if (node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE) {
      if (node->v.element.tag == tag) found.push_back(node);
    }
    if (node->type == TANSY_NODE_TEXT || node->type == TANSY_NODE_WHITESPACE ||
        node->type == TANSY_NODE_CDATA || node->type == TANSY_NODE_COMMENT) {
      continue;
    }
    const TansyVector& kids = children_of(node);
    for (uint32_t i = kids.length; i-- > 0;) {
      pending.push_back(static_cast<const TansyNode*>(kids.data[i]));
    }
  }
  return found;
}

inline const TansyNode* find_first(const TansyNode* top, TansyTag tag) {
  std::vector<const TansyNode*> all = find_all(top, tag);
  return all.empty() ? nullptr : all.front();
}

// A compact picture of a subtree: tag(children...), "text", <!--comment-->.
inline std::string outline(const TansyNode* node) {
  switch (node->type) {
    case TANSY_NODE_TEXT:
    case TANSY_NODE_WHITESPACE:
    case TANSY_NODE_CDATA:
      return "\"" + std::string(node->v.text.text) + "\"";
    case TANSY_NODE_COMMENT:
      return "<!--" + std::string(node->v.text.text) + "-->";
    default:
      break;
  }
  std::string out;
  if (node->type != TANSY_NODE_DOCUMENT) {
    const TansyElement& e = node->v.element;
    out = e.tag == TANSY_TAG_UNKNOWN ? std::string(e.original_tag.data + 1,
                                                   e.original_tag.length - 2)
                                     : std::string(tansy_normalized_tagname(e.tag));
  }
  const TansyVector& kids = children_of(node);
  if (kids.length == 0) return out;
  out += "(";
  for (uint32_t i = 0; i < kids.length; ++i) {
    if (i) out += ",";
    out += outline(static_cast<const TansyNode*>(kids.data[i]));
  }
  return out + ")";
}

inline std::string attribute_value(const TansyNode* element, const char* name) {
  const TansyAttribute* attr = tansy_get_attribute(&element->v.element.attributes, name);
  return attr ? std::string(attr->value) : std::string("<none>");
}

// The parser errors recorded by a parse that stops after the first token
// whose handling reported an error (stop_on_first_error).  A DOCTYPE at the
// end of the input is a handy sentinel: nearly every mode reports it, so it
// shows whether the parse went on past the tokens before it.
inline int parser_errors_at_stop(std::string html, TansyTag context = TANSY_TAG_LAST,
                                 TansyNamespaceEnum ns = TANSY_NAMESPACE_HTML) {
  TansyOptions options = kTansyDefaultOptions;
  options.stop_on_first_error = true;
  options.fragment_context = context;
  options.fragment_namespace = ns;
  return Parsed(std::move(html), options).parser_errors();
}

inline bool has_flags(const TansyNode* node, unsigned flags) {
  return (static_cast<unsigned>(node->parse_flags) & flags) == flags;
}

}  // namespace tansy_test

#endif  // TANSY_TESTS_TREE_BUILDER_TEST_HELPERS_H
