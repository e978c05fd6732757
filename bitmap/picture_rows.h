#pragma once
// Every picture the command line reads, row by row from the top with 16-bit samples: PNG, JPEG,
// WebP and true-colour (24- and 32-bit) BMP. Told apart by their first bytes, never by their
// names. BMPs of 1 to 8 bits are the program's own pictures and stay with its reader.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "bitmap/png_file.h"

enum class PictureFormat { Png, Bmp, Jpeg, Webp };

// The format the file's first bytes announce. Anything else is refused: "NAME is not a picture
// this program reads (PNG, BMP, JPEG or WebP)", with what it is where its start tells.
PictureFormat PictureFormatOf(std::string_view name);
// The format, or none for a file of no picture this program reads.
std::optional<PictureFormat> FindPictureFormat(std::string_view name);
// The reason of PictureFormatOf's refusal for the file's first bytes (up to a few kilobytes): the
// reason it is refused, or empty.
std::string NotAPictureReason(std::string_view name, std::span<const std::uint8_t> start);

// A BMP whose pixels are 24 or 32 bits (read here as RGB rows), not the program's indexes.
bool IsTrueColourBmp(std::string_view name);
// A BMP for the program's own reader (1 to 8 bits); false for the pictures read here. A file of
// no picture is refused as PictureFormatOf refuses it.
bool IsProgramBmp(std::string_view name);

// Decoded pictures held whole (WebP) are refused beyond this many pixels (256 MiB as RGBA).
inline constexpr std::int64_t kMaxWholePixels = std::int64_t{1} << 26;

class PictureRows {
 public:
  virtual ~PictureRows() = default;
  // Size, depth, colour type (grey, RGB or palette, with or without alpha) and palette, as a
  // PNG's header says them; `samples` stays empty.
  virtual const PngPicture& Header() const = 0;
  // The next row: width x channels samples, each 0 .. MaxValue(). False, and nothing written,
  // after the last row; a damaged or truncated file is refused at the row where it is found.
  virtual bool NextRow(std::span<std::uint16_t> samples) = 0;
};

// The rows of a PNG, JPEG, WebP or true-colour BMP; pictures wider than maxWidth are refused, and
// so is a BMP of 8 bits or fewer (the program's reader takes those).
std::unique_ptr<PictureRows> OpenPictureRows(std::string_view name, int maxWidth);
// The whole picture: its header with every sample, refused beyond maxWidth or maxSamples samples.
PngPicture ReadWholePicture(std::string_view name, int maxWidth, std::int64_t maxSamples);

// The format's name in reports: "PNG", "BMP", "JPEG", "WebP".
std::string_view PictureFormatName(PictureFormat format);
