#include "runtime/lifecycle/float_mode.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "runtime/core/errors.h"
#include "runtime/platform/threads.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

namespace {

std::atomic<bool> precision_set{false};

// The signal arrives on the thread whose arithmetic faulted, in the middle
// of whatever it was doing: it may hold the allocator's lock or the
// message-box mutex, and the box needs both. So the handler only wakes the
// reporter through a pipe (write is safe in a handler) and keeps the
// faulting thread waiting; the reporter shows the box and ends the process.
struct FloatFaultReport {
  int pipe[2] = {-1, -1};
  std::atomic<bool> installed{false};
};
FloatFaultReport report;

void on_float_signal(int) {
  const char byte = 11;
  [[maybe_unused]] ssize_t n = write(report.pipe[1], &byte, 1);
  // Returning would run the faulting instruction again.
  for (;;) pause();
}

void float_fault_reporter() {
  char byte = 0;
  while (read(report.pipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  rt_error(11);
}

}  // namespace

void rt_set_float_precision() {
  if (precision_set.exchange(true)) return;
#if defined(__x86_64__) || defined(__i386__)
  fpu_control_t word;
  _FPU_GETCW(word);
  word = static_cast<fpu_control_t>((word & ~_FPU_EXTENDED) | _FPU_EXTENDED);
  _FPU_SETCW(word);
#endif
}

void rt_install_float_signal_handler() {
  if (report.installed.exchange(true)) return;
#if defined(__EMSCRIPTEN__)
  // WebAssembly raises no floating-point signal (and its pipes do not
  // block, so the reporter would report at once): nothing to install.
  return;
#endif
  // Without its reporter the error could not be shown safely; the process
  // is out of resources, which is a critical error of its own.
  if (pipe2(report.pipe, O_CLOEXEC) != 0 || !start_thread(float_fault_reporter, "gf-float")) {
    rt_error(257);
    return;
  }
  struct sigaction action {};
  action.sa_handler = on_float_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}
