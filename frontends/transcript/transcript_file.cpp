#include "frontends/transcript/transcript_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "frontends/transcript/transcript.h"
#include "runtime/platform/process.h"

namespace {

class TranscriptFile : public TranscriptSink {
 public:
  explicit TranscriptFile(FILE* file) : file_(file) {}

  void text(const std::string& utf8) override {
    // Text after a prompt that got no command (the program ended at it)
    // starts on a line of its own.
    if (at_prompt_) std::fputc('\n', file_);
    std::fputs(utf8.c_str(), file_);
    at_prompt_ = utf8.size() >= 2 && utf8.compare(utf8.size() - 2, 2, "> ") == 0;
    std::fflush(file_);
  }
  void command(const std::string& utf8) override {
    std::fputs(utf8.c_str(), file_);
    std::fputc('\n', file_);
    at_prompt_ = false;
    std::fflush(file_);
  }
  void finish() {
    if (at_prompt_) std::fputc('\n', file_);
    at_prompt_ = false;
    std::fflush(file_);
  }

 private:
  FILE* file_;
  bool at_prompt_ = false;
};

TranscriptFile* open_file = nullptr;

void finish_on_exit(int) {
  if (open_file) open_file->finish();
}

}  // namespace

bool open_transcript_file(const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) {
    error = "cannot open the transcript file " + path + " for appending: " + std::strerror(errno);
    return false;
  }
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(file, "Greyfallow (Sleuthmoor, episode 17), transcript begun %s\n", when);
  std::fflush(file);
  // Lives for the whole process: the program thread writes to it until the end.
  open_file = new TranscriptFile(file);
  add_transcript_sink(open_file);
  add_exit_observer(finish_on_exit);
  return true;
}
