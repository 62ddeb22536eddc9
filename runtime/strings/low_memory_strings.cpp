/*
 * Shares one data block between string bytes below `used` and records from `top` upward, with the
 * free gap between them. Compaction widens the gap from below and attaching a record narrows it
 * from above. Both finish through low_memory_write_record, because a record repeats its
 * descriptor's length and position and must follow every move.
 */
#include "runtime/strings/low_memory_strings.h"

#include <cstring>

#include "runtime/strings/storage_allocation.h"

namespace {

bool record_fits(const LowMemoryStringArea& area) {
  // Testing top against the record size first keeps the unsigned subtraction from wrapping. A
  // record may touch the strings: with used at 256, a top of 260 fits and 259 does not.
  return area.top >= low_memory_record_size && area.top - low_memory_record_size >= area.used;
}

}  // namespace

void low_memory_area_create(LowMemoryStringArea& area) {
  area.used = low_memory_strings_start;
  area.top = mem::data_block_size;
  string_list_create(area.list, oom::low_memory_list);
}

void low_memory_area_destroy(LowMemoryStringArea& area) {
  string_list_destroy(area.list);
  area = LowMemoryStringArea{};
}

void low_memory_compact(LowMemoryStringArea& area, uint64_t required) {
  uint8_t* const base = data_block_start();
  uint64_t destination = low_memory_strings_start;
  for (uint32_t i = 0; i < area.list.count; ++i) {
    StringDescriptor* s = area.list.slots[i];
    if (s == dead_slot()) continue;
    if (s->data != base + destination) {
      // The list runs in byte order, so bytes only slide down and cannot cover a string still to
      // be moved; memmove is needed because a string may overlap its own new place.
      if (s->length > 0) std::memmove(base + destination, s->data, static_cast<size_t>(s->length));
      s->data = base + destination;
      low_memory_write_record(s);
    }
    destination += static_cast<uint64_t>(s->length);
  }
  area.used = destination;
  if (area.used + required > area.top) storage_out_of_memory(oom::low_memory_area);
}

void low_memory_attach_record(LowMemoryStringArea& area, StringDescriptor* s, int32_t no_room_error) {
  // Released strings may still hold the bytes the record needs.
  if (!record_fits(area)) low_memory_compact(area, 0);
  if (!record_fits(area)) storage_out_of_memory(no_room_error);
  area.top -= low_memory_record_size;
  s->low_memory_record = data_block_start() + area.top;
  s->low_memory_record_offset = static_cast<uint16_t>(area.top);
  low_memory_write_record(s);
}

void low_memory_write_record(StringDescriptor* s) {
  uint8_t* record = s->low_memory_record;
  if (record == nullptr) return;
  const auto length = static_cast<uint16_t>(s->length);
  const auto offset = static_cast<uint16_t>(s->data - data_block_start());
  // Low byte first: a length of 300 is stored as 44, then 1.
  record[0] = static_cast<uint8_t>(length);
  record[1] = static_cast<uint8_t>(length >> 8);
  record[2] = static_cast<uint8_t>(offset);
  record[3] = static_cast<uint8_t>(offset >> 8);
}

bool inside_data_block(const void* p) {
  const auto address = reinterpret_cast<uintptr_t>(p);
  const auto start = reinterpret_cast<uintptr_t>(data_block_start());
  return address > start && address < start + mem::data_block_size;
}
