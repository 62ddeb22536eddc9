/*
 * Handles process paths, standard descriptors and the final exit. Exit observers, the kept status
 * and the queued text gather in shared state while the program runs, and process_exit consumes
 * them in that order.
 */
#include "runtime/platform/process.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

std::string executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long path silently and adds no terminator, so a completely filled buffer may
    // be truncated and is retried at twice the size.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives an empty string.
std::string folder_of(const std::string& path) {
  auto cut = path.find_last_of('/');
  if (cut == std::string::npos) return {};
  if (cut == 0) return "/";
  return path.substr(0, cut);
}

std::string current_directory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

bool change_directory(const std::string& path) { return !path.empty() && chdir(path.c_str()) == 0; }

void prepare_standard_streams() {
  // Ascending order matters, because open takes the lowest free number.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number: this very one, since the lower ones are open.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) close(opened);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

namespace {
constexpr int max_exit_observers = 4;
std::atomic<int> orderly_exit_status{0};
std::mutex told_at_exit_mutex;
std::string told_at_exit;
std::atomic<ExitObserver> exit_observers[max_exit_observers];
std::atomic<int> exit_observer_count{0};
}  // namespace

void add_exit_observer(ExitObserver observer) {
  // The slot is claimed before it is filled, so process_exit can meet a null entry and skips it.
  const int slot = exit_observer_count.fetch_add(1);
  if (slot < max_exit_observers) exit_observers[slot].store(observer, std::memory_order_release);
}

void tell_at_exit(const std::string& line) {
  std::lock_guard<std::mutex> hold(told_at_exit_mutex);
  told_at_exit += line;
}

void set_orderly_exit_status(int code) {
  int expected = 0;
  // Succeeds only while the status is still 0: 3 followed by 5 leaves 3.
  orderly_exit_status.compare_exchange_strong(expected, code);
}

void process_exit(int code) {
  const int count = std::min(exit_observer_count.load(), max_exit_observers);
  for (int i = 0; i < count; ++i)
    if (ExitObserver observer = exit_observers[i].load(std::memory_order_acquire))
      observer(code == 0 ? orderly_exit_status.load() : code);
  // Only now: an observer may have lost output of its own (a transcript's
  // last line, written as the process ends).
  if (code == 0) code = orderly_exit_status.load();
  {
    // Taken after the observers have run, so an observer can itself call tell_at_exit without
    // deadlocking.
    std::lock_guard<std::mutex> hold(told_at_exit_mutex);
    std::fputs(told_at_exit.c_str(), stderr);
  }
  std::fflush(nullptr);
  // _exit skips the stdio flush, hence the explicit one before it.
  _exit(code);
}
