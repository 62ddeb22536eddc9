#include "frontends/web/page_log.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frontends/transcript/transcript.h"
#include "frontends/web/page_calls.h"
#include "runtime/core/front_end_wake.h"

namespace {

// The page frees the copy once it has taken the text.
char* page_copy(const std::string& utf8) {
  char* copy = static_cast<char*>(std::malloc(utf8.size() + 1));
  if (copy != nullptr) std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
  return copy;
}

class PageLog : public TranscriptSink {
 public:
  void text(const std::string& utf8) override {
    at_command_input.store(false, std::memory_order_release);
    if (char* copy = page_copy(utf8)) page_log_text(copy);
  }
  // The page shows the command after its prompt, hidden from a reader, who
  // has already heard what was typed.
  void command(const std::string& utf8) override {
    at_command_input.store(false, std::memory_order_release);
    if (char* copy = page_copy(utf8)) page_log_command(copy);
  }
  void waiting(PlayerWait kind) override {
    at_command_input.store(kind == PlayerWait::command, std::memory_order_release);
    page_player_waits(kind == PlayerWait::command ? 1 : 0);
    // The clock line starts now rather than at the front end's next look.
    if (kind == PlayerWait::command) wake_front_end();
  }
  bool spoken() const override { return true; }

  std::atomic<bool> at_command_input{false};
};

PageLog page_log;

}  // namespace

void use_page_log() { add_transcript_sink(&page_log); }

void send_time_left() {
  if (char* copy = page_copy(time_left_text())) page_time_left(copy);
}

bool page_log_at_command_input() { return page_log.at_command_input.load(std::memory_order_acquire); }

void send_clock_line(std::string& last_sent) {
  std::string text = time_left_text();
  if (text == last_sent) return;
  last_sent = text;
  if (char* copy = page_copy(text)) page_clock_line(copy);
}
