// The list of active formatting elements: pushing with the limit of three
// equal entries, clearing to the last marker, reconstruction of formatting
// elements closed implicitly, and the adoption agency algorithm that repairs
// misnested formatting end tags.
#include "error.h"
#include "parser/parser.h"
#include "util.h"

namespace tansy {

// All zeros: reads as a document node with no attributes, so no element ever
// compares equal to it.  Only its address is ever used.
TansyNode kActiveFormattingScopeMarker = {};

namespace {

// The list stores untyped pointers and the index is not checked here, so callers must keep it
// below list->length.
inline TansyNode* entry_at(const TansyVector* list, uint32_t index) {
  return static_cast<TansyNode*>(list->data[index]);
}

// Identity is by address, so a marker has to be pushed as a pointer to the one shared object, not
// as a copy of it.
inline bool is_marker(const TansyNode* node) { return node == &kActiveFormattingScopeMarker; }

// Index of a node on the stack of open elements, or -1.  Each element is on
// the stack at most once; the search starts at the top, where the elements
// this module looks for usually are.
int stack_index_of(const TansyVector* stack, const TansyNode* node) {
  // The unsigned index is tested before it is decremented, so an empty stack gives no pass and
  // index 0 is still visited: length 3 visits 2, 1, 0.
  for (uint32_t i = stack->length; i-- > 0;) {
    if (stack->data[i] == node) return static_cast<int>(i);
  }
  return -1;
}

inline bool is_open(const TansyParserState* state, const TansyNode* node) {
  return stack_index_of(&state->_open_elements, node) != -1;
}

// Same tag, namespace and attribute count, and every attribute of `listed`
// appears on `added` with a byte-equal value (order does not matter).
bool formatting_elements_equal(const TansyNode* listed, const TansyNode* added) {
  const TansyElement& a = listed->v.element;
  const TansyElement& b = added->v.element;
  if (a.tag != b.tag || a.tag_namespace != b.tag_namespace ||
      a.attributes.length != b.attributes.length) {
    return false;
  }
  // The counts are already known to be equal, so checking in one direction is enough as long as
  // attribute names do not repeat within an element.
  for (uint32_t i = 0; i < a.attributes.length; ++i) {
    const TansyAttribute* attr = static_cast<const TansyAttribute*>(a.attributes.data[i]);
    if (!attribute_matches_case_sensitive(&b.attributes, attr->name, attr->value)) return false;
  }
  return true;
}

inline void add_parse_flags(TansyNode* node, unsigned bits) {
  node->parse_flags = add_flags(node->parse_flags, bits);
}

}  // namespace

// Appends node, first dropping the oldest of three equal entries. The marker skips the comparison,
// because its element data means nothing and it may be pushed any number of times.
void add_formatting_element(TansyParser* parser, TansyNode* node) {
  TansyVector* list = &parser->_parser_state->_active_formatting_elements;
  if (!is_marker(node)) {
    TANSY_ASSERT(node->type == TANSY_NODE_ELEMENT);
    int equal_count = 0;
    int earliest_equal = -1;
    for (int i = static_cast<int>(list->length) - 1; i >= 0; --i) {
      TansyNode* entry = entry_at(list, static_cast<uint32_t>(i));
      // Entries below a marker belong to an outer scope and do not count towards the limit.
      if (is_marker(entry)) break;
      TANSY_ASSERT(entry->type == TANSY_NODE_ELEMENT);
      if (formatting_elements_equal(entry, node)) {
        ++equal_count;
        earliest_equal = i;
      }
    }
    // The backward walk leaves earliest_equal at the lowest match. With equal entries at 1, 3 and
    // 4, a fourth one finds equal_count 3 and removes index 1, so three remain after the push.
    if (equal_count > 2) {
      tansy_vector_remove_at(parser, static_cast<unsigned int>(earliest_equal), list);
    }
  }
  tansy_vector_add(parser, node, list);
}

// Pops entries up to and including the last marker, or empties the list if it holds none. The
// logged count includes the marker.
void clear_active_formatting_elements(TansyParser* parser) {
  TansyVector* list = &parser->_parser_state->_active_formatting_elements;
  int pops = 0;
  while (list->length > 0) {
    ++pops;
    if (is_marker(static_cast<TansyNode*>(tansy_vector_pop(parser, list)))) break;
  }
  tansy_debug("Cleared %d elements from active formatting list.\n", pops);
}

// Writes anchor_index only when it returns true, so callers may pass an uninitialized int but must
// not read it after false.
bool find_last_anchor_index(TansyParser* parser, int* anchor_index) {
  const TansyVector* list = &parser->_parser_state->_active_formatting_elements;
  for (int i = static_cast<int>(list->length) - 1; i >= 0; --i) {
    TansyNode* entry = entry_at(list, static_cast<uint32_t>(i));
    if (is_marker(entry)) return false;
    if (node_html_tag_is(entry, TANSY_TAG_A)) {
      *anchor_index = i;
      return true;
    }
  }
  return false;
}

void reconstruct_active_formatting_elements(TansyParser* parser) {
  TansyParserState* state = parser->_parser_state;
  TansyVector* list = &state->_active_formatting_elements;
  if (list->length == 0) return;
  uint32_t last = list->length - 1;
  TansyNode* last_entry = entry_at(list, last);
  // Entries are opened in list order, so if the last one is a marker or still open there is
  // nothing to reopen.
  if (is_marker(last_entry) || is_open(state, last_entry)) return;

  // Rewind to the entry after the nearest marker or open element.
  uint32_t start = 0;
  // The scan starts just below the last entry, which is already known to be closed. For marker, b,
  // i with b and i closed, it stops at index 0 and sets start to 1; with no stop, start stays 0
  // and the whole list is reopened.
  for (uint32_t i = last; i-- > 0;) {
    TansyNode* entry = entry_at(list, i);
    if (is_marker(entry) || is_open(state, entry)) {
      start = i + 1;
      break;
    }
  }

  for (uint32_t i = start; i < list->length; ++i) {
    TansyNode* entry = entry_at(list, i);
    TANSY_ASSERT(!is_marker(entry));
    TansyNode* clone = clone_node(parser, entry, TANSY_INSERTION_RECONSTRUCTED_FORMATTING_ELEMENT);
    // The location is looked up again on each pass, after the previous clone was pushed on the
    // stack, so that the next clone can nest inside it.
    TansyInsertionLocation location = get_appropriate_insertion_location(parser, nullptr);
    insert_node(parser, clone, location);
    tansy_vector_add(parser, clone, &state->_open_elements);
    // Replacing the entry in place keeps the list order and length, and lets later is_open tests
    // find the clone instead of the closed original.
    list->data[i] = clone;
  }
}

// The token serves only for error reports, so it may also be a start tag: handle_start_tag runs
// this for a repeated a or nobr. The result turns false once a parse error has been recorded and
// stays so over later passes.
bool adoption_agency_algorithm(TansyParser* parser, TansyToken* token, TansyTag subject) {
  TansyParserState* state = parser->_parser_state;
  TansyVector* list = &state->_active_formatting_elements;
  TansyVector* stack = &state->_open_elements;

  TansyNode* current = get_current_node(parser);
  // An element that was never listed, or whose entry was dropped by the limit of three, needs no
  // repair when it is the current node.
  if (node_html_tag_is(current, subject) && tansy_vector_index_of(list, current) == -1) {
    pop_current_node(parser);
    return true;
  }

  bool success = true;
  for (int outer = 0; outer < 8; ++outer) {
    // The formatting element: the last `subject` entry after the last marker.
    TansyNode* formatting = nullptr;
    int formatting_list_index = -1;
    for (int i = static_cast<int>(list->length) - 1; i >= 0; --i) {
      TansyNode* entry = entry_at(list, static_cast<uint32_t>(i));
      if (is_marker(entry)) break;
      if (node_html_tag_is(entry, subject)) {
        formatting = entry;
        formatting_list_index = i;
        break;
      }
    }
    if (!formatting) return success;

    int formatting_stack_index = stack_index_of(stack, formatting);
    // The entry is listed but its element has been closed already, so the stale entry is removed
    // or it would be reconstructed later.
    if (formatting_stack_index == -1) {
      parser_add_parse_error(parser, token);
      tansy_vector_remove_at(parser, static_cast<unsigned int>(formatting_list_index), list);
      return false;
    }
    if (!has_an_element_in_scope(parser, formatting->v.element.tag)) {
      parser_add_parse_error(parser, token);
      return false;
    }
    if (formatting != get_current_node(parser)) {
      parser_add_parse_error(parser, token);
      success = false;
    }
    TANSY_ASSERT(!node_html_tag_is(formatting, TANSY_TAG_HTML));
    TANSY_ASSERT(!node_html_tag_is(formatting, TANSY_TAG_BODY));

    // The furthest block: the first special element above the formatting element.
    TansyNode* furthest_block = nullptr;
    int furthest_block_index = -1;
    for (uint32_t i = static_cast<uint32_t>(formatting_stack_index) + 1; i < stack->length; ++i) {
      TansyNode* candidate = static_cast<TansyNode*>(stack->data[i]);
      if (is_special_node(candidate)) {
        furthest_block = candidate;
        furthest_block_index = static_cast<int>(i);
        break;
      }
    }
    // With no special element above it, nothing has to be restructured: the stack is popped
    // through the formatting element and its entry goes too.
    if (!furthest_block) {
      while (pop_current_node(parser) != formatting) {
      }
      tansy_vector_remove(parser, formatting, list);
      return success;
    }
    TANSY_ASSERT(!node_html_tag_is(furthest_block, TANSY_TAG_HTML));
    TANSY_ASSERT(formatting_stack_index > 0);

    TansyNode* common_ancestor = static_cast<TansyNode*>(stack->data[formatting_stack_index - 1]);
    // The bookmark is the list position where the replacement for the formatting element will go.
    // It starts right after the old entry and must follow each change to the list.
    int bookmark = formatting_list_index + 1;

    TansyNode* node = furthest_block;
    TansyNode* last_node = furthest_block;
    int saved_index = furthest_block_index;
    TANSY_ASSERT(saved_index > 0);
    for (int inner = 1;; ++inner) {
      int node_index = stack_index_of(stack, node);
      // A node just taken off the stack is no longer found, but its old index still tells where it
      // was: removed from index 5, the next node down is at 4.
      if (node_index == -1) node_index = saved_index;
      --node_index;
      TANSY_ASSERT(node_index > 0);
      TANSY_ASSERT(static_cast<uint32_t>(node_index) < stack->capacity);
      node = static_cast<TansyNode*>(stack->data[node_index]);
      saved_index = node_index;
      TANSY_ASSERT(node->parent);
      if (node == formatting) break;

      int node_list_index = tansy_vector_index_of(list, node);
      if (inner > 3 && node_list_index != -1) {
        tansy_vector_remove_at(parser, static_cast<unsigned int>(node_list_index), list);
        if (node_list_index < bookmark) --bookmark;
        continue;
      }
      if (node_list_index == -1) {
        tansy_vector_remove_at(parser, static_cast<unsigned int>(node_index), stack);
        continue;
      }

      TansyNode* clone = clone_node(parser, node, TANSY_INSERTION_ADOPTION_AGENCY_CLONED);
      // List and stack must both point to the clone, otherwise the next stack lookup and later
      // reconstruction would work on the replaced node.
      list->data[node_list_index] = clone;
      stack->data[node_index] = clone;
      node = clone;
      // This holds only until the first clone is made, so the bookmark lands right after the clone
      // nearest the furthest block.
      if (last_node == furthest_block) {
        bookmark = node_list_index + 1;
        TANSY_ASSERT(static_cast<uint32_t>(bookmark) <= list->length);
      }

      add_parse_flags(last_node, TANSY_INSERTION_ADOPTION_AGENCY_MOVED);
      remove_from_parent(parser, last_node);
      append_node(parser, node, last_node);
      last_node = node;
    }

    // Put the last node under the common ancestor (foster-parented when needed).
    remove_from_parent(parser, last_node);
    add_parse_flags(last_node, TANSY_INSERTION_ADOPTION_AGENCY_MOVED);
    TansyInsertionLocation location = get_appropriate_insertion_location(parser, common_ancestor);
    insert_node(parser, last_node, location);

    TansyNode* new_element =
        clone_node(parser, formatting, TANSY_INSERTION_ADOPTION_AGENCY_CLONED);
    add_parse_flags(formatting, TANSY_INSERTION_IMPLICIT_END_TAG);

    // The new element takes over every child of the furthest block.
    TansyVector moved = furthest_block->v.element.children;
    // The child vectors are swapped whole, so the children keep their order and only their parent
    // pointers need updating.
    furthest_block->v.element.children = new_element->v.element.children;
    new_element->v.element.children = moved;
    for (uint32_t i = 0; i < moved.length; ++i) {
      static_cast<TansyNode*>(moved.data[i])->parent = new_element;
    }
    // This must follow the swap; appended earlier, new_element would be among the children it
    // takes over and become its own parent.
    append_node(parser, furthest_block, new_element);

    int old_list_index = tansy_vector_index_of(list, formatting);
    TANSY_ASSERT(old_list_index != -1);
    // Removing an entry below the bookmark shifts it down by one. With the old entry at 2 and the
    // bookmark at 5, the new element is inserted at 4.
    if (old_list_index < bookmark) --bookmark;
    tansy_vector_remove_at(parser, static_cast<unsigned int>(old_list_index), list);
    TANSY_ASSERT(bookmark >= 0 && static_cast<uint32_t>(bookmark) <= list->length);
    tansy_vector_insert_at(parser, new_element, static_cast<unsigned int>(bookmark), list);

    tansy_vector_remove(parser, formatting, stack);
    int furthest_stack_index = stack_index_of(stack, furthest_block);
    TANSY_ASSERT(furthest_stack_index != -1);
    // The index is looked up after the removal above, which shifted it. The new element goes
    // directly above the furthest block, matching its place as that block's child.
    tansy_vector_insert_at(parser, new_element, static_cast<unsigned int>(furthest_stack_index) + 1,
                           stack);
  }
  return success;
}

}  // namespace tansy
