/*
 * Sorts a file by its leading bytes and hands it to the row reader for that format. Queries by
 * name open the file afresh, take its start through FileStart and close it again, so no state
 * passes between them and a reader opened afterwards begins from the name alone. FormatOfStart
 * decides the format, and WhatItIs supplies words for a refusal once no format was found.
 * ReadWholePicture drives the chosen reader through the PictureRows interface, header first and
 * then row by row.
 */
#include "bitmap/picture_rows.h"

#include <algorithm>
#include <array>
#include <vector>

#include "bitmap/bmp24_rows.h"
#include "bitmap/jpeg_rows.h"
#include "bitmap/png_file.h"
#include "bitmap/png_rows.h"
#include "bitmap/webp_rows.h"
#include "platform/files.h"
#include "shell/refusal.h"

namespace {

// Enough of the start to tell a text file from a binary one.
constexpr std::size_t kStartBytes = 4096;

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view text, std::size_t at = 0) {
  // The size test comes first, so that a start shorter than the text gives false before an
  // iterator is moved past its end.
  return bytes.size() >= at + text.size() &&
         std::equal(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char c, std::uint8_t b) { return static_cast<std::uint8_t>(c) == b; });
}

bool IsJpegStart(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

bool IsWebpStart(std::span<const std::uint8_t> bytes) {
  // Bytes 4 to 7 hold the RIFF length, which differs from file to file, so the two words are
  // compared around them.
  return StartsWith(bytes, "RIFF") && StartsWith(bytes, "WEBP", 8);
}

// A PNG signature with a byte or two changed (a transfer that took it for text changes its line
// ends), or "PNG" where it stands in one.
bool IsDamagedPngSignature(std::span<const std::uint8_t> bytes) {
  // Needed beside the count below: a carriage return dropped from the signature shifts what
  // follows, so that the bytes at 4, 5 and 6 already differ and the limit of two is passed, while
  // "PNG" still stands at 1.
  if (StartsWith(bytes, "PNG", 1)) return true;
  if (bytes.size() < kPngSignature.size()) return false;
  int different = 0;
  for (std::size_t k = 0; k < kPngSignature.size(); ++k) different += bytes[k] != kPngSignature[k];
  return different <= 2;
}

bool IsText(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) {
    return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r' || b == '\f';
  });
}

// What a file that is none of the four is, where its start tells.
std::string WhatItIs(std::span<const std::uint8_t> bytes) {
  // Answered first because IsText holds for an empty span too. The text test comes last for a
  // similar reason: the start of a PDF can be printable throughout and would be called a text
  // file.
  if (bytes.empty()) return "it is empty";
  if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return "it is a GIF picture";
  if (StartsWith(bytes, "II*") || StartsWith(bytes, "MM\0*")) return "it is a TIFF picture";
  if (StartsWith(bytes, "%PDF-")) return "it is a PDF document";
  if (IsDamagedPngSignature(bytes)) return "its PNG signature is damaged";
  if (IsText(bytes)) return "it is a text file";
  return {};
}

// Gives at most kStartBytes bytes and fewer for a shorter file, so callers must check the size
// before they index into the result.
std::vector<std::uint8_t> FileStart(std::string_view name) {
  BinaryFile file;
  file.OpenRead(name);
  std::vector<std::uint8_t> start(
      static_cast<std::size_t>(std::min<std::int64_t>(file.Size(), kStartBytes)));
  if (!file.IsNul() && !start.empty()) file.Read(start.data(), start.size());
  file.Close();
  return start;
}

std::optional<PictureFormat> FormatOfStart(std::span<const std::uint8_t> start) {
  // The four signatures begin with different bytes (0x89, B, 0xFF, R), so at most one of these
  // tests can hold and their order does not affect the answer.
  if (HasPngSignature(start)) return PictureFormat::Png;
  if (StartsWith(start, "BM")) return PictureFormat::Bmp;
  if (IsJpegStart(start)) return PictureFormat::Jpeg;
  if (IsWebpStart(start)) return PictureFormat::Webp;
  return std::nullopt;
}

// Puts the PNG row reader behind the PictureRows interface, so that callers need not know which
// format they are reading.
class PngRows final : public PictureRows {
 public:
  PngRows(std::string_view name, int maxWidth) : reader_(name, maxWidth) {}
  const PngPicture& Header() const override { return reader_.Header(); }
  bool NextRow(std::span<std::uint16_t> samples) override { return reader_.NextRow(samples); }

 private:
  PngRowReader reader_;
};

}  // namespace

std::string NotAPictureReason(std::string_view name, std::span<const std::uint8_t> start) {
  if (FormatOfStart(start)) return {};
  std::string reason =
      std::string(name) + " is not a picture this program reads (PNG, BMP, JPEG or WebP)";
  const std::string what = WhatItIs(start);
  if (!what.empty()) reason += ": " + what;
  return reason;
}

std::optional<PictureFormat> FindPictureFormat(std::string_view name) {
  return FormatOfStart(FileStart(name));
}

PictureFormat PictureFormatOf(std::string_view name) {
  const std::vector<std::uint8_t> start = FileStart(name);
  const std::optional<PictureFormat> format = FormatOfStart(start);
  // RefuseOperation does not return, which is what makes the dereference of an empty format below
  // impossible.
  if (!format) RefuseOperation(NotAPictureReason(name, start));
  return *format;
}

bool IsTrueColourBmp(std::string_view name) {
  const std::vector<std::uint8_t> start = FileStart(name);
  // An info header of 40 bytes or more (its size at 14), whose bit count is the two bytes at 28.
  if (!StartsWith(start, "BM") || start.size() < 30) return false;
  // Little-endian: 40, 0, 0, 0 gives 40. The top byte is made unsigned before its shift, since 128
  // or more shifted by 24 does not fit a signed int.
  const std::uint32_t infoSize =
      start[14] | start[15] << 8 | start[16] << 16 | static_cast<std::uint32_t>(start[17]) << 24;
  const int bitCount = start[28] | start[29] << 8;
  return infoSize >= 40 && infoSize < 0x10000 && (bitCount == 24 || bitCount == 32);
}

bool IsProgramBmp(std::string_view name) {
  // PictureFormatOf runs first and refuses a file of no known format, so the bit count is looked
  // at for a BMP alone. A BMP too short to hold its bit count is not true-colour and so counts as
  // the program's own.
  return PictureFormatOf(name) == PictureFormat::Bmp && !IsTrueColourBmp(name);
}

std::unique_ptr<PictureRows> OpenPictureRows(std::string_view name, int maxWidth) {
  switch (PictureFormatOf(name)) {
    case PictureFormat::Png:
      return std::make_unique<PngRows>(name, maxWidth);
    case PictureFormat::Jpeg:
      return OpenJpegRows(name, maxWidth);
    case PictureFormat::Webp:
      return OpenWebpRows(name, maxWidth);
    case PictureFormat::Bmp:
      break;
  }
  if (!IsTrueColourBmp(name)) {
    RefuseOperation(std::string(name) +
                    " is a BMP of the program's own kind, not of 24 or 32 bits");
  }
  return OpenBmp24Rows(name, maxWidth);
}

PngPicture ReadWholePicture(std::string_view name, int maxWidth, std::int64_t maxSamples) {
  const std::unique_ptr<PictureRows> rows = OpenPictureRows(name, maxWidth);
  PngPicture picture = rows->Header();
  // Counted in 64 bits and compared before the resize, so that a header claiming a huge picture is
  // refused before memory is taken for it. 1000 x 500 pixels in RGB are 1,500,000 samples.
  const std::int64_t samples = std::int64_t{picture.width} * picture.height * picture.Channels();
  if (samples > maxSamples) {
    RefuseOperation(std::string(name) + " is too large: " + std::to_string(picture.width) + " x " +
                    std::to_string(picture.height) + " pixels");
  }
  const std::size_t row =
      static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.Channels());
  picture.samples.resize(row * static_cast<std::size_t>(picture.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(picture.height); ++y) {
    // Each row is decoded straight into its own slice: with 1000 RGB pixels a row takes 3000
    // samples and row 2 starts at sample 6000. The loop asks for exactly the header's height, so
    // the result that marks the end is not needed.
    rows->NextRow(std::span(picture.samples).subspan(y * row, row));
  }
  return picture;
}

std::string_view PictureFormatName(PictureFormat format) {
  switch (format) {
    case PictureFormat::Png:
      return "PNG";
    case PictureFormat::Bmp:
      return "BMP";
    case PictureFormat::Jpeg:
      return "JPEG";
    case PictureFormat::Webp:
      return "WebP";
  }
  return "";
}
