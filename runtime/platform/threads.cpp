#include "runtime/platform/threads.h"

#include <pthread.h>

#include <system_error>
#include <thread>

bool start_thread(ThreadBody body, const char* name) {
  try {
    std::thread([body, name] {
      name_this_thread(name);
      body();
    }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void name_this_thread(const char* name) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // Longer names are refused, not cut: the name is only an aid.
  pthread_setname_np(pthread_self(), name);
#else
  (void)name;
#endif
}
