// A key wait: what polling INKEY$ on an empty buffer costs the processor,
// and how long a key takes from intake to the polling program. Each runs
// once for a few seconds of real time; the figures are counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

#include "runtime/keyboard/inkey.h"
#include "runtime/keyboard/key_intake.h"
#include "runtime/keyboard/keyboard_state.h"
#include "runtime/strings/string_storage.h"

namespace {

using Clock = std::chrono::steady_clock;

double thread_cpu_seconds() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void start_fresh() {
  string_storage_startup();
  keyboard_clear_for_tests();
  inkey_reset_polling();
}

// DO: k$ = INKEY$: LOOP UNTIL k$ <> "" with no key coming for 3 s.
void BM_InkeyIdleWait(benchmark::State& state) {
  start_fresh();
  const uint32_t base = temp_count();
  for (auto _ : state) {
    const auto start = Clock::now();
    const double cpu_start = thread_cpu_seconds();
    int64_t polls = 0;
    while (Clock::now() - start < std::chrono::seconds(3)) {
      benchmark::DoNotOptimize(rt_inkey());
      rt_temp_cleanup(base, 0);
      ++polls;
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["cpu_percent"] = 100.0 * (thread_cpu_seconds() - cpu_start) / wall;
    state.counters["polls_per_s"] = static_cast<double>(polls) / wall;
  }
}
BENCHMARK(BM_InkeyIdleWait)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keys pressed on another thread at irregular gaps of 20 to 900 ms, so the
// poller has reached every stage of its back-off; latency is from the
// moment key_down starts to the moment INKEY$ returns the key.
void BM_InkeyKeyLatency(benchmark::State& state) {
  start_fresh();
  constexpr int keys = 30;
  const uint32_t base = temp_count();
  for (auto _ : state) {
    std::atomic<int64_t> pressed_ns{0};
    std::thread typist([&pressed_ns] {
      for (int i = 0; i < keys; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20 + (i * 173) % 881));
        pressed_ns.store(Clock::now().time_since_epoch().count());
        key_down('a');
        key_up('a');
      }
    });
    std::vector<double> latency_ms;
    while (static_cast<int>(latency_ms.size()) < keys) {
      const StringDescriptor* s = rt_inkey();
      if (s->length > 0) {
        const int64_t now = Clock::now().time_since_epoch().count();
        latency_ms.push_back(static_cast<double>(now - pressed_ns.load()) * 1e-6);
      }
      rt_temp_cleanup(base, 0);
      while (rt_key_event() != 0) {
      }
    }
    typist.join();
    std::sort(latency_ms.begin(), latency_ms.end());
    double sum = 0;
    for (double v : latency_ms) sum += v;
    state.counters["latency_mean_ms"] = sum / keys;
    state.counters["latency_p90_ms"] = latency_ms[keys * 9 / 10];
    state.counters["latency_max_ms"] = latency_ms.back();
  }
}
BENCHMARK(BM_InkeyKeyLatency)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
