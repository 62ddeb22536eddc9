#pragma once
// A private X server for tests: Xvfb picks a free display number itself and
// reports it on a pipe once it accepts connections; DISPLAY is pointed at it
// while it runs. Optionally with openbox as window manager. Both die with
// the test process, however it ends (a crash, an abort, ctest's timeout).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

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

class XvfbServer {
 public:
  static bool available() { return access("/usr/bin/Xvfb", X_OK) == 0; }

  // Empty on success, otherwise why the server did not start. With
  // backing store off (-bs) the server keeps nothing of a covered window,
  // as a plain X server without a compositor: what comes back into view
  // is the window's to draw again, after an Expose. Otherwise the
  // server's default.
  std::string start(bool backing_store = true) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const std::string fd = std::to_string(fds[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
      close(fds[0]);
      die_with_parent(parent);
      quiet_output();
      // A null here ends the argument list early: the default.
      const char* no_backing_store = backing_store ? nullptr : "-bs";
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
            no_backing_store, static_cast<char*>(nullptr));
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

  // Starts openbox on the server and waits, up to 15 s, until it runs:
  // it has managed the windows already there and handles new ones. Openbox
  // names itself on the root window before that, while it is still
  // starting, and a window mapped then may be left unmanaged without the
  // focus; so the sign is the command it runs once started (--startup).
  // On a busy machine that can take seconds.
  bool start_window_manager() {
    char folder[] = "/tmp/gf-openbox-XXXXXX";
    if (mkdtemp(folder) == nullptr) return false;
    const std::string ready = std::string(folder) + "/ready";
    const std::string startup = "/usr/bin/touch " + ready;
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
      die_with_parent(parent);
      quiet_output();
      execl("/usr/bin/openbox", "openbox", "--sm-disable", "--startup", startup.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    bool gone = pid < 0;
    if (pid > 0) window_manager_ = pid;
    const bool running = !gone && wait_until(
                                      [&] {
                                        gone = waitpid(pid, nullptr, WNOHANG) == pid;
                                        return gone || access(ready.c_str(), F_OK) == 0;
                                      },
                                      15000);
    unlink(ready.c_str());
    rmdir(folder);
    if (gone) window_manager_ = 0;
    return running && !gone;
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
  // In a forked child: SIGKILL when the test process ends, so that no
  // server outlives it; a parent already gone by then ends the child now.
  static void die_with_parent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(1);
  }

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
