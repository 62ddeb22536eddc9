#pragma once
// Wall-clock time, for the TIMER time base only.
#include <cstdint>
#include <optional>

// Milliseconds since the Unix epoch, or nothing when the clock is unreadable.
std::optional<int64_t> wall_clock_ms();

// Milliseconds since local midnight for a wall-clock time, or nothing when
// the local-time conversion fails.
std::optional<uint32_t> local_ms_since_midnight(int64_t epoch_ms);
