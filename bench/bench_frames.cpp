// Frame production on the default 80x25 page, the three cases the game
// meets: nothing changed (most passes), one cell typed, and a whole new
// screen; beside a plain copy of one 640x400 frame, the yardstick for the
// one-cell case.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "runtime/core/shared_flags.h"
#include "runtime/display/frame_production.h"
#include "runtime/screen/image_record.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"

namespace {

// The default screen with text on every row and the first frame drawn.
ImageRecord& prepared_page() {
  shared_flags.autodisplay = 0;
  screen_startup();
  reset_frame_production();
  ImageRecord& page = *screen.display_record.load();
  for (int i = 0; i < 80 * 25; ++i) {
    page.pixels[2 * i] = static_cast<uint8_t>('A' + i % 26);
    page.pixels[2 * i + 1] = static_cast<uint8_t>(i % 128);
  }
  produce_frame();
  return page;
}

void BM_UnchangedPass(benchmark::State& state) {
  prepared_page();
  for (auto _ : state) produce_frame();
}
BENCHMARK(BM_UnchangedPass);

void BM_OneChangedCell(benchmark::State& state) {
  ImageRecord& page = prepared_page();
  uint8_t& cell = page.pixels[2 * (12 * 80 + 40)];
  for (auto _ : state) {
    cell ^= 1;
    produce_frame();
  }
}
BENCHMARK(BM_OneChangedCell);

void BM_FullRedraw(benchmark::State& state) {
  prepared_page();
  for (auto _ : state) {
    frame_production.previous_valid = false;
    produce_frame();
  }
}
BENCHMARK(BM_FullRedraw);

void BM_MemcpyOneFrame(benchmark::State& state) {
  constexpr size_t bytes = 640 * 400 * 4;  // 1,024,000
  auto from = std::make_unique<uint8_t[]>(bytes);
  auto to = std::make_unique<uint8_t[]>(bytes);
  for (size_t i = 0; i < bytes; ++i) from[i] = static_cast<uint8_t>(i * 7);
  for (auto _ : state) {
    std::memcpy(to.get(), from.get(), bytes);
    benchmark::DoNotOptimize(to.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_MemcpyOneFrame);

}  // namespace
