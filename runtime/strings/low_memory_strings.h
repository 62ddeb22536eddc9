#pragma once
// The LowMemoryStringArea: strings whose bytes must have a 16-bit address
// in the emulated memory, inside the 64 KB data block. String bytes grow up
// from offset 256; each permanent string's 4-byte record (length, then data
// offset, both 16-bit little-endian, readable by BASIC programs) grows down
// from data_block_top.
#include <cstdint>

#include "runtime/core/low_memory.h"
#include "runtime/strings/string_list.h"

inline constexpr uint32_t low_memory_strings_start = 256;
// Start-up lowers data_block_top by this many bytes, zeroed, before the
// first string exists.
inline constexpr uint32_t data_block_reserved_top = 8;
inline constexpr uint32_t low_memory_record_size = 4;

struct LowMemoryStringArea {
  uint64_t used = low_memory_strings_start;  // low_memory_used: first free byte, data-block offset
  uint32_t top = mem::data_block_size;       // data_block_top: lowest record, data-block offset
  StringList list;                           // live low-memory strings in byte order
};

inline uint8_t* data_block_start() { return low_memory_at(mem::data_block); }

void low_memory_area_create(LowMemoryStringArea& area);
void low_memory_area_destroy(LowMemoryStringArea& area);

// Slides every live string down to close all gaps, rewriting records; raises
// critical error 513 when `required` more bytes still do not fit.
void low_memory_compact(LowMemoryStringArea& area, uint64_t required);

// Gives s a record just below data_block_top, lowering the top by 4, and
// fills it in. When the record would meet the strings the area is compacted
// first; `no_room_error` is raised when it still does not fit.
void low_memory_attach_record(LowMemoryStringArea& area, StringDescriptor* s, int32_t no_room_error);

// Writes s's current length and data offset into its record, if it has one.
void low_memory_write_record(StringDescriptor* s);

// True when p lies inside the data block after its first byte.
bool inside_data_block(const void* p);
