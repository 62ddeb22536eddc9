/*
 * Builds a whole PNG in memory, then writes it to disk in one go. Pixels are flattened into rows
 * of bytes, compressed as one zlib stream and wrapped in length-prefixed, checksummed chunks. The
 * format fixes the order in which encode_png appends them: signature, header, pixel data, end
 * marker.
 */
#include "tools/icongen/png_file.h"

#include <zlib.h>

#include <fstream>

namespace {

// Most significant byte first, as PNG wants: 640 becomes 00 00 02 80.
void put_u32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Length, type, data, and the CRC of type and data.
void put_chunk(std::string& out, const char* type, const std::string& data) {
  put_u32(out, static_cast<uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  put_u32(out, static_cast<uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Each row is filter byte 0 followed by R, G, B, A.
std::string raw_rows(const RgbaImage& image) {
  std::string raw;
  raw.reserve(static_cast<size_t>(image.height) * (1 + 4 * static_cast<size_t>(image.width)));
  for (int32_t y = 0; y < image.height; ++y) {
    raw += '\0';
    for (int32_t x = 0; x < image.width; ++x) {
      const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
      raw += static_cast<char>((p >> 16) & 0xFF);
      raw += static_cast<char>((p >> 8) & 0xFF);
      raw += static_cast<char>(p & 0xFF);
      // Alpha is the top byte of the packed pixel but goes last here: 0xFF112233 becomes 11 22 33
      // FF.
      raw += static_cast<char>(p >> 24);
    }
  }
  return raw;
}

std::string deflated(const std::string& raw) {
  // Goes in as worst-case room; compress2 replaces it with the length used, to which the resize
  // trims the buffer.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

}  // namespace

std::string encode_png(const RgbaImage& image) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  put_u32(header, static_cast<uint32_t>(image.width));
  put_u32(header, static_cast<uint32_t>(image.height));
  header += '\x08';  // bits per sample
  header += '\x06';  // RGBA
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace
  put_chunk(png, "IHDR", header);
  put_chunk(png, "IDAT", deflated(raw_rows(image)));
  put_chunk(png, "IEND", "");
  return png;
}

bool write_png(const std::string& path, const RgbaImage& image) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  const std::string bytes = encode_png(image);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open, write or flush leaves the stream failed, so this one test covers all three.
  return static_cast<bool>(file.flush());
}
