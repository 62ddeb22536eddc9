#pragma once
// Worker threads. The runtime's workers live until the process exits, so
// they are detached; nothing joins them.
using ThreadBody = void (*)();

// Returns false when the thread could not be created. The name (at most
// 15 characters) is what the system shows for the thread, so that tools
// and measurements can tell the threads apart.
bool start_thread(ThreadBody body, const char* name);

// Names the calling thread, as start_thread names its threads.
void name_this_thread(const char* name);
