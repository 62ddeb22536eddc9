/*
 * Keeps the current key-state source in an atomic pointer that is never null, so callers use the
 * reference unchecked.
 */
#include "runtime/core/key_state.h"

#include <atomic>

namespace {

class NullKeyState : public KeyStateSource {
 public:
  bool lock_on(LockKey) override { return false; }
  bool held(HeldKey) override { return false; }
};

NullKeyState null_source;
std::atomic<KeyStateSource*> current_source{&null_source};

}  // namespace

KeyStateSource& key_state_source() { return *current_source.load(std::memory_order_acquire); }

// The source is not owned: it must outlive any use of references already handed out.
void set_key_state_source(KeyStateSource* source) {
  current_source.store(source ? source : &null_source, std::memory_order_release);
}
