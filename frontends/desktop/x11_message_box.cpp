/*
 * Shows a modal message box drawn with plain Xlib calls and returns the button the user chose.
 * Each call to show opens a connection of its own, lets a Dialog lay out and map its window, then
 * runs that dialog's event loop on the calling thread until there is an answer, a shutdown or a
 * lost connection. Inside the loop box_failed also means "no answer yet", so the event handlers
 * return it to keep waiting. When no display can be opened, the question goes to the terminal
 * unless the X server is already known to be lost.
 */
#include "frontends/desktop/x11_message_box.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "frontends/desktop/x11_connection.h"
#include "runtime/core/shared_flags.h"
#include "runtime/keyboard/key_codes.h"
#include "runtime/keyboard/key_intake.h"

namespace {

constexpr int margin = 16;
constexpr int gap = 10;
constexpr int button_min_width = 72;
// Nothing on the X connection announces a shutdown, so the event loop wakes at least this often to
// look for one.
constexpr int poll_slice_ms = 25;

// The position is in window coordinates and stays zero until Dialog::create lays the buttons out.
// The right and bottom edges are exclusive: x 33 with width 72 covers 33 to 104.
struct Button {
  const char* label;
  int result;
  int x = 0, y = 0, width = 0, height = 0;
  bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

std::vector<std::string> split_lines(const std::string& text) {
  // Starting with one empty line means empty text still yields a line, so the box keeps its
  // height. "a\r\nb\n" gives "a", "b" and a last empty line.
  std::vector<std::string> lines(1);
  for (char c : text) {
    if (c == '\n')
      lines.emplace_back();
    else if (c != '\r')
      lines.back() += c;
  }
  return lines;
}

// Captions are single bytes in Latin-1, as WM_NAME wants them;
// _NET_WM_NAME wants UTF-8.
std::string latin1_to_utf8(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Every Latin-1 byte from 0x80 up fits in two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The connection is borrowed: the caller closes it, and only after this object is destroyed,
// because the destructor still sends requests. Call create only when ok() is true, and run only
// after create.
class Dialog {
 public:
  Dialog(Display* display, const std::string& text, unsigned style) : d_(display), lines_(split_lines(text)) {
    screen_ = DefaultScreen(d_);
    font_ = XLoadQueryFont(d_, "fixed");
    if (font_ == nullptr) {
      // The server's default font needs no loading.
      font_ = XQueryFont(d_, XGContextFromGC(DefaultGC(d_, screen_)));
      font_loaded_ = false;
    }
    if (style & box_yes_no) {
      buttons_ = {{"Yes", button_yes}, {"No", button_no}};
      // The answer for Escape and for closing the window; key() also tells a Yes/No box from an OK
      // box by it.
      cancel_ = button_no;
    } else {
      buttons_ = {{"OK", button_ok}};
      cancel_ = button_ok;
    }
  }

  ~Dialog() {
    // A lost connection takes the window and the rest with it.
    if (x11_connection_broken(d_)) return;
    if (gc_ != nullptr) XFreeGC(d_, gc_);
    if (window_ != None) XDestroyWindow(d_, window_);
    if (font_ != nullptr) {
      // XFreeFont would also unload the font on the server, which is right only for one this box
      // loaded itself.
      if (font_loaded_)
        XFreeFont(d_, font_);
      else
        XFreeFontInfo(nullptr, font_, 1);
    }
    // Waits for the server to work through the requests above, so that any error they cause
    // arrives while the connection still has its guard.
    XSync(d_, False);
  }

  bool ok() const { return font_ != nullptr; }

  // Sizes the window from its text and buttons, then sets all properties before mapping it. With a
  // line height of 15, one short line and Yes/No, the buttons take 72 + 10 + 72 = 154, the width
  // stays 220 and the buttons start at x 33 and 115; the height is 16 + 15 + 16 + 25 + 16 = 88.
  void create(const std::string& caption, unsigned style, Window parent) {
    line_height_ = font_->ascent + font_->descent + 2;
    int width = 220, buttons_width = 0;
    for (const std::string& line : lines_) width = std::max(width, text_width(line) + 2 * margin);
    for (Button& b : buttons_) {
      b.width = std::max(button_min_width, text_width(b.label) + 24);
      b.height = line_height_ + 10;
      buttons_width += b.width + (buttons_width ? gap : 0);
    }
    width = std::max(width, buttons_width + 2 * margin);
    const int height = margin + static_cast<int>(lines_.size()) * line_height_ + margin + buttons_[0].height + margin;
    int x = (width - buttons_width) / 2;
    for (Button& b : buttons_) {
      b.x = x;
      b.y = height - margin - b.height;
      x += b.width + gap;
    }

    background_ = colour(0xEEEEEE, WhitePixel(d_, screen_));
    face_ = colour(0xD8D8D8, WhitePixel(d_, screen_));
    const Window root = RootWindow(d_, screen_);
    window_ = XCreateSimpleWindow(d_, root, (DisplayWidth(d_, screen_) - width) / 2,
                                  (DisplayHeight(d_, screen_) - height) / 2, width, height, 1,
                                  BlackPixel(d_, screen_), background_);
    // Selected before the window is mapped, or the first Expose and MapNotify could be missed and
    // the box stay blank or without the keyboard.
    XSelectInput(d_, window_, ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
    gc_ = XCreateGC(d_, window_, 0, nullptr);
    XSetFont(d_, gc_, font_->fid);

    XStoreName(d_, window_, caption.c_str());
    const std::string utf8 = latin1_to_utf8(caption);
    XChangeProperty(d_, window_, atom("_NET_WM_NAME"), atom("UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.data()), static_cast<int>(utf8.size()));
    Atom type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
    // For format 32 Xlib reads an array of longs, also where long has 64 bits, so an Atom can be
    // passed as it is.
    XChangeProperty(d_, window_, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&type), 1);
    std::vector<Atom> states;
    if (style & box_system_modal) states.push_back(atom("_NET_WM_STATE_ABOVE"));
    if (parent != None) {
      XSetTransientForHint(d_, window_, parent);
      states.push_back(atom("_NET_WM_STATE_MODAL"));
    }
    if (!states.empty())
      XChangeProperty(d_, window_, atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(states.data()), static_cast<int>(states.size()));
    // With this protocol registered the window manager's close button arrives as a ClientMessage,
    // which handle() turns into cancel_, instead of the connection being cut.
    delete_window_ = atom("WM_DELETE_WINDOW");
    XSetWMProtocols(d_, window_, &delete_window_, 1);

    XSizeHints size{};
    // Equal minimum and maximum ask for a fixed size, since the layout is computed only once.
    size.flags = PPosition | PMinSize | PMaxSize;
    size.min_width = size.max_width = width;
    size.min_height = size.max_height = height;
    XSetWMNormalHints(d_, window_, &size);
    XWMHints hints{};
    hints.flags = InputHint | StateHint;
    hints.input = True;
    hints.initial_state = NormalState;
    XSetWMHints(d_, window_, &hints);

    // Read before the box is mapped; afterwards the answer could be the box itself.
    int revert = 0;
    XGetInputFocus(d_, &focus_before_, &revert);
    XMapRaised(d_, window_);
  }

  // The chosen button, or box_failed when the program is asked to end or
  // the connection is lost.
  int run() {
    pollfd fd{ConnectionNumber(d_), POLLIN, 0};
    int result = box_failed;
    while (result == box_failed) {
      if (shutdown_under_way() || x11_connection_broken(d_)) return box_failed;
      // XPending sends buffered requests and counts events Xlib has already read. Polling without
      // asking it first could sleep on the socket while an event waits in the queue.
      if (XPending(d_) == 0) {
        poll(&fd, 1, poll_slice_ms);
        continue;
      }
      XEvent event;
      XNextEvent(d_, &event);
      result = handle(event);
    }
    // Must come before the destructor destroys the window, while the server can still name it as
    // the focus holder.
    give_focus_back();
    return result;
  }

 private:
  int handle(XEvent& event) {
    switch (event.type) {
      case Expose:
        if (event.xexpose.count == 0) draw();
        return box_failed;
      case MapNotify:
        // With no window manager nobody else gives the box the keyboard.
        XSetInputFocus(d_, window_, RevertToParent, CurrentTime);
        return box_failed;
      case ClientMessage:
        if (static_cast<Atom>(event.xclient.data.l[0]) == delete_window_) return cancel_;
        return box_failed;
      case KeyPress:
        return key(event.xkey);
      case ButtonPress:
        if (event.xbutton.button == Button1) {
          // A press only arms a button and moves the focus to it; the answer comes on release.
          pressed_ = hit(event.xbutton.x, event.xbutton.y);
          if (pressed_ >= 0) focus_ = pressed_;
          draw();
        }
        return box_failed;
      case ButtonRelease:
        if (event.xbutton.button == Button1) {
          const int released = hit(event.xbutton.x, event.xbutton.y);
          const int pressed = pressed_;
          pressed_ = -1;
          draw();
          // Dragging off the button before letting go cancels the click. Both values are -1 when
          // press and release miss the buttons, hence the test for released >= 0.
          if (released >= 0 && released == pressed) return buttons_[released].result;
        }
        return box_failed;
      default:
        return box_failed;
    }
  }

  int key(XKeyEvent& event) {
    KeySym sym = NoSymbol;
    char text[8];
    XLookupString(&event, text, sizeof text, &sym, nullptr);
    const int count = static_cast<int>(buttons_.size());
    const bool yes_no = cancel_ == button_no;
    switch (sym) {
      case XK_y: case XK_Y: return yes_no ? button_yes : box_failed;
      case XK_n: case XK_N: return yes_no ? button_no : box_failed;
      case XK_Return: case XK_KP_Enter: case XK_space: return buttons_[focus_].result;
      case XK_Escape: return cancel_;
      // The box holds the keyboard, so the key watcher on the game window
      // never sees this Ctrl+Break; it goes to key intake from here, and the
      // box ends as failed once the shutdown it asks for begins.
      case XK_Break:
        // The method named key does not hide key:: here, because lookup before :: ignores
        // functions.
        key_down(key::break_key);
        key_up(key::break_key);
        return box_failed;
      case XK_Tab: case XK_Right: focus_ = (focus_ + 1) % count; break;
      // Adding count - 1 steps back without going negative: with two buttons, 0 becomes 1. A lone
      // OK button stays at 0.
      case XK_ISO_Left_Tab: case XK_Left: focus_ = (focus_ + count - 1) % count; break;
      default: return box_failed;
    }
    draw();
    return box_failed;
  }

  void draw() {
    XClearWindow(d_, window_);
    XSetForeground(d_, gc_, BlackPixel(d_, screen_));
    // XDrawString takes the baseline, so the first line starts one ascent below the margin.
    int y = margin + font_->ascent;
    for (const std::string& line : lines_) {
      XDrawString(d_, window_, gc_, margin, y, line.data(), static_cast<int>(line.size()));
      y += line_height_;
    }
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
      const Button& b = buttons_[i];
      const int shift = i == pressed_ ? 1 : 0;
      XSetForeground(d_, gc_, face_);
      XFillRectangle(d_, window_, gc_, b.x, b.y, b.width, b.height);
      XSetForeground(d_, gc_, BlackPixel(d_, screen_));
      // XDrawRectangle's outline reaches one pixel beyond the given width and height, so 1 is
      // taken off to stay on the filled face. The focus frame below takes off 5 to sit two pixels
      // inside on every side.
      XDrawRectangle(d_, window_, gc_, b.x, b.y, b.width - 1, b.height - 1);
      if (i == focus_) XDrawRectangle(d_, window_, gc_, b.x + 2, b.y + 2, b.width - 5, b.height - 5);
      const int len = static_cast<int>(std::char_traits<char>::length(b.label));
      // Centres the label by its baseline: height 25, ascent 11 and descent 2 give 17, which
      // leaves 6 pixels above and below. A pressed button's label moves one pixel right and down.
      XDrawString(d_, window_, gc_, b.x + (b.width - text_width(b.label)) / 2 + shift,
                  b.y + (b.height + font_->ascent - font_->descent) / 2 + shift, b.label, len);
    }
    XFlush(d_);
  }

  // Hands the keyboard back to whoever had it, if the box still holds it.
  void give_focus_back() {
    Window now = None;
    int revert = 0;
    XGetInputFocus(d_, &now, &revert);
    if (now == window_ && focus_before_ != None) XSetInputFocus(d_, focus_before_, RevertToPointerRoot, CurrentTime);
  }

  int hit(int x, int y) const {
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i)
      if (buttons_[i].contains(x, y)) return i;
    return -1;
  }

  int text_width(const std::string& s) const { return XTextWidth(font_, s.data(), static_cast<int>(s.size())); }
  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

  unsigned long colour(unsigned rgb, unsigned long fallback) {
    XColor c{};
    // Multiplying by 257 repeats the byte to fill X's 16-bit channel: 0xD8 becomes 0xD8D8, and
    // 0xFF becomes 0xFFFF.
    c.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
    c.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
    c.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
    return XAllocColor(d_, DefaultColormap(d_, screen_), &c) ? c.pixel : fallback;
  }

  Display* d_;
  int screen_ = 0;
  std::vector<std::string> lines_;
  std::vector<Button> buttons_;
  int cancel_ = button_ok;
  XFontStruct* font_ = nullptr;
  bool font_loaded_ = true;
  int line_height_ = 0;
  Window window_ = None;
  GC gc_ = nullptr;
  Atom delete_window_ = None;
  Window focus_before_ = None;
  unsigned long background_ = 0, face_ = 0;
  // Index into buttons_ that Enter and Space choose; it starts on Yes or OK.
  int focus_ = 0;
  // Index of the button held down by the mouse, -1 for none.
  int pressed_ = -1;
};

}  // namespace

int X11MessageBox::show(const std::string& text, const std::string& caption, unsigned style) {
  Display* display = open_x11_connection();
  // Once the server is gone the shutdown is on its way and no answer
  // matters; the terminal would only get pages of text, or hold this
  // thread waiting for a reply.
  if (display == nullptr) return x11_display_lost() ? box_failed : terminal_.show(text, caption, style);
  int result = box_failed;
  {
    // The inner scope destroys the dialog before its connection is closed below.
    Dialog dialog(display, text, style);
    if (dialog.ok()) {
      dialog.create(caption, style, parent_.load(std::memory_order_acquire));
      result = dialog.run();
    }
  }
  close_x11_connection(display);
  return result;
}

bool install_x11_message_boxes(unsigned long parent_window_or_0) {
  // Never deleted: a box may be up on another thread when the process ends.
  static X11MessageBox* backend = nullptr;
  static std::mutex install_mutex;
  std::lock_guard<std::mutex> hold(install_mutex);
  if (backend == nullptr) {
    // Opened only to learn whether a display can be reached; on failure the message box backend in
    // place is left alone.
    Display* probe = open_x11_connection();
    if (probe == nullptr) return false;
    close_x11_connection(probe);
    backend = new X11MessageBox(parent_window_or_0);
  }
  // A later call reuses the one backend and changes only the parent, which show reads afresh for
  // each box.
  backend->set_parent(parent_window_or_0);
  set_message_box_backend(backend);
  return true;
}
