#pragma once
// Text screen statements that generated code calls, and the hooks start-up
// and frame production use. Optional arguments come with a passed mask:
// bit n set means argument n + 1 was given.
#include <cstdint>

#include "runtime/strings/string_descriptor.h"

// Images and pages. Handles are -index; -1 is the failure result of image
// creation and no valid handle is 0 or -1.
void rt_screen(int32_t mode, int32_t colour_switch, int32_t active_page, int32_t visual_page,
               int32_t reserved, int32_t passed);
int32_t rt_new_image(int32_t width, int32_t height, int32_t mode, int32_t passed);
int32_t rt_copy_image(int32_t handle, int32_t mode, int32_t passed);
void rt_free_image(int32_t handle, int32_t passed);
void rt_set_dest(int32_t handle_or_page, int32_t passed);
void rt_set_source(int32_t handle_or_page, int32_t passed);
int32_t rt_dest();
int32_t rt_source();
int32_t rt_display_image();
int32_t rt_width(int32_t handle_or_page, int32_t passed);
int32_t rt_height(int32_t handle_or_page, int32_t passed);
void rt_pcopy(int32_t source_page, int32_t dest_page);

// PRINT. The text argument is left for the statement's temporary clean-up.
void rt_print(StringDescriptor* text, int32_t newline);
void rt_print_prewrap(StringDescriptor* text);
void rt_print_comma();
void new_line();
void put_char(uint32_t code);

// CLS, COLOR, LOCATE, the cursor queries, VIEW PRINT and WIDTH.
void rt_cls(int32_t kind, int32_t fill, int32_t passed);
void rt_color(int32_t foreground, int32_t background, int32_t border, int32_t passed);
void rt_locate(int32_t row, int32_t col, int32_t show, int32_t start, int32_t stop, int32_t passed);
int32_t rt_pos(int32_t dummy);
int32_t rt_csrlin();
void rt_view_print(int32_t top, int32_t bottom, int32_t passed);
void rt_width_screen(int32_t columns, int32_t rows, int32_t passed);

// Start-up, before the worker threads: an empty image table with indexes 0
// and 1 reserved, then the default 80x25 text screen. Also used by tests to
// start over; it frees every image made before.
void screen_startup();
// Start-up calls this with true once the control thread runs, from when on
// screen rebuilds hand off with frame production.
void screen_set_threads_running(bool running);

// Called on the program thread just before CLS clears a page, so that a
// record of the text shown (a transcript) can read what is about to go.
// Set before the worker threads start; null for none.
void set_page_clear_observer(void (*observer)());

// Frame production calls this at the start and at the end of each pass. It
// acknowledges a pending screen change and returns true while one is under
// way; the pass must then leave the pages alone.
bool screen_change_pass();
// Any other reader of the display page (the terminal) brackets its reads
// with these. False: the program is rebuilding the pages and nothing may be
// read now. While a read is open, a rebuild waits for its end.
bool screen_begin_page_read();
void screen_end_page_read();
// Frame production calls this once per pass: true when the screen pages
// were rebuilt since the last call, so the next frame must be drawn whole.
bool screen_take_frame_stale();
