#pragma once
// What the operating system says about the lock and modifier keys, for the
// start-up key states and the control thread's lock-key sync. The null
// source (no keyboard known) reports every lock off and nothing held.
enum class LockKey { caps, num, scroll };
enum class HeldKey { scroll_lock, shift_left, shift_right, ctrl_left, ctrl_right, alt_left, alt_right };

class KeyStateSource {
 public:
  virtual ~KeyStateSource() = default;
  virtual bool lock_on(LockKey key) = 0;
  virtual bool held(HeldKey key) = 0;
};

KeyStateSource& key_state_source();
// nullptr restores the null source.
void set_key_state_source(KeyStateSource* source);
