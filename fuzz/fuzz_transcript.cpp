// Plays of screens chosen by the input, fed to the transcript's book: the
// command input's passes with the clock printed over whatever row stands
// at row 2, echoes long enough to scroll the screen and Backspace that takes
// the scroll back, replies, the time running out, clears in the middle of a
// pass. What came out must hold no clock reading, no spoken line of bare
// punctuation, every word shown whole exactly once, and each command read
// whole (see tests/transcript/screen_play.h).
#include "fuzz_support.h"
#include "tests/transcript/screen_play.h"

namespace {

// Each choice takes one byte of the input; past the bytes this target uses,
// every choice is the first it offers and no chance comes true, so the play
// winds down.
class InputChooser : public screen_play::Chooser {
 public:
  InputChooser(const uint8_t* data, size_t size) : in_(data, std::min(size, max_bytes)) {}
  int pick(int below) override {
    if (below <= 1) return 0;
    return in_.empty() ? 0 : in_.u8() % below;
  }
  bool more() const override { return !in_.empty(); }

 private:
  // A play's work grows with its bytes (a run of keys for two or three);
  // this many make two turns with commands long enough to scroll the
  // screen, and keep an input to about a millisecond.
  static constexpr size_t max_bytes = 256;
  fuzz::Input in_;
};

}  // namespace

// Each input allocates some 100 KB; with the default 256 MB quarantine the
// allocator keeps touching fresh pages, which cost more than the play.
// 16 MB still holds the memory a hundred inputs freed, so a use after free
// within one is caught all the same. Filling new blocks only makes reads of
// uninitialised memory repeatable, which no check here relies on.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:max_malloc_fill_size=0"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputChooser choose(data, size);
  screen_play::Play play(choose);
  // Two command screens, the least for the title to be given once; no
  // introduction, whose key waits the turns have too.
  play.skip_keys_in_runs();
  play.run(2, false);
  const std::vector<std::string> failures = play.failures();
  FUZZ_CHECK(failures.empty(), "%s\n--- text:\n%s", failures.empty() ? "" : failures.front().c_str(),
             play.text().c_str());
  return 0;
}
