#include "runtime/platform/threads.h"

#include <system_error>
#include <thread>

bool start_thread(ThreadBody body) {
  try {
    std::thread(body).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}
