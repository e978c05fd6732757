// Writes the animation reader's seeds into a folder: GIFs written by giflib's encoder (frames at
// offsets, every disposal, transparency, interlace, local colour tables) and APNGs (frames at
// offsets, every dispose and blend operation, palette and 16-bit colour, Adam7, the default
// image in the animation or not).
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/animation_builder.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_animation_corpus FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::create_directories(folder);
  WriteGif(folder / "plain.gif", 8, 6, {{0, 0, 8, 6, 1, NO_TRANSPARENT_COLOR, false, false}});
  WriteGif(folder / "disposals.gif", 12, 10,
           {{0, 0, 12, 10, 1, NO_TRANSPARENT_COLOR, false, false},
            {2, 3, 5, 4, 2, 3, false, true},
            {4, 1, 6, 7, 3, 0, true, false},
            {1, 1, 3, 3, 0, NO_TRANSPARENT_COLOR, false, true}});
  WriteGif(folder / "interlaced.gif", 9, 17,
           {{0, 0, 9, 17, 1, 5, true, false}, {1, 2, 7, 11, 2, NO_TRANSPARENT_COLOR, true, true}});
  const std::vector<ApngFrame> moves = {
      {0, 0, 10, 8, 0, 0}, {2, 1, 5, 4, 1, 1}, {3, 3, 6, 5, 2, 1}, {0, 0, 4, 4, 0, 0}};
  WriteApng(folder / "rgba.png", 10, 8, 6, 8, false, true, moves);
  WriteApng(folder / "palette.png", 10, 8, 3, 4, false, true, moves);
  WriteApng(folder / "grey16.png", 10, 8, 0, 16, false, false, moves);
  WriteApng(folder / "grey-alpha.png", 10, 8, 4, 8, false, true, moves);
  WriteApng(folder / "rgb16-adam7.png", 10, 8, 2, 16, true, true, moves);
  WriteApng(folder / "grey1-adam7.png", 10, 8, 0, 1, true, false, moves);
  return 0;
}
