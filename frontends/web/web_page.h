#pragma once
// The web front end: frames on the page's canvas, the page's keys into key
// intake, message boxes as the page's dialog, and the end of the program
// told to the page. The runtime's threads are WebAssembly threads; this
// front end runs on the thread that `main` runs on, which is not the
// browser's main thread, and only hands work to the page.
#include "runtime/lifecycle/startup.h"

// Makes the page the front end, its dialog the message boxes and its lock
// keys the key states. Call before runtime_main, and after adding any exit
// observer of one's own: the page's observer ends the process's threads.
void use_web_page(RuntimeOptions& options);
