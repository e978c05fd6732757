#pragma once
// BMP records, read and written field by field in little-endian order.
#include <array>
#include <cstdint>

#include "platform/files.h"

struct BITMAPFILEHEADER {
  std::uint16_t bfType = 0;
  std::int32_t bfSize = 0;
  std::uint16_t bfReserved1 = 0;
  std::uint16_t bfReserved2 = 0;
  std::int32_t bfOffBits = 0;
};

struct BITMAPINFOHEADER {
  std::int32_t biSize = 0;
  std::int32_t biWidth = 0;
  std::int32_t biHeight = 0;
  std::uint16_t biPlanes = 0;
  std::uint16_t biBitCount = 0;
  std::int32_t biCompression = 0;
  std::int32_t biSizeImage = 0;
  std::int32_t biXPelsPerMeter = 0;
  std::int32_t biYPelsPerMeter = 0;
  std::int32_t biClrUsed = 0;
  std::int32_t biClrImportant = 0;
};

struct RGBQUAD {
  std::uint8_t rgbBlue = 0;
  std::uint8_t rgbGreen = 0;
  std::uint8_t rgbRed = 0;
  std::uint8_t rgbReserved = 0;
  friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

struct BmpHeaders {
  BITMAPFILEHEADER file;
  BITMAPINFOHEADER info;
};

inline constexpr int kFileHeaderSize = 14;
inline constexpr int kInfoHeaderSize = 40;
inline constexpr int kPaletteOffset = 54;
inline constexpr int kPaletteEntries = 256;  // every file the program writes has them all
inline constexpr std::int32_t kStandardRowsOffset = kPaletteOffset + 4 * kPaletteEntries;
inline constexpr std::uint16_t kBmpType = 0x4D42;  // "BM"
inline constexpr int kBiRgb = 0;
inline constexpr int kBiRle8 = 1;

using Palette = std::array<RGBQUAD, 256>;

extern BmpHeaders InputHeaders;
extern BmpHeaders PatternHeaders;
extern Palette FilePalette;

void SetStandardBmpHeader();  // InputHeaders as an 8-bit uncompressed 256-colour file

void ReadFileHeader(BinaryFile& file, BITMAPFILEHEADER& header);  // one read of 14 bytes
void ReadInfoHeader(BinaryFile& file, BITMAPINFOHEADER& header);  // one read of 40 bytes
void ReadHeaders(BinaryFile& file, BmpHeaders& headers);
void WriteFileHeader(BinaryFile& file, const BITMAPFILEHEADER& header);
void WriteInfoHeader(BinaryFile& file, const BITMAPINFOHEADER& header);
void WriteHeaders(BinaryFile& file, const BmpHeaders& headers);

// Palette entries that a file of this bit count holds: 1 << bits for 1..8 bits, 0 beyond 8 (a
// true-colour file has no palette in this layout).
int PaletteEntryCount(int bitCount);
// Entries a file's palette holds: writers may store only the colours in use, and say how many in
// biClrUsed.
int PaletteEntriesHeld(const BITMAPINFOHEADER& info);
// Where the palette starts: right behind an info header of 40 bytes or more (the wider forms
// that today's writers use), else at 54, where a header that no reader can place leaves it.
std::int64_t PaletteOffset(const BITMAPINFOHEADER& info, std::int64_t fileSize);
// Reads count entries into FilePalette from entry 0 (count at most 256).
void ReadFilePalette(BinaryFile& file, int count);
// Reads the palette that a file with these headers holds into FilePalette.
void ReadPaletteOf(BinaryFile& file, const BITMAPINFOHEADER& info);
// Writes entries 0 .. count - 1 of a palette, 4 bytes each.
void WritePalette(BinaryFile& file, const Palette& palette, int count);

// Byte images of the records, for code that builds files in memory (tests, samples).
std::array<std::uint8_t, kFileHeaderSize> EncodeFileHeader(const BITMAPFILEHEADER& header);
std::array<std::uint8_t, kInfoHeaderSize> EncodeInfoHeader(const BITMAPINFOHEADER& header);
BITMAPFILEHEADER DecodeFileHeader(const std::array<std::uint8_t, kFileHeaderSize>& bytes);
BITMAPINFOHEADER DecodeInfoHeader(const std::array<std::uint8_t, kInfoHeaderSize>& bytes);
