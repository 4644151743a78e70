// The tree dump in the html5lib tree-construction format.
//
// One node per line, each line "| " followed by two spaces per ancestor
// below the document:
//
//   | <!DOCTYPE html>
//   | <html>
//   |   <head>
//   |   <body>
//   |     <svg svg>
//   |       xlink href="#a"
//   |     "text"
//   |     <!-- comment -->
//
// Attributes follow their element one level deeper, sorted by their dumped
// name; a template's children hang under a "content" line.  Adjacent text,
// whitespace and CDATA siblings are printed as one text line, the way a DOM
// would hold them.  The walk keeps its own stack, so no nesting depth can
// exhaust the call stack, and every block comes from the parser's hooks.
#include <algorithm>
#include <cstring>

#include "parser/parser.h"
#include "util.h"

namespace tansy {
namespace {

struct Frame {
  const TansyNode* node;  // a document, element or template
  uint32_t next_child;    // index of the next child to print
  uint32_t depth;         // indentation of that child
};

// A growable array of frames or attribute pointers, allocated through the
// parser's hooks.
template <typename T>
struct ScratchArray {
  T* data = nullptr;
  size_t length = 0;
  size_t capacity = 0;

  void reserve(TansyParser* parser, size_t wanted) {
    if (wanted <= capacity) return;
    size_t new_capacity = capacity ? capacity : 16;
    while (new_capacity < wanted) new_capacity *= 2;
    T* grown = allocate<T>(parser, new_capacity);
    if (length > 0) std::memcpy(static_cast<void*>(grown), data, sizeof(T) * length);
    tansy_parser_deallocate(parser, data);
    data = grown;
    capacity = new_capacity;
  }
  void push(TansyParser* parser, const T& value) {
    reserve(parser, length + 1);
    data[length++] = value;
  }
  void release(TansyParser* parser) {
    tansy_parser_deallocate(parser, data);
    data = nullptr;
    length = capacity = 0;
  }
};

void append_bytes(TansyParser* parser, TansyStringBuffer* buffer, const char* data,
                  size_t length) {
  if (length == 0) return;
  TansyStringPiece piece = {data, length};
  tansy_string_buffer_append_string(parser, &piece, buffer);
}

void append_cstr(TansyParser* parser, TansyStringBuffer* buffer, const char* text) {
  if (text) append_bytes(parser, buffer, text, std::strlen(text));
}

void append_indent(TansyParser* parser, TansyStringBuffer* buffer, uint32_t depth) {
  tansy_string_buffer_reserve(parser, buffer->length + 2 + 2 * static_cast<size_t>(depth),
                              buffer);
  buffer->data[buffer->length++] = '|';
  buffer->data[buffer->length++] = ' ';
  std::memset(buffer->data + buffer->length, ' ', 2 * static_cast<size_t>(depth));
  buffer->length += 2 * static_cast<size_t>(depth);
}

bool is_text_like(const TansyNode* node) {
  return node->type == TANSY_NODE_TEXT || node->type == TANSY_NODE_WHITESPACE ||
         node->type == TANSY_NODE_CDATA;
}

bool has_template_contents(const TansyNode* node) {
  return node->type == TANSY_NODE_TEMPLATE ||
         (node->type == TANSY_NODE_ELEMENT && node->v.element.tag == TANSY_TAG_TEMPLATE &&
          node->v.element.tag_namespace == TANSY_NAMESPACE_HTML);
}

const TansyVector* children_of(const TansyNode* node) {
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

// Appends the element's local name: the table name of a known tag, or the
// name as written (ASCII lower-cased) for any other; SVG elements use their
// mixed-case form ("foreignObject", "clipPath").
void append_tag_name(TansyParser* parser, TansyStringBuffer* buffer, const TansyElement* element) {
  const size_t name_start = buffer->length;
  if (element->tag >= 0 && element->tag < TANSY_TAG_UNKNOWN) {
    append_cstr(parser, buffer, kTansyTagNames[element->tag]);
  } else if (element->original_tag.data && element->original_tag.length > 0) {
    TansyStringPiece name = element->original_tag;
    tansy_tag_from_original_text(&name);
    for (size_t i = 0; i < name.length; ++i) {
      unsigned char c = static_cast<unsigned char>(name.data[i]);
      if (c == 0) {
        // The lexer reads a NUL in a tag name as U+FFFD.
        append_bytes(parser, buffer, "\xEF\xBF\xBD", 3);
      } else {
        char lower = static_cast<char>(ascii_to_lower(c));
        append_bytes(parser, buffer, &lower, 1);
      }
    }
  }
  if (element->tag_namespace == TANSY_NAMESPACE_SVG && buffer->length > name_start) {
    TansyStringPiece lower = {buffer->data + name_start, buffer->length - name_start};
    if (const char* svg_name = tansy_normalize_svg_tagname(&lower)) {
      buffer->length = name_start;
      append_cstr(parser, buffer, svg_name);
    }
  }
}

const char* attribute_prefix(const TansyAttribute* attr) {
  switch (attr->attr_namespace) {
    case TANSY_ATTR_NAMESPACE_XLINK:
      return "xlink ";
    case TANSY_ATTR_NAMESPACE_XML:
      return "xml ";
    case TANSY_ATTR_NAMESPACE_XMLNS:
      return "xmlns ";
    default:
      return "";
  }
}

// Orders attributes by their dumped name (prefix followed by name), byte by
// byte, without building the joined strings.
bool attribute_less(const TansyAttribute* a, const TansyAttribute* b) {
  const char* a_parts[2] = {attribute_prefix(a), a->name ? a->name : ""};
  const char* b_parts[2] = {attribute_prefix(b), b->name ? b->name : ""};
  int ai = 0, bi = 0;
  const char* ap = a_parts[0];
  const char* bp = b_parts[0];
  while (true) {
    while (*ap == '\0' && ai < 1) ap = a_parts[++ai];
    while (*bp == '\0' && bi < 1) bp = b_parts[++bi];
    unsigned char ca = static_cast<unsigned char>(*ap);
    unsigned char cb = static_cast<unsigned char>(*bp);
    if (ca != cb) return ca < cb;
    if (ca == '\0') return false;
    ++ap;
    ++bp;
  }
}

void append_attributes(TansyParser* parser, TansyStringBuffer* buffer,
                       const TansyElement* element, uint32_t depth,
                       ScratchArray<const TansyAttribute*>* sorted) {
  const TansyVector* attributes = &element->attributes;
  if (attributes->length == 0) return;
  sorted->length = 0;
  sorted->reserve(parser, attributes->length);
  for (uint32_t i = 0; i < attributes->length; ++i) {
    sorted->data[sorted->length++] = static_cast<const TansyAttribute*>(attributes->data[i]);
  }
  std::sort(sorted->data, sorted->data + sorted->length, attribute_less);
  for (size_t i = 0; i < sorted->length; ++i) {
    const TansyAttribute* attr = sorted->data[i];
    append_indent(parser, buffer, depth);
    append_cstr(parser, buffer, attribute_prefix(attr));
    append_cstr(parser, buffer, attr->name);
    append_bytes(parser, buffer, "=\"", 2);
    append_cstr(parser, buffer, attr->value);
    append_bytes(parser, buffer, "\"\n", 2);
  }
}

void append_doctype(TansyParser* parser, TansyStringBuffer* buffer, const TansyDocument* doc) {
  append_cstr(parser, buffer, "| <!DOCTYPE ");
  append_cstr(parser, buffer, doc->name);
  const char* public_id = doc->public_identifier ? doc->public_identifier : "";
  const char* system_id = doc->system_identifier ? doc->system_identifier : "";
  if (*public_id || *system_id) {
    append_bytes(parser, buffer, " \"", 2);
    append_cstr(parser, buffer, public_id);
    append_bytes(parser, buffer, "\" \"", 3);
    append_cstr(parser, buffer, system_id);
    append_bytes(parser, buffer, "\"", 1);
  }
  append_bytes(parser, buffer, ">\n", 2);
}

}  // namespace

void dump_tree(TansyParser* parser, const TansyOutput* output, bool is_fragment,
               TansyStringBuffer* buffer) {
  if (buffer->capacity == 0) tansy_string_buffer_init(parser, buffer);
  if (!output || !output->document) return;

  const TansyNode* top = output->document;
  if (is_fragment) {
    top = output->root;
    if (!top) return;
  } else if (output->document->v.document.has_doctype) {
    append_doctype(parser, buffer, &output->document->v.document);
  }

  ScratchArray<Frame> stack;
  ScratchArray<const TansyAttribute*> sorted;
  stack.push(parser, Frame{top, 0, 0});
  while (stack.length > 0) {
    Frame* frame = &stack.data[stack.length - 1];
    const TansyVector* children = children_of(frame->node);
    if (!children || frame->next_child >= children->length) {
      --stack.length;
      continue;
    }
    const uint32_t depth = frame->depth;
    const TansyNode* child = static_cast<const TansyNode*>(children->data[frame->next_child++]);
    switch (child->type) {
      case TANSY_NODE_TEXT:
      case TANSY_NODE_WHITESPACE:
      case TANSY_NODE_CDATA: {
        append_indent(parser, buffer, depth);
        append_bytes(parser, buffer, "\"", 1);
        append_cstr(parser, buffer, child->v.text.text);
        while (frame->next_child < children->length) {
          const TansyNode* next = static_cast<const TansyNode*>(children->data[frame->next_child]);
          if (!is_text_like(next)) break;
          append_cstr(parser, buffer, next->v.text.text);
          ++frame->next_child;
        }
        append_bytes(parser, buffer, "\"\n", 2);
        break;
      }
      case TANSY_NODE_COMMENT:
        append_indent(parser, buffer, depth);
        append_bytes(parser, buffer, "<!-- ", 5);
        append_cstr(parser, buffer, child->v.text.text);
        append_bytes(parser, buffer, " -->\n", 5);
        break;
      case TANSY_NODE_ELEMENT:
      case TANSY_NODE_TEMPLATE: {
        const TansyElement* element = &child->v.element;
        append_indent(parser, buffer, depth);
        append_bytes(parser, buffer, "<", 1);
        if (element->tag_namespace == TANSY_NAMESPACE_SVG) {
          append_bytes(parser, buffer, "svg ", 4);
        } else if (element->tag_namespace == TANSY_NAMESPACE_MATHML) {
          append_bytes(parser, buffer, "math ", 5);
        }
        append_tag_name(parser, buffer, element);
        append_bytes(parser, buffer, ">\n", 2);
        append_attributes(parser, buffer, element, depth + 1, &sorted);
        uint32_t child_depth = depth + 1;
        if (has_template_contents(child)) {
          append_indent(parser, buffer, depth + 1);
          append_bytes(parser, buffer, "content\n", 8);
          child_depth = depth + 2;
        }
        // `frame` may move when the stack grows; it is not used after this.
        stack.push(parser, Frame{child, 0, child_depth});
        break;
      }
      default:
        break;
    }
  }
  sorted.release(parser);
  stack.release(parser);
}

}  // namespace tansy
