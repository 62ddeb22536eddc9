#pragma once
// The whole of string storage as one record: the pieces each own their part
// and the rt_ string operations combine them. Program thread only.
#include "runtime/strings/descriptor_pool.h"
#include "runtime/strings/low_memory_strings.h"
#include "runtime/strings/static_area.h"
#include "runtime/strings/string_heap.h"
#include "runtime/strings/temp_strings.h"

struct StringStorage {
  DescriptorPool descriptors;
  StringHeap heap;
  LowMemoryStringArea low_memory;
  TempStringList temps;
  StaticArea statics;
  bool tables_ready = false;  // the pieces above exist
  bool started = false;       // string_storage_startup has made the shared constants
};

extern StringStorage string_storage;

// The storage, its tables made on first use so that operations work even
// before start-up has run.
StringStorage& storage();

// The area list that holds s's bytes (s is neither fixed nor read-only).
inline StringList& area_list_of(StringStorage& st, const StringDescriptor* s) {
  return s->in_low_memory ? st.low_memory.list : st.heap.list;
}
