#include "runtime/lifecycle/program_thread.h"

#include "runtime/core/shared_flags.h"
#include "runtime/platform/clock.h"

namespace {
ProgramMain program_main = nullptr;
}

void set_program_main(ProgramMain main) { program_main = main; }

void program_thread_main() {
  if (program_main) program_main();
  // A program that runs off its end stops as if by a stop request.
  shared_flags.stop_requested.store(1, std::memory_order_release);
  park_program_thread();
}

void park_program_thread() {
  shared_flags.thread_acks.fetch_or(ack_program_thread, std::memory_order_acq_rel);
  while (!shared_flags.closing.load(std::memory_order_acquire)) sleep_ms(16);
  for (;;) sleep_ms(16);
}
