#pragma once
// The slot list of a string area (the heap list and the low-memory list):
// one entry per string whose bytes the area holds, in the order of those
// bytes, each the string's descriptor or the dead-slot marker.
#include <cstdint>

#include "runtime/strings/string_descriptor.h"

// Marks a slot whose string has gone (the all-ones address). A function, so
// it holds its value even during static initialisation.
inline StringDescriptor* dead_slot() { return reinterpret_cast<StringDescriptor*>(~uintptr_t{0}); }

struct StringList {
  StringDescriptor** slots = nullptr;  // capacity + 1 entries
  uint32_t count = 0;                  // slots in use, live or dead
  uint32_t capacity = 0;
  int32_t grow_error = 0;              // critical error raised when the array cannot grow
};

inline constexpr uint32_t string_list_initial_capacity = 65535;

// Allocates the array; a failure raises the list's grow error.
void string_list_create(StringList& list, int32_t grow_error);
void string_list_destroy(StringList& list);

// Copies the live entries down over the dead ones, keeping their order and
// renumbering list_index; doubles the capacity when at least half is live.
void string_list_pack(StringList& list);

// Puts s in the next slot (packing first when the array is full) and sets
// its list_index.
void string_list_append(StringList& list, StringDescriptor* s);

inline bool string_list_is_last(const StringList& list, const StringDescriptor* s) {
  return list.count != 0 && s->list_index == list.count - 1;
}

// Live entries, for tests and checks.
uint32_t string_list_live_count(const StringList& list);
