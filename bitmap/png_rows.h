#pragma once
// PNG pictures row by row through libspng's progressive decoding and encoding, so that memory
// stays a few rows whatever the height. Files are read and written with BinaryFile, so a failed
// open, read or write is the program's run-time error; a file that is no usable PNG is refused
// (RefuseOperation) naming it.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "bitmap/bmp.h"
#include "bitmap/png_file.h"

// How PngRowWriter compresses, for every file it makes (benchmarks that stand beside it use the
// very same): zlib level 6, zlib's own balance of time and size; the filter left to libspng's
// choice by colour type, which is none for palette pictures (their indices gain nothing from
// it) and, per row, the best of the five for grey and RGB ones.
struct PngCompression {
  int zlibLevel = 6;
  bool filterByColourType = true;
};
inline constexpr PngCompression kPngRowCompression{};

// Rows of a PNG from the top, each sample as stored (no gamma, no scaling, palettes not
// expanded). An interlaced picture is decoded whole when it is opened (its passes cover every
// row), so only it takes memory for the whole picture.
class PngRowReader {
 public:
  // Opens the file and reads its header, palette and tRNS. Pictures wider than maxWidth are
  // refused, and so are interlaced ones of more than kMaxPngSamples samples. Of the ancillary
  // chunks only tRNS reaches the decoder: the others (text, colour profiles) are skipped unread,
  // so that their size costs neither memory nor time. Every chunk's CRC is checked.
  PngRowReader(std::string_view name, int maxWidth);
  ~PngRowReader();
  PngRowReader(const PngRowReader&) = delete;
  PngRowReader& operator=(const PngRowReader&) = delete;

  // Size, depth, colour type, interlace and palette; `samples` stays empty.
  const PngPicture& Header() const { return header_; }
  const PngTransparency& Transparency() const { return transparency_; }
  // The next row: width x channels samples, 0 .. MaxValue(), a pixel's channels side by side.
  // False, and nothing written, after the last row. A palette index beyond PLTE's entries, a
  // damaged or truncated file is refused at the row where it is found (the last row's call reads
  // on to the file's end, checking the last CRCs).
  bool NextRow(std::span<std::uint16_t> samples);

 private:
  struct State;
  std::unique_ptr<State> state_;
  PngPicture header_;
  PngTransparency transparency_;
};

// A PNG made row by row, from the top, compressed as kPngRowCompression says and written as it
// goes, so a full disk is told at the row where it happens. Grey (8 or 16 bits), RGB (8 bits) or
// palette (8 bits, all 256 entries).
class PngRowWriter {
 public:
  enum class Colour { Grey, Rgb, Palette };
  struct Layout {
    int width = 0;
    int height = 0;
    Colour colour = Colour::Rgb;
    int bitDepth = 8;                  // 16 for grey only
    const Palette* palette = nullptr;  // for Colour::Palette
  };
  // A file made under a temporary name gives `shownAs` in its failures.
  PngRowWriter(std::string_view name, const Layout& layout, std::string_view shownAs = {});
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // A row's stored bytes: width x channels samples, 16-bit ones big-endian. Exactly height rows.
  void WriteRow(std::span<const std::uint8_t> row);
  // After the last row: the file complete and closed.
  void Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
