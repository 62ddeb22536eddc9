/*
 * Moves keys through a wrapping ring in shared memory, where a put stores only the tail and a take
 * only the head, so the two sides need no lock.
 */
#include "runtime/keyboard/key_buffer.h"

#include "runtime/core/low_memory.h"

namespace {

uint8_t head() { return peek_shared(mem::key_buffer_head); }
uint8_t tail() { return peek_shared(mem::key_buffer_tail); }

}  // namespace

bool key_buffer_put(uint8_t character, uint8_t scan) {
  const uint8_t slot = tail();
  const uint8_t next = key_buffer_advance(slot);
  // Full once the tail's successor is the head: tail 60 wraps to 30, so with head 30 the new key
  // is dropped.
  if (next == head()) return false;
  poke_shared(mem::key_buffer_base + slot, character);
  poke_shared(mem::key_buffer_base + slot + 1, scan);
  // Publishing the tail last (a release store) hands the filled slot over.
  poke_shared(mem::key_buffer_tail, next);
  return true;
}

bool key_buffer_take(KeyPair& pair) {
  const uint8_t slot = head();
  if (slot == tail()) return false;
  pair.character = peek_shared(mem::key_buffer_base + slot);
  pair.scan = peek_shared(mem::key_buffer_base + slot + 1);
  // The head moves only after both bytes are read, since a put may refill the slot from then on.
  poke_shared(mem::key_buffer_head, key_buffer_advance(slot));
  return true;
}

int key_buffer_count() {
  const int used = tail() - head();
  // Head 58 and tail 32 give -26, plus 32 is 6, so 3 keys wait.
  return (used < 0 ? used + (key_buffer_end - key_buffer_first) : used) / 2;
}
