// Text screen costs the game pays on every redraw: printing a line, CLS
// and the PCOPY that restores the saved screen.
#include <benchmark/benchmark.h>

#include <string>

#include "runtime/core/shared_flags.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/string_descriptor.h"

namespace {

StringDescriptor descriptor_of(const std::string& text) {
  StringDescriptor d{};
  d.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
  d.length = static_cast<int32_t>(text.size());
  return d;
}

// What generated code does for PRINT item$: pre-wrap, the item, the line
// end. Once the cursor reaches the view bottom every line also scrolls.
void BM_PrintLine74(benchmark::State& state) {
  screen_startup();
  const std::string line(74, 'g');
  StringDescriptor item = descriptor_of(line);
  StringDescriptor empty{};
  for (auto _ : state) {
    rt_print_prewrap(&item);
    rt_print(&item, 0);
    rt_print(&empty, 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrintLine74);

void BM_Cls(benchmark::State& state) {
  screen_startup();
  for (auto _ : state) rt_cls(0, 0, 0);
}
BENCHMARK(BM_Cls);

void BM_Pcopy(benchmark::State& state) {
  screen_startup();
  for (auto _ : state) rt_pcopy(1, 0);
}
BENCHMARK(BM_Pcopy);

}  // namespace
