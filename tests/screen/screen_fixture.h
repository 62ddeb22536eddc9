#pragma once
// A fresh start-up screen for each test, and readers that look at the text
// pages the way a BASIC program would: through the emulated video memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "runtime/core/low_memory.h"
#include "runtime/core/shared_flags.h"
#include "runtime/screen/screen.h"
#include "runtime/screen/screen_state.h"
#include "runtime/strings/string_descriptor.h"

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_errors();
    screen_startup();
  }
  void TearDown() override { clear_errors(); }

 public:
  static void clear_errors() {
    shared_flags.pending_error = 0;
    shared_flags.event_flag = 0;
  }

  // The pending error number, which is then cleared for the next step.
  static int32_t take_error() {
    int32_t n = shared_flags.pending_error.load();
    clear_errors();
    return n;
  }

  static void print(const std::string& text, bool newline = false) {
    StringDescriptor d{};
    d.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    d.length = static_cast<int32_t>(text.size());
    rt_print(&d, newline ? 1 : 0);
  }

  static void prewrap(const std::string& text) {
    StringDescriptor d{};
    d.data = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    d.length = static_cast<int32_t>(text.size());
    rt_print_prewrap(&d);
  }

  // Where a screen page of the current grid starts in video memory.
  static uint32_t page_address(int page) {
    const ImageRecord& first = image_at(screen.pages[0]);
    uint32_t bytes = first.width * first.height * 2;
    if (first.height == 25 && first.width == 80) bytes = 4096;
    if (first.height == 25 && first.width == 40) bytes = 2048;
    return mem::text_pages + page * bytes;
  }

  static int columns() { return image_at(screen.pages[0]).width; }

  static uint16_t cell(int page, int row, int col) {
    return peek16(page_address(page) + ((row - 1) * columns() + (col - 1)) * 2);
  }

  // The characters of one row, trailing spaces kept.
  static std::string row_text(int page, int row) {
    std::string text;
    for (int col = 1; col <= columns(); ++col) text += static_cast<char>(cell(page, row, col) & 0xFF);
    return text;
  }

  // The characters of one row with trailing spaces removed.
  static std::string row_trimmed(int page, int row) {
    std::string text = row_text(page, row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }

  static ImageRecord& page0() { return image_at(screen.pages[0]); }

  static void locate(int row, int col) { rt_locate(row, col, 0, 0, 0, 3); }

  // A new text image of width x height cells, made the write page; its handle.
  static int32_t write_to_new_text_image(int width, int height) {
    const int32_t handle = rt_new_image(width, height, 0, 7);
    if (handle < -1) rt_set_dest(handle, 1);
    return handle;
  }

  // `count` characters of a row of the write page, read from its cells
  // (for images, which have no place in video memory).
  static std::string write_page_text(int row, int col, int count) {
    const ImageRecord& r = write_image();
    std::string text;
    for (int i = 0; i < count; ++i)
      text += static_cast<char>(r.pixels[(static_cast<size_t>(row - 1) * r.width + (col - 1 + i)) * 2]);
    return text;
  }

  // Puts "row N" on every row of page 0, so scrolls can be followed.
  static void label_rows(int rows) {
    for (int row = 1; row <= rows; ++row) {
      locate(row, 1);
      print("row " + std::to_string(row));
    }
  }
};
