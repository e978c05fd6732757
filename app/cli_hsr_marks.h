#pragma once
// What a hidden-surface picture carries beside the stereogram: the guide dots (two marks one far
// separation apart, centred above the picture, to help the eyes fuse) and the caption in the
// bottom fifth. Both are laid over finished rows.
#include <cstdint>
#include <span>

#include "app/cli_commands.h"

struct MarkColours {
  bool trueColour = false;  // rows of R G B bytes; else palette indexes
  std::uint32_t dark = 0;   // the dots (0xRRGGBB or an index)
  std::uint32_t light = 0;  // the strip and the dots' rings
  std::uint32_t caption = 0;
};

class HsrMarks {
 public:
  // pictureHeight: the stereogram's rows, without the strip. captionScale 0: no caption.
  HsrMarks(GuideDots dots, int width, int pictureHeight, double farSeparation, int captionScale,
           const MarkColours& colours);
  // Rows of the strip added above the picture (0 unless the dots go above it).
  int StripRows() const { return strip_; }
  // Output row y of the whole picture, strip first: the strip's rows drawn whole, the picture's
  // rows marked where the marks lie.
  void Mark(int y, std::span<std::uint8_t> row) const;
  // The dots' centres and diameter, in output pixels and rows (for the help and the tests).
  int DotDiameter() const { return diameter_; }
  int DotRow() const { return dotRow_; }
  int LeftDot() const { return left_; }
  int RightDot() const { return right_; }

 private:
  void Put(std::span<std::uint8_t> row, int x, std::uint32_t colour) const;
  void Dots(int y, std::span<std::uint8_t> row) const;
  void Caption(int pictureRow, std::span<std::uint8_t> row) const;
  GuideDots dots_;
  int width_;
  int pictureHeight_;
  int captionScale_;
  MarkColours colours_;
  int diameter_ = 0;
  int strip_ = 0;
  int dotRow_ = 0;
  int left_ = 0;
  int right_ = 0;
};

// The caption's scale for a picture of this height: the video mode's where --mode is given, else
// one that keeps it as large against the picture as the interactive program's screens do.
int HsrCaptionScale(const std::optional<int>& mode, int pictureHeight);
