#pragma once
// A futex word that a front-end thread sleeps on and the page's calls bump.
// The browser's main thread may wake a waiter but never waits itself.
#include <atomic>
#include <cstdint>

// Bumps the word and wakes every thread waiting on it.
void page_wake_all(std::atomic<uint32_t>& word);
// Wakes every thread, and the page, waiting on a word that has just been
// stored, without changing it.
void page_notify(std::atomic<int32_t>& word);
// Sleeps while the word still equals `seen`, for at most `ms` (<= 0: not at
// all). Take `seen` before looking for work, so that a bump in between is
// never slept through.
void page_wait(std::atomic<uint32_t>& word, uint32_t seen, double ms);
