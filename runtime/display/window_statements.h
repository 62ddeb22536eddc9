#pragma once
// The program's statements about the window: its title, the display rate,
// whether the player may resize it, and what the last resize gave.
#include <cstdint>
#include <string>

struct StringDescriptor;

// Stores the title; the window takes it at creation, or at the display
// pass the wake-up brings when it already exists (freeglut is called from
// the display thread only).
void rt_title(const StringDescriptor* text);
// The current title (the display thread and start-up read it).
std::string window_title();
// Display thread: the title when it changed since the last call.
bool take_new_window_title(std::string& title);

// Display callbacks per second: above 200 becomes 200, below 1 raises
// error 5. The value is kept for the program; the window itself draws each
// frame when it is made ready rather than at a fixed rate.
void rt_display_rate(double rate);

// on_off 1 lets the player resize the window, 2 forbids it; scaling 0 the
// frame keeps its size, 1 it is stretched into the window, 2 stretched and
// smoothed. Other values raise error 5.
void rt_resize(int32_t on_off, int32_t scaling);
// -1 once after each reshape while the player may resize, else 0.
int32_t rt_resize_event();
// The client size the last reshape reported.
int32_t rt_resize_width();
int32_t rt_resize_height();
// The size the frame is drawn at in the window.
int32_t rt_viewport_width();
int32_t rt_viewport_height();
