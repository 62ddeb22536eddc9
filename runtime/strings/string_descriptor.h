#pragma once
// The record every BASIC string value is handled through.
#include <cstdint>

struct StringDescriptor {
  uint8_t* data;                     // first byte; not terminated, any byte value
  int32_t length;                    // number of bytes, 0 or more
  uint8_t in_low_memory;             // bytes lie in the LowMemoryStringArea
  uint8_t* low_memory_record;        // null, or the string's 4-byte record in emulated memory
  uint16_t low_memory_record_offset; // that record's offset from the start of the data block
  uint32_t list_index;               // slot in the string list of the area holding the bytes
  uint8_t temporary;                 // owned by the TempStringList
  uint32_t temp_index;               // slot in the TempStringList; 0 when not listed
  uint8_t fixed;                     // fixed-length string over its variable's storage
  uint8_t read_only;                 // data is constant program text, never written
  void* field_binding;               // link to a file record buffer; always null here
};
