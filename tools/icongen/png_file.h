#pragma once
// PNG files of 8-bit RGBA pixels, written with zlib: the little of the
// format an icon needs (one IDAT chunk, no filters, no metadata), so the
// same pixels always make the same bytes.
#include <cstdint>
#include <string>
#include <vector>

struct RgbaImage {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows top to bottom
};

// The PNG file's bytes.
std::string encode_png(const RgbaImage& image);

// Writes the PNG file; false (with errno set by the system) when it cannot.
bool write_png(const std::string& path, const RgbaImage& image);
