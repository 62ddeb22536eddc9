// Process entry of Greyfallow: the runtime with the game module as its
// program and the desktop window as its front end.
#include "game/game_module.h"
#include "runtime/display/desktop.h"
#include "runtime/lifecycle/startup.h"

int main(int argc, char** argv) {
  RuntimeOptions options;
  options.program_main = game_main;
  use_desktop_window(options);
  runtime_main(argc, argv, options);
}
