#pragma once
// Worker threads. The runtime's workers live until the process exits, so
// they are detached; nothing joins them.
using ThreadBody = void (*)();

// Returns false when the thread could not be created.
bool start_thread(ThreadBody body);
