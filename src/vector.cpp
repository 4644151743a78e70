// TansyVector: a growable array of untyped pointers.
#include "util.h"

namespace {

// Doubles the capacity (or starts at 2) when the vector is full.
void enlarge_vector_if_full(TansyParser* parser, TansyVector* vector) {
  if (vector->length < vector->capacity) return;
  // A capacity of 0 means there is no block to copy or release, and doubling 0 would stay 0.
  // Growth from empty runs 2, 4, 8.
  if (vector->capacity == 0) {
    vector->capacity = 2;
    vector->data = tansy::allocate<void*>(parser, vector->capacity);
    return;
  }
  uint32_t old_capacity = vector->capacity;
  vector->capacity *= 2;
  void** data = tansy::allocate<void*>(parser, vector->capacity);
  // The vector is full here, so every old slot is in use: growing from 4 to 8 copies 4 pointers.
  // The old block is released after this copy.
  std::memcpy(data, vector->data, sizeof(void*) * old_capacity);
  tansy_parser_deallocate(parser, vector->data);
  vector->data = data;
}

}  // namespace

extern "C" {

void tansy_vector_init(TansyParser* parser, size_t initial_capacity, TansyVector* vector) {
  vector->length = 0;
  vector->capacity = static_cast<uint32_t>(initial_capacity);
  // With zero capacity, data stays null until the first add allocates, and destroy then has
  // nothing to release.
  vector->data = initial_capacity > 0 ? tansy::allocate<void*>(parser, initial_capacity) : nullptr;
}

void tansy_vector_destroy(TansyParser* parser, TansyVector* vector) {
  // Releases the pointer array but not the elements, which remain the caller's to free.
  if (vector->capacity > 0) tansy_parser_deallocate(parser, vector->data);
}

void tansy_vector_add(TansyParser* parser, void* element, TansyVector* vector) {
  enlarge_vector_if_full(parser, vector);
  TANSY_ASSERT(vector->data);
  TANSY_ASSERT(vector->length < vector->capacity);
  vector->data[vector->length++] = element;
}

void* tansy_vector_pop(TansyParser* /*parser*/, TansyVector* vector) {
  if (vector->length == 0) return nullptr;
  return vector->data[--vector->length];
}

int tansy_vector_index_of(const TansyVector* vector, const void* element) {
  // Compares addresses, not contents; with duplicates the lowest index wins.
  for (uint32_t i = 0; i < vector->length; ++i) {
    if (vector->data[i] == element) return static_cast<int>(i);
  }
  return -1;
}

void tansy_vector_insert_at(TansyParser* parser, void* element, unsigned int index,
                            TansyVector* vector) {
  TANSY_ASSERT(index <= vector->length);
  // Grow before shifting: this may replace data, and the shift writes one slot past the current
  // last element.
  enlarge_vector_if_full(parser, vector);
  TANSY_ASSERT(vector->data);
  TANSY_ASSERT(vector->length < vector->capacity);
  // Inserting at 1 into 3 elements moves 2 pointers; index == length moves none and appends.
  std::memmove(vector->data + index + 1, vector->data + index,
               sizeof(void*) * (vector->length - index));
  vector->data[index] = element;
  ++vector->length;
}

void tansy_vector_remove(TansyParser* parser, void* element, TansyVector* vector) {
  int index = tansy_vector_index_of(vector, element);
  if (index == -1) return;
  tansy_vector_remove_at(parser, static_cast<unsigned int>(index), vector);
}

void* tansy_vector_remove_at(TansyParser* /*parser*/, unsigned int index, TansyVector* vector) {
  TANSY_ASSERT(index < vector->length);
  void* result = vector->data[index];
  // Removing index 1 of 4 moves 2 pointers. The assertion above keeps this unsigned count from
  // wrapping.
  std::memmove(vector->data + index, vector->data + index + 1,
               sizeof(void*) * (vector->length - index - 1));
  --vector->length;
  return result;
}

}  // extern "C"
