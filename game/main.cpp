// Process entry of Greyfallow: the runtime with the game module as its
// program, shown in the desktop window where an X display can be opened and
// in the terminal otherwise (or when asked for with --terminal).
#include "frontends/front_end_choice.h"
#include "game/game_module.h"
#include "runtime/lifecycle/startup.h"

int main(int argc, char** argv) {
  RuntimeOptions options;
  options.program_main = game_main;
  choose_front_end(argc, argv, options);
  runtime_main(argc, argv, options);
}
