// icongen OUTDIR SIZE...: writes the game's icon at each size into the
// hicolor layout under OUTDIR (OUTDIR/NxN/apps/greyfallow.png), for the
// build to install.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/icongen/icon_picture.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: icongen OUTDIR SIZE...\n");
    return 2;
  }
  for (int i = 2; i < argc; ++i) {
    const int size = std::atoi(argv[i]);
    // atoi gives 0 for text that is no number, so that is refused here too. draw_icon divides by
    // size / icon_grid: 48 gives squares of 3 pixels, while 24 would give 1 and index past the 16
    // columns of the grid.
    if (size <= 0 || size % icon_grid != 0) {
      std::fprintf(stderr, "icongen: %s: the size must be a positive multiple of %d\n", argv[i], icon_grid);
      return 2;
    }
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / name / "apps";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string path = (folder / "greyfallow.png").string();
    // A folder error skips the write and supplies the message; otherwise errno does. Folders that
    // already exist are no error, so reruns overwrite the icons.
    if (error || !write_png(path, draw_icon(size))) {
      std::fprintf(stderr, "icongen: cannot write %s: %s\n", path.c_str(),
                   error ? error.message().c_str() : std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
