#pragma once
// PNG pictures row by row through libspng's progressive decoding and encoding, so that memory
// stays a few rows whatever the height. Files are read and written with BinaryFile, so a failed
// open, read or write is the program's run-time error; a file that is no usable PNG is refused
// (RefuseOperation) naming it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bitmap/bmp.h"
#include "bitmap/png_file.h"

// Rows of a PNG from the top, each sample as stored (no gamma, no scaling, palettes not
// expanded). An interlaced picture is decoded whole when it is opened (its passes cover every
// row), so only it takes memory for the whole picture.
class PngRowReader {
 public:
  // Opens the file and reads its header and palette. Pictures wider than maxWidth are refused.
  PngRowReader(std::string_view name, int maxWidth);
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  // Size, depth, colour type, interlace and palette; `samples` stays empty.
  const PngPicture& Header() const { return header_; }
  // The next row: width x channels samples, 0 .. MaxValue(), a pixel's channels side by side.
  // False, and nothing written, after the last row.
  bool NextRow(std::span<std::uint16_t> samples);

 private:
  struct State;
  std::unique_ptr<State> state_;
  PngPicture header_;
};

// A PNG made row by row, from the top. Grey (8 or 16 bits), RGB (8 bits) or palette (8 bits, all
// 256 entries).
class PngRowWriter {
 public:
  enum class Colour { Grey, Rgb, Palette };
  struct Layout {
    int width = 0;
    int height = 0;
    Colour colour = Colour::Rgb;
    int bitDepth = 8;                 // 16 for grey only
    const Palette* palette = nullptr;  // for Colour::Palette
  };
  // A file made under a temporary name gives `shownAs` in its failures.
  PngRowWriter(std::string_view name, const Layout& layout, std::string_view shownAs = {});
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // A row's stored bytes: width x channels samples, 16-bit ones big-endian.
  void WriteRow(std::span<const std::uint8_t> row);
  // After the last row: the file complete and closed.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
