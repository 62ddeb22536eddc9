// rt_string_assign: the destination takes over a temporary's bytes when it
// can, else the value is copied in place, grown in place, or relocated to
// the end of the destination's area.
#include <cstring>

#include "runtime/strings/string_storage.h"
#include "runtime/strings/string_storage_state.h"

namespace {

void copy_bytes(uint8_t* to, const uint8_t* from, uint64_t n) {
  if (n > 0) std::memmove(to, from, static_cast<size_t>(n));
}

// What assignment needs to know of the area holding a string's bytes.
struct AreaView {
  StringList& list;
  uint8_t* base;
  uint64_t& used;  // heap_used or low_memory_used
  uint64_t limit;  // the heap's size, or data_block_top
};

AreaView area_of(StringStorage& st, const StringDescriptor* s) {
  if (s->in_low_memory)
    return {st.low_memory.list, data_block_start(), st.low_memory.used, st.low_memory.top};
  return {st.heap.list, st.heap.block, st.heap.used, st.heap.size};
}

void compact_area_of(StringStorage& st, const StringDescriptor* s, uint64_t required) {
  if (s->in_low_memory)
    low_memory_compact(st.low_memory, required);
  else
    heap_compact(st.heap, required);
}

uint64_t offset_in(const AreaView& area, const StringDescriptor* s) {
  return static_cast<uint64_t>(s->data - area.base);
}

// A fixed-length target keeps its length: the value is cut or padded with
// spaces.
void assign_fixed(StringDescriptor* dest, const StringDescriptor* src) {
  const int32_t n = src->length < dest->length ? src->length : dest->length;
  copy_bytes(dest->data, src->data, static_cast<uint64_t>(n));
  if (dest->length > n) std::memset(dest->data + n, ' ', static_cast<size_t>(dest->length - n));
}

bool can_take_over(const StringDescriptor* dest, const StringDescriptor* src) {
  return src->temporary && !src->fixed && !src->read_only &&
         src->in_low_memory == dest->in_low_memory;
}

// dest adopts src's bytes and list slot; src's descriptor goes back to the
// pool. dest's old bytes are left for the next compaction.
void take_over(StringStorage& st, StringDescriptor* dest, StringDescriptor* src) {
  StringList& list = area_list_of(st, dest);
  list.slots[dest->list_index] = dead_slot();
  list.slots[src->list_index] = dest;
  dest->list_index = src->list_index;

  TempStringList& temps = st.temps;
  temps.entries[src->temp_index] = dead_slot();
  if (src->temp_index == temps.count - 1) --temps.count;

  dest->data = src->data;
  dest->length = src->length;
  descriptor_release(st.descriptors, src);
  low_memory_write_record(dest);
}

// The first live string after dest in its list, not counting src when src
// is a temporary that goes at the end of the assignment.
const StringDescriptor* next_live_after(const StringList& list, const StringDescriptor* dest,
                                        const StringDescriptor* src) {
  for (uint32_t i = dest->list_index + 1; i < list.count; ++i) {
    const StringDescriptor* s = list.slots[i];
    if (s == dead_slot() || (s == src && src->temporary)) continue;
    return s;
  }
  return nullptr;
}

// Lengthens dest where it lies when nothing live follows within reach.
bool grow_in_place(StringStorage& st, StringDescriptor* dest, const StringDescriptor* src) {
  AreaView area = area_of(st, dest);
  const uint64_t length = static_cast<uint64_t>(src->length);
  const uint64_t end = offset_in(area, dest) + length;
  if (!string_list_is_last(area.list, dest)) {
    if (const StringDescriptor* next = next_live_after(area.list, dest, src)) {
      if (end > offset_in(area, next)) return false;
      copy_bytes(dest->data, src->data, length);
      dest->length = src->length;
      return true;
    }
    area.list.count = dest->list_index + 1;  // only dead slots follow
  }
  if (end > area.limit) return false;
  copy_bytes(dest->data, src->data, length);
  dest->length = src->length;
  area.used = end;
  return true;
}

// Moves dest to the end of its area, compacting first when it would not
// fit. No spare bytes follow a relocated string.
void relocate(StringStorage& st, StringDescriptor* dest, const StringDescriptor* src) {
  const uint64_t length = static_cast<uint64_t>(src->length);
  {
    AreaView area = area_of(st, dest);
    area.list.slots[dest->list_index] = dead_slot();
    if (length + area.used > area.limit) compact_area_of(st, dest, length);
  }
  AreaView area = area_of(st, dest);  // the heap block may have moved
  string_list_append(area.list, dest);
  dest->data = area.base + area.used;
  dest->length = src->length;
  area.used += length;
  copy_bytes(dest->data, src->data, length);  // src too may have moved
}

}  // namespace

StringDescriptor* rt_string_assign(StringDescriptor* dest, StringDescriptor* src) {
  // Releasing a temporary source here would release the destination itself.
  if (dest == src) return dest;

  StringStorage& st = storage();
  if (dest->fixed) {
    assign_fixed(dest, src);
  } else if (can_take_over(dest, src)) {
    take_over(st, dest, src);
    return dest;
  } else if (src->length <= dest->length) {
    copy_bytes(dest->data, src->data, static_cast<uint64_t>(src->length));
    dest->length = src->length;
  } else if (!grow_in_place(st, dest, src)) {
    relocate(st, dest, src);
  }
  if (src->temporary) rt_string_free(src);
  low_memory_write_record(dest);
  return dest;
}
