// The real game in its real window: keys sent with xdotool, the screen read
// back from the X server pixel by pixel, from the introduction to the
// episode ending and the process's exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "screen_text.h"
#include "x11_session.h"

namespace {

using namespace std::chrono_literals;

class GameWindow {
 public:
  explicit GameWindow(const std::string& display) : display_(display) {}

  // The 1-based row (1 to 25) reading `text` in a fresh screenshot, or 0.
  int find_row(const std::string& text) {
    const Screenshot shot = capture_root(display_);
    if (shot.width < 640 || shot.height < 400) return 0;
    last_ = shot;
    for (int row = 1; row <= 25; ++row)
      if (read_row(shot, row) == text) return row;
    return 0;
  }
  int wait_for(const std::string& text, double seconds = 10) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      if (int row = find_row(text)) return row;
      std::this_thread::sleep_for(100ms);
    } while (std::chrono::steady_clock::now() < until);
    return 0;
  }
  void key(const std::string& name) { xdotool(display_, {"key", name}); }
  void type(const std::string& text) { xdotool(display_, {"type", "--delay", "40", text}); }
  const Screenshot& last() const { return last_; }
  std::string screen_text() const {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += read_row(last_, row) + "\n";
    return all;
  }

 private:
  std::string display_;
  Screenshot last_;
};

TEST(GameWindowTest, RealKeysPlayFromTheIntroductionToTheEpisodeEnding) {
  XvfbServer server;
  ASSERT_TRUE(server.running()) << "Xvfb did not start";
  WindowedHarness game(server.display(), std::vector<std::string>{GF_GAME_PATH});
  const WindowInfo window = find_window(server.display(), "Untitled", 15);
  ASSERT_NE(window.id, 0u) << game.errors();
  EXPECT_EQ(window.width, 640);
  EXPECT_EQ(window.height, 400);
  // Without a window manager keys go to the window under the pointer.
  xdotool(server.display(), {"mousemove", "320", "200"});

  GameWindow screen(server.display());
  ASSERT_EQ(screen.wait_for("Press any key to Continue..."), 15) << screen.screen_text();
  screen.key("space");
  ASSERT_EQ(screen.wait_for("If you are stuck just type HELP.", 2), 0) << "the second screen needs its own key";
  screen.key("space");
  ASSERT_NE(screen.wait_for("If you are stuck just type HELP."), 0) << screen.screen_text();

  // The nine moves from the park gates to the narrow path.
  for (char move : std::string("sesswwsws")) {
    ASSERT_NE(screen.wait_for(">"), 0) << screen.screen_text();
    screen.type(std::string(1, move));
    const std::string echo = std::string("> ") + static_cast<char>(move - 'a' + 'A');
    ASSERT_NE(screen.wait_for(echo), 0) << screen.screen_text();
    screen.key("Return");
    ASSERT_EQ(screen.wait_for(">", 10) != 0 && screen.find_row(echo) == 0, true) << screen.screen_text();
  }

  ASSERT_NE(screen.wait_for(">"), 0);
  screen.type("open hatch");
  ASSERT_NE(screen.wait_for("> OPEN HATCH"), 0) << screen.screen_text();
  screen.key("Return");
  ASSERT_EQ(screen.wait_for("Sleuthmoor Episode 17: Greyfallow"), 9) << screen.screen_text();
  // Yellow on blue from corner to corner.
  const ScreenCell title = read_cell(screen.last(), 9, 1);
  EXPECT_EQ(title.character, 'S');
  EXPECT_EQ(title.foreground, 0xFFFF55u);
  EXPECT_EQ(title.background, 0x0000AAu);
  EXPECT_EQ(read_cell(screen.last(), 25, 80).background, 0x0000AAu);

  screen.key("space");
  ASSERT_EQ(screen.wait_for("Press any key to continue"), 25) << screen.screen_text();
  screen.key("space");
  EXPECT_EQ(game.wait_exit(10), 0) << game.errors();
}

// --transcript beside the window: the replies and commands of a game played
// with real keys, to the shovel and then Q, are in the file when it ends.
TEST(GameWindowTest, TheTranscriptOfAWindowGameHoldsItsReplies) {
  XvfbServer server;
  ASSERT_TRUE(server.running()) << "Xvfb did not start";
  char path[] = "/tmp/gf-window-transcript-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  WindowedHarness game(server.display(), std::vector<std::string>{GF_GAME_PATH, "--transcript", path});
  ASSERT_NE(find_window(server.display(), "Untitled", 15).id, 0u) << game.errors();
  xdotool(server.display(), {"mousemove", "320", "200"});

  GameWindow screen(server.display());
  ASSERT_EQ(screen.wait_for("Press any key to Continue..."), 15) << screen.screen_text();
  screen.key("space");
  std::this_thread::sleep_for(500ms);
  screen.key("space");
  // Each command is typed once the prompt is there, and entered once the
  // game has echoed it: keys typed while a screen is drawn are flushed.
  auto enter = [&](const std::string& command, const std::string& echo) {
    ASSERT_NE(screen.wait_for(">"), 0) << screen.screen_text();
    screen.type(command);
    ASSERT_NE(screen.wait_for("> " + echo), 0) << screen.screen_text();
    screen.key("Return");
  };
  for (char move : std::string("sesswwsess")) {
    enter(std::string(1, move), std::string(1, static_cast<char>(move - 'a' + 'A')));
    ASSERT_TRUE(screen.wait_for(">", 10) != 0 && screen.find_row(std::string("> ") + static_cast<char>(move - 32)) == 0);
  }
  ASSERT_NE(screen.wait_for("You see a Groundskeepers SHOVEL sticking up in a pile of fresh earth."), 0)
      << screen.screen_text();
  enter("take shovel", "TAKE SHOVEL");
  ASSERT_TRUE(screen.wait_for(">", 10) != 0 && screen.find_row("> TAKE SHOVEL") == 0);
  enter("q", "Q");
  ASSERT_EQ(screen.wait_for("Press any key to continue"), 25) << screen.screen_text();
  screen.key("space");
  EXPECT_EQ(game.wait_exit(10), 0) << game.errors();

  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path);
  const std::string transcript = text.str();
  for (const char* expected :
       {"Greyfallow (Sleuthmoor, episode 17), transcript begun ", "Almost a week has passed",
        "A young man named PAUL sits on an overturned crate, sketching away. He",
        "\n> TAKE SHOVEL\nYou have taken the Shovel.\n", "\n> Q\nPress any key to continue\n"})
    EXPECT_NE(transcript.find(expected), std::string::npos) << expected << "\n---\n" << transcript << "---";
  EXPECT_EQ(transcript.find("\x1b"), std::string::npos);
}

// The picture in the top-left width x height of the shot, halved: each
// 2x2 square of window pixels becomes one pixel. `uneven` counts the
// squares whose four pixels are not all the same colour.
Screenshot halved(const Screenshot& shot, int width, int height, long& uneven) {
  Screenshot half;
  half.width = width / 2;
  half.height = height / 2;
  uneven = 0;
  for (int y = 0; y < half.height; ++y)
    for (int x = 0; x < half.width; ++x) {
      const uint32_t p = shot.at(2 * x, 2 * y);
      uneven += p != shot.at(2 * x + 1, 2 * y) || p != shot.at(2 * x, 2 * y + 1) || p != shot.at(2 * x + 1, 2 * y + 1);
      half.pixels.push_back(p);
    }
  return half;
}

TEST(GameWindowTest, AtScaleTwoTheWindowIs1280x800AndEachFontPixelTwoByTwo) {
  XvfbServer server;
  ASSERT_TRUE(server.running()) << "Xvfb did not start";
  WindowedHarness game(server.display(), std::vector<std::string>{GF_GAME_PATH, "--scale", "2"});
  const WindowInfo window = find_window(server.display(), "Untitled", 15);
  ASSERT_NE(window.id, 0u) << game.errors();
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 800);

  // The first screen, read through the font once the picture is halved.
  Screenshot half;
  long uneven = -1;
  const auto until = std::chrono::steady_clock::now() + 15s;
  while (std::chrono::steady_clock::now() < until) {
    const Screenshot shot = capture_root(server.display());
    if (shot.width >= 1280 && shot.height >= 800) {
      half = halved(shot, 1280, 800, uneven);
      if (read_row(half, 15) == "Press any key to Continue...") break;
    }
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_EQ(half.width, 640);
  std::string text;
  for (int row = 1; row <= 25; ++row) text += read_row(half, row) + "\n";
  ASSERT_EQ(read_row(half, 15), "Press any key to Continue...") << text;
  EXPECT_EQ(uneven, 0) << "2x2 squares of more than one colour";
  // Not a blank screen that is trivially even: text in several colours.
  long lit = 0;
  for (uint32_t p : half.pixels) lit += p != half.pixels[0];
  EXPECT_GT(lit, 1000);

  ASSERT_TRUE(send_close_request(server.display(), window.id));
  EXPECT_EQ(game.wait_exit(10), 0) << game.errors();
}

TEST(GameWindowTest, AutomaticScaleFitsTwoThirdsOfTheScreensHeight) {
  const struct {
    const char* screen;
    int width, height;
  } cases[] = {
      {"2560x1600x24", 1280, 800},  // 1066 rows of room: scale 2
      {"1280x1024x24", 640, 400},   // 682 rows: scale 1
  };
  for (const auto& c : cases) {
    XvfbServer server(c.screen);
    ASSERT_TRUE(server.running()) << "Xvfb did not start";
    WindowedHarness game(server.display(), std::vector<std::string>{GF_GAME_PATH, "--scale", "auto"});
    const WindowInfo window = find_window(server.display(), "Untitled", 15);
    ASSERT_NE(window.id, 0u) << game.errors();
    EXPECT_EQ(window.width, c.width) << c.screen;
    EXPECT_EQ(window.height, c.height) << c.screen;
    ASSERT_TRUE(send_close_request(server.display(), window.id));
    EXPECT_EQ(game.wait_exit(10), 0) << game.errors();
  }
}

}  // namespace
