#include "frontends/transcript/transcript_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "frontends/transcript/transcript.h"
#include "runtime/platform/process.h"

namespace {

// Set before the game starts.
bool errors_told_at_exit = false;

class TranscriptFile : public TranscriptSink {
 public:
  TranscriptFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  void text(const std::string& utf8) override {
    // Text after a prompt that got no command (the program ended at it)
    // starts on a line of its own.
    if (at_prompt_) write_out("\n");
    write_out(utf8);
    at_prompt_ = utf8.size() >= 2 && utf8.compare(utf8.size() - 2, 2, "> ") == 0;
  }
  void command(const std::string& utf8) override {
    write_out(utf8 + "\n");
    at_prompt_ = false;
  }
  // The game's text and the commands it was given, not the front end's
  // notes (the plain stream's answers, its dialogs) nor its commands.
  bool takes_notes() const override { return false; }
  void finish() {
    if (at_prompt_) write_out("\n");
    at_prompt_ = false;
  }

  // Written straight to the file, so that each line is there at once and
  // survives however the game ends.
  void write_out(const std::string& bytes) {
    size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0)
        done += static_cast<size_t>(n);
      else if (n < 0 && errno != EINTR)
        give_up(errno);
    }
  }

 private:
  // A full disk, a reader gone from a pipe, an I/O error: the game goes on
  // without its transcript, says so once, and its exit status tells.
  void give_up(int error) {
    const std::string lost = "greyfallow: the transcript file " + path_ + " could not be written (" +
                             std::strerror(error) + "); the rest of the game is not in it\n";
    if (errors_told_at_exit)
      tell_at_exit(lost);
    else
      std::fputs(lost.c_str(), stderr);
    close(fd_);
    fd_ = -1;
    set_orderly_exit_status(transcript_lost_exit_status);
  }

  int fd_;
  std::string path_;
  bool at_prompt_ = false;
};

TranscriptFile* open_file = nullptr;

void finish_on_exit(int) {
  if (open_file) open_file->finish();
}

std::string first_line() {
  char when[64] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
  return std::string("Greyfallow (Sleuthmoor, episode 17), transcript begun ") + when + "\n";
}

}  // namespace

void tell_transcript_errors_at_exit() { errors_told_at_exit = true; }

bool open_transcript_file(const std::string& path, std::string& error) {
  // Without blocking: a FIFO that nobody reads would hold the start for
  // ever. With a reader it is written as any file is, blocking again.
  const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int why = errno;
    error = "cannot open the transcript file " + path + " for appending: " +
            (why == ENXIO ? std::string("it is a FIFO that nobody reads") : std::strerror(why));
    return false;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // Lives for the whole process: the program thread writes to it until the end.
  open_file = new TranscriptFile(fd, path);
  open_file->write_out(first_line());
  add_transcript_sink(open_file);
  add_exit_observer(finish_on_exit);
  return true;
}
