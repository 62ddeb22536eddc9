#include "frontends/desktop/glut_window.h"

// GLEW must come before any other GL header.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "frontends/desktop/x11_connection.h"
#include "frontends/desktop/x11_expose_watch.h"
#include "runtime/core/alerts.h"
#include "runtime/core/front_end_wake.h"
#include "runtime/core/shared_flags.h"
#include "runtime/display/renderer_state.h"
#include "runtime/display/window_scale.h"
#include "runtime/display/window_statements.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/keyboard/mouse_events.h"
#include "runtime/keyboard/toolkit_keys.h"
#include "runtime/platform/clock.h"
#include "runtime/platform/process.h"

namespace {

// --- hardware images ----------------------------------------------------

struct HardwareImage {
  int32_t width = 0, height = 0;
  GLuint texture = 0;
  GLuint frame_buffer = 0, depth_buffer = 0;
  std::vector<uint32_t> software;
  int32_t padded_width = 0, padded_height = 0;  // 0 when not enlarged
  bool mipmapped = false;
  GLint filter = -1;  // the filter last set on the texture
};

std::map<int32_t, HardwareImage> hardware_images;
int32_t next_hardware_handle = 1;
bool framebuffer_objects = false;

void clear_gl_errors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// --- display-thread state -------------------------------------------------

FrameSource* frame_source = nullptr;
// A whole scale or window_scale_automatic; settled once glutInit can tell
// the screen's size.
int32_t scale_choice = 1;
std::vector<WindowCreatedHook> created_hooks;
// Set once the window is on its way out (close request, lost display, or
// the main loop has returned): from then on no callback may call into
// freeglut, because any freeglut error ends the process with exit code 1.
std::atomic<bool> window_gone{false};
int window_id = 0;
bool projection_dirty = true;
int32_t screen_texture = 0;
// A framebuffer object that reads from the screen texture, so that a part
// of the window the frame covers pixel for pixel is copied into the back
// buffer instead of drawn through the texture's mapping: Mesa's software
// renderer copies memory for such a blit, where a draw runs its rasterizer.
struct TextureReader {
  bool available = false;  // GL 3.0 or ARB_framebuffer_object
  GLuint framebuffer = 0;
  GLuint attached = 0;     // the texture attached now, 0 for none
  bool complete = false;   // ... and the framebuffer can be read
};
TextureReader texture_reader;

bool read_from_texture(GLuint texture) {
  TextureReader& t = texture_reader;
  if (!t.available) return false;
  if (t.attached != texture) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    t.complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    t.attached = texture;
  }
  return t.complete;
}

// glXCopySubBufferMESA, when the GLX in use has it.
using CopySubBufferFunction = void (*)(Display*, GLXDrawable, int, int, int, int);
CopySubBufferFunction copy_sub_buffer = nullptr;

CopySubBufferFunction find_copy_sub_buffer() {
  Display* display = glXGetCurrentDisplay();
  if (display == nullptr) return nullptr;
  const char* extensions = glXQueryExtensionsString(display, DefaultScreen(display));
  if (extensions == nullptr) return nullptr;
  // Whole names only: one extension name may begin another.
  const std::string list = std::string(" ") + extensions + " ";
  if (list.find(" GLX_MESA_copy_sub_buffer ") == std::string::npos) return nullptr;
  return reinterpret_cast<CopySubBufferFunction>(
      glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCopySubBufferMESA")));
}

void set_2d_state(int32_t ww, int32_t wh) {
  glColor4f(1, 1, 1, 1);
  glDisable(GL_LIGHTING);
  glDisable(GL_COLOR_MATERIAL);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_ALPHA_TEST);
  glAlphaFunc(GL_ALWAYS, 0);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glViewport(0, 0, ww, wh);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(0, ww, 0, wh, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // y grows downwards, as in the frame.
  glScalef(1, -1, 1);
  glTranslatef(0, static_cast<GLfloat>(-wh), 0);
}

void draw_rect(GLfloat x, GLfloat y, GLfloat w, GLfloat h, GLfloat u1, GLfloat v1, GLfloat u2, GLfloat v2) {
  const GLfloat vertices[12] = {x, y, x + w, y, x, y + h, x + w, y, x + w, y + h, x, y + h};
  const GLfloat coords[12] = {u1, v1, u2, v1, u1, v2, u2, v1, u2, v2, u1, v2};
  glVertexPointer(2, GL_FLOAT, 0, vertices);
  glTexCoordPointer(2, GL_FLOAT, 0, coords);
  glDrawArrays(GL_TRIANGLES, 0, 6);
}

class GlutBackend : public WindowBackend {
 public:
  void reshape_window(int32_t width, int32_t height) override { glutReshapeWindow(width, height); }
  void enter_full_screen() override { glutFullScreen(); }
  void post_redisplay() override { glutPostRedisplay(); }

  bool upload_frame(const DisplayFrame& frame) override {
    if (screen_texture) free_hardware_img(screen_texture, 0);
    screen_texture = create_texture_image(frame.width, frame.height, frame.pixels, 0);
    if (screen_texture == 0) {
      show_alert("Invalid software_screen_hardware_frame!!");
      return false;
    }
    return true;
  }

  bool update_frame_rows(const DisplayFrame& frame, int32_t top, int32_t bottom) override {
    auto it = screen_texture ? hardware_images.find(screen_texture) : hardware_images.end();
    if (it == hardware_images.end()) return false;
    const HardwareImage& image = it->second;
    // An enlarged or mipmapped texture is rebuilt whole, as it was made.
    if (image.texture == 0 || image.mipmapped || image.padded_width != 0 || image.padded_height != 0 ||
        image.width != frame.width || image.height != frame.height || !glIsTexture(image.texture))
      return false;
    if (top >= bottom) return true;
    clear_gl_errors();
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, top, frame.width, bottom - top, GL_BGRA, GL_UNSIGNED_BYTE,
                    frame.pixels + static_cast<size_t>(top) * frame.width);
    const bool sent = glGetError() == GL_NO_ERROR;
    glBindTexture(GL_TEXTURE_2D, 0);
    return sent;
  }

  void draw_frame(const Viewport& viewport, int32_t fw, int32_t fh, int32_t ww, int32_t wh) override {
    if (projection_dirty) {
      set_2d_state(ww, wh);
      projection_dirty = false;
    }
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_screen_texture(viewport, fw, fh);
    if (viewport.bars != bars_none) {
      const BarRects bars = bar_rects(viewport, ww, wh);
      glDisable(GL_TEXTURE_2D);
      glColor4f(0, 0, 0, 1);
      for (const auto& r : bars.rect)
        if (r[2] > 0 && r[3] > 0)
          draw_rect(static_cast<GLfloat>(r[0]), static_cast<GLfloat>(r[1]), static_cast<GLfloat>(r[2]),
                    static_cast<GLfloat>(r[3]), 0, 0, 0, 0);
      glColor4f(1, 1, 1, 1);
      glEnable(GL_TEXTURE_2D);
    }
    glFlush();
  }

  void swap_buffers() override { glutSwapBuffers(); }

  bool can_copy_to_front() override { return copy_sub_buffer != nullptr; }

  void draw_frame_part(const Viewport& viewport, int32_t fw, int32_t fh, int32_t ww, int32_t wh,
                       const WindowRect& part) override {
    if (projection_dirty) {
      set_2d_state(ww, wh);
      projection_dirty = false;
    }
    if (copy_part(viewport, fw, fh, wh, part)) {
      glFlush();
      return;
    }
    // The whole quad, cut to the part: the pixels come out exactly as a
    // whole draw makes them, and no clear is needed because the quad is
    // opaque where it lies and the part lies inside it.
    glEnable(GL_SCISSOR_TEST);
    glScissor(part.x, wh - part.y - part.height, part.width, part.height);
    draw_screen_texture(viewport, fw, fh);
    glDisable(GL_SCISSOR_TEST);
    glFlush();
  }

  void copy_to_front(const WindowRect& part, int32_t /*ww*/, int32_t wh) override {
    if (copy_sub_buffer == nullptr) return;
    copy_sub_buffer(glXGetCurrentDisplay(), glXGetCurrentDrawable(), part.x, wh - part.y - part.height,
                    part.width, part.height);
  }

 private:
  // Where the frame lands pixel for pixel, the part's pixels are the
  // frame's own: they are copied from the texture as they are. False when
  // that cannot be done; the part is drawn then.
  bool copy_part(const Viewport& viewport, int32_t fw, int32_t fh, int32_t wh, const WindowRect& part) {
    const PixelForPixel at = pixel_for_pixel(viewport, fw, fh);
    if (!at.exact || screen_texture == 0) return false;
    auto it = hardware_images.find(screen_texture);
    if (it == hardware_images.end()) return false;
    const HardwareImage& image = it->second;
    if (image.texture == 0 || image.mipmapped || image.padded_width != 0 || image.padded_height != 0 ||
        image.width != fw || image.height != fh)
      return false;
    const int32_t sx = part.x - at.x, sy = part.y - at.y;
    if (sx < 0 || sy < 0 || sx + part.width > fw || sy + part.height > fh) return false;
    if (!read_from_texture(image.texture)) return false;
    clear_gl_errors();
    // Texture row 0 is the frame's top row; the window's rows count from
    // its bottom, so the copy turns the part over.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, texture_reader.framebuffer);
    glBlitFramebuffer(sx, sy, sx + part.width, sy + part.height, part.x, wh - part.y, part.x + part.width,
                      wh - part.y - part.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return glGetError() == GL_NO_ERROR;
  }

  void draw_screen_texture(const Viewport& viewport, int32_t fw, int32_t fh) {
    if (screen_texture) {
      auto it = hardware_images.find(screen_texture);
      if (it == hardware_images.end()) {
        show_alert("Invalid software_screen_hardware_frame!");
      } else {
        HardwareImage& image = it->second;
        glBindTexture(GL_TEXTURE_2D, image.texture);
        const GLint filter = viewport.smooth || image.mipmapped ? GL_LINEAR : GL_NEAREST;
        if (image.filter != filter) {
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
          glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
          image.filter = filter;
        }
        const float tw = static_cast<float>(image.padded_width ? image.padded_width : image.width);
        const float th = static_cast<float>(image.padded_height ? image.padded_height : image.height);
        const DestRect d = map_to_viewport(viewport, 0, 0, fw - 1, fh - 1);
        draw_rect(static_cast<GLfloat>(d.x), static_cast<GLfloat>(d.y), static_cast<GLfloat>(d.width),
                  static_cast<GLfloat>(d.height), 0.01f / tw, 0.01f / th, (fw - 1 + 0.99f) / tw,
                  (fh - 1 + 0.99f) / th);
        glBindTexture(GL_TEXTURE_2D, 0);
      }
    }
  }
};

GlutBackend backend;

bool closing_down() {
  return window_gone.load(std::memory_order_acquire) || glutGetWindow() == 0;
}

// --- input callbacks ------------------------------------------------------

int32_t fixed_character(unsigned char ch) {
  const int mods = glutGetModifiers();
  return keyboard_char_fixup(ch, (mods & GLUT_ACTIVE_CTRL) != 0, (mods & GLUT_ACTIVE_SHIFT) != 0);
}

void on_keyboard(unsigned char ch, int, int) { key_down(fixed_character(ch)); }
void on_keyboard_up(unsigned char ch, int, int) { key_up(fixed_character(ch)); }
void on_special(int key, int, int) {
  if (const int32_t code = special_key_code(key)) key_down(code);
}
void on_special_up(int key, int, int) {
  if (const int32_t code = special_key_code(key)) key_up(code);
}
void on_mouse(int button, int state, int x, int y) {
  // Wheel steps come through the wheel callback.
  if (button < 0 || button > 2) return;
  mouse_button_event(button, state == GLUT_DOWN, x, y);
}
void on_motion(int x, int y) { mouse_motion_event(x, y); }
void on_wheel(int, int direction, int x, int y) { mouse_wheel_event(direction, x, y); }

void on_reshape(int width, int height) {
  window_reshaped(width, height);
  projection_dirty = true;
  glutPostRedisplay();
}

void on_close() {
  window_gone.store(true, std::memory_order_release);
  window_close_requested();
  // The control thread starts the shutdown; give it a moment so that the
  // window is still there while the program stops. freeglut destroys the
  // window when this returns, whatever happens here.
  for (int waited = 0; waited < 50 && !shared_flags.closing.load(std::memory_order_acquire); ++waited)
    sleep_ms(1);
}

// The display thread sleeps in the toolkit's loop until an X event comes.
// When the runtime has something new to show, any thread sends the window
// an Expose event from a connection of its own: the toolkit then runs the
// display callback, as for a real exposure. One event at a time is enough;
// the display pass that follows takes whatever is newest.
//
// That pass draws only what changed, which is nothing when the event was
// an exposure the X server made (a window over ours went away, a map, a
// resize, the window shown again): the toolkit runs the same callback for
// both and does not say which it was. Its window-status callback is no
// substitute: taking away one of two windows that cover ours changes no
// status, yet pixels come back. Nor is asking the server in every pass:
// a round trip per frame, for something that happens when the player moves
// a window. So the expose watcher reads the server's own exposures on a
// connection of its own, marks them here and wakes the display thread once
// more: the order in which two connections see their events is not fixed,
// but whichever pass comes first after the mark draws the whole frame, so
// none is lost, at the price of a pass that may find nothing else to do.
struct DisplayWaker {
  std::mutex mutex;                   // the connection is shared by every waking thread
  Display* connection = nullptr;      // set on the display thread before the first wake
  unsigned long window = 0;
  std::atomic<bool> sent{false};      // an event is on its way and no pass has run since
  std::atomic<bool> exposed{false};   // the server asked for the window's pixels again
};
DisplayWaker waker;

void wake_display_thread() {
  if (waker.sent.exchange(true)) return;
  std::lock_guard<std::mutex> hold(waker.mutex);
  if (waker.connection == nullptr || window_gone.load(std::memory_order_acquire) ||
      x11_connection_broken(waker.connection))
    return;
  XEvent event{};
  event.type = Expose;
  event.xexpose.window = waker.window;
  event.xexpose.count = 0;
  // With no event mask the event goes to the client that made the window
  // (the toolkit) alone: the expose watcher, which selects exposures on
  // the same window, is not woken by every frame.
  XSendEvent(waker.connection, waker.window, False, NoEventMask, &event);
  XFlush(waker.connection);
}

// From the expose watcher's thread.
void on_window_exposed() {
  waker.exposed.store(true);
  wake_display_thread();
}

void start_display_waker(unsigned long x11_window) {
  Display* connection = open_x11_connection();
  if (connection == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(waker.mutex);
    waker.connection = connection;
    waker.window = x11_window;
  }
  set_front_end_wake(wake_display_thread);
}

void apply_new_title() {
  std::string title;
  if (take_new_window_title(title)) glutSetWindowTitle(title.c_str());
}

void on_display() {
  // Cleared before the pass: whatever is made ready from here on sends a
  // new event.
  waker.sent.store(false);
  if (closing_down()) return;
  if (waker.exposed.exchange(false)) window_exposed();
  apply_new_title();
  render_frame();
}

// Without its X server the window is gone for good, and the program ends
// the way a close request ends it, with exit code 0. Any thread may get
// here, once.
void on_display_lost() {
  window_gone.store(true, std::memory_order_release);
  std::fputs("The X display went away; the program ends.\n", stderr);
  window_close_requested();
}

}  // namespace

void set_window_frame_source(FrameSource* source) { frame_source = source; }

void set_window_scale_choice(int32_t choice) { scale_choice = choice; }

void add_window_created_hook(WindowCreatedHook hook) { created_hooks.push_back(hook); }

int32_t create_texture_image(int32_t width, int32_t height, const uint32_t* pixels, int32_t flags) {
  HardwareImage image;
  image.width = width;
  image.height = height;
  if (flags & 1) {
    image.software.assign(pixels, pixels + static_cast<size_t>(width) * height);
  } else {
    clear_gl_errors();
    glGenTextures(1, &image.texture);
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    if (glGetError() != GL_NO_ERROR) {
      // GL implementations without non-power-of-two textures.
      clear_gl_errors();
      int32_t pw = 0, ph = 0;
      const std::vector<uint32_t> padded = pad_to_power_of_two(pixels, width, height, pw, ph);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, pw, ph, 0, GL_BGRA, GL_UNSIGNED_BYTE, padded.data());
      if (glGetError() == GL_NO_ERROR) {
        image.padded_width = pw;
        image.padded_height = ph;
      } else {
        clear_gl_errors();
        const GLint result =
            gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
        if (result != 0) {
          show_alert("gluBuild2DMipmaps failed");
          show_alert_number(static_cast<int>(result));
        }
        image.mipmapped = true;
      }
    }
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  const int32_t handle = next_hardware_handle++;
  hardware_images.emplace(handle, std::move(image));
  return handle;
}

void free_hardware_img(int32_t handle, int32_t /*caller*/) {
  auto it = hardware_images.find(handle);
  if (it == hardware_images.end()) {
    show_alert("free_hardware_img: image does not exist");
    return;
  }
  HardwareImage& image = it->second;
  if (image.frame_buffer && framebuffer_objects) glDeleteFramebuffersEXT(1, &image.frame_buffer);
  if (image.depth_buffer && framebuffer_objects) glDeleteRenderbuffersEXT(1, &image.depth_buffer);
  // A texture made later may get the same name: it must be attached anew.
  if (image.texture != 0 && image.texture == texture_reader.attached) texture_reader.attached = 0;
  if (image.texture) glDeleteTextures(1, &image.texture);
  hardware_images.erase(it);
}

void render_frame() {
  if (closing_down()) return;
  render_pass(backend, frame_source ? *frame_source : frame_slot_source());
}

void run_glut_window() {
  // Mesa's software renderer would otherwise start a thread per core to
  // draw one small quad; with none it draws on this thread, which saves
  // a hand-over to another thread for every frame.
  setenv("LP_NUM_THREADS", "0", 0);
  XInitThreads();
  set_x11_display_lost_handler(on_display_lost);
  int argc = 1;
  char name[] = "greyfallow";
  char* argv[] = {name, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH);
  set_window_scale(scale_choice == window_scale_automatic
                       ? automatic_window_scale(first_frame_width, first_frame_height, glutGet(GLUT_SCREEN_WIDTH),
                                                glutGet(GLUT_SCREEN_HEIGHT))
                       : scale_choice);
  glutInitWindowSize(first_frame_width * renderer.window_scale, first_frame_height * renderer.window_scale);
  // freeglut's default position (-1, -1) leaves the window a pixel off
  // the screen when no window manager places it.
  glutInitWindowPosition(0, 0);
  if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE) == 0) process_exit(1);
  // A close request must not end the process from inside the toolkit:
  // the main loop returns and the control thread ends the process.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_CONTINUE_EXECUTION);
  window_id = glutCreateWindow(window_title().c_str());
  std::string ignored;
  take_new_window_title(ignored);

  const GLenum glew = glewInit();
  if (glew != GLEW_OK) show_alert(reinterpret_cast<const char*>(glewGetErrorString(glew)));
  framebuffer_objects = glew == GLEW_OK && glewIsSupported("GL_EXT_framebuffer_object");
  texture_reader.available = glew == GLEW_OK && (GLEW_VERSION_3_0 || GLEW_ARB_framebuffer_object);
  if (texture_reader.available) glGenFramebuffers(1, &texture_reader.framebuffer);
  texture_reader.available = texture_reader.available && texture_reader.framebuffer != 0;
  copy_sub_buffer = find_copy_sub_buffer();

  // The server's own auto-repeat sends a release before every repeated
  // press; a held key must look like repeated presses, as on a PC.
  if (Display* display = glXGetCurrentDisplay()) {
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
  }
  const unsigned long x11_window = static_cast<unsigned long>(glXGetCurrentDrawable());
  start_display_waker(x11_window);
  start_x11_expose_watch(x11_window, on_window_exposed);
  for (WindowCreatedHook hook : created_hooks) hook(x11_window);

  // No timer: the loop sleeps until an X event, a wake-up among them.
  glutDisplayFunc(on_display);
  glutKeyboardFunc(on_keyboard);
  glutKeyboardUpFunc(on_keyboard_up);
  glutSpecialFunc(on_special);
  glutSpecialUpFunc(on_special_up);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutPassiveMotionFunc(on_motion);
  glutReshapeFunc(on_reshape);
  glutMouseWheelFunc(on_wheel);
  glutCloseFunc(on_close);
  glutMainLoop();
  // The window is gone; nothing may call into freeglut any more.
  window_gone.store(true, std::memory_order_release);
}
