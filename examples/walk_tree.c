/* Parses a small document and prints its tree, one node per line, indented
 * by depth, followed by the parse errors.
 *
 * The walk needs neither recursion nor a stack of its own: every node knows
 * its parent and its index in the parent's children, which is enough to step
 * to the next node in document order. */
#include <stdio.h>
#include <tansy/tansy.h>

static const TansyVector* children_of(const TansyNode* node) {
  switch (node->type) {
    case TANSY_NODE_DOCUMENT:
      return &node->v.document.children;
    case TANSY_NODE_ELEMENT:
    case TANSY_NODE_TEMPLATE:
      return &node->v.element.children;
    default:
      return NULL;
  }
}

static void print_node(const TansyNode* node, int depth) {
  unsigned i;
  printf("%*s", 2 * depth, "");
  switch (node->type) {
    case TANSY_NODE_DOCUMENT:
      printf("#document\n");
      break;
    case TANSY_NODE_ELEMENT:
    case TANSY_NODE_TEMPLATE: {
      const TansyElement* element = &node->v.element;
      if (element->tag == TANSY_TAG_UNKNOWN) {
        /* Names outside the tag table: take the name as written. */
        TansyStringPiece name = element->original_tag;
        tansy_tag_from_original_text(&name);
        printf("<%.*s", (int)name.length, name.data);
      } else {
        printf("<%s", tansy_normalized_tagname(element->tag));
      }
      for (i = 0; i < element->attributes.length; ++i) {
        const TansyAttribute* attr = (const TansyAttribute*)element->attributes.data[i];
        printf(" %s=\"%s\"", attr->name, attr->value);
      }
      printf(">\n");
      break;
    }
    case TANSY_NODE_TEXT:
    case TANSY_NODE_WHITESPACE:
    case TANSY_NODE_CDATA:
      printf("\"%s\"\n", node->v.text.text);
      break;
    case TANSY_NODE_COMMENT:
      printf("<!-- %s -->\n", node->v.text.text);
      break;
  }
}

int main(void) {
  const char* html =
      "<!DOCTYPE html><title>Walk</title>"
      "<p class=intro>Hello, <b>tansy</b>!</span>"
      "<!--note--><ul><li>one<li>two</ul>";
  TansyOutput* output = tansy_parse(html);
  const TansyNode* node = output->document;
  int depth = 0;
  unsigned i;

  while (node) {
    const TansyVector* children = children_of(node);
    print_node(node, depth);
    if (children && children->length > 0) {
      /* Down to the first child. */
      node = (const TansyNode*)children->data[0];
      ++depth;
      continue;
    }
    /* Otherwise on to the next sibling, climbing up as long as there is
     * none; the walk ends back at the document, which has no parent. */
    while (node->parent) {
      const TansyVector* siblings = children_of(node->parent);
      size_t next = node->index_within_parent + 1;
      if (next < siblings->length) break;
      node = node->parent;
      --depth;
    }
    node = node->parent
               ? (const TansyNode*)children_of(node->parent)->data[node->index_within_parent + 1]
               : NULL;
  }

  /* The errors, rendered as messages with their line and column. */
  for (i = 0; i < output->errors.length; ++i) {
    TansyParser parser = {0};
    TansyStringBuffer message;
    parser._options = &kTansyDefaultOptions;
    tansy_string_buffer_init(&parser, &message);
    tansy_error_to_string(&parser, (const TansyError*)output->errors.data[i], &message);
    printf("error %.*s\n", (int)message.length, message.data);
    tansy_string_buffer_destroy(&parser, &message);
  }

  tansy_destroy_output(&kTansyDefaultOptions, output);
  return 0;
}
