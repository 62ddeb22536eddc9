#include "runtime/display/renderer_state.h"

#include <algorithm>

#include "runtime/core/shared_flags.h"
#include "runtime/display/frame_slots.h"
#include "runtime/display/window_scale.h"
#include "runtime/keyboard/full_screen_request.h"

RendererState renderer;

void renderer_reset() {
  RendererState& r = renderer;
  r.window_scale = 1;
  r.window_width = r.previous_window_width = r.last_frame_width = 640;
  r.window_height = r.previous_window_height = r.last_frame_height = 400;
  r.frame_aspect = r.applied_aspect = 1.6f;
  r.reshape_pending = 1;
  r.redraw_needed = 0;
  r.last_rendered_frame = 0;
  r.has_texture = false;
  r.texture_order = 0;
  r.texture_width = r.texture_height = 0;
  r.swap_owed = false;
  r.in_pass = false;
  r.viewport = Viewport{};
  r.back_buffer_kept = false;
  r.presented_viewport = Viewport{};
  r.presented_width = r.presented_height = 0;
  r.window_change_asked = false;
  r.auto_fit = 1;
  r.resize_mode = 0;
  r.display_rate = 60.0f;
  r.reshape_width = 640;
  r.reshape_height = 400;
  r.viewport_width = 640;
  r.viewport_height = 400;
  r.resize_event = 0;
  r.passes = r.uploads = r.draws = r.swaps = 0;
  r.row_uploads = r.uploaded_rows = 0;
  r.row_presents = r.presented_rows = 0;
}

void set_window_scale(int32_t scale) {
  RendererState& r = renderer;
  r.window_scale = std::clamp(scale, min_window_scale, max_window_scale);
  r.window_width = r.previous_window_width = first_frame_width * r.window_scale;
  r.window_height = r.previous_window_height = first_frame_height * r.window_scale;
  r.reshape_width.store(r.window_width, std::memory_order_relaxed);
  r.reshape_height.store(r.window_height, std::memory_order_relaxed);
  r.viewport_width.store(r.window_width, std::memory_order_relaxed);
  r.viewport_height.store(r.window_height, std::memory_order_relaxed);
}

Present choose_present(const PresentInput& in) {
  // A pause holds the picture still, but a window that lost its picture
  // shows nothing worth holding: it gets the frame back at once.
  if (in.paused && !in.redraw_requested) return Present::kept_back;
  // Whenever the window, its viewport or the whole picture may have
  // changed, all of it is drawn and swapped: nothing else is known to hold.
  if (!in.can_copy || in.redraw_requested || in.pause_ended || in.window_changed || in.viewport_changed ||
      !in.rows_updated)
    return Present::swap;
  // After a swap the back buffer is undefined: one whole copy makes it
  // the picture on screen again.
  if (!in.back_buffer_kept) return Present::whole_copy;
  return Present::rows;
}

WindowRect changed_rows_rect(const Viewport& viewport, int32_t fw, int32_t fh, int32_t top, int32_t bottom,
                             int32_t ww, int32_t wh) {
  if (fw <= 0 || fh <= 0 || top >= bottom) return {};
  const DestRect quad = map_to_viewport(viewport, 0, 0, fw - 1, fh - 1);
  if (quad.width <= 0 || quad.height <= 0) return {};
  // A texel row next to the band may be blended in by smoothing; a window
  // row more on each side absorbs rounding of the quad's texture mapping.
  const int64_t t0 = std::max(0, top - 1);
  const int64_t t1 = std::min(fh, bottom + 1);
  const int64_t y0 = quad.y + t0 * quad.height / fh - 1;
  const int64_t y1 = quad.y + (t1 * quad.height + fh - 1) / fh + 1;
  const int64_t top_edge = std::max(0, quad.y), bottom_edge = std::min<int64_t>(wh, int64_t{quad.y} + quad.height);
  const int64_t left_edge = std::max(0, quad.x), right_edge = std::min<int64_t>(ww, int64_t{quad.x} + quad.width);
  const int64_t from = std::max(y0, top_edge), to = std::min(y1, bottom_edge);
  if (to <= from || right_edge <= left_edge) return {};
  return WindowRect{static_cast<int32_t>(left_edge), static_cast<int32_t>(from),
                    static_cast<int32_t>(right_edge - left_edge), static_cast<int32_t>(to - from)};
}

namespace {

bool same_viewport(const Viewport& a, const Viewport& b) {
  return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.scale_x == b.scale_x &&
         a.scale_y == b.scale_y && a.width == b.width && a.height == b.height && a.bars == b.bars &&
         a.smooth == b.smooth;
}

bool paused() { return (shared_flags.suspended.load(std::memory_order_acquire) & 1) != 0; }

void apply_window_fit(WindowBackend& backend, int32_t fw, int32_t fh) {
  RendererState& r = renderer;
  WindowFitInput in{fw, fh, r.window_width, r.window_height, r.previous_window_width,
                    r.previous_window_height, r.last_frame_width, r.last_frame_height,
                    r.applied_aspect, r.resize_mode.load(std::memory_order_relaxed),
                    r.auto_fit.load(std::memory_order_relaxed), r.window_scale};
  const WindowFit fit = fit_window(in);
  r.last_frame_width = fw;
  r.last_frame_height = fh;
  r.frame_aspect = fit.frame_aspect;
  if (!fit.reshape) return;
  if (fit.aspect_applied)
    r.applied_aspect = static_cast<float>(fit.new_width) / static_cast<float>(fit.new_height);
  r.reshape_pending = 1;
  r.window_change_asked = true;
  backend.reshape_window(fit.new_width, fit.new_height);
  backend.post_redisplay();
}

void apply_full_screen_request(WindowBackend& backend, int32_t request, int32_t fw, int32_t fh) {
  RendererState& r = renderer;
  FullScreenState& fs = full_screen_state;
  const int32_t current = fs.full_screen.load(std::memory_order_acquire);
  if (request == 0) {
    if (current != 0) {
      r.reshape_pending = 1;
      r.window_change_asked = true;
      backend.reshape_window(fw * r.window_scale, fh * r.window_scale);
      backend.post_redisplay();
    }
  } else if (current == 0) {
    r.window_change_asked = true;
    backend.enter_full_screen();
  }
  fs.full_screen.store(request, std::memory_order_release);
  // Key intake may have stored a newer request meanwhile; only the one
  // applied here is withdrawn.
  int32_t expected = request;
  fs.full_screen_request.compare_exchange_strong(expected, -1, std::memory_order_acq_rel);
}

// The rows in which the frame differs from the one in the texture, when
// production knows; null otherwise.
const FrameDelta* delta_from_texture(const DisplayFrame& frame) {
  const RendererState& r = renderer;
  if (!r.has_texture || r.texture_order == 0 || frame.width != r.texture_width || frame.height != r.texture_height)
    return nullptr;
  for (int32_t i = 0; i < frame.delta_count; ++i)
    if (frame.deltas[i].base == r.texture_order) return &frame.deltas[i];
  return nullptr;
}

// Frame rows [top, bottom) went into the kept texture, which matched the
// rest of the frame already.
struct RowUpdate {
  bool updated = false;
  int32_t top = 0, bottom = 0;
};

// Only the rows that changed go into the texture when that is known to be
// enough; the first frame, a new size, a frame too far ahead of the
// texture or a texture that cannot be updated take a whole upload.
RowUpdate upload(WindowBackend& backend, const DisplayFrame& frame) {
  RendererState& r = renderer;
  RowUpdate rows;
  bool updated = false;
  if (const FrameDelta* delta = delta_from_texture(frame)) {
    const int32_t top = std::clamp(delta->top, 0, frame.height);
    const int32_t bottom = std::clamp(delta->bottom, top, frame.height);
    updated = backend.update_frame_rows(frame, top, bottom);
    if (updated) {
      r.row_uploads.fetch_add(1, std::memory_order_relaxed);
      r.uploaded_rows.fetch_add(static_cast<uint64_t>(bottom - top), std::memory_order_relaxed);
      rows = RowUpdate{true, top, bottom};
    }
  }
  r.has_texture = updated || backend.upload_frame(frame);
  r.uploads.fetch_add(1, std::memory_order_relaxed);
  r.texture_order = r.has_texture ? frame.order : 0;
  r.texture_width = frame.width;
  r.texture_height = frame.height;
  return rows;
}

// Only the software screen is drawn, so a new published number alone
// (frame production announces the passes that found nothing changed) is
// no reason to draw and swap again.
bool nothing_to_draw(bool is_new, int32_t request) {
  const RendererState& r = renderer;
  const bool owed = r.swap_owed && !paused();
  return !is_new && r.has_texture && request < 0 && r.redraw_needed == 0 && !owed;
}

// Fits the window to the frame, or applies a full-screen request once the
// window has settled. Returns whether a full-screen request was applied.
bool apply_window_requests(WindowBackend& backend, int32_t request, int32_t fw, int32_t fh,
                           int32_t& full_screen) {
  full_screen = full_screen_state.full_screen.load(std::memory_order_acquire);
  if (full_screen == 0 && request < 0) apply_window_fit(backend, fw, fh);
  if (renderer.reshape_pending != 0 || request < 0) return false;
  apply_full_screen_request(backend, request, fw, fh);
  full_screen = request;
  return true;
}

void update_viewport(int32_t fw, int32_t fh, int32_t full_screen) {
  RendererState& r = renderer;
  r.viewport = compute_viewport(fw, fh, r.window_width, r.window_height, full_screen,
                                r.resize_mode.load(std::memory_order_relaxed),
                                full_screen_state.full_screen_smooth.load(std::memory_order_relaxed) != 0,
                                r.window_scale);
  r.viewport_width.store(r.viewport.width, std::memory_order_relaxed);
  r.viewport_height.store(r.viewport.height, std::memory_order_relaxed);
}

PresentInput present_input(WindowBackend& backend, const RowUpdate& rows, bool redraw_requested,
                           bool full_screen_applied) {
  const RendererState& r = renderer;
  PresentInput in;
  in.paused = paused();
  in.can_copy = backend.can_copy_to_front();
  in.back_buffer_kept = r.back_buffer_kept;
  in.rows_updated = rows.updated;
  in.redraw_requested = redraw_requested;
  in.pause_ended = r.swap_owed;
  in.window_changed = full_screen_applied || r.window_change_asked;
  in.viewport_changed = !same_viewport(r.viewport, r.presented_viewport) || r.window_width != r.presented_width ||
                        r.window_height != r.presented_height;
  return in;
}

// Redraws and shows only the window band that the changed rows cover.
void present_rows(WindowBackend& backend, const RowUpdate& rows, int32_t fw, int32_t fh) {
  RendererState& r = renderer;
  const WindowRect part = changed_rows_rect(r.viewport, fw, fh, rows.top, rows.bottom, r.window_width, r.window_height);
  if (part.width <= 0 || part.height <= 0) return;
  backend.draw_frame_part(r.viewport, fw, fh, r.window_width, r.window_height, part);
  backend.copy_to_front(part, r.window_width, r.window_height);
  r.row_presents.fetch_add(1, std::memory_order_relaxed);
  r.presented_rows.fetch_add(static_cast<uint64_t>(part.height), std::memory_order_relaxed);
}

void present_whole(WindowBackend& backend, Present present, int32_t fw, int32_t fh) {
  RendererState& r = renderer;
  backend.draw_frame(r.viewport, fw, fh, r.window_width, r.window_height);
  r.draws.fetch_add(1, std::memory_order_relaxed);
  if (present == Present::kept_back) {
    // The picture is kept back until the pause ends; the back buffer no
    // longer matches the window.
    r.swap_owed = true;
    r.back_buffer_kept = false;
    return;
  }
  if (present == Present::whole_copy) {
    backend.copy_to_front(WindowRect{0, 0, r.window_width, r.window_height}, r.window_width, r.window_height);
    r.back_buffer_kept = true;
  } else {
    backend.swap_buffers();
    r.back_buffer_kept = false;
  }
  r.swaps.fetch_add(1, std::memory_order_relaxed);
  r.swap_owed = false;
  r.presented_viewport = r.viewport;
  r.presented_width = r.window_width;
  r.presented_height = r.window_height;
}

void draw_pass(WindowBackend& backend, const DisplayFrame& frame, bool is_new, int64_t target) {
  RendererState& r = renderer;
  const int32_t request = full_screen_state.full_screen_request.load(std::memory_order_acquire);
  if (nothing_to_draw(is_new, request)) {
    r.last_rendered_frame = target;
    return;
  }
  const int32_t fw = frame.width, fh = frame.height;
  const bool redraw_requested = r.redraw_needed != 0;
  r.redraw_needed = 0;
  int32_t full_screen = 0;
  const bool full_screen_applied = apply_window_requests(backend, request, fw, fh, full_screen);
  update_viewport(fw, fh, full_screen);

  RowUpdate rows;
  if (is_new || !r.has_texture) rows = upload(backend, frame);
  const Present present = choose_present(present_input(backend, rows, redraw_requested, full_screen_applied));
  r.last_rendered_frame = target;
  if (present == Present::rows)
    present_rows(backend, rows, fw, fh);
  else
    present_whole(backend, present, fw, fh);
}

}  // namespace

void render_pass(WindowBackend& backend, FrameSource& frames) {
  RendererState& r = renderer;
  if (r.in_pass) return;
  r.in_pass = true;
  r.passes.fetch_add(1, std::memory_order_relaxed);
  DisplayFrame frame;
  bool is_new = false;
  if (frames.pick(frame, is_new) && frame.pixels != nullptr && frame.width > 0 && frame.height > 0)
    draw_pass(backend, frame, is_new, frames.published());
  r.in_pass = false;
}

void window_reshaped(int32_t width, int32_t height) {
  RendererState& r = renderer;
  r.previous_window_width = r.window_width;
  r.previous_window_height = r.window_height;
  r.window_width = width;
  r.window_height = height;
  r.reshape_width.store(width, std::memory_order_relaxed);
  r.reshape_height.store(height, std::memory_order_relaxed);
  r.resize_event.store(1, std::memory_order_release);
  r.reshape_pending = 0;
  r.window_change_asked = false;
  r.redraw_needed = 1;
}

void window_exposed() { renderer.redraw_needed = 1; }

void window_close_requested() {
  shared_flags.exit_request.fetch_or(1, std::memory_order_acq_rel);
}

namespace {

class SlotFrameSource : public FrameSource {
 public:
  bool pick(DisplayFrame& frame, bool& is_new) override {
    const FramePick p = pick_frame_for_display();
    if (p.slot < 0) return false;
    frame.pixels = p.pixels;
    frame.width = p.width;
    frame.height = p.height;
    frame.order = p.order;
    frame.deltas = p.deltas;
    frame.delta_count = p.delta_count;
    is_new = p.is_new;
    return true;
  }
  int64_t published() override { return read_published_frame(); }
};

}  // namespace

FrameSource& frame_slot_source() {
  static SlotFrameSource source;
  return source;
}
