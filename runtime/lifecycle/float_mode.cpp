#include "runtime/lifecycle/float_mode.h"

#include <atomic>
#include <csignal>

#include "runtime/core/errors.h"

#if defined(__x86_64__) || defined(__i386__)
#include <fpu_control.h>
#endif

namespace {

std::atomic<bool> precision_set{false};

void on_float_signal(int) { rt_error(11); }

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
  struct sigaction action {};
  action.sa_handler = on_float_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
}
