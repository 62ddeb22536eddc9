#include "runtime/platform/process.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <vector>

std::string executable_path() {
  std::vector<char> buffer(4096);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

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

namespace {
std::atomic<ExitObserver> exit_observer{nullptr};
}

void set_exit_observer(ExitObserver observer) { exit_observer.store(observer); }

void process_exit(int code) {
  if (ExitObserver observer = exit_observer.load()) observer(code);
  std::fflush(nullptr);
  _exit(code);
}
