#pragma once
// Reading a small file whose name came from outside: only a regular file is
// read (a FIFO would block, a device could be endless), and never more than
// the caller can use.
#include <cstddef>
#include <string>

enum class SmallFileRead { ok, missing, not_regular, too_large, failed };

// Reads the whole file into `bytes` when it is a regular file of at most
// `limit` bytes.
SmallFileRead read_small_file(const std::string& path, size_t limit, std::string& bytes);
