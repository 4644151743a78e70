// Releasing trees and outputs.
#include "util.h"

namespace tansy {
namespace {

TansyVector* children_of(TansyNode* node) {
  switch (node->type) {
    case TANSY_NODE_DOCUMENT:
      return &node->v.document.children;
    case TANSY_NODE_ELEMENT:
    case TANSY_NODE_TEMPLATE:
      return &node->v.element.children;
    default:
      return nullptr;
  }
}

// Releases what the node owns besides its children, then the node itself.
void release_node_record(TansyParser* parser, TansyNode* node) {
  switch (node->type) {
    case TANSY_NODE_DOCUMENT: {
      TansyDocument* doc = &node->v.document;
      tansy_vector_destroy(parser, &doc->children);
      tansy_parser_deallocate(parser, doc->name);
      tansy_parser_deallocate(parser, doc->public_identifier);
      tansy_parser_deallocate(parser, doc->system_identifier);
      break;
    }
    case TANSY_NODE_ELEMENT:
    case TANSY_NODE_TEMPLATE: {
      TansyElement* element = &node->v.element;
      for (uint32_t i = 0; i < element->attributes.length; ++i) {
        tansy_destroy_attribute(parser, static_cast<TansyAttribute*>(element->attributes.data[i]));
      }
      tansy_vector_destroy(parser, &element->attributes);
      tansy_vector_destroy(parser, &element->children);
      break;
    }
    case TANSY_NODE_TEXT:
    case TANSY_NODE_CDATA:
    case TANSY_NODE_COMMENT:
    case TANSY_NODE_WHITESPACE:
      tansy_parser_deallocate(parser, node->v.text.text);
      break;
  }
  tansy_parser_deallocate(parser, node);
}

}  // namespace

// Walks the subtree without recursion, so that no nesting depth can exhaust
// the stack: children are detached from the end of their parent's vector one
// at a time, and a node is released once it has none left.
void destroy_node(TansyParser* parser, TansyNode* root) {
  TansyNode* current = root;
  while (true) {
    TansyVector* children = children_of(current);
    if (children && children->length > 0) {
      TansyNode* child = static_cast<TansyNode*>(children->data[--children->length]);
      child->parent = current;  // the way back up
      current = child;
      continue;
    }
    TansyNode* parent = current == root ? nullptr : current->parent;
    release_node_record(parser, current);
    if (!parent) return;
    current = parent;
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
