/*
 * Runs X11 end-to-end tests from outside the tested program: a private Xvfb server, optionally
 * with Openbox, the harness as a child process, and helpers that find, cover, close, drive and
 * photograph windows. A started server yields the display name that the other calls take, so it
 * comes first and has to outlive them. Child processes start through spawn and end either by
 * themselves or by a kill once a time limit passes. The harness's output reaches the test through
 * two reader threads that share one lock and condition variable. Screenshots travel from xwd
 * through a pipe into parse_xwd, which turns them into 0xRRGGBB pixels.
 */
#include "tests/e2e/x11_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifndef GF_HARNESS_PATH
#error "GF_HARNESS_PATH must name the harness"
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Bounds of the helpers' own waits: an X server's start, xdotool, xwd and a
// server's end. Generous for a busy machine; a stuck helper is killed then.
constexpr double server_start_limit = 15;
constexpr double helper_limit = 10;
constexpr double server_end_limit = 5;

// Measured on a steady clock, so a change of the system time can neither stretch nor cut short a
// wait.
double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Returns the child's pid, or -1 when fork fails. A program that can't be executed shows up only
// later, as exit status 127. A negative out_fd or err_fd leaves that stream as inherited, and an
// empty display leaves DISPLAY untouched.
pid_t spawn(const std::vector<std::string>& args, const std::string& display, int out_fd, int err_fd,
            int keep_fd = -1) {
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  // Child: its own process group, so that a stuck child can be killed
  // with everything it started; and killed if the test process dies first,
  // so that no server or program outlives a crashed or timed-out test.
  setpgid(0, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the parent died before prctl took effect, no death signal will come; the changed parent pid
  // reveals that case.
  if (getppid() != parent) _exit(127);
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (out_fd >= 0) dup2(out_fd, 1);
  if (err_fd >= 0) dup2(err_fd, 2);
  // Inherited pipe ends must not stay open here: a stray write end would keep a reader in the test
  // from ever seeing end of file. keep_fd is the exception for a descriptor the program is told
  // about by number.
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != keep_fd) close(fd);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execvp(argv[0], argv.data());
  _exit(127);
}

// Closes the connection at the end of the scope. dpy is null when the display can't be opened, so
// users test it first. Copying an object would close the same connection twice.
struct DisplayConnection {
  explicit DisplayConnection(const std::string& name) : dpy(XOpenDisplay(name.c_str())) {}
  ~DisplayConnection() {
    if (dpy) XCloseDisplay(dpy);
  }
  Display* dpy;
};

// The caller makes sure that at + 3 lies inside b. The cast to uint8_t comes first because a plain
// char may be signed, and a byte such as 0x80 would otherwise spread ones into the higher bits.
uint32_t read_be32(const std::string& b, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3]));
}

// Counts the zero bits below the mask's lowest set bit: 0xff0000 gives 16, 0xff gives 0. A zero
// mask also gives 0 instead of looping forever.
int shift_of(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) mask >>= 1, ++s;
  return s;
}

// Waits up to `seconds` for a spawned child to end; past that its whole
// process group is killed. The exit status, as waitpid gives it, or -1
// when the child had to be killed.
int wait_or_kill(pid_t pid, double seconds) {
  const auto start = Clock::now();
  int status = 0;
  // The child is checked before the clock, so with a limit of 0 one that has already ended still
  // yields its real status, and one still running is killed at once.
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (since(start) >= seconds) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    usleep(2000);
  }
  return status;
}

// Reads `fd` to its end, for at most `seconds`; false when time ran out.
bool read_all(int fd, std::string& into, double seconds) {
  const auto start = Clock::now();
  char buffer[65536];
  for (;;) {
    const double left = seconds - since(start);
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    // The added millisecond keeps a remainder such as 0.0004 s from becoming a zero timeout and a
    // busy loop. A timeout or interrupted poll goes back to the top, where the remaining time
    // decides.
    if (poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;
    into.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

// --- Xvfb -------------------------------------------------------------------

XvfbServer::XvfbServer(const std::string& screen) : XvfbServer(XvfbOptions{screen, true, false}) {}

XvfbServer::XvfbServer(const XvfbOptions& options) : wants_manager_(options.window_manager) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string fd_text = std::to_string(fds[1]);
  const int null_fd = open("/dev/null", O_WRONLY);
  // With -displayfd the server picks a free display itself and reports it. -noreset keeps it from
  // resetting when its last client leaves, which happens often as the helpers here connect and
  // disconnect per call.
  std::vector<std::string> args{"Xvfb", "-displayfd", fd_text, "-screen", "0", options.screen, "-nolisten", "tcp",
                                "-noreset"};
  if (!options.backing_store) args.push_back("-bs");
  pid_ = spawn(args, "", null_fd, null_fd, fds[1]);
  close(null_fd);
  // With the parent's write end closed, a server that dies early produces end of file, and the
  // loop below stops at once instead of using up the whole limit.
  close(fds[1]);
  // Xvfb writes the display number once it accepts connections; a server
  // that has not done so in time is not waited for any longer.
  std::string number;
  bool reported = false;
  const auto start = Clock::now();
  while (!reported && since(start) < server_start_limit) {
    pollfd p{fds[0], POLLIN, 0};
    // Polling in steps of 100 ms lets the loop check its time limit even when nothing arrives. The
    // number is then read bytewise up to the newline: "99\n" becomes display ":99".
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    if (read(fds[0], &c, 1) != 1) break;
    reported = c == '\n';
    if (!reported) number += c;
  }
  close(fds[0]);
  if (!reported || number.empty()) {
    kill_server(SIGKILL);
    return;
  }
  display_ = ":" + number;
  if (wants_manager_) start_window_manager();
}

// Openbox names itself on the root window while it is still starting, and
// a window mapped then may be left unmanaged; the sign that it manages new
// windows is the command it runs once started (--startup).
void XvfbServer::start_window_manager() {
  char folder[] = "/tmp/gf-e2e-openbox-XXXXXX";
  if (mkdtemp(folder) == nullptr) return;
  const std::string ready = std::string(folder) + "/ready";
  const int null_fd = open("/dev/null", O_WRONLY);
  const pid_t pid =
      spawn({"openbox", "--sm-disable", "--startup", "/usr/bin/touch " + ready}, display_, null_fd, null_fd);
  close(null_fd);
  // A failed fork counts as gone, so the kill of -pid below is never reached with a pid of -1.
  bool started = false, gone = pid <= 0;
  const auto start = Clock::now();
  while (!started && !gone && since(start) < server_start_limit) {
    usleep(10000);
    // This call also reaps the child if it has ended, after which its pid may be reused; hence the
    // kill below is skipped once gone is set.
    gone = waitpid(pid, nullptr, WNOHANG) == pid;
    started = access(ready.c_str(), F_OK) == 0;
  }
  // The marker goes first, as rmdir removes only an empty folder. If it was never created, unlink
  // simply fails.
  unlink(ready.c_str());
  rmdir(folder);
  if (started && !gone) {
    manager_pid_ = pid;
  } else if (!gone) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

XvfbServer::~XvfbServer() {
  // The window manager first, so that it does not see its server go.
  if (manager_pid_ > 0) {
    kill(manager_pid_, SIGTERM);
    wait_or_kill(manager_pid_, server_end_limit);
    manager_pid_ = -1;
  }
  kill_server(SIGTERM);
}

// SIGTERM gives the server a chance to clean up, and wait_or_kill turns to SIGKILL after
// server_end_limit. Resetting pid_ makes a second call do nothing.
void XvfbServer::kill_server(int signal) {
  if (pid_ <= 0) return;
  kill(pid_, signal);
  wait_or_kill(pid_, server_end_limit);
  pid_ = -1;
}

// --- the harness ---------------------------------------------------------------

WindowedHarness::WindowedHarness(const std::string& display, const std::string& scenario)
    : WindowedHarness(display, std::vector<std::string>{GF_HARNESS_PATH, "--window", scenario}) {}

WindowedHarness::WindowedHarness(const std::string& display, const std::vector<std::string>& argv) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return;
  pid_ = spawn(argv, display, out[1], err[1]);
  // Only the child may hold the write ends from here on; otherwise the readers would never reach
  // end of file and the destructor's joins would hang.
  close(out[1]);
  close(err[1]);
  // The descriptor is captured by value because the array ends with the constructor. The thread
  // owns it from now on, and read_loop closes it.
  out_reader_ = std::thread([this, fd = out[0]] { read_loop(fd, out_); });
  err_reader_ = std::thread([this, fd = err[0]] { read_loop(fd, err_); });
}

// The process has to end before the joins, since the readers stop only when its pipes close. A
// limit of 0 kills a harness that is still running. The joins also keep the threads from using the
// object's members after it is gone.
WindowedHarness::~WindowedHarness() {
  if (pid_ > 0 && wait_exit(0) == -1) {
  }
  if (out_reader_.joinable()) out_reader_.join();
  if (err_reader_.joinable()) err_reader_.join();
}

void WindowedHarness::read_loop(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    // The blocking read happens without the lock, so wait_for_line and output can work while the
    // harness is silent.
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    std::lock_guard<std::mutex> hold(lock_);
    into.append(buffer, static_cast<size_t>(n));
    changed_.notify_all();
  }
  close(fd);
}

// Searches all output from its beginning on every pass, so a line printed before the call is found
// too, and repeating a prefix finds the same first line again. For prefix "size " and line "size
// 640x480", rest becomes "640x480".
bool WindowedHarness::wait_for_line(const std::string& prefix, double seconds, std::string* rest) {
  std::unique_lock<std::mutex> hold(lock_);
  const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    size_t start = 0;
    while (start < out_.size()) {
      const size_t end = out_.find('\n', start);
      // A line without its newline yet is not matched, as its rest could still be cut off.
      if (end == std::string::npos) break;
      if (out_.compare(start, prefix.size(), prefix) == 0) {
        if (rest) *rest = out_.substr(start + prefix.size(), end - start - prefix.size());
        return true;
      }
      start = end + 1;
    }
    if (changed_.wait_until(hold, deadline) == std::cv_status::timeout) return false;
  }
}

// Gives the exit code once: the child is reaped here and pid_ cleared, so later calls return -1. A
// death by signal or a kill at the time limit gives -1 as well.
int WindowedHarness::wait_exit(double seconds) {
  if (pid_ <= 0) return -1;
  const auto start = Clock::now();
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (since(start) >= seconds) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    usleep(1000);
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Returns a copy taken under the lock, because the reader thread may append at any moment; it
// holds what has been read so far.
std::string WindowedHarness::output() {
  std::lock_guard<std::mutex> hold(lock_);
  return out_;
}

std::string WindowedHarness::errors() {
  std::lock_guard<std::mutex> hold(lock_);
  return err_;
}

// --- screenshots ---------------------------------------------------------------

Screenshot parse_xwd(const std::string& b) {
  // Returned with no pixels for input that is too short, of another format or truncated.
  Screenshot shot;
  if (b.size() < 100) return shot;
  const uint32_t header_size = read_be32(b, 0);
  const uint32_t version = read_be32(b, 4);
  const uint32_t format = read_be32(b, 8);  // 2: ZPixmap
  const uint32_t width = read_be32(b, 16), height = read_be32(b, 20);
  const uint32_t byte_order = read_be32(b, 28);  // 0: least significant byte first
  const uint32_t bits_per_pixel = read_be32(b, 44);
  const uint32_t bytes_per_line = read_be32(b, 48);
  const uint32_t red_mask = read_be32(b, 56), green_mask = read_be32(b, 60), blue_mask = read_be32(b, 64);
  const uint32_t ncolors = read_be32(b, 76);
  if (version != 7 || format != 2 || (bits_per_pixel != 24 && bits_per_pixel != 32) || width == 0) return shot;
  // Pixels of 24 bits are packed in 3 bytes; rows may still be padded.
  const uint32_t stride = bits_per_pixel / 8;
  if (bytes_per_line < width * stride) return shot;
  // The pixels follow the header and a colour table of 12 bytes per entry; header_size is taken
  // from the dump because it includes the window name, whose length varies.
  const size_t data = header_size + static_cast<size_t>(ncolors) * 12;
  if (b.size() < data + static_cast<size_t>(bytes_per_line) * height) return shot;
  shot.width = static_cast<int32_t>(width);
  shot.height = static_cast<int32_t>(height);
  shot.pixels.resize(static_cast<size_t>(width) * height);
  const int rs = shift_of(red_mask), gs = shift_of(green_mask), bs = shift_of(blue_mask);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Rows advance by bytes_per_line, not width * stride: 3 pixels of 24 bits need 9 bytes but
      // may occupy 12.
      const size_t at = data + static_cast<size_t>(y) * bytes_per_line + x * stride;
      uint32_t v = 0;
      for (uint32_t i = 0; i < stride; ++i) {
        const uint32_t byte = static_cast<uint8_t>(b[at + i]);
        // Bytes 11 22 33 in hex with stride 3 give 0x332211 when the least significant comes
        // first, and 0x112233 otherwise.
        v |= byte_order == 0 ? byte << (8 * i) : byte << (8 * (stride - 1 - i));
      }
      // Each channel is moved down but not scaled, so the masks are expected to be 8 bits wide.
      const uint32_t r = (v & red_mask) >> rs, g = (v & green_mask) >> gs, bl = (v & blue_mask) >> bs;
      shot.pixels[static_cast<size_t>(y) * width + x] = r << 16 | g << 8 | bl;
    }
  }
  return shot;
}

Screenshot capture_root(const std::string& display) {
  int out[2];
  // O_CLOEXEC doesn't cost xwd its output: dup2 in spawn makes a descriptor 1 without that flag.
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = spawn({"xwd", "-root", "-silent"}, display, out[1], -1);
  close(out[1]);
  std::string bytes;
  // The pipe is drained before waiting for the exit; an image larger than the pipe's buffer would
  // otherwise block xwd in its write and the test in its wait.
  const bool whole = pid > 0 && read_all(out[0], bytes, helper_limit);
  close(out[0]);
  const int status = pid > 0 ? wait_or_kill(pid, whole ? helper_limit : 0) : -1;
  // A partial image is dropped, so parse_xwd sees empty input and returns an empty screenshot.
  if (!whole) bytes.clear();
  if (std::getenv("GF_E2E_DEBUG")) {
    std::fprintf(stderr, "xwd: %zu bytes, status %d\n", bytes.size(), status);
    if (FILE* f = std::fopen("/tmp/gf_e2e_last.xwd", "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  return parse_xwd(bytes);
}

// --- X11 -------------------------------------------------------------------------

WindowInfo window_geometry(const std::string& display, unsigned long id) {
  WindowInfo info;
  DisplayConnection c(display);
  if (!c.dpy) return info;
  XWindowAttributes a;
  Window child;
  // Under a window manager the window sits inside its frame: where it is
  // on the screen is what a screenshot needs.
  if (XGetWindowAttributes(c.dpy, id, &a) &&
      XTranslateCoordinates(c.dpy, id, DefaultRootWindow(c.dpy), 0, 0, &info.x, &info.y, &child)) {
    info.id = id;
    info.width = a.width, info.height = a.height;
  }
  return info;
}

// Tries 100 times with 20 ms pauses, about two seconds plus the queries. window is overwritten on
// each try and so holds the last measurement even when the result is false.
bool wait_for_window_size(const std::string& display, WindowInfo& window, int w, int h) {
  for (int i = 0; i < 100; ++i) {
    window = window_geometry(display, window.id);
    if (window.width == w && window.height == h) return true;
    usleep(20000);
  }
  return false;
}

namespace {

// The viewable window titled `title` among `parent`'s descendants (a window
// manager puts the program's window inside a frame of its own); 0 if none.
unsigned long find_titled(Display* dpy, Window parent, const std::string& title) {
  // Searches depth first and stops at the first hit. A child with the right title that isn't
  // viewable is not accepted, but its own descendants are still searched.
  Window root, up, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(dpy, parent, &root, &up, &children, &count)) return 0;
  unsigned long found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    char* name = nullptr;
    const bool match = XFetchName(dpy, children[i], &name) && name && title == name;
    if (name) XFree(name);
    XWindowAttributes a;
    if (match && XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
      found = children[i];
    else
      found = find_titled(dpy, children[i], title);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace

WindowInfo find_window(const std::string& display, const std::string& title, double seconds) {
  const auto start = Clock::now();
  // The search runs at least once, even for a limit of 0. Its connection is closed before
  // window_geometry opens another.
  do {
    unsigned long id = 0;
    {
      DisplayConnection c(display);
      if (c.dpy) id = find_titled(c.dpy, DefaultRootWindow(c.dpy), title);
    }
    if (id != 0) return window_geometry(display, id);
    usleep(20000);
  } while (since(start) < seconds);
  return {};
}

// Asks the program to close its window, as a window manager's close button does, so its own
// shutdown path runs. True means that the event was sent, not that the program obeyed.
bool send_close_request(const std::string& display, unsigned long id) {
  DisplayConnection c(display);
  if (!c.dpy) return false;
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = id;
  e.xclient.message_type = XInternAtom(c.dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(c.dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  const Status sent = XSendEvent(c.dpy, id, False, NoEventMask, &e);
  // Waits until the server has processed the request before the connection closes.
  XSync(c.dpy, False);
  return sent != 0;
}

CoveringWindow::CoveringWindow(const std::string& display, int x, int y, int width, int height, uint32_t rgb)
    : dpy_(XOpenDisplay(display.c_str())) {
  if (!dpy_) return;
  XSetWindowAttributes a{};
  // Keeps a window manager from framing, moving or resizing the cover, so it lies exactly at the
  // given rectangle.
  a.override_redirect = True;
  a.background_pixel = rgb;  // a TrueColor screen of depth 24
  window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                          CWOverrideRedirect | CWBackPixel, &a);
  // Selected before mapping, or the first Expose could be missed and the wait below would run to
  // its limit.
  XSelectInput(dpy_, window_, ExposureMask);
  XMapRaised(dpy_, window_);
  XFlush(dpy_);
  // The server paints the background before it sends the first Expose.
  const auto start = Clock::now();
  while (!shown_ && since(start) < helper_limit) {
    XEvent e;
    // XNextEvent blocks on an empty queue, so it is called only when XPending reports an event;
    // this keeps the time limit effective.
    while (!shown_ && XPending(dpy_)) {
      XNextEvent(dpy_, &e);
      shown_ = e.type == Expose;
    }
    if (!shown_) usleep(2000);
  }
}

CoveringWindow::~CoveringWindow() {
  remove();
  if (dpy_) XCloseDisplay(dpy_);
}

void CoveringWindow::remove() {
  if (!dpy_ || window_ == 0) return;
  XDestroyWindow(dpy_, window_);
  // The server has destroyed the window by the time this returns, so a following screenshot can't
  // still contain it.
  XSync(dpy_, False);
  window_ = 0;
}

// Returns the tool's exit code, 127 if it couldn't be executed, or -1 if fork failed, a signal
// ended it or it ran past helper_limit.
int xdotool(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const int null_fd = open("/dev/null", O_WRONLY);
  const pid_t pid = spawn(argv, display, null_fd, null_fd);
  close(null_fd);
  if (pid < 0) return -1;
  const int status = wait_or_kill(pid, helper_limit);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
