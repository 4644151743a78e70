/* The public header compiles as strict C99, and a C program can parse a
 * document, walk the result and release it through the shared library. */
#include <tansy/tansy.h>

#include <stdio.h>
#include <string.h>

/* Counts the node itself plus its subtrees by recursion. Leaf types leave children NULL and return
   1, so a p holding one text node counts as 2. */
static size_t count_nodes(const TansyNode* node) {
  const TansyVector* children = NULL;
  size_t count = 1;
  unsigned int i;
  if (node->type == TANSY_NODE_DOCUMENT) {
    children = &node->v.document.children;
  } else if (node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE) {
    children = &node->v.element.children;
  }
  if (children) {
    for (i = 0; i < children->length; ++i) {
      count += count_nodes((const TansyNode*)children->data[i]);
    }
  }
  return count;
}

int main(void) {
  static const char kInput[] = "<!DOCTYPE html><p class=a>Hello</p>";
  TansyOptions options = kTansyDefaultOptions;
  TansyOutput* output;
  /* Affects the second parse; tansy_parse below takes no options. */
  options.max_errors = 10;

  output = tansy_parse(kInput);
  if (!output || !output->document || output->document->type != TANSY_NODE_DOCUMENT) {
    fprintf(stderr, "tansy_parse gave no document\n");
    return 1;
  }
  /* The cast makes the size_t argument match %lu. */
  printf("tansy_parse: %lu nodes, %u errors\n", (unsigned long)count_nodes(output->document),
         output->errors.length);
  /* This output was parsed without caller options, so it is released with the defaults, while the
     second is released with its own options. */
  tansy_destroy_output(&kTansyDefaultOptions, output);

  /* strlen leaves out the terminating NUL, which is not part of the document. */
  output = tansy_parse_with_options(&options, kInput, strlen(kInput));
  if (!output || output->document->parent != NULL) return 1;
  tansy_destroy_output(&options, output);

  /* The upper-case spelling must find the same tag. */
  if (tansy_tag_enum("DIV") != TANSY_TAG_DIV) {
    fprintf(stderr, "tansy_tag_enum(\"DIV\") != TANSY_TAG_DIV\n");
    return 1;
  }
  if (strcmp(tansy_normalized_tagname(TANSY_TAG_FOREIGNOBJECT), "foreignobject") != 0) return 1;
  printf("ok\n");
  return 0;
}
