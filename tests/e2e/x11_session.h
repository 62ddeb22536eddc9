#pragma once
// What the real-window tests need around the program: a private X server,
// the harness running with its window, the window found by its title, a
// screenshot read back pixel by pixel, key presses and a close request.
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct XvfbOptions {
  std::string screen = "1280x1024x24";  // WIDTHxHEIGHTxDEPTH of its one screen
  // False: the server keeps no contents of covered windows at all (-bs),
  // as a plain X server without a compositor; a window that was covered
  // shows what it draws again after its Expose, and nothing else.
  bool backing_store = true;
  // openbox manages the windows (reparents, decorates, places them).
  bool window_manager = false;
};

// An Xvfb server on a free display, stopped by the destructor, with
// openbox on it when asked for.
class XvfbServer {
 public:
  explicit XvfbServer(const std::string& screen = "1280x1024x24");
  explicit XvfbServer(const XvfbOptions& options);
  ~XvfbServer();
  const std::string& display() const { return display_; }
  // The server runs, and so does its window manager when one was asked for.
  bool running() const { return pid_ > 0 && !display_.empty() && (!wants_manager_ || manager_pid_ > 0); }
  // Ends the server with `signal` while its clients are connected, as a
  // crashed or stopped X server would go, and waits until it is gone.
  void kill_server(int signal);

 private:
  void start_window_manager();
  pid_t pid_ = -1;
  pid_t manager_pid_ = -1;
  bool wants_manager_ = false;
  std::string display_;
};

// gf_harness --window SCENARIO on the given display; its standard output
// is collected as it comes.
class WindowedHarness {
 public:
  WindowedHarness(const std::string& display, const std::string& scenario);
  // Any program with its arguments (argv[0] a path), on the display.
  WindowedHarness(const std::string& display, const std::vector<std::string>& argv);
  ~WindowedHarness();
  // Waits for a line that starts with prefix; the rest of the line, or
  // nullopt-like empty result with found=false after the time limit.
  bool wait_for_line(const std::string& prefix, double seconds, std::string* rest = nullptr);
  // Waits for the process to end: its exit code, or -1 after the limit
  // (the process is then killed).
  int wait_exit(double seconds);
  std::string output();
  std::string errors();
  pid_t pid() const { return pid_; }

 private:
  void read_loop(int fd, std::string& into);
  pid_t pid_ = -1;
  std::mutex lock_;
  std::condition_variable changed_;
  std::string out_, err_;
  std::thread out_reader_, err_reader_;
  bool exited_ = false;
};

struct Screenshot {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB
  uint32_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A screenshot of the whole screen taken with xwd and parsed here; empty
// (width 0) when xwd failed or its output was not understood.
Screenshot capture_root(const std::string& display);
Screenshot parse_xwd(const std::string& bytes);

// X11 queries and requests on a connection of the test's own.
struct WindowInfo {
  unsigned long id = 0;
  int x = 0, y = 0, width = 0, height = 0;
};
// The top-level window titled `title`; id 0 when it does not (yet) exist.
WindowInfo find_window(const std::string& display, const std::string& title, double seconds);
WindowInfo window_geometry(const std::string& display, unsigned long id);
// Re-reads `window` until it is w x h, for up to 2 s; whether it got there.
bool wait_for_window_size(const std::string& display, WindowInfo& window, int w, int h);
// The window manager's close request, as a ClientMessage: works with no
// window manager running.
bool send_close_request(const std::string& display, unsigned long id);

// Another client's window over part of the screen, as a dialog or a
// terminal the player moves over the game: shown (drawn, on top of every
// other window) by the constructor, taken away by remove() or the
// destructor. Override-redirect, so that a window manager puts it exactly
// there and leaves it alone.
class CoveringWindow {
 public:
  CoveringWindow(const std::string& display, int x, int y, int width, int height, uint32_t rgb);
  ~CoveringWindow();
  // Whether it was shown within the time limit.
  bool shown() const { return shown_; }
  // Takes it away and waits until the server has done so.
  void remove();

 private:
  struct _XDisplay* dpy_ = nullptr;
  unsigned long window_ = 0;
  bool shown_ = false;
};

// Runs xdotool with the arguments on the display; its exit code.
int xdotool(const std::string& display, const std::vector<std::string>& args);
