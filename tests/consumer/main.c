/* Parses a small document with the installed library and prints a summary. */
#include <tansy/tansy.h>

#include <stdio.h>
#include <string.h>

/* Parses a string literal through the installed header, checks the node type and the tag lookup,
   and returns 1 if either is wrong. */
int main(void) {
  const char* html = "<!DOCTYPE html><title>consumer</title><p>Hello";
  TansyOutput* output = tansy_parse_with_options(&kTansyDefaultOptions, html, strlen(html));
  const TansyNode* document = output->document;
  /* Evaluated before the output is destroyed, because document is part of it. */
  int ok = document->type == TANSY_NODE_DOCUMENT && tansy_tag_enum("TITLE") == TANSY_TAG_TITLE;
  printf("document with %u top-level node(s), %u error(s)\n", document->v.document.children.length,
         output->errors.length);
  tansy_destroy_output(&kTansyDefaultOptions, output);
  if (!ok) {
    fprintf(stderr, "unexpected result\n");
    return 1;
  }
  printf("consumer ok\n");
  return 0;
}
