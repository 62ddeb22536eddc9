/*
 * Puts threads to sleep on an atomic word and wakes them.
 */
#include "frontends/web/page_wake.h"

#include <emscripten/threading.h>

void page_wake_all(std::atomic<uint32_t>& word) {
  // Bumped before the wake, so a late sleeper's `seen` no longer matches.
  word.fetch_add(1, std::memory_order_seq_cst);
  emscripten_futex_wake(&word, 0x7fffffff);
}

void page_notify(std::atomic<int32_t>& word) { emscripten_futex_wake(&word, 0x7fffffff); }

void page_wait(std::atomic<uint32_t>& word, uint32_t seen, double ms) {
  if (ms <= 0) return;
  emscripten_futex_wait(&word, seen, ms);
}
