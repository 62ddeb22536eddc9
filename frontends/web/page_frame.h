#pragma once
// A frame from the frame slots as the page's canvas takes it: RGBA bytes,
// and only the rows that differ from the frame the canvas already shows.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "runtime/display/frame_slots.h"

// Pixel rows [top, bottom) to send; an empty range sends nothing.
struct RowRange {
  int32_t top = 0, bottom = 0;
};

// What the canvas shows now: the frame number and size it was last sent.
struct CanvasContent {
  int64_t order = 0;  // 0: nothing yet, or unknown
  int32_t width = 0, height = 0;
};

// The rows of `pick` that differ from what the canvas shows: the band one
// of its deltas gives against the shown frame, or every row when none
// does (another size, or the shown frame is older than the deltas reach).
RowRange rows_to_send(const FramePick& pick, const CanvasContent& shown);

// A frame handed to the page. The front end writes the fields, then sets
// `in_page` to 1; the page copies rows [top, bottom) of the RGBA bytes at
// `rgba` into its canvas and sets it back to 0. The page reads the record
// as 32-bit words from its address, so the order of the fields is fixed.
struct FrameHandover {
  std::atomic<int32_t> in_page{0};
  int32_t rgba = 0;  // address of the whole frame's RGBA bytes in the program's memory
  int32_t width = 0, height = 0;
  int32_t top = 0, bottom = 0;
};
static_assert(offsetof(FrameHandover, rgba) == 4 && offsetof(FrameHandover, bottom) == 20);
static_assert(sizeof(std::atomic<int32_t>) == 4);

// Rows [top, bottom) of a frame of 0xAARRGGBB pixels into `rgba`, which
// holds the whole frame as the canvas's R, G, B, A bytes. Every pixel
// becomes opaque: the window draws the frame without blending, so its
// alpha byte never shows.
void copy_rows_as_rgba(const uint32_t* pixels, int32_t width, RowRange rows, uint8_t* rgba);
