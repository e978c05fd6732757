#pragma once
// The picture a hidden-surface hide writes, rows from the top: a PNG in true colour or with a
// palette, or an 8-bit BMP, whose rows are put where they lie in the file (bottom row first) as
// they come, so that no row waits in memory.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "app/cli_files.h"
#include "bitmap/bmp.h"
#include "bitmap/png_rows.h"
#include "platform/files.h"

class HsrOutput {
 public:
  struct Layout {
    PictureKind kind = PictureKind::Png;
    int width = 0;
    int height = 0;
    bool trueColour = false;  // rows of R G B bytes (PNG only); else palette indexes
    const Palette* palette = nullptr;
  };
  // Made as `path`, its failures naming `shownAs`.
  HsrOutput(const std::string& path, const std::string& shownAs, const Layout& layout);
  // The next row from the top: width bytes, or width x 3 in true colour.
  void WriteRow(std::span<const std::uint8_t> row);
  void Finish();

 private:
  Layout layout_;
  std::unique_ptr<PngRowWriter> png_;
  BinaryFile bmp_;
  BmpHeaders headers_;
  std::vector<std::uint8_t> padded_;
  int next_ = 0;
};
