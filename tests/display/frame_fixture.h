#pragma once
// A fresh start-up screen and empty frame slots for each test, manual
// display (so screen rebuilds need no production thread), and readers for
// the frames produced.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/shared_flags.h"
#include "runtime/display/fonts.h"
#include "runtime/display/frame_production.h"
#include "runtime/display/frame_slots.h"
#include "runtime/keyboard/full_screen_request.h"
#include "runtime/screen/palettes.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/strings/string_storage.h"
#include "tests/support/scripted_message_box.h"

using Frame = std::vector<uint32_t>;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    shared_flags.pending_error = 0;
    shared_flags.event_flag = 0;
    shared_flags.autodisplay = 0;
    full_screen_state.force_new_frame = 0;
    string_storage_startup();
    screen_startup();
    reset_frame_production();
    frame_production.unwatched = 0;
    set_message_box_backend(&boxes);
  }
  void TearDown() override {
    set_message_box_backend(nullptr);
    shared_flags.autodisplay = 1;
    shared_flags.pending_error = 0;
    reset_frame_production();
  }

 public:
  ScriptedMessageBox boxes;

  static void print(const std::string& text) {
    rt_print(rt_string_literal(text.data(), static_cast<int32_t>(text.size())), 0);
    rt_temp_cleanup(1, 0);
  }
  static void locate(int row, int col) { rt_locate(row, col, 0, 0, 0, 3); }
  static void color(int fore, int back) { rt_color(fore, back, 0, 3); }
  static ImageRecord& page0() { return image_at(screen.pages[0]); }

  static int count_state(int32_t state) {
    int n = 0;
    for (const FrameSlot& s : frame_slots.slot) n += s.state.load() == state;
    return n;
  }
  // The slot with the highest order among ready and on-screen slots.
  static const FrameSlot* newest_frame() {
    const FrameSlot* best = nullptr;
    for (const FrameSlot& s : frame_slots.slot) {
      const int32_t st = s.state.load();
      if ((st == slot_ready || st == slot_on_screen) && (!best || s.order > best->order)) best = &s;
    }
    return best;
  }
  static Frame pixels_of(const FrameSlot& s) { return Frame(s.pixels.get(), s.pixels.get() + s.width * s.height); }
  // Produces a frame and returns the newest frame's pixels.
  static Frame produce() {
    produce_frame();
    const FrameSlot* s = newest_frame();
    return s ? pixels_of(*s) : Frame{};
  }
  // What a full redraw of the page shows now: the comparison state is
  // dropped first, so no cell is taken over from an earlier frame.
  static Frame full_redraw() {
    frame_production.previous_valid = false;
    return produce();
  }
  static uint32_t colour(int index) { return palette_256[index]; }
};
