// Number formatting on the paths the game and runtime use: the countdown
// clock's PRINT USING (two singles per statement), STR$ of a single and VAL
// of a short number; and PRINT USING of a large extended value, whose digit
// form holds every integer digit. Each iteration is one whole statement,
// temporaries and clean-up included.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>

#include "runtime/strings/number_to_text.h"
#include "runtime/strings/print_using.h"
#include "runtime/strings/string_storage.h"
#include "runtime/strings/val.h"

namespace {

// Clock readings as the game makes them: a float countdown from 30 minutes
// in frame steps, split into whole minutes and remaining seconds.
struct ClockReading {
  float minutes;
  float seconds;
};

std::array<ClockReading, 1024> clock_readings() {
  std::array<ClockReading, 1024> readings{};
  float remaining = 1800.0f;
  for (ClockReading& r : readings) {
    r.minutes = std::floor(remaining / 60.0f);
    r.seconds = remaining - r.minutes * 60.0f;
    remaining -= 1.0f / 30.0f;
  }
  return readings;
}

void BM_PrintUsingClock(benchmark::State& state) {
  string_storage_startup();
  static const char format_text[] = " ###:##.###";
  const auto readings = clock_readings();
  size_t k = 0;
  for (auto _ : state) {
    uint32_t base = temp_count();
    const ClockReading& r = readings[k++ % readings.size()];
    StringDescriptor* output = rt_string_new(0, false);
    StringDescriptor* format = rt_string_literal(format_text, sizeof format_text - 1);
    int32_t position = rt_print_using_single(format, r.minutes, 0, output);
    rt_print_using_single(format, r.seconds, position, output);
    benchmark::DoNotOptimize(output->data[output->length - 1]);
    rt_string_free(output);
    rt_temp_cleanup(base, 0);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2);  // values
}
BENCHMARK(BM_PrintUsingClock);

// An extended value near 10^300: 301 integer digits and 255 decimals to
// produce, then either all of them printed (an overflowing fixed field) or
// a few (an exponential field).
void BM_PrintUsingExtended(benchmark::State& state, const char* format_text) {
  string_storage_startup();
  const auto length = static_cast<int32_t>(std::strlen(format_text));
  const long double value = 1.2345678901234567891e300L;
  for (auto _ : state) {
    uint32_t base = temp_count();
    StringDescriptor* output = rt_string_new(0, false);
    StringDescriptor* format = rt_string_literal(format_text, length);
    rt_print_using_float(format, value, 0, output);
    benchmark::DoNotOptimize(output->data[output->length - 1]);
    rt_string_free(output);
    rt_temp_cleanup(base, 0);
  }
}
BENCHMARK_CAPTURE(BM_PrintUsingExtended, fixed, "#");
BENCHMARK_CAPTURE(BM_PrintUsingExtended, exponential, "##.##^^^^");

void BM_StrSingle(benchmark::State& state) {
  string_storage_startup();
  const auto readings = clock_readings();
  size_t k = 0;
  for (auto _ : state) {
    uint32_t base = temp_count();
    StringDescriptor* s = rt_str_single(readings[k++ % readings.size()].seconds);
    benchmark::DoNotOptimize(s->data[0]);
    rt_temp_cleanup(base, 0);
  }
}
BENCHMARK(BM_StrSingle);

void BM_Val(benchmark::State& state, const char* text) {
  string_storage_startup();
  const auto length = static_cast<int32_t>(std::strlen(text));
  for (auto _ : state) {
    uint32_t base = temp_count();
    long double value = rt_val(rt_string_literal(text, length));
    benchmark::DoNotOptimize(value);
    rt_temp_cleanup(base, 0);
  }
}
BENCHMARK_CAPTURE(BM_Val, integer, "1800");
BENCHMARK_CAPTURE(BM_Val, fraction, "29.5");

}  // namespace
