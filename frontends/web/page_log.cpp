#include "frontends/web/page_log.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "frontends/transcript/transcript.h"
#include "frontends/web/page_calls.h"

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
    if (char* copy = page_copy(utf8)) page_log_text(copy);
  }
  // The player's command is not given back: a reader has already spoken
  // what was typed.
  void command(const std::string&) override {}
  void waiting(PlayerWait kind) override { page_player_waits(kind == PlayerWait::command ? 1 : 0); }
  bool spoken() const override { return true; }
};

PageLog page_log;

}  // namespace

void use_page_log() { add_transcript_sink(&page_log); }

void send_time_left() {
  if (char* copy = page_copy(time_left_text())) page_time_left(copy);
}
