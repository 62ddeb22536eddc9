/*
 * Turns BASIC error numbers into messages and sorts them into two kinds: those that end the
 * process and those left pending for the program thread. Each kind has its own table, and the
 * critical one is consulted first when an error is raised. A pending error travels through
 * shared_flags, followed by a line-event request that makes the program thread look at it.
 */
#include "runtime/core/errors.h"

#include <cstdio>
#include <string>

#include "runtime/core/message_box.h"
#include "runtime/core/shared_flags.h"
#include "runtime/platform/process.h"

namespace {

struct ErrorText {
  int32_t number;
  const char* message;
};

// Keep these numbers out of the ranges in critical_table: rt_error tests those first, so a number
// in both would end the process and never become pending.
constexpr ErrorText error_table[] = {
    {1, "NEXT without FOR"}, {2, "Syntax error"}, {3, "RETURN without GOSUB"},
    {4, "Out of DATA"}, {5, "Illegal function call"}, {6, "Overflow"},
    {7, "Out of memory"}, {8, "Label not defined"}, {9, "Subscript out of range"},
    {10, "Duplicate definition"}, {12, "Illegal in direct mode"}, {13, "Type mismatch"},
    {14, "Out of string space"}, {16, "String formula too complex"}, {17, "Cannot continue"},
    {18, "Function not defined"}, {19, "No RESUME"}, {20, "RESUME without error"},
    {24, "Device timeout"}, {25, "Device fault"}, {26, "FOR without NEXT"},
    {27, "Out of paper"}, {29, "WHILE without WEND"}, {30, "WEND without WHILE"},
    {33, "Duplicate label"}, {35, "Subprogram not defined"}, {37, "Argument-count mismatch"},
    {38, "Array not defined"}, {40, "Variable required"}, {50, "FIELD overflow"},
    {51, "Internal error"}, {52, "Bad file name or number"}, {53, "File not found"},
    {54, "Bad file mode"}, {55, "File already open"}, {56, "FIELD statement active"},
    {57, "Device I/O error"}, {58, "File already exists"}, {59, "Bad record length"},
    {61, "Disk full"}, {62, "Input past end of file"}, {63, "Bad record number"},
    {64, "Bad file name"}, {67, "Too many files"}, {68, "Device unavailable"},
    {69, "Communication-buffer overflow"}, {70, "Permission denied"}, {71, "Disk not ready"},
    {72, "Disk-media error"}, {73, "Feature unavailable"}, {74, "Rename across disks"},
    {75, "Path/File access error"}, {76, "Path not found"}, {258, "Invalid handle"},
    {300, "Memory region out of range"}, {301, "Invalid size"},
    {302, "Source memory region out of range"}, {303, "Destination memory region out of range"},
    {304, "Source and destination memory regions out of range"},
    {305, "Source memory has been freed"}, {306, "Destination memory has been freed"},
    {307, "Memory already freed"}, {308, "Memory has been freed"},
    {309, "Memory not initialized"}, {310, "Source memory not initialized"},
    {311, "Destination memory not initialized"},
    {312, "Source and destination memory not initialized"},
    {313, "Source and destination memory have been freed"},
};

// An inclusive range of numbers sharing one message; a single number has first equal to last.
struct CriticalText {
  int32_t first, last;
  const char* message;
};

// Errors that end the process at once. Out-of-memory numbers 502 to 518 are
// captioned by their position, so a report tells which allocation failed.
constexpr CriticalText critical_table[] = {
    {11, 11, "Division by zero"},
    {256, 256, "Out of stack space"},
    {257, 257, "Out of memory"},
    {259, 259, "Cannot find dynamic library file"},
    {260, 261, "Sub/Function does not exist in dynamic library"},
    {262, 262, "Function unavailable in CIRRUS"},
    {263, 263, "Paths/Filename illegal in CIRRUS"},
    {270, 270, "_GL command called outside of SUB _GL's scope"},
    {271, 271, "END/SYSTEM called within SUB _GL's scope"},
    {502, 518, "Out of memory"},
};

// The result points into the static table, so it stays valid; null means the number is not
// critical.
const CriticalText* find_critical(int32_t n) {
  for (const auto& row : critical_table)
    if (n >= row.first && n <= row.last) return &row;
  return nullptr;
}

// Number 257 is #1 and 502 to 518 become #2 to #18: 502 - 500 gives "Critical Error #2". Other
// critical numbers carry no suffix, as their message tells them apart.
std::string critical_caption(int32_t n) {
  if (n == 257) return "Critical Error #1";
  if (n >= 502 && n <= 518) return "Critical Error #" + std::to_string(n - 500);
  return "Critical Error";
}

}  // namespace

// Searches error_table only, so a critical number such as 11 gets the fallback text too.
const char* error_message(int32_t n) {
  for (const auto& row : error_table)
    if (row.number == n) return row.message;
  return "Unprintable error";
}

bool is_immediate_critical(int32_t n) { return find_critical(n) != nullptr; }

void rt_error(int32_t n) {
  if (const CriticalText* critical = find_critical(n)) {
    // The result is ignored: even if shutdown keeps the box from showing, the process still ends.
    show_message_box(critical->message, critical_caption(n), box_system_modal | box_ok);
    process_exit(0);
  }
  // Zero in pending_error means no error, so storing it would lose the raise; zero and negative
  // numbers become 5, "Illegal function call".
  if (n <= 0) n = 5;
  // The exchange stores n only while pending_error is still 0. With 5 pending, rt_error(6) changes
  // nothing and requests no event, since the raise that stored 5 does that. The error must be
  // stored before the request, or the program thread could take the event and find no error.
  int32_t none = 0;
  // The first error wins; a later one, from this or another thread, is dropped.
  if (shared_flags.pending_error.compare_exchange_strong(none, n))
    request_line_event();
}
