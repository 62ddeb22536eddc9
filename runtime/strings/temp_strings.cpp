/*
 * Keeps temporaries in an array used from slot 1 upwards, where each descriptor remembers its slot
 * so that it can be struck out without a search.
 */
#include "runtime/strings/temp_strings.h"

#include <cstring>

#include "runtime/strings/storage_allocation.h"

namespace {

// One entry beyond capacity exists because slot 0 is unused: 65535 grows to 131070, held in 131071
// entries, with the new ones from index 65536 zeroed.
void grow(TempStringList& temps) {
  const uint64_t capacity = 2ull * temps.capacity;
  if (capacity >= UINT32_MAX) storage_out_of_memory(oom::temp_list);
  void* grown = storage_realloc(temps.entries, (capacity + 1) * sizeof(StringDescriptor*));
  if (grown == nullptr) storage_out_of_memory(oom::temp_list);
  temps.entries = static_cast<StringDescriptor**>(grown);
  std::memset(temps.entries + temps.capacity + 1, 0,
              (capacity - temps.capacity) * sizeof(StringDescriptor*));
  temps.capacity = static_cast<uint32_t>(capacity);
}

}  // namespace

void temp_list_create(TempStringList& temps) {
  temps.capacity = temp_list_initial_capacity;
  temps.count = 1;
  temps.entries = static_cast<StringDescriptor**>(
      storage_calloc(temps.capacity + 1u, sizeof(StringDescriptor*)));
  if (temps.entries == nullptr) storage_out_of_memory(oom::temp_list);
}

void temp_list_destroy(TempStringList& temps) {
  storage_free(temps.entries);
  temps = TempStringList{};
}

void temp_list_add(TempStringList& temps, StringDescriptor* s) {
  if (temps.count > temps.capacity) grow(temps);
  temps.entries[temps.count] = s;
  s->temp_index = temps.count;
  s->temporary = 1;
  ++temps.count;
}

// With slot 1 live, slot 2 dead and slot 3 being forgotten, count goes from 4 to 2. The slot
// number in s is left as it was.
void temp_list_forget(TempStringList& temps, StringDescriptor* s) {
  temps.entries[s->temp_index] = dead_slot();
  while (temps.entries[temps.count - 1] == dead_slot()) --temps.count;
}
