#include "runtime/lifecycle/chain_handover.h"

#include <cstdio>
#include <cstring>

#include "runtime/core/errors.h"
#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/lifecycle/command_line.h"
#include "runtime/platform/process.h"
#include "runtime/platform/small_file.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/text_cells.h"

namespace {

constexpr int32_t err_illegal_function_call = 5;
constexpr int32_t err_file_not_found = 53;
constexpr int32_t err_input_past_end = 62;
constexpr int32_t err_bad_file_name = 64;
constexpr int32_t err_path_not_found = 76;
constexpr int name_length = 12;
// No directory path of a real system is longer; a larger count means the
// file is not a hand-over file.
constexpr int32_t longest_path = 4096;

// The largest file parse() can accept for the current screen: the two
// leading integers, the longest directory, the size, the cells, the four
// bytes and the closing integer.
size_t largest_valid_size() {
  const size_t cells = static_cast<size_t>(rt_width(0, 0)) * static_cast<size_t>(rt_height(0, 0)) * 2;
  return 8 + longest_path + 8 + cells + 4 + 4;
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The name comes from the command line, so it could try to reach any file
// the program may delete; only a plain name in the program's folder is taken.
bool plain_file_name(const std::string& name) {
  return name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos && name.find('\0') == std::string::npos;
}

class Reader {
 public:
  explicit Reader(const std::string& bytes) : bytes_(bytes) {}
  bool int32(int32_t& out) {
    uint8_t b[4];
    if (!take(b, 4)) return false;
    out = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return true;
  }
  bool byte(uint8_t& out) { return take(&out, 1); }
  bool take(void* out, size_t n) {
    if (bytes_.size() - at_ < n) return false;
    std::memcpy(out, bytes_.data() + at_, n);
    at_ += n;
    return true;
  }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

void put_int32(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// The whole file is checked before anything is changed. Returns 0 or the
// BASIC error number.
int32_t parse(const std::string& bytes, std::string& directory, ChainScreenState& screen) {
  Reader in(bytes);
  int32_t ignored = 0, length = 0;
  if (!in.int32(ignored) || !in.int32(length)) return err_input_past_end;
  if (length < 0 || length > longest_path) return err_illegal_function_call;
  directory.resize(static_cast<size_t>(length));
  if (!in.take(directory.data(), directory.size())) return err_input_past_end;
  if (directory.find('\0') != std::string::npos) return err_illegal_function_call;
  if (!in.int32(screen.columns) || !in.int32(screen.rows)) return err_input_past_end;
  if (screen.columns != rt_width(0, 0) || screen.rows != rt_height(0, 0)) return err_illegal_function_call;
  screen.cells.resize(static_cast<size_t>(screen.columns) * static_cast<size_t>(screen.rows) * 2);
  if (!in.take(screen.cells.data(), screen.cells.size())) return err_input_past_end;
  if (!in.byte(screen.cursor_row) || !in.byte(screen.cursor_column) || !in.byte(screen.foreground) ||
      !in.byte(screen.background) || !in.int32(ignored))
    return err_input_past_end;
  if (screen.cursor_row < 1 || screen.cursor_row > screen.rows || screen.cursor_column < 1 ||
      screen.cursor_column > screen.columns || screen.foreground > 31 || screen.background > 15)
    return err_illegal_function_call;
  return 0;
}

}  // namespace

void rt_chain_handover() {
  if (error_pending()) return;
  const std::string& command = command_line.command;
  if (command.size() < static_cast<size_t>(chain_suffix_length)) return;
  if (!ends_with(command, ".tmp")) return;
  const size_t suffix_at = command.size() - chain_suffix_length;
  if (command.compare(suffix_at, 25, std::string(chain_tag) + "chain") != 0) return;

  const std::string name = command.substr(command.size() - name_length);
  if (!plain_file_name(name)) {
    rt_error(err_bad_file_name);
    return;
  }
  std::string folder = folder_of(executable_path());
  const std::string path = folder.empty() ? name : (folder == "/" ? "/" : folder + "/") + name;
  std::string bytes;
  switch (read_small_file(path, largest_valid_size(), bytes)) {
    case SmallFileRead::ok: break;
    case SmallFileRead::missing:
    case SmallFileRead::failed: rt_error(err_file_not_found); return;
    // A FIFO or a device would block the program before its first line, or
    // never end; neither can be a hand-over file.
    case SmallFileRead::not_regular: rt_error(err_bad_file_name); return;
    case SmallFileRead::too_large: rt_error(err_illegal_function_call); return;
  }

  std::string directory;
  ChainScreenState screen;
  if (int32_t error = parse(bytes, directory, screen)) {
    rt_error(error);
    return;
  }

  // Frame production and the terminal read page 0 while this runs, cell by
  // cell, so the cells are written the way every screen statement writes them.
  uint8_t* page = low_memory.bytes + mem::text_pages;
  for (size_t i = 0; i + 1 < screen.cells.size(); i += 2)
    store_cell(page + i, make_cell(screen.cells[i], screen.cells[i + 1]));
  rt_color(screen.foreground, screen.background, 0, 3);
  rt_locate(screen.cursor_row, screen.cursor_column, 0, 0, 0, 3);
  std::remove(path.c_str());

  std::string shortened = command.substr(0, suffix_at);
  if (!shortened.empty()) shortened.pop_back();  // the space before the suffix
  command_line.command = shortened;

  if (!directory.empty() && !change_directory(directory)) rt_error(err_path_not_found);
}

std::string chain_handover_file_bytes(const std::string& directory, const ChainScreenState& screen) {
  std::string out;
  put_int32(out, 0);
  put_int32(out, static_cast<int32_t>(directory.size()));
  out += directory;
  put_int32(out, screen.columns);
  put_int32(out, screen.rows);
  out.append(reinterpret_cast<const char*>(screen.cells.data()), screen.cells.size());
  out.push_back(static_cast<char>(screen.cursor_row));
  out.push_back(static_cast<char>(screen.cursor_column));
  out.push_back(static_cast<char>(screen.foreground));
  out.push_back(static_cast<char>(screen.background));
  put_int32(out, 0);
  return out;
}
