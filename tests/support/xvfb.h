#pragma once
// A private X server for tests: Xvfb picks a free display number itself and
// reports it on a pipe once it accepts connections; DISPLAY is pointed at it
// while it runs. Optionally with openbox as window manager.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

class XvfbServer {
 public:
  static bool available() { return access("/usr/bin/Xvfb", X_OK) == 0; }

  // Empty on success, otherwise why the server did not start.
  std::string start() {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const std::string fd = std::to_string(fds[1]);
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
      close(fds[0]);
      quiet_output();
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    server_ = pid;
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd p{fds[0], POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    close(fds[0]);
    if (number.empty()) {
      stop();
      return "Xvfb did not report a display number";
    }
    display_ = ":" + number;
    const char* old = std::getenv("DISPLAY");
    had_display_ = old != nullptr;
    if (had_display_) old_display_ = old;
    setenv("DISPLAY", display_.c_str(), 1);
    return {};
  }

  // Starts openbox on the server and gives it a moment to take over.
  bool start_window_manager() {
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      quiet_output();
      execl("/usr/bin/openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    window_manager_ = pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return waitpid(pid, nullptr, WNOHANG) == 0;
  }

  // Stops the server (and window manager); DISPLAY gets its old value back.
  void stop() {
    end(window_manager_);
    end(server_);
    if (!display_.empty()) {
      if (had_display_)
        setenv("DISPLAY", old_display_.c_str(), 1);
      else
        unsetenv("DISPLAY");
      display_.clear();
    }
  }

  // Ends the server without the caller's connections closing first, as a
  // crashed or killed server would.
  void kill_server() { end(server_); }

  const std::string& display() const { return display_; }
  ~XvfbServer() { stop(); }

 private:
  static void quiet_output() {
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }

  static void end(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
  }

  pid_t server_ = 0;
  pid_t window_manager_ = 0;
  std::string display_;
  std::string old_display_;
  bool had_display_ = false;
};

// Polls `ready` every 10 ms for at most `limit_ms`; true once it holds.
template <class Ready>
bool wait_until(Ready ready, int limit_ms = 5000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}
