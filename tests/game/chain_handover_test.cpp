// The start-up hand-over check, in process: COMMAND$, the file beside the
// executable, the screen, the current directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/lifecycle/chain_handover.h"
#include "runtime/lifecycle/command_line.h"
#include "runtime/platform/process.h"
#include "runtime/screen/screen.h"
#include "runtime/strings/string_storage.h"

namespace {

class ChainHandover : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(low_memory.bytes, 0, sizeof low_memory.bytes);
    string_storage_startup();
    screen_startup();
    start_dir_ = current_directory();
    folder_ = folder_of(executable_path());
    char templ[] = "/tmp/gf_chain_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    target_dir_ = templ;
    // The tests run as parallel processes beside one executable: each gets
    // a hand-over file name of its own.
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    name_ = "chain" + std::to_string(100 + std::hash<std::string>{}(test) % 900) + ".tmp";
  }
  void TearDown() override {
    change_directory(start_dir_);
    std::remove(file_path(name_).c_str());
    rmdir(target_dir_.c_str());
    shared_flags.pending_error.store(0);
    shared_flags.event_flag.store(0);
  }
  std::string file_path(const std::string& name) const { return folder_ + "/" + name; }
  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(file_path(name), std::ios::binary) << bytes;
  }
  static ChainScreenState screen_with_mark() {
    ChainScreenState s;
    s.cells.assign(80 * 25 * 2, 0);
    for (size_t i = 0; i < s.cells.size(); i += 2) {
      s.cells[i] = ' ';
      s.cells[i + 1] = 0x07;
    }
    s.cells[0] = 'Z';
    s.cells[1] = 0x1E;
    s.cursor_row = 5;
    s.cursor_column = 7;
    s.foreground = 14;
    s.background = 1;
    return s;
  }
  bool exists(const std::string& name) const { return std::ifstream(file_path(name)).good(); }

  std::string suffix() const { return std::string(chain_tag) + name_; }

  std::string start_dir_, folder_, target_dir_;
  std::string name_;  // chainNNN.tmp
};

TEST_F(ChainHandover, RestoresScreenMovesToTheDirectoryAndShortensTheCommand) {
  write_file(name_, chain_handover_file_bytes(target_dir_, screen_with_mark()));
  command_line.command = "x " + suffix();
  rt_chain_handover();
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
  EXPECT_EQ(command_line.command, "x");
  EXPECT_EQ(current_directory(), target_dir_);
  EXPECT_FALSE(exists(name_));
  EXPECT_EQ(low_memory.bytes[mem::text_pages], 'Z');
  EXPECT_EQ(low_memory.bytes[mem::text_pages + 1], 0x1E);
  EXPECT_EQ(rt_csrlin(), 5);
  EXPECT_EQ(rt_pos(0), 7);
}

TEST_F(ChainHandover, TheSuffixAloneLeavesAnEmptyCommand) {
  write_file(name_, chain_handover_file_bytes(target_dir_, screen_with_mark()));
  command_line.command = suffix();
  rt_chain_handover();
  EXPECT_EQ(shared_flags.pending_error.load(), 0);
  EXPECT_EQ(command_line.command, "");
}

TEST_F(ChainHandover, OrdinaryCommandLinesAreLeftAlone) {
  for (const std::string& command :
       {std::string(""), std::string(27, 'a') + ".tmp" /* 31 characters */, "x " + suffix().substr(1) + "p",
        std::string("y (unique-tag:=/@*$+-)chainXYZ.txt"), std::string("z (unique-tag:=/@*$+-)CHAIN001.tmp")}) {
    command_line.command = command;
    rt_chain_handover();
    EXPECT_EQ(command_line.command, command);
    EXPECT_EQ(shared_flags.pending_error.load(), 0) << command;
    EXPECT_EQ(current_directory(), start_dir_);
  }
}

// A name that could reach outside the program's folder, a missing file, a
// file cut short or one made for another screen: a run-time error, and
// nothing changed.
TEST_F(ChainHandover, BadNamesAndBadFilesAreErrors) {
  const std::string good = chain_handover_file_bytes(target_dir_, screen_with_mark());
  ChainScreenState narrow = screen_with_mark();
  narrow.columns = 40;
  narrow.cells.resize(40 * 25 * 2);
  std::string huge_path = good;
  huge_path[4] = '\x7f';  // a directory length of 2 GB
  huge_path[7] = '\x7f';
  const struct {
    const char* what;
    std::string name;
    bool file;
    std::string bytes;
    int error;
  } cases[] = {
      {"parent directory", "chain..x.tmp", true, good, 64},
      {"path separator", "chain/ab.tmp", false, good, 64},
      {"backslash", "chain\\ab.tmp", true, good, 64},
      {"missing file", name_, false, "", 53},
      {"cut short", name_, true, good.substr(0, good.size() / 2), 62},
      {"empty file", name_, true, std::string(), 62},
      {"only the first integer", name_, true, good.substr(0, 4), 62},
      {"no closing integer", name_, true, good.substr(0, good.size() - 4), 62},
      {"another screen", name_, true, chain_handover_file_bytes(target_dir_, narrow), 5},
      {"absurd path length", name_, true, huge_path, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(file_path(name_).c_str());
    if (c.file) write_file(c.name, c.bytes);
    const std::string command = "x " + std::string(chain_tag) + c.name;
    command_line.command = command;
    rt_chain_handover();
    EXPECT_EQ(shared_flags.pending_error.load(), c.error);
    EXPECT_EQ(command_line.command, command);
    EXPECT_EQ(current_directory(), start_dir_);
    EXPECT_EQ(low_memory.bytes[mem::text_pages], 0x20);
    if (c.file) {
      EXPECT_TRUE(exists(c.name));
      std::remove(file_path(c.name).c_str());
    }
    shared_flags.pending_error.store(0);
    shared_flags.event_flag.store(0);
  }
}

// A FIFO or a device named as the hand-over file would block the program
// before its first statement, and shutdown with it; a huge file would be
// read whole. Both are refused at once, and left where they are.
TEST_F(ChainHandover, FifosAndHugeFilesAreRefusedWithoutReading) {
  const std::string path = file_path(name_);
  const std::string command = "x " + suffix();
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  command_line.command = command;
  rt_chain_handover();
  EXPECT_EQ(shared_flags.pending_error.load(), 64);
  EXPECT_EQ(command_line.command, command);
  std::remove(path.c_str());
  shared_flags.pending_error.store(0);

  // A valid hand-over at its start, so only its size can make it fail.
  write_file(name_, chain_handover_file_bytes(target_dir_, screen_with_mark()));
  ASSERT_EQ(truncate(path.c_str(), 100 * 1024 * 1024), 0);
  rt_chain_handover();
  EXPECT_EQ(shared_flags.pending_error.load(), 5);
  EXPECT_EQ(command_line.command, command);
  EXPECT_TRUE(exists(name_));
  EXPECT_EQ(low_memory.bytes[mem::text_pages], 0x20);
}

}  // namespace
