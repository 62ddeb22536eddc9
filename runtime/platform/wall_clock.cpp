/*
 * Reads the system's real-time clock and converts such a time to a local time of day.
 */
#include "runtime/platform/wall_clock.h"

#include <ctime>

std::optional<int64_t> wall_clock_ms() {
  timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return std::nullopt;
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::optional<uint32_t> local_ms_since_midnight(int64_t epoch_ms) {
  int64_t ms = epoch_ms % 1000;
  // Rounds towards the earlier second before 1970: for -1, ms becomes 999 and seconds -1.
  if (ms < 0) ms += 1000;
  time_t seconds = static_cast<time_t>((epoch_ms - ms) / 1000);
  tm local;
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return static_cast<uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000 + ms);
}
