#pragma once
// The freeglut window: the program's front end on a desktop. It creates
// the window on the main thread, registers the callbacks and runs the
// toolkit's main loop there; every freeglut and GL call of the process
// happens on that thread, inside that loop.
#include <cstdint>

#include "runtime/display/window_backend.h"

// The front end (RuntimeOptions::front_end). Ends the process with exit
// code 1 when the display mode cannot be provided. Returns once the window
// is gone after a close request; the control thread then ends the process.
void run_glut_window();

// How large the window opens and the window fit keeps it: a whole scale
// 1 to 8 of the frame, or window_scale_automatic for the largest that
// fits the screen (window_scale.h). 1 unless set before the window starts.
void set_window_scale_choice(int32_t choice);

// Where the window takes its frames from; the frame slots unless set
// before the window starts.
void set_window_frame_source(FrameSource* source);

// Called on the display thread right after the window exists, with its X11
// window id (for watchers that need their own connection to the window).
using WindowCreatedHook = void (*)(unsigned long x11_window);
void add_window_created_hook(WindowCreatedHook hook);

// Hardware images: GL textures kept in a list of records. flags bit 0
// keeps a software copy of the pixels instead of making a texture.
int32_t create_texture_image(int32_t width, int32_t height, const uint32_t* pixels, int32_t flags);
void free_hardware_img(int32_t handle, int32_t caller);

// One display pass (the display callback's work).
void render_frame();
