#pragma once
// A record field that the program thread writes while frame production
// reads it on the control thread (the cursor of the display page). Every
// access is a relaxed atomic of the field's own size: a frame sees the old
// or the new value, never a torn one, and the next frame catches up. The
// wrapper holds a plain T, so records stay trivially copyable and can be
// zero-filled.
#include <atomic>

template <class T>
class SharedField {
 public:
  SharedField() = default;
  SharedField(T value) : value_(value) {}  // NOLINT: used like the plain field

  operator T() const { return ref().load(std::memory_order_relaxed); }
  SharedField& operator=(T value) {
    ref().store(value, std::memory_order_relaxed);
    return *this;
  }
  // One thread writes these fields, so read-then-write is enough.
  SharedField& operator+=(T step) { return *this = static_cast<T>(*this + step); }
  SharedField& operator-=(T step) { return *this = static_cast<T>(*this - step); }
  SharedField& operator++() { return *this += 1; }
  SharedField& operator--() { return *this -= 1; }
  T operator++(int) {
    T old = *this;
    ++*this;
    return old;
  }
  T operator--(int) {
    T old = *this;
    --*this;
    return old;
  }

 private:
  std::atomic_ref<T> ref() const { return std::atomic_ref<T>(const_cast<T&>(value_)); }
  T value_;
};
