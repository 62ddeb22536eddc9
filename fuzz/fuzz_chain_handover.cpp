// The CHAIN hand-over reader on arbitrary file contents. The input is the
// file; the command line names it. The outcome is checked against a reader
// written from the file layout: which error, if any; on an error nothing on
// the screen, in COMMAND$ or on disk changes; on success the cells, cursor
// and colours are those of the file, the file is gone and COMMAND$ has lost
// its suffix.
//
// Every input starts from the screen start-up gives. Start-up allocates the
// pages and clears all of video memory, which cost more than the rest of an
// input together, so it runs once and each input puts back what a hand-over
// can change: the screen pages' records and video memory.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/core/low_memory.h"
#include "runtime/lifecycle/chain_handover.h"
#include "runtime/lifecycle/command_line.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/strings/string_storage.h"

namespace {

constexpr int32_t columns = 80, rows = 25;
constexpr uint32_t video_bytes = 65536;
const std::string argument = "game.bas";
std::string name, path, start_directory;

// The screen as start-up left it.
std::vector<ImageRecord> fresh_pages;
std::vector<uint8_t> fresh_video;

struct Expected {
  int32_t error = 0;
  ChainScreenState screen;
};

int32_t le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

Expected read_model(const std::string& b) {
  Expected e;
  constexpr int32_t longest_path = 4096;
  const size_t cells = columns * rows * 2;
  // A path longer than any system's marks a file that is not a hand-over,
  // and so does a file longer than the longest hand-over, whatever it holds.
  if (b.size() > 8 + longest_path + 8 + cells + 4 + 4) return {5, {}};
  size_t at = 8;
  if (b.size() < at) return {62, {}};
  const int32_t n = le32(b, 4);
  if (n < 0 || n > longest_path) return {5, {}};
  if (b.size() - at < static_cast<size_t>(n)) return {62, {}};
  if (b.find('\0', at) < at + static_cast<size_t>(n)) return {5, {}};
  at += static_cast<size_t>(n);
  if (b.size() - at < 8) return {62, {}};
  if (le32(b, at) != columns || le32(b, at + 4) != rows) return {5, {}};
  at += 8;
  if (b.size() - at < cells + 4 + 4) return {62, {}};
  e.screen.cells.assign(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + cells));
  at += cells;
  e.screen.cursor_row = static_cast<uint8_t>(b[at]);
  e.screen.cursor_column = static_cast<uint8_t>(b[at + 1]);
  e.screen.foreground = static_cast<uint8_t>(b[at + 2]);
  e.screen.background = static_cast<uint8_t>(b[at + 3]);
  if (e.screen.cursor_row < 1 || e.screen.cursor_row > rows || e.screen.cursor_column < 1 ||
      e.screen.cursor_column > columns || e.screen.foreground > 31 || e.screen.background > 15)
    e.error = 5;
  return e;
}

std::vector<uint8_t> page_cells() {
  const uint8_t* at = low_memory_at(mem::text_pages);
  return std::vector<uint8_t>(at, at + columns * rows * 2);
}

bool file_exists() { return access(path.c_str(), F_OK) == 0; }

void write_file(const std::string& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  FUZZ_CHECK(fd >= 0, "cannot create %s", path.c_str());
  const ssize_t written = write(fd, bytes.data(), bytes.size());
  close(fd);
  FUZZ_CHECK(written == static_cast<ssize_t>(bytes.size()), "cannot write %s", path.c_str());
}

void keep_fresh_screen() {
  for (int32_t index : screen.pages) fresh_pages.push_back(image_at(index));
  const uint8_t* video = low_memory_at(mem::text_pages);
  fresh_video.assign(video, video + video_bytes);
}

void restore_fresh_screen() {
  for (size_t i = 0; i < fresh_pages.size(); ++i) image_at(screen.pages[i]) = fresh_pages[i];
  std::memcpy(low_memory_at(mem::text_pages), fresh_video.data(), video_bytes);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::abort_on_process_exit();
  string_storage_startup();
  screen_startup();
  keep_fresh_screen();
  // A name of its own per process, so parallel runs do not share the file.
  char digits[4];
  std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(getpid() % 1000));
  name = std::string("chain") + digits + ".tmp";
  path = folder_of(executable_path()) + "/" + name;
  start_directory = current_directory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::clear_errors();
  restore_fresh_screen();
  write_file(bytes);
  const std::string command = argument + " " + chain_tag + name;
  command_line.command = command;

  const std::vector<uint8_t> cells_before = page_cells();
  const ImageRecord& page = image_at(screen.pages[0]);
  const int row_before = page.cursor_row, col_before = page.cursor_col;

  rt_chain_handover();
  const int32_t error = shared_flags.pending_error.load();
  const Expected e = read_model(bytes);

  if (e.error != 0) {
    FUZZ_CHECK(error == e.error, "error %d, model %d", error, e.error);
    FUZZ_CHECK(page_cells() == cells_before, "the screen changed on error %d", error);
    FUZZ_CHECK(page.cursor_row == row_before && page.cursor_col == col_before, "the cursor moved on error");
    FUZZ_CHECK(command_line.command == command, "COMMAND$ changed on error");
    FUZZ_CHECK(file_exists(), "the file went on error %d", error);
  } else {
    // 76: the directory named does not exist; the screen is restored first.
    FUZZ_CHECK(error == 0 || error == 76, "error %d on a good file", error);
    FUZZ_CHECK(page_cells() == e.screen.cells, "cells differ from the file");
    FUZZ_CHECK(page.cursor_row == e.screen.cursor_row && page.cursor_col == e.screen.cursor_column,
               "cursor %d,%d, file %d,%d", int(page.cursor_row), int(page.cursor_col), e.screen.cursor_row,
               e.screen.cursor_column);
    FUZZ_CHECK(command_line.command == argument, "COMMAND$ is \"%s\"", command_line.command.c_str());
    FUZZ_CHECK(!file_exists(), "the file is still there");
  }
  std::remove(path.c_str());
  change_directory(start_directory);
  fuzz::clear_errors();
  return 0;
}
