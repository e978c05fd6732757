#include "bitmap/picture_headers.h"

#include <array>
#include <cstdint>
#include <string>

#include "bitmap/row_reader.h"
#include "shell/refusal.h"

namespace {

// The steps a use asks for, in the order they are taken (see PictureUse).
struct Checks {
  bool infoHeaderForm = false;
  bool bottomUp = false;
  bool palette = false;
  bool readableRows = false;
  bool fitsRowBuffer = false;
  bool positiveWidth = false;
};

Checks ChecksOf(PictureUse use) {
  Checks checks;
  switch (use) {
    case PictureUse::Describe:
      break;
    case PictureUse::Display:
      checks.infoHeaderForm = true;
      checks.bottomUp = true;
      checks.palette = true;
      checks.fitsRowBuffer = true;
      break;
    case PictureUse::Hide:
      checks.infoHeaderForm = true;
      checks.bottomUp = true;
      checks.readableRows = true;
      checks.fitsRowBuffer = true;
      checks.positiveWidth = true;
      break;
  }
  return checks;
}

// Called with the file right behind its file header. The palette and rows of an info header
// below 40 bytes (the OS/2 form, or no BMP at all) cannot be found the Windows way, and a wider
// header must fit the file. A file too short to say goes on to the read, which fails as before.
void RequireWindowsInfoHeader(BinaryFile& file, std::string_view name) {
  const std::int64_t at = file.Position();
  if (file.IsNul() || file.Size() - at < 4) return;
  std::array<std::uint8_t, 4> bytes{};
  file.Read(bytes.data(), bytes.size());
  file.Seek(at);
  const std::int64_t size = static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                                      static_cast<std::uint32_t>(bytes[3]) << 24);
  const std::string said =
      std::string(name) + " has an info header of " + std::to_string(size) + " bytes";
  if (size < kInfoHeaderSize) {
    RefuseOperation(said +
                    ": only Windows BMP files (info header of 40 bytes or more) can be used");
  }
  if (size > kInfoHeaderSize && at + size > file.Size()) {
    RefuseOperation(said + ", more than the file holds");
  }
}

// A negative height stores the rows top row first; the program reads them bottom row first.
void RequireBottomUp(const BITMAPINFOHEADER& info, const std::string& name) {
  if (info.biHeight < 0) {
    RefuseOperation(name + " is stored top-down: save it bottom-up (the usual BMP form) to use it");
  }
}

void RequireReadableRows(const BITMAPINFOHEADER& info, const std::string& name) {
  // Found before the output is created: a compression met at the first row would leave an
  // emptied output behind.
  if (info.biCompression != kBiRgb && info.biCompression != kBiRle8) {
    RefuseOperation("Unable to use this compressed file: " + name + " (compression " +
                    std::to_string(info.biCompression) +
                    "); uncompressed and RLE8 pictures can be used");
  }
  // Uncompressed rows exist for 1, 4 and 8 bits only: with any other count no row would be read
  // and every output row would repeat what the buffer last held.
  const bool rowsReadable = info.biCompression != kBiRgb || info.biBitCount == 1 ||
                            info.biBitCount == 4 || info.biBitCount == 8;
  if (info.biBitCount > 8 || !rowsReadable) {
    RefuseOperation(name + " has " + std::to_string(info.biBitCount) +
                    " bits per pixel: pictures of 1, 4 or 8 bits can be used");
  }
}

void RequireWidthWithinRowBuffer(const BITMAPINFOHEADER& info, const std::string& name) {
  if (info.biWidth > kMaxWidth) {
    RefuseOperation(name + " is wider than " + std::to_string(kMaxWidth) + " pixels");
  }
}

void RequirePositiveWidth(const BITMAPINFOHEADER& info, const std::string& name) {
  if (info.biWidth <= 0) {
    RefuseOperation(name + " is " + std::to_string(info.biWidth) +
                    " pixels wide: pictures must be 1 to " + std::to_string(kMaxWidth) +
                    " pixels wide");
  }
}

// The steps after the info header has been read.
void CheckPicture(const PictureSource& picture, const Checks& checks) {
  const BITMAPINFOHEADER& info = picture.headers.info;
  const std::string name(picture.name);
  if (checks.bottomUp) RequireBottomUp(info, name);
  if (checks.palette) ReadPaletteOf(picture.file, info);
  if (checks.readableRows) RequireReadableRows(info, name);
  if (checks.fitsRowBuffer) RequireWidthWithinRowBuffer(info, name);
  if (checks.positiveWidth) RequirePositiveWidth(info, name);
}

}  // namespace

void ReadPictureHeaders(std::span<const PictureSource> pictures, PictureUse use) {
  const Checks checks = ChecksOf(use);
  for (const PictureSource& picture : pictures) ReadFileHeader(picture.file, picture.headers.file);
  for (const PictureSource& picture : pictures) {
    if (checks.infoHeaderForm) RequireWindowsInfoHeader(picture.file, picture.name);
    ReadInfoHeader(picture.file, picture.headers.info);
  }
  for (const PictureSource& picture : pictures) CheckPicture(picture, checks);
}

BmpHeaders ReadPictureHeaders(const PictureSource& picture, PictureUse use) {
  ReadPictureHeaders(std::span(&picture, 1), use);
  return picture.headers;
}
