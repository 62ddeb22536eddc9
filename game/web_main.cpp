// Process entry of Greyfallow in a web browser: the runtime with the game
// module as its program, shown on the page's canvas. Its arguments come
// from the page's address (?arg=...), as COMMAND$ sees them.
#include "frontends/web/web_page.h"
#include "game/game_module.h"
#include "runtime/lifecycle/startup.h"

int main(int argc, char** argv) {
  RuntimeOptions options;
  options.program_main = game_main;
  use_web_page(options);
  runtime_main(argc, argv, options);
}
