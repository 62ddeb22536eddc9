// Frame production on its own thread while the program prints and the
// renderer takes frames, as in a running game.
#include <atomic>
#include <chrono>
#include <thread>

#include "frame_fixture.h"

namespace {

using namespace std::chrono_literals;

TEST_F(FrameTest, ProductionPrintingAndRenderingRunTogether) {
  rt_locate(1, 1, 1, 0, 0, 7);  // cursor shown, before the other threads start
  std::atomic<bool> stop{false};
  std::atomic<int> passes{0};
  std::thread producer([&] {
    while (!stop.load()) {
      produce_frame();
      frame_production.blink_counter.fetch_add(1);
      passes.fetch_add(1);
      std::this_thread::sleep_for(200us);
    }
  });
  int64_t last_shown = 0, new_frames = 0;
  uint64_t checksum = 0;
  bool orders_rise = true;
  std::thread renderer([&] {
    while (!stop.load()) {
      const FramePick pick = pick_frame_for_display();
      if (pick.slot >= 0 && pick.is_new) {
        orders_rise = orders_rise && pick.order > last_shown;
        last_shown = pick.order;
        ++new_frames;
        for (int i = 0; i < pick.width * pick.height; i += 97) checksum += pick.pixels[i];
      }
      std::this_thread::sleep_for(300us);
    }
  });

  // The program's side: the real COLOR, LOCATE and PRINT, as the game
  // uses them while frames are produced.
  const std::string text = "Greyfallow park, narrow path";
  const auto until = std::chrono::steady_clock::now() + 400ms;
  for (int i = 0; std::chrono::steady_clock::now() < until || passes.load() < 50; ++i) {
    const int row = i % 25, col = (i * 7) % 50;
    rt_color(i % 16, (i / 16) % 8, 0, 3);
    rt_locate(row + 1, col + 1, 0, 0, 0, 3);
    std::string line = text;
    for (char& c : line) c = static_cast<char>(c + i % 3);
    const uint32_t base = temp_count();
    rt_print(rt_string_literal(line.data(), static_cast<int32_t>(line.size())), 0);
    rt_temp_cleanup(base, 0);
  }
  stop = true;
  producer.join();
  renderer.join();

  EXPECT_TRUE(orders_rise);
  EXPECT_GT(new_frames, 0);
  EXPECT_GT(checksum, 0u);
  EXPECT_EQ(count_state(slot_producing), 0);
  // Whatever the passes saw halfway through a print, the next frame shows
  // the page as it is.
  const Frame settled = produce();
  EXPECT_EQ(settled, full_redraw());
}

}  // namespace
