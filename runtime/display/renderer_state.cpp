#include "runtime/display/renderer_state.h"

#include <algorithm>

#include "runtime/display/frame_slots.h"
#include "runtime/keyboard/full_screen_request.h"
#include "runtime/lifecycle/shared_flags.h"

RendererState renderer;

void renderer_reset() {
  RendererState& r = renderer;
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
}

namespace {

bool paused() { return (shared_flags.suspended.load(std::memory_order_acquire) & 1) != 0; }

void apply_window_fit(WindowBackend& backend, int32_t fw, int32_t fh) {
  RendererState& r = renderer;
  WindowFitInput in{fw, fh, r.window_width, r.window_height, r.previous_window_width,
                    r.previous_window_height, r.last_frame_width, r.last_frame_height,
                    r.applied_aspect, r.resize_mode.load(std::memory_order_relaxed),
                    r.auto_fit.load(std::memory_order_relaxed)};
  const WindowFit fit = fit_window(in);
  r.last_frame_width = fw;
  r.last_frame_height = fh;
  r.frame_aspect = fit.frame_aspect;
  if (!fit.reshape) return;
  if (fit.aspect_applied)
    r.applied_aspect = static_cast<float>(fit.new_width) / static_cast<float>(fit.new_height);
  r.reshape_pending = 1;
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
      backend.reshape_window(fw, fh);
      backend.post_redisplay();
    }
  } else if (current == 0) {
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

// Only the rows that changed go into the texture when that is known to be
// enough; the first frame, a new size, a frame too far ahead of the
// texture or a texture that cannot be updated take a whole upload.
void upload(WindowBackend& backend, const DisplayFrame& frame) {
  RendererState& r = renderer;
  bool updated = false;
  if (const FrameDelta* delta = delta_from_texture(frame)) {
    const int32_t top = std::clamp(delta->top, 0, frame.height);
    const int32_t bottom = std::clamp(delta->bottom, top, frame.height);
    updated = backend.update_frame_rows(frame, top, bottom);
    if (updated) {
      r.row_uploads.fetch_add(1, std::memory_order_relaxed);
      r.uploaded_rows.fetch_add(static_cast<uint64_t>(bottom - top), std::memory_order_relaxed);
    }
  }
  r.has_texture = updated || backend.upload_frame(frame);
  r.uploads.fetch_add(1, std::memory_order_relaxed);
  r.texture_order = r.has_texture ? frame.order : 0;
  r.texture_width = frame.width;
  r.texture_height = frame.height;
}

}  // namespace

void render_pass(WindowBackend& backend, FrameSource& frames) {
  RendererState& r = renderer;
  if (r.in_pass) return;
  r.in_pass = true;
  r.passes.fetch_add(1, std::memory_order_relaxed);
  DisplayFrame frame;
  bool is_new = false;
  if (!frames.pick(frame, is_new) || frame.pixels == nullptr || frame.width <= 0 || frame.height <= 0) {
    r.in_pass = false;
    return;
  }
  const int64_t target = frames.published();
  int32_t request = full_screen_state.full_screen_request.load(std::memory_order_acquire);
  // Only the software screen is drawn, so a new published number alone
  // (frame production announces the passes that found nothing changed)
  // is no reason to draw and swap again.
  const bool owed = r.swap_owed && !paused();
  if (!is_new && r.has_texture && request < 0 && r.redraw_needed == 0 && !owed) {
    r.last_rendered_frame = target;
    r.in_pass = false;
    return;
  }
  const int32_t fw = frame.width, fh = frame.height;
  r.redraw_needed = 0;

  int32_t full_screen = full_screen_state.full_screen.load(std::memory_order_acquire);
  if (full_screen == 0 && request < 0) apply_window_fit(backend, fw, fh);
  if (r.reshape_pending == 0 && request >= 0) {
    apply_full_screen_request(backend, request, fw, fh);
    full_screen = request;
  }

  r.viewport = compute_viewport(fw, fh, r.window_width, r.window_height, full_screen,
                                r.resize_mode.load(std::memory_order_relaxed),
                                full_screen_state.full_screen_smooth.load(std::memory_order_relaxed) != 0);
  r.viewport_width.store(r.viewport.width, std::memory_order_relaxed);
  r.viewport_height.store(r.viewport.height, std::memory_order_relaxed);

  if (is_new || !r.has_texture) upload(backend, frame);
  backend.draw_frame(r.viewport, fw, fh, r.window_width, r.window_height);
  r.draws.fetch_add(1, std::memory_order_relaxed);
  r.last_rendered_frame = target;
  if (paused()) {
    // The picture is kept back until the pause ends.
    r.swap_owed = true;
  } else {
    backend.swap_buffers();
    r.swaps.fetch_add(1, std::memory_order_relaxed);
    r.swap_owed = false;
  }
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
  r.redraw_needed = 1;
}

void window_close_requested() {
  shared_flags.exit_request.fetch_or(1, std::memory_order_acq_rel);
}

int32_t display_timer_interval_ms() {
  const float rate = renderer.display_rate.load(std::memory_order_relaxed);
  return std::max(1, static_cast<int32_t>(1000.0f / rate) - 4);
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
