// Process entry of Greyfallow.
#include <cstdio>

#include "runtime/lifecycle/shared_flags.h"
#include "runtime/lifecycle/startup.h"

namespace {

// The game module and the window are not part of this build yet: the
// runtime starts, says so, and ends through its normal shutdown.
void runtime_only_program() {
  std::fprintf(stderr,
               "Greyfallow: the runtime has started; the game and its window are not built yet.\n");
  shared_flags.stop_requested.store(1);
}

}  // namespace

int main(int argc, char** argv) {
  RuntimeOptions options;
  options.program_main = runtime_only_program;
  runtime_main(argc, argv, options);
}
