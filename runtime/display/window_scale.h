#pragma once
// The window's scale: how many window pixels across and down each frame
// pixel takes while the program is windowed. The front end settles it
// once, before the window opens; the window fit then keeps the window at
// the frame's size times the scale, as it keeps the frame's size at 1.
#include <cstdint>

inline constexpr int32_t min_window_scale = 1;
inline constexpr int32_t max_window_scale = 8;
// The choice that asks for automatic_window_scale on the screen the window
// opens on, instead of a fixed scale.
inline constexpr int32_t window_scale_automatic = 0;

// The frame the window opens for: 80x25 cells of 8x16 pixels.
inline constexpr int32_t first_frame_width = 640;
inline constexpr int32_t first_frame_height = 400;

// The largest whole scale up to max_window_scale at which the frame fits
// into two thirds of the screen's height and into the screen's width (a
// portrait screen must not get a window wider than itself); 1 when not
// even the frame itself fits.
int32_t automatic_window_scale(int32_t frame_width, int32_t frame_height, int32_t screen_width,
                               int32_t screen_height);
