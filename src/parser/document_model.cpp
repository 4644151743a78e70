// Releasing trees and outputs.
#include "util.h"

namespace tansy {
namespace {

// The node's type as a plain integer: a caller in C may store any value in
// the field, and an out-of-range value must not be read as the enumeration.
int32_t type_of(const TansyNode* node) {
  int32_t type;
  static_assert(sizeof(type) == sizeof(node->type));
  std::memcpy(&type, &node->type, sizeof(type));
  return type;
}

TansyVector* children_of(TansyNode* node) {
  switch (type_of(node)) {
    case TANSY_NODE_DOCUMENT:
      return &node->v.document.children;
    case TANSY_NODE_ELEMENT:
    case TANSY_NODE_TEMPLATE:
      return &node->v.element.children;
    default:
      return nullptr;
  }
}

// First visit of a node: an element's attributes go before its children.
void release_before_children(TansyParser* parser, TansyNode* node) {
  const int32_t type = type_of(node);
  if (type != TANSY_NODE_ELEMENT && type != TANSY_NODE_TEMPLATE) return;
  TansyElement* element = &node->v.element;
  for (uint32_t i = 0; i < element->attributes.length; ++i) {
    tansy_destroy_attribute(parser, static_cast<TansyAttribute*>(element->attributes.data[i]));
  }
  tansy_vector_destroy(parser, &element->attributes);
}

// Last visit, once every child is gone: the rest of the payload, then the node.
void release_after_children(TansyParser* parser, TansyNode* node) {
  switch (type_of(node)) {
    case TANSY_NODE_DOCUMENT: {
      TansyDocument* doc = &node->v.document;
      tansy_vector_destroy(parser, &doc->children);
      tansy_parser_deallocate(parser, doc->name);
      tansy_parser_deallocate(parser, doc->public_identifier);
      tansy_parser_deallocate(parser, doc->system_identifier);
      break;
    }
    case TANSY_NODE_ELEMENT:
    case TANSY_NODE_TEMPLATE:
      tansy_vector_destroy(parser, &node->v.element.children);
      break;
    case TANSY_NODE_TEXT:
    case TANSY_NODE_CDATA:
    case TANSY_NODE_COMMENT:
    case TANSY_NODE_WHITESPACE:
      tansy_parser_deallocate(parser, node->v.text.text);
      break;
    default:
      // A node of an unknown type owns nothing we know how to release.
      break;
  }
  tansy_parser_deallocate(parser, node);
}

}  // namespace

// Depth-first walk without recursion, so that no nesting depth can exhaust the
// stack. Children go in index order. Going down, each child is given its
// parent and its index afresh (the subtree is being destroyed, so its links
// are ours to reuse); coming back up, they say where the walk resumes.
void destroy_node(TansyParser* parser, TansyNode* root) {
  TansyNode* node = root;
  size_t next_child = 0;
  release_before_children(parser, node);
  while (true) {
    TansyVector* children = children_of(node);
    if (children && next_child < children->length) {
      TansyNode* child = static_cast<TansyNode*>(children->data[next_child]);
      child->parent = node;
      child->index_within_parent = next_child;
      node = child;
      next_child = 0;
      release_before_children(parser, node);
      continue;
    }
    TansyNode* parent = node == root ? nullptr : node->parent;
    size_t index = node->index_within_parent;
    release_after_children(parser, node);
    if (!parent) return;
    node = parent;
    next_child = index + 1;
  }
}

}  // namespace tansy

extern "C" {

void tansy_destroy_node(const TansyOptions* options, TansyNode* node) {
  TansyParser parser = {};
  parser._options = options;
  tansy::destroy_node(&parser, node);
}

void tansy_destroy_output(const TansyOptions* options, TansyOutput* output) {
  TansyParser parser = {};
  parser._options = options;
  parser._output = output;
  tansy::destroy_node(&parser, output->document);
  for (uint32_t i = 0; i < output->errors.length; ++i) {
    tansy_error_destroy(&parser, static_cast<TansyError*>(output->errors.data[i]));
  }
  tansy_vector_destroy(&parser, &output->errors);
  tansy_parser_deallocate(&parser, output);
}

}  // extern "C"
