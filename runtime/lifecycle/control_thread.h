#pragma once
// The control thread: BIOS tick count, retrace flags, the frame cadence,
// lock-key sync, and the end of the process.
#include <cstdint>

void control_thread_main();

// Stores the BIOS tick count (ticks since local midnight) at 0x46C.
void update_tick_count();

// Brings the lock keys in line with what the operating system reports.
void sync_lock_keys();

// Sets `closing`, waits for the program and timer threads to acknowledge,
// and ends the process with exit code 0.
[[noreturn]] void shutdown_process();
