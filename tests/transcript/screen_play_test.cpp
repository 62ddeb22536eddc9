// The book fed whole plays of screens as PRINT makes them (see
// screen_play.h): a long command's echo that scrolls the screen, the clock
// printed over the row that scrolled into its place, a reply that scrolls
// it further, Backspace that takes the scroll back, clears in the middle of
// a pass; first the cases a player met, then thousands of random plays.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tests/transcript/screen_play.h"

namespace {

using screen_play::Play;

class SeededChooser : public screen_play::Chooser {
 public:
  explicit SeededChooser(uint32_t seed) : random_(seed) {}
  int pick(int below) override {
    return below <= 1 ? 0 : static_cast<int>(std::uniform_int_distribution<int>(0, below - 1)(random_));
  }

 private:
  std::mt19937 random_;
};

std::string failures_of(const Play& play) {
  std::string all;
  for (const std::string& f : play.failures()) all += f + "\n";
  return all;
}

// The entranceway as the game draws it before a command, in the model's
// words: the title, three rows of text, the prompt on row 20.
void entranceway(Play& play) {
  play.clear_screen();
  for (int r = 0; r < 3; ++r) play.print_empty_line();
  play.print_game_line(std::string(23, ' ') + std::string(32, '_'));
  play.print_game_line(std::string(22, ' ') + "/ hsleu hwrit" + std::string(19, ' ') + "\\");
  play.print_empty_line();
  for (int r = 0; r < 12; ++r) play.print_game_line(r % 3 == 2 ? "" : play.fresh_words(1 + r));
  play.print_empty_line();
  play.print_prompt();
}

// With 330 letters the echo scrolls the screen two rows: the title's rule
// reaches row 2, and every pass prints the clock over it. Then the screen
// is cleared (no reply, or a reply on a screen of its own), or END waits
// for a key on it, or a reply printed below the echo scrolls it further.
TEST(ScreenPlay, TheClockOverALongCommandsScrolledScreenNeverComesOut) {
  const std::string letters(330, 'A');
  const struct {
    const char* name;
    std::string keys;
    std::string command;
  } commands[] = {
      {"letters", letters, letters},
      {"the scroll taken back by Backspace", letters + std::string(30, '\b'), std::string(300, 'A')},
      {"spaces, then a word", std::string(330, ' ') + "LOOK", "LOOK"},
  };
  enum class Then { clear, quit, reply_below };
  for (const auto& c : commands) {
    for (Then then : {Then::clear, Then::quit, Then::reply_below}) {
      SCOPED_TRACE(std::string(c.name) + ", then " + std::to_string(static_cast<int>(then)));
      SeededChooser choose(7);
      Play play(choose);
      entranceway(play);
      ASSERT_TRUE(play.command_input(c.keys));
      if (then == Then::quit) {
        play.quit();
      } else {
        if (then == Then::reply_below) {
          play.below_the_echo({play.fresh_words(3), play.fresh_words(5), "", "press any key"});
          play.key_wait();
        }
        play.clear_screen();
        entranceway(play);
        ASSERT_TRUE(play.command_input("N"));
        play.clear_screen();
      }
      EXPECT_EQ(failures_of(play), "") << play.text() << "\n---\n" << play.spoken();
      EXPECT_EQ(play.commands().front(), c.command);
    }
  }
}

// A command with no reply: the screen is cleared at once, the clock still
// over the scrolled title.
TEST(ScreenPlay, AClearAfterALongCommandGivesNothing) {
  SeededChooser choose(3);
  Play play(choose);
  entranceway(play);
  ASSERT_TRUE(play.command_input(std::string(330, 'A')));
  const std::string before = play.text();
  play.clear_screen();
  EXPECT_EQ(play.text(), before);
  EXPECT_EQ(failures_of(play), "");
}

// The time runs out on the first pass of a command screen whose row 2
// holds text: the clock stands on it when the screen is cleared, and the
// rest of the row comes out.
TEST(ScreenPlay, ARowTheClockCoversInPartStillComesOutWithoutIt) {
  SeededChooser choose(5);
  Play play(choose);
  play.clear_screen();
  play.print_empty_line();
  const std::string row = play.fresh_words(13);  // 77 columns: the clock covers the middle
  play.print_game_line(row);
  play.print_empty_line();
  play.print_prompt();
  EXPECT_FALSE(play.command_input("", true));
  play.clear_screen();
  EXPECT_EQ(failures_of(play), "");
  const std::string first_word = row.substr(0, 5), last_word = row.substr(row.size() - 5);
  EXPECT_NE(play.text().find(first_word), std::string::npos) << play.text();
  EXPECT_NE(play.text().find(last_word), std::string::npos) << play.text();
}

// Thousands of plays: the title, command screens whose rows change, short
// and long commands, Backspace, replies long enough to scroll, the time
// running out, clears in the middle of a pass.
TEST(ScreenPlay, NoClockNoBarePunctuationAndEachWordOnceInRandomPlays) {
#ifdef GF_SANITIZED_BUILD
  constexpr int plays = 300;  // every statement runs several times slower
#else
  constexpr int plays = 2500;
#endif
  int failed = 0;
  for (uint32_t seed = 1; seed <= plays && failed < 3; ++seed) {
    SeededChooser choose(seed);
    Play play(choose);
    play.run(6);
    const std::string failures = failures_of(play);
    if (failures.empty()) continue;
    ++failed;
    ADD_FAILURE() << "seed " << seed << ":\n" << failures << "--- text:\n" << play.text();
  }
}

}  // namespace
