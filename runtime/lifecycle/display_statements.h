#pragma once
// Switching between automatic frames (the control thread) and manual
// frames (the program's own display statement).

// Automatic display on.
void rt_autodisplay();
// In automatic mode: wait for the next frame and switch to manual mode.
// In manual mode: produce a frame now.
void rt_display();
