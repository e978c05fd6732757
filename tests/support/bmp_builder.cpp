/*
 * Turns a BmpSpec into the bytes of a BMP file, and reads headers and palette back from such
 * bytes. MakeBmp writes headers, palette and pixel data in file order, while BmpSpecHeaders works
 * out the sizes and offsets from the same helpers, so the two must change together. Nothing here
 * checks that a spec makes sense, since tests also need files that readers refuse.
 */
#include "tests/support/bmp_builder.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <stdexcept>

namespace {

// Zero is a real choice, a file without a palette; only a negative count falls back on the bit
// count.
int PaletteEntries(const BmpSpec& bmp) {
  return bmp.paletteEntries >= 0 ? bmp.paletteEntries : PaletteEntryCount(bmp.bitCount);
}

// Bytes the info header takes in the file: the palette follows them.
int InfoHeaderRoom(const BmpSpec& bmp) {
  return std::max(bmp.infoHeaderSize, kInfoHeaderSize);
}

// Bytes of one stored row: whole 4-byte units, as every uncompressed row takes in a file.
std::size_t RowBytes(const BmpSpec& bmp) {
  // Widened to 64 bits before the product, so a huge width cannot overflow. Width 9 at 8 bits is
  // 72 bits, (72 + 31) / 32 = 3 units, 12 bytes.
  const std::int64_t bits = static_cast<std::int64_t>(std::max(bmp.width, 0)) * bmp.bitCount;
  return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

// Anything outside the given rows reads as 0, which lets a spec leave rows short or out
// altogether.
std::uint8_t PixelAt(const BmpSpec& bmp, int topRow, int x) {
  if (topRow < 0 || static_cast<std::size_t>(topRow) >= bmp.rows.size()) return 0;
  const auto& row = bmp.rows[static_cast<std::size_t>(topRow)];
  if (x < 0 || static_cast<std::size_t>(x) >= row.size()) return 0;
  return row[static_cast<std::size_t>(x)];
}

// Rows bottom first (top first for a top-down file), each packed by the bit count (1 and 4 bits
// most significant first); other bit counts get rows of zero bytes of the right length.
std::vector<std::uint8_t> PackedRows(const BmpSpec& bmp) {
  std::vector<std::uint8_t> data;
  const std::size_t rowBytes = RowBytes(bmp);
  for (int k = 0; k < bmp.height; ++k) {
    const int y = bmp.topDown ? k : bmp.height - 1 - k;
    std::vector<std::uint8_t> row(rowBytes, 0);
    for (int x = 0; x < bmp.width; ++x) {
      const std::uint8_t value = PixelAt(bmp, y, x);
      const auto ux = static_cast<std::size_t>(x);
      if (bmp.bitCount == 8) {
        row[ux] = value;
      } else if (bmp.bitCount == 4) {
        // An even x takes the high half of the byte: pixels 0xA and 0x3 are stored as 0xA3.
        row[ux / 2] |= static_cast<std::uint8_t>((value & 0x0F) << (ux % 2 == 0 ? 4 : 0));
      } else if (bmp.bitCount == 1) {
        // Pixel 0 is bit 7 of byte 0; pixel 10 lands in byte 1, bit 5.
        row[ux / 8] |= static_cast<std::uint8_t>((value & 1) << (7 - ux % 8));
      }
    }
    data.insert(data.end(), row.begin(), row.end());
  }
  return data;
}

std::vector<std::uint8_t> PixelData(const BmpSpec& bmp) {
  return bmp.useRawData ? bmp.rawData : PackedRows(bmp);
}

void Append(std::vector<std::uint8_t>& out, const auto& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace

BmpHeaders BmpSpecHeaders(const BmpSpec& bmp) {
  // Measured on the very bytes MakeBmp appends, so raw data is counted as it stands, cut short or
  // not.
  const auto dataSize = static_cast<std::int32_t>(PixelData(bmp).size());
  BmpHeaders headers;
  headers.file.bfType = kBmpType;
  headers.file.bfOffBits = kFileHeaderSize + InfoHeaderRoom(bmp) + 4 * PaletteEntries(bmp);
  // The row padding counts here: 5 x 2 pixels at 8 bits with 256 entries give 1078 + 2 * 8 = 1094.
  headers.file.bfSize = headers.file.bfOffBits + dataSize;
  headers.info.biSize = bmp.infoHeaderSize;
  headers.info.biWidth = bmp.width;
  headers.info.biHeight = bmp.topDown ? -bmp.height : bmp.height;
  headers.info.biPlanes = 1;
  headers.info.biBitCount = static_cast<std::uint16_t>(bmp.bitCount);
  headers.info.biCompression = bmp.compression;
  headers.info.biSizeImage = dataSize;
  headers.info.biClrUsed = bmp.clrUsed;
  return headers;
}

BmpHeaders DecodeHeaders(const std::vector<std::uint8_t>& bytes) {
  std::array<std::uint8_t, kFileHeaderSize> file{};
  std::array<std::uint8_t, kInfoHeaderSize> info{};
  // All or nothing: 53 bytes leave both records zero, though the file header would be whole.
  if (bytes.size() >= static_cast<std::size_t>(kPaletteOffset)) {
    std::copy_n(bytes.begin(), file.size(), file.begin());
    std::copy_n(bytes.begin() + kFileHeaderSize, info.size(), info.begin());
  }
  return {DecodeFileHeader(file), DecodeInfoHeader(info)};
}

Palette DecodePalette(const std::vector<std::uint8_t>& bytes) {
  Palette palette{};
  for (std::size_t k = 0; k < palette.size(); ++k) {
    // Reads on to 256 entries whatever the headers say, so behind a 16-entry palette the later
    // ones are pixel bytes.
    const std::size_t at = kPaletteOffset + 4 * k;
    if (at + 4 > bytes.size()) break;
    palette[k] = RGBQUAD{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
  }
  return palette;
}

std::vector<std::uint8_t> MakeBmp(const BmpSpec& bmp) {
  const BmpHeaders headers = BmpSpecHeaders(bmp);
  std::vector<std::uint8_t> out;
  Append(out, EncodeFileHeader(headers.file));
  Append(out, EncodeInfoHeader(headers.info));
  // Adds zeros only when infoHeaderSize is above 40; the palette then starts where bfOffBits
  // counts it from.
  out.resize(static_cast<std::size_t>(kFileHeaderSize + InfoHeaderRoom(bmp)), 0);
  for (int k = 0; k < PaletteEntries(bmp); ++k) {
    RGBQUAD entry;
    // Colours beyond the entry count are left out, or the pixels would no longer start at
    // bfOffBits.
    if (static_cast<std::size_t>(k) < bmp.palette.size()) entry = bmp.palette[k];
    out.push_back(entry.rgbBlue);
    out.push_back(entry.rgbGreen);
    out.push_back(entry.rgbRed);
    out.push_back(entry.rgbReserved);
  }
  Append(out, PixelData(bmp));
  return out;
}

void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Closed before the test because buffered bytes may reach the disk only now, and a failure then
  // shows in the stream state.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteBmp(const std::filesystem::path& path, const BmpSpec& bmp) {
  WriteBytes(path, MakeBmp(bmp));
}

BmpSpec UniformRows8(int width, int height, const std::vector<std::uint8_t>& row) {
  BmpSpec bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.bitCount = 8;
  bmp.rows.assign(static_cast<std::size_t>(std::max(height, 0)), row);
  return bmp;
}
