#include "runtime/screen/palettes.h"

namespace {

constexpr uint32_t opaque = 0xFF000000u;

// VGA DAC levels are 6-bit; 63 is odd, so v*255/63 never lies exactly
// halfway and adding 31 before dividing rounds to the nearest integer.
constexpr uint32_t dac_to_8bit(int v) { return static_cast<uint32_t>((v * 255 + 31) / 63); }

constexpr uint32_t dac_colour(int r, int g, int b) {
  return opaque | dac_to_8bit(r) << 16 | dac_to_8bit(g) << 8 | dac_to_8bit(b);
}

struct Dac {
  int r, g, b;
};

constexpr Dac text_colours[16] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

constexpr int grey_levels[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};

// One group of 24 hues walks the colour wheel blue → magenta → red →
// yellow → green → cyan → blue, each leg in four steps between the group's
// low level and its high level.
struct HueGroup {
  int steps[5];  // low level, three intermediate levels, high level
};

constexpr HueGroup hue_groups[9] = {
    {{0, 16, 31, 47, 63}}, {{31, 39, 47, 55, 63}}, {{45, 49, 54, 58, 63}},
    {{0, 7, 14, 21, 28}},  {{14, 17, 21, 24, 28}}, {{20, 22, 24, 26, 28}},
    {{0, 4, 8, 12, 16}},   {{8, 10, 12, 14, 16}},  {{11, 12, 13, 15, 16}},
};

// Which level each component takes along the wheel: index into steps[].
// A rising leg goes 0..3, a falling leg 4..1.
constexpr Dac hue_wheel[24] = {
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
    {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
    {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
};

constexpr std::array<uint32_t, 256> make_palette_256() {
  std::array<uint32_t, 256> p{};
  for (int i = 0; i < 16; ++i) p[i] = dac_colour(text_colours[i].r, text_colours[i].g, text_colours[i].b);
  for (int i = 0; i < 16; ++i) p[16 + i] = dac_colour(grey_levels[i], grey_levels[i], grey_levels[i]);
  for (int group = 0; group < 9; ++group) {
    const int* s = hue_groups[group].steps;
    for (int h = 0; h < 24; ++h)
      p[32 + group * 24 + h] = dac_colour(s[hue_wheel[h].r], s[hue_wheel[h].g], s[hue_wheel[h].b]);
  }
  for (int i = 248; i < 256; ++i) p[i] = opaque;
  return p;
}

constexpr std::array<uint32_t, 64> make_palette_64() {
  std::array<uint32_t, 64> p{};
  for (uint32_t i = 0; i < 64; ++i) {
    uint32_t r = (i & 4 ? 0xAA : 0) + (i & 32 ? 0x55 : 0);
    uint32_t g = (i & 2 ? 0xAA : 0) + (i & 16 ? 0x55 : 0);
    uint32_t b = (i & 1 ? 0xAA : 0) + (i & 8 ? 0x55 : 0);
    p[i] = opaque | r << 16 | g << 8 | b;
  }
  return p;
}

constexpr uint32_t black = 0x000000, grey = 0x808080, white = 0xFFFFFF;

}  // namespace

constexpr std::array<uint32_t, 256> palette_256 = make_palette_256();
constexpr std::array<uint32_t, 64> palette_64 = make_palette_64();
constexpr std::array<uint32_t, 18> mode10_blink_table = {
    black, black, black, grey,  grey, grey,  white, white, white,
    black, grey,  white, black, grey, white, black, grey,  white,
};

static_assert(palette_256[6] == 0xFFAA5500u, "brown, not dark yellow");
static_assert(palette_64[20] == 0xFFAA5500u && palette_64[6] == 0xFFAAAA00u);
static_assert(palette_256[32] == 0xFF0000FFu && palette_256[33] == 0xFF4100FFu);
