#pragma once
// String storage: descriptors, the string heap, the low-memory string area,
// temporaries and the static area. Program thread only (and start-up before
// the workers run).
#include <cstdint>

#include "runtime/strings/string_descriptor.h"

// A heap string of `length` bytes, contents unspecified; listed as temporary
// when asked.
StringDescriptor* rt_string_new(uint32_t length, bool temporary);
// A temporary read-only descriptor over the text itself; nothing is copied,
// so the text must outlive the statement.
StringDescriptor* rt_string_literal(const void* text, int32_t length);
StringDescriptor* rt_string_from_text(const char* text);
// dest takes the value of src; a temporary src is released (or handed over).
// Assigning a string to itself changes nothing and releases nothing.
StringDescriptor* rt_string_assign(StringDescriptor* dest, StringDescriptor* src);
void rt_string_free(StringDescriptor* s);
// Lists s as temporary; a string already listed stays listed once.
StringDescriptor* rt_string_make_temporary(StringDescriptor* s);
// Releases every temporary in slots `base` and above (a base below 1 counts
// as 1); returns `value`.
int64_t rt_temp_cleanup(uint32_t base, int64_t value);
StringDescriptor* rt_string_new_low_memory(uint32_t length, bool temporary);
StringDescriptor* rt_string_new_fixed(void* address, int32_t length, bool temporary);
void* rt_static_alloc(uint32_t bytes);
void rt_static_release(void* saved);

// The two shared constants made at start-up.
extern StringDescriptor* empty_string;
extern StringDescriptor* single_space;

// Current TempStringList top: what a procedure saves as its temporaries base.
uint32_t temp_count();
// The StaticArea bump pointer, for a procedure to save on entry.
void* static_next();
// The data-block top of the low-memory area, saved and restored by procedures.
uint32_t data_block_top();
void set_data_block_top(uint32_t top);

// Start-up: obtain the StaticArea, lower the data-block top by 8 and create
// empty_string and single_space. EmulatedLowMemory must be zeroed before.
void string_storage_startup();

// Tests: frees every block and puts the storage back to its state right
// after string_storage_startup (data block zeroed, constants made anew).
// Every descriptor handed out before dangles afterwards.
void string_storage_reset_for_tests();

// Read-only views for tests and diagnostics.
uint64_t string_heap_size();
uint64_t string_heap_used();
const uint8_t* string_heap_start();
uint32_t string_heap_list_count();     // slots in use, live or dead
uint32_t string_heap_list_capacity();
uint32_t string_heap_live_count();     // live heap strings
uint64_t low_memory_string_used();     // low_memory_used, a data-block offset
uint32_t low_memory_list_count();
uint32_t temp_list_capacity();
uint64_t descriptor_blocks_obtained();
void* static_base();
void* static_limit();
