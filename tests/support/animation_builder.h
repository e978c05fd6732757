#pragma once
// Builds animated GIF files with giflib's encoder and APNG files packed here, from a few numbers,
// for the animation reader's tests and its fuzz seeds.
#include <gif_lib.h>

#include <filesystem>
#include <vector>

struct GifFrame {
  int left, top, width, height;
  int disposal;     // DISPOSAL_UNSPECIFIED, DISPOSE_DO_NOT, DISPOSE_BACKGROUND, DISPOSE_PREVIOUS
  int transparent;  // NO_TRANSPARENT_COLOR for none
  bool interlace;
  bool localMap;
};

// Frames of a 16-colour pattern (the global table, or the same colours in a local one), frame k
// shown for 5 + k centiseconds.
void WriteGif(const std::filesystem::path& path, int width, int height,
              const std::vector<GifFrame>& frames);

struct ApngFrame {
  int x, y, width, height, dispose, blend;
};

// Frames of a pattern at the colour type and depth (a palette with tRNS for colour type 3),
// frame k shown for (k + 1) / 100 s; the default image is the first frame or a picture of its
// own before it. Every frame after the default image's data is split over two fdAT chunks.
void WriteApng(const std::filesystem::path& path, int width, int height, int colourType, int depth,
               bool interlace, bool defaultIsFrame, const std::vector<ApngFrame>& frames);
