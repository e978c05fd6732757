/*
 * Turns BMP headers and palettes into bytes and back, moving them between a BinaryFile and records
 * such as the shared InputHeaders and FilePalette. Each header passes through a fixed-size byte
 * array: reading fills it in one read and decodes it, writing encodes it and writes it in one go.
 * The info header has to be read before the palette, because it tells ReadPaletteOf how many
 * entries to take and where they start. Everything works at the file's current position except
 * ReadPaletteOf, which seeks.
 */
#include "bitmap/bmp.h"

#include <algorithm>
#include <cstddef>

BmpHeaders InputHeaders;
BmpHeaders PatternHeaders;
// Entries that a read does not cover keep their earlier colours, so after a short palette the rest
// are leftovers.
Palette FilePalette;

namespace {

// Little-endian field access by offset, so the records never depend on the host's struct layout.
template <std::size_t N>
void Put16(std::array<std::uint8_t, N>& bytes, std::size_t at, std::uint16_t value) {
  // Low byte first: 0x4D42 is stored as 42 4D, which reads as "BM" in the file.
  bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

template <std::size_t N>
void Put32(std::array<std::uint8_t, N>& bytes, std::size_t at, std::int32_t value) {
  // The unsigned copy keeps the bit pattern of negative values: -2 goes out as FE FF FF FF.
  const auto bits = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes.at(at + i) = static_cast<std::uint8_t>((bits >> (8 * i)) & 0xFF);
  }
}

template <std::size_t N>
std::uint16_t Get16(const std::array<std::uint8_t, N>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

template <std::size_t N>
std::int32_t Get32(const std::array<std::uint8_t, N>& bytes, std::size_t at) {
  // Gathered unsigned because the fourth byte lands in bits 24 to 31; the cast at the end brings
  // the sign back, so FE FF FF FF gives -2.
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    bits |= static_cast<std::uint32_t>(bytes.at(at + i)) << (8 * i);
  }
  return static_cast<std::int32_t>(bits);
}

}  // namespace

// The offsets are the packed file layout, 2 + 4 + 2 + 2 + 4 = 14 bytes without padding, and must
// match those in DecodeFileHeader.
std::array<std::uint8_t, kFileHeaderSize> EncodeFileHeader(const BITMAPFILEHEADER& header) {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  Put16(bytes, 0, header.bfType);
  Put32(bytes, 2, header.bfSize);
  Put16(bytes, 6, header.bfReserved1);
  Put16(bytes, 8, header.bfReserved2);
  Put32(bytes, 10, header.bfOffBits);
  return bytes;
}

std::array<std::uint8_t, kInfoHeaderSize> EncodeInfoHeader(const BITMAPINFOHEADER& header) {
  std::array<std::uint8_t, kInfoHeaderSize> bytes{};
  Put32(bytes, 0, header.biSize);
  Put32(bytes, 4, header.biWidth);
  Put32(bytes, 8, header.biHeight);
  Put16(bytes, 12, header.biPlanes);
  Put16(bytes, 14, header.biBitCount);
  Put32(bytes, 16, header.biCompression);
  Put32(bytes, 20, header.biSizeImage);
  Put32(bytes, 24, header.biXPelsPerMeter);
  Put32(bytes, 28, header.biYPelsPerMeter);
  Put32(bytes, 32, header.biClrUsed);
  Put32(bytes, 36, header.biClrImportant);
  return bytes;
}

BITMAPFILEHEADER DecodeFileHeader(const std::array<std::uint8_t, kFileHeaderSize>& bytes) {
  BITMAPFILEHEADER header;
  header.bfType = Get16(bytes, 0);
  header.bfSize = Get32(bytes, 2);
  header.bfReserved1 = Get16(bytes, 6);
  header.bfReserved2 = Get16(bytes, 8);
  header.bfOffBits = Get32(bytes, 10);
  return header;
}

BITMAPINFOHEADER DecodeInfoHeader(const std::array<std::uint8_t, kInfoHeaderSize>& bytes) {
  BITMAPINFOHEADER header;
  header.biSize = Get32(bytes, 0);
  header.biWidth = Get32(bytes, 4);
  header.biHeight = Get32(bytes, 8);
  header.biPlanes = Get16(bytes, 12);
  header.biBitCount = Get16(bytes, 14);
  header.biCompression = Get32(bytes, 16);
  header.biSizeImage = Get32(bytes, 20);
  header.biXPelsPerMeter = Get32(bytes, 24);
  header.biYPelsPerMeter = Get32(bytes, 28);
  header.biClrUsed = Get32(bytes, 32);
  header.biClrImportant = Get32(bytes, 36);
  return header;
}

// Width, height, bfSize and biSizeImage keep what they held; they depend on the picture and have
// to be set separately. The rows offset comes to 54 + 4 * 256 = 1078.
void SetStandardBmpHeader() {
  BITMAPFILEHEADER& file = InputHeaders.file;
  BITMAPINFOHEADER& info = InputHeaders.info;
  file.bfType = kBmpType;
  file.bfReserved1 = 0;
  file.bfReserved2 = 0;
  file.bfOffBits = kStandardRowsOffset;
  info.biSize = kInfoHeaderSize;
  info.biPlanes = 1;
  info.biBitCount = 8;
  info.biCompression = kBiRgb;
  info.biXPelsPerMeter = 0;
  info.biYPelsPerMeter = 0;
  info.biClrUsed = 256;
  info.biClrImportant = 0;
}

void ReadFileHeader(BinaryFile& file, BITMAPFILEHEADER& header) {
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  file.Read(bytes.data(), bytes.size());
  header = DecodeFileHeader(bytes);
}

void ReadInfoHeader(BinaryFile& file, BITMAPINFOHEADER& header) {
  std::array<std::uint8_t, kInfoHeaderSize> bytes{};
  file.Read(bytes.data(), bytes.size());
  header = DecodeInfoHeader(bytes);
}

// Takes 54 bytes in all. With a wider info header the file is then left inside that header, which
// is why ReadPaletteOf seeks.
void ReadHeaders(BinaryFile& file, BmpHeaders& headers) {
  ReadFileHeader(file, headers.file);
  ReadInfoHeader(file, headers.info);
}

void WriteFileHeader(BinaryFile& file, const BITMAPFILEHEADER& header) {
  const auto bytes = EncodeFileHeader(header);
  file.Write(bytes.data(), bytes.size());
}

void WriteInfoHeader(BinaryFile& file, const BITMAPINFOHEADER& header) {
  const auto bytes = EncodeInfoHeader(header);
  file.Write(bytes.data(), bytes.size());
}

void WriteHeaders(BinaryFile& file, const BmpHeaders& headers) {
  WriteFileHeader(file, headers.file);
  WriteInfoHeader(file, headers.info);
}

int PaletteEntryCount(int bitCount) {
  // The upper bound also keeps the shift in range, since a damaged biBitCount can be as large as
  // 65535.
  if (bitCount < 0 || bitCount > 8) return 0;
  return 1 << bitCount;
}

int PaletteEntriesHeld(const BITMAPINFOHEADER& info) {
  const int entries = PaletteEntryCount(info.biBitCount);
  // Zero, negative and oversized counts fall back to the full table: with 8 bits, 16 gives 16
  // entries, while 0 or 300 gives 256.
  if (info.biClrUsed > 0 && info.biClrUsed < entries) return info.biClrUsed;
  return entries;
}

std::int64_t PaletteOffset(const BITMAPINFOHEADER& info, std::int64_t fileSize) {
  // Added in 64 bits, so a huge biSize cannot overflow. Sizes of 40 and 124 give 54 and 138.
  const std::int64_t behind = std::int64_t{kFileHeaderSize} + info.biSize;
  if (info.biSize >= kInfoHeaderSize && behind <= fileSize) return behind;
  return kPaletteOffset;
}

void ReadPaletteOf(BinaryFile& file, const BITMAPINFOHEADER& info) {
  const int entries = PaletteEntriesHeld(info);
  if (entries == 0) return;
  file.Seek(PaletteOffset(info, file.Size()));
  ReadFilePalette(file, entries);
}

void ReadFilePalette(BinaryFile& file, int count) {
  // The clamp keeps the read inside the 1024-byte buffer and the 256 entries, whatever count the
  // caller passes.
  const int entries = std::clamp(count, 0, static_cast<int>(FilePalette.size()));
  if (entries == 0) return;
  std::array<std::uint8_t, 256 * 4> bytes{};
  file.Read(bytes.data(), static_cast<std::size_t>(entries) * 4);
  for (int k = 0; k < entries; ++k) {
    RGBQUAD& entry = FilePalette.at(k);
    entry.rgbBlue = bytes.at(4 * k);
    entry.rgbGreen = bytes.at(4 * k + 1);
    entry.rgbRed = bytes.at(4 * k + 2);
    entry.rgbReserved = bytes.at(4 * k + 3);
  }
}

void WritePalette(BinaryFile& file, const Palette& palette, int count) {
  const int entries = std::clamp(count, 0, static_cast<int>(palette.size()));
  if (entries == 0) return;
  std::array<std::uint8_t, 256 * 4> bytes{};
  for (int k = 0; k < entries; ++k) {
    const RGBQUAD& entry = palette.at(k);
    bytes.at(4 * k) = entry.rgbBlue;
    bytes.at(4 * k + 1) = entry.rgbGreen;
    bytes.at(4 * k + 2) = entry.rgbRed;
    bytes.at(4 * k + 3) = 0;  // the reserved byte is always written as 0
  }
  file.Write(bytes.data(), static_cast<std::size_t>(entries) * 4);
}
