// Node creation, insertion locations (with foster parenting), linking and
// unlinking, the pending text run, comments and attribute merging.
#include "parser/parser.h"
#include "util.h"

namespace tansy {

// The record is zeroed first, so a member that a caller leaves unset reads as null or zero. A new
// node starts detached, with a null parent and kDetachedIndex, and append_node and insert_node
// assert exactly that pair before they link it.
TansyNode* create_node(TansyParser* parser, TansyNodeType type) {
  TansyNode* node = allocate<TansyNode>(parser);
  std::memset(node, 0, sizeof(*node));
  node->type = type;
  node->parent = nullptr;
  node->index_within_parent = kDetachedIndex;
  node->parse_flags = TANSY_INSERTION_NORMAL;
  node->client_data = nullptr;
  return node;
}

namespace {

// The document and the elements keep their children in different members of the node, so the type
// must be checked before either vector is touched.
TansyVector* children_of(TansyNode* node) {
  if (node->type == TANSY_NODE_DOCUMENT) return &node->v.document.children;
  TANSY_ASSERT(is_element(node));
  return &node->v.element.children;
}

// A td is not in the set, so content inside a cell is inserted normally even while foster
// parenting is switched on.
bool is_foster_parenting_target(const TansyNode* node) {
  static constexpr TansyTagSet kTableTargets = html_tag_set(
      {TANSY_TAG_TABLE, TANSY_TAG_TBODY, TANSY_TAG_THEAD, TANSY_TAG_TFOOT, TANSY_TAG_TR});
  return node_tag_in_set(node, &kTableTargets);
}

}  // namespace

// Makes an element that has no tag of its own in the source: both original tag pieces stay empty,
// and the start position is borrowed from the token being processed. The result is neither linked
// nor on the open element stack; insert_element does both.
TansyNode* create_element(TansyParser* parser, TansyTag tag) {
  TansyNode* node = create_node(parser, TANSY_NODE_ELEMENT);
  TansyElement* element = &node->v.element;
  tansy_vector_init(parser, 1, &element->children);
  element->attributes = kTansyEmptyVector;
  element->tag = tag;
  element->tag_namespace = TANSY_NAMESPACE_HTML;
  element->original_tag = kTansyEmptyString;
  element->original_end_tag = kTansyEmptyString;
  // Either the parser state or its current token may be absent, in which case the element gets the
  // empty position.
  const TansyToken* token = parser->_parser_state ? parser->_parser_state->_current_token : nullptr;
  element->start_pos = token ? token->position : kTansyEmptySourcePosition;
  element->end_pos = kTansyEmptySourcePosition;
  return node;
}

// Takes over the token's attributes instead of copying them, so the token is left with an empty
// list. The caller still has to insert the node.
TansyNode* create_element_from_token(TansyParser* parser, TansyToken* token,
                                     TansyNamespaceEnum tag_namespace) {
  TANSY_ASSERT(token->type == TANSY_TOKEN_START_TAG);
  TansyTokenStartTag* start_tag = &token->v.start_tag;
  // Only an HTML template gets the template type; the same tag in the SVG or MathML namespace
  // stays a plain element.
  TansyNodeType type = (tag_namespace == TANSY_NAMESPACE_HTML && start_tag->tag == TANSY_TAG_TEMPLATE)
                           ? TANSY_NODE_TEMPLATE
                           : TANSY_NODE_ELEMENT;
  TansyNode* node = create_node(parser, type);
  TansyElement* element = &node->v.element;
  tansy_vector_init(parser, 1, &element->children);
  // This copies the vector record, not its contents, so token and element share one array until
  // the token's vector is reset below. Without that reset the array would have two owners.
  element->attributes = start_tag->attributes;
  element->tag = start_tag->tag;
  element->tag_namespace = tag_namespace;

  TANSY_ASSERT(token->original_text.length >= 2);
  TANSY_ASSERT(token->original_text.data[0] == '<');
  TANSY_ASSERT(token->original_text.data[token->original_text.length - 1] == '>');
  element->original_tag = token->original_text;
  element->start_pos = token->position;
  element->original_end_tag = kTansyEmptyString;
  element->end_pos = kTansyEmptySourcePosition;

  // The element owns the attributes now.
  start_tag->attributes = kTansyEmptyVector;
  return node;
}

}  // namespace tansy

// Copies the whole record, then replaces everything the two nodes must not share: tree links,
// child vector and attributes. The clone keeps the tag, namespace and source positions, but comes
// back detached and childless.
extern "C" TansyNode* clone_node(TansyParser* parser, TansyNode* node, TansyParseFlags reason) {
  using namespace tansy;
  TANSY_ASSERT(node->type == TANSY_NODE_ELEMENT || node->type == TANSY_NODE_TEMPLATE);
  TansyNode* new_node = allocate<TansyNode>(parser);
  *new_node = *node;
  new_node->parent = nullptr;
  new_node->index_within_parent = kDetachedIndex;
  new_node->client_data = nullptr;
  // The clone inherits the flags except the implicit end tag, which describes how the source node
  // was closed, and gains the parser mark and the caller's reason.
  unsigned flags = static_cast<unsigned>(node->parse_flags);
  flags &= ~static_cast<unsigned>(TANSY_INSERTION_IMPLICIT_END_TAG);
  flags |= TANSY_INSERTION_BY_PARSER | static_cast<unsigned>(reason);
  new_node->parse_flags = static_cast<TansyParseFlags>(flags);

  TansyElement* element = &new_node->v.element;
  // After the record copy this vector still refers to the source node's array. A fresh one keeps
  // children added to the clone out of the original.
  tansy_vector_init(parser, 1, &element->children);

  // Read from the source node, because the next line overwrites the clone's copy of this vector.
  const TansyVector* old_attributes = &node->v.element.attributes;
  tansy_vector_init(parser, old_attributes->length, &element->attributes);
  for (uint32_t i = 0; i < old_attributes->length; ++i) {
    const TansyAttribute* old_attr = static_cast<const TansyAttribute*>(old_attributes->data[i]);
    TansyAttribute* attr = allocate<TansyAttribute>(parser);
    *attr = *old_attr;
    // Name and value get their own strings, so either element can be freed or changed without
    // affecting the other.
    attr->name = tansy_copy_stringz(parser, old_attr->name);
    attr->value = tansy_copy_stringz(parser, old_attr->value);
    tansy_vector_add(parser, attr, &element->attributes);
  }
  return new_node;
}

namespace tansy {

void append_node(TansyParser* parser, TansyNode* parent, TansyNode* node) {
  TANSY_ASSERT(node->parent == NULL);
  TANSY_ASSERT(node->index_within_parent == kDetachedIndex);
  TANSY_ASSERT(parent->type == TANSY_NODE_ELEMENT || parent->type == TANSY_NODE_TEMPLATE ||
               parent->type == TANSY_NODE_DOCUMENT);
  TansyVector* children = children_of(parent);
  node->parent = parent;
  // Taken before the add, when the length is still the new node's position: with three children
  // present it gets index 3.
  node->index_within_parent = children->length;
  tansy_vector_add(parser, node, children);
  TANSY_ASSERT(node->index_within_parent < children->length);
}

// An index of -1 means append; any other value puts the node in front of the child now at that
// index. The node must be detached.
void insert_node(TansyParser* parser, TansyNode* node, TansyInsertionLocation location) {
  TANSY_ASSERT(node->parent == NULL);
  TANSY_ASSERT(node->index_within_parent == kDetachedIndex);
  TansyNode* parent = location.target;
  int index = location.index;
  if (index == -1) {
    append_node(parser, parent, node);
    return;
  }
  // The document is accepted only through the append path above; an indexed insertion needs an
  // element or template.
  TANSY_ASSERT(parent->type == TANSY_NODE_ELEMENT || parent->type == TANSY_NODE_TEMPLATE);
  TansyVector* children = &parent->v.element.children;
  TANSY_ASSERT(index >= 0);
  TANSY_ASSERT((unsigned int)index < children->length);
  node->parent = parent;
  node->index_within_parent = static_cast<size_t>(index);
  tansy_vector_insert_at(parser, node, static_cast<unsigned int>(index), children);
  // Every later sibling has moved up by one. Inserting n at 1 in [a, b, c] gives [a, n, b, c], so
  // b and c are renumbered 2 and 3. Foster parenting reads these stored indexes, so they must stay
  // exact.
  for (uint32_t i = static_cast<uint32_t>(index) + 1; i < children->length; ++i) {
    static_cast<TansyNode*>(children->data[i])->index_within_parent = i;
  }
}

// Unlinks without freeing, so the node can be inserted elsewhere. A node that has no parent is
// left as it is, and the open element stack is not touched.
void remove_from_parent(TansyParser* parser, TansyNode* node) {
  if (!node->parent) return;
  TansyNode* parent = node->parent;
  TANSY_ASSERT(parent->type == TANSY_NODE_ELEMENT || parent->type == TANSY_NODE_TEMPLATE);
  TansyVector* children = &parent->v.element.children;
  int index = tansy_vector_index_of(children, node);
  TANSY_ASSERT(index != -1);
  tansy_vector_remove_at(parser, static_cast<unsigned int>(index), children);
  node->parent = nullptr;
  node->index_within_parent = kDetachedIndex;
  // Starts at the removed slot itself, since the next sibling now occupies it: removing b from [a,
  // b, c] turns c's index from 2 into 1.
  for (uint32_t i = static_cast<uint32_t>(index); i < children->length; ++i) {
    static_cast<TansyNode*>(children->data[i])->index_within_parent = i;
  }
}

}  // namespace tansy

// Works out where the next node belongs without changing the tree. The target is the override if
// given, else the current node, or the document while there is no root yet. The result holds only
// until the tree next changes, because its index may shift.
extern "C" TansyInsertionLocation get_appropriate_insertion_location(TansyParser* parser,
                                                                     TansyNode* override_target) {
  using namespace tansy;
  TansyInsertionLocation location;
  location.target = override_target;
  location.index = -1;
  if (!location.target) {
    location.target =
        parser->_output->root ? get_current_node(parser) : parser->_output->document;
  }
  TansyParserState* state = parser->_parser_state;
  if (!state->_foster_parent_insertions || !is_foster_parenting_target(location.target)) {
    return location;
  }

  // Foster parenting: the node goes before the last table, or into the last
  // template when that is more recent.
  int last_template = -1;
  int last_table = -1;
  TansyVector* open_elements = &state->_open_elements;
  // Later matches overwrite earlier ones, so each variable ends at the most recently opened
  // element of its kind. For html, body, table, tbody the table index is 2 and the template index
  // stays -1.
  for (uint32_t i = 0; i < open_elements->length; ++i) {
    const TansyNode* node = static_cast<const TansyNode*>(open_elements->data[i]);
    if (node_html_tag_is(node, TANSY_TAG_TEMPLATE)) last_template = static_cast<int>(i);
    if (node_html_tag_is(node, TANSY_TAG_TABLE)) last_table = static_cast<int>(i);
  }
  if (last_template != -1 && (last_table == -1 || last_template > last_table)) {
    location.target = static_cast<TansyNode*>(open_elements->data[last_template]);
    location.index = -1;
    return location;
  }
  // With neither a table nor a template open, the node is appended to the bottom element of the
  // stack, which must therefore not be empty.
  if (last_table == -1) {
    location.target = static_cast<TansyNode*>(open_elements->data[0]);
    location.index = -1;
    return location;
  }
  TansyNode* table = static_cast<TansyNode*>(open_elements->data[last_table]);
  // The table's own index is used, so the new node takes its place and the table moves right: in
  // [p, table] the node lands at 1 and the table at 2.
  if (table->parent) {
    location.target = table->parent;
    location.index = static_cast<int>(table->index_within_parent);
    return location;
  }
  // A table that has been unlinked from the tree has no position to insert before, so the element
  // opened just before it becomes the parent. That requires an entry below it on the stack.
  TANSY_ASSERT(last_table > 0);
  location.target = static_cast<TansyNode*>(open_elements->data[last_table - 1]);
  location.index = -1;
  return location;
}

namespace tansy {

// Pending text is flushed first so that it precedes the element. The location must be computed
// after the flush: foster-parented text can push the table from index 1 to 2, and an older
// location would put the element before the text.
void insert_element(TansyParser* parser, TansyNode* node) {
  maybe_flush_text_node_buffer(parser);
  TansyInsertionLocation location = get_appropriate_insertion_location(parser, nullptr);
  insert_node(parser, node, location);
  // From here on the element is the current node, so following content goes inside it.
  tansy_vector_add(parser, node, &parser->_parser_state->_open_elements);
}

TansyNode* insert_element_from_token(TansyParser* parser, TansyToken* token) {
  TansyNode* element = create_element_from_token(parser, token, TANSY_NAMESPACE_HTML);
  insert_element(parser, element);
  return element;
}

TansyNode* insert_element_of_tag_type(TansyParser* parser, TansyTag tag, TansyParseFlags reason) {
  TansyNode* element = create_element(parser, tag);
  element->parse_flags = add_flags(element->parse_flags, TANSY_INSERTION_BY_PARSER | reason);
  insert_element(parser, element);
  return element;
}

// Only gathers the character; the node is made when maybe_flush_text_node_buffer runs, so a run of
// tokens becomes one node.
void insert_text_token(TansyParser* parser, TansyToken* token) {
  TANSY_ASSERT(token->type == TANSY_TOKEN_WHITESPACE || token->type == TANSY_TOKEN_CHARACTER ||
               token->type == TANSY_TOKEN_NULL || token->type == TANSY_TOKEN_CDATA);
  TansyTextNodeBufferState* buffer_state = &parser->_parser_state->_text_node;
  // An empty buffer means a new run, so its source start is recorded once, from the first token.
  if (buffer_state->_buffer.length == 0) {
    buffer_state->_start_original_text = token->original_text.data;
    buffer_state->_start_position = token->position;
  }
  tansy_string_buffer_append_codepoint(parser, token->v.character, &buffer_state->_buffer);
  // Whitespace leaves the type alone. A run of blanks stays a whitespace node, while "a" followed
  // by a blank stays text.
  if (token->type == TANSY_TOKEN_CHARACTER || token->type == TANSY_TOKEN_NULL) {
    buffer_state->_type = TANSY_NODE_TEXT;
  } else if (token->type == TANSY_TOKEN_CDATA) {
    buffer_state->_type = TANSY_NODE_CDATA;
  }
}

void maybe_flush_text_node_buffer(TansyParser* parser) {
  TansyParserState* state = parser->_parser_state;
  TansyTextNodeBufferState* buffer_state = &state->_text_node;
  if (buffer_state->_buffer.length == 0) return;
  TANSY_ASSERT(buffer_state->_type == TANSY_NODE_WHITESPACE ||
               buffer_state->_type == TANSY_NODE_TEXT || buffer_state->_type == TANSY_NODE_CDATA);

  TansyNode* text_node = create_node(parser, buffer_state->_type);
  TansyText* text = &text_node->v.text;
  text->text = tansy_string_buffer_to_string(parser, &buffer_state->_buffer);
  text->original_text.data = buffer_state->_start_original_text;
  // The run ends where the current token begins: text starting at offset 10 with the next tag at
  // 12 has length 2. With no token, or one that starts earlier, the length is 0.
  const char* end = state->_current_token ? state->_current_token->original_text.data : nullptr;
  text->original_text.length =
      end && end >= buffer_state->_start_original_text
          ? static_cast<size_t>(end - buffer_state->_start_original_text)
          : 0;
  text->start_pos = buffer_state->_start_position;

  TansyInsertionLocation location = get_appropriate_insertion_location(parser, nullptr);
  if (location.target->type == TANSY_NODE_DOCUMENT) {
    // Text never becomes a child of the document.
    destroy_node(parser, text_node);
  } else {
    insert_node(parser, text_node, location);
  }

  tansy_string_buffer_clear(parser, &buffer_state->_buffer);
  // Needed because insert_text_token never sets this type itself; otherwise a blank run after text
  // would be labelled as text.
  buffer_state->_type = TANSY_NODE_WHITESPACE;
  TANSY_ASSERT(buffer_state->_buffer.length == 0);
}

// The caller names the parent, so foster parenting does not apply. Flushing first keeps earlier
// text ahead of the comment.
void append_comment_node(TansyParser* parser, TansyNode* parent, TansyToken* token) {
  maybe_flush_text_node_buffer(parser);
  TansyNode* comment = create_node(parser, TANSY_NODE_COMMENT);
  comment->v.text.text = token->v.text;
  token->v.text = nullptr;  // moved into the node
  comment->v.text.original_text = token->original_text;
  comment->v.text.start_pos = token->position;
  append_node(parser, parent, comment);
}

// Adds only the attributes the node lacks and uses up the token. With lang="en" on the node, a tag
// carrying lang="fr" and class="x" contributes just the class.
void merge_attributes(TansyParser* parser, TansyToken* token, TansyNode* node) {
  TANSY_ASSERT(token->type == TANSY_TOKEN_START_TAG);
  TANSY_ASSERT(node->type == TANSY_NODE_ELEMENT);
  TansyVector* token_attributes = &token->v.start_tag.attributes;
  TansyVector* node_attributes = &node->v.element.attributes;
  for (uint32_t i = 0; i < token_attributes->length; ++i) {
    TansyAttribute* attr = static_cast<TansyAttribute*>(token_attributes->data[i]);
    if (!tansy_get_attribute(node_attributes, attr->name)) {
      tansy_vector_add(parser, attr, node_attributes);
      // The node owns this attribute now, so the token gives up its pointer before it is destroyed
      // below.
      token_attributes->data[i] = nullptr;
    }
  }
  tansy_token_destroy(parser, token);
  token->v.start_tag.attributes = kTansyEmptyVector;
}

}  // namespace tansy
