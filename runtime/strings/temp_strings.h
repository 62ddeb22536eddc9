#pragma once
// The TempStringList: every temporary string, by slot, released in bulk when
// the statement that made it ends. Slot 0 is never used and holds null, so a
// downward scan over released (dead) entries always stops there.
#include <cstdint>

#include "runtime/strings/string_list.h"

inline constexpr uint32_t temp_list_initial_capacity = 65535;

struct TempStringList {
  StringDescriptor** entries = nullptr;  // capacity + 1 entries: descriptor, dead marker or null
  uint32_t count = 1;                    // temp_count: the next free slot
  uint32_t capacity = 0;
};

void temp_list_create(TempStringList& temps);
void temp_list_destroy(TempStringList& temps);

// Lists s in slot temp_count and marks it temporary (doubling when full).
void temp_list_add(TempStringList& temps, StringDescriptor* s);

// Marks s's slot dead and lowers temp_count over the dead entries on top.
void temp_list_forget(TempStringList& temps, StringDescriptor* s);
