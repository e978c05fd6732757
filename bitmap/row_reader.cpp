#include "bitmap/row_reader.h"

#include <algorithm>
#include <cstddef>

#include "platform/exit.h"

std::array<std::uint8_t, kRowBufferSize> RowBuffer{};
std::array<std::uint8_t, 2> RlePair{};

namespace {

// The packed bytes of a 1- or 4-bit row during one call, and the sink for bytes of rows too wide
// to keep.
std::array<std::uint8_t, kRowBufferSize> Scratch{};

// Only positions inside RowBuffer are ever stored; the rest of an over-long row is dropped.
void Store(std::int64_t position, std::uint8_t value) {
  if (position >= 0 && position < kRowBufferSize) {
    RowBuffer[static_cast<std::size_t>(position)] = value;
  }
}

// Reads `count` bytes of `next` (the row's bytes in order) and throws them away, so the file
// stays at the next row. Reading rather than seeking keeps a truncated file a read error.
template <class Next>
void Discard(Next& next, std::int64_t count, std::uint8_t* sink) {
  while (count > 0) {
    const auto chunk = static_cast<std::size_t>(std::min<std::int64_t>(count, kRowBufferSize));
    next(sink, chunk);
    count -= static_cast<std::int64_t>(chunk);
  }
}

// Reads one stored row of `rowBytes` bytes into `target`, keeping what fits.
template <class Next>
std::int64_t ReadStoredRow(Next& next, std::int64_t rowBytes, std::uint8_t* target,
                           std::uint8_t* sink) {
  if (rowBytes <= 0) return 0;
  const std::int64_t kept = std::min<std::int64_t>(rowBytes, kRowBufferSize);
  next(target, static_cast<std::size_t>(kept));
  Discard(next, rowBytes - kept, sink);
  return kept;
}

// An uncompressed row from `next(data, count)`, which hands over the row's bytes in order;
// `scratch` takes the packed bytes of 1- and 4-bit rows and those of rows too wide to keep.
template <class Next>
std::size_t UnpackUncompressedRow(Next&& next, const BITMAPINFOHEADER& info,
                                  std::array<std::uint8_t, kRowBufferSize>& target,
                                  std::array<std::uint8_t, kRowBufferSize>& scratch) {
  const std::int64_t width = info.biWidth;
  if (width <= 0) return 0;
  // Only positions inside the row buffer are stored; the rest of an over-long row is dropped.
  const auto store = [&target](std::int64_t position, std::uint8_t value) {
    if (position >= 0 && position < kRowBufferSize) {
      target[static_cast<std::size_t>(position)] = value;
    }
  };
  std::int64_t stored = 0;
  switch (info.biBitCount) {
    case 8:
      // Straight into the buffer: the padding bytes land behind the last pixel.
      stored = ReadStoredRow(next, (width + 3) / 4 * 4, target.data(), scratch.data());
      break;
    case 4: {
      const std::int64_t kept =
          ReadStoredRow(next, (width + 7) / 8 * 4, scratch.data(), scratch.data());
      const std::int64_t used = std::min((width + 1) / 2, kept);
      for (std::int64_t k = 0; k < used; ++k) {
        const std::uint8_t byte = scratch[static_cast<std::size_t>(k)];
        store(2 * k, byte >> 4);
        store(2 * k + 1, byte & 0x0F);
      }
      stored = 2 * used;
      break;
    }
    case 1: {
      const std::int64_t kept =
          ReadStoredRow(next, (width + 31) / 32 * 4, scratch.data(), scratch.data());
      const std::int64_t used = std::min((width + 7) / 8, kept);
      for (std::int64_t k = 0; k < used; ++k) {
        const std::uint8_t byte = scratch[static_cast<std::size_t>(k)];
        for (int j = 0; j < 8; ++j) store(8 * k + j, (byte >> (7 - j)) & 1);
      }
      stored = 8 * used;
      break;
    }
    default:
      break;  // a bit count the reader does not take: nothing read, the target unchanged
  }
  return static_cast<std::size_t>(std::min<std::int64_t>(stored, kRowBufferSize));
}

}  // namespace

std::size_t ReadUncompressedRowInto(BinaryFile& file, const BITMAPINFOHEADER& info,
                                    std::array<std::uint8_t, kRowBufferSize>& target) {
  return UnpackUncompressedRow(
      [&file](std::uint8_t* data, std::size_t count) { file.Read(data, count); }, info, target,
      Scratch);
}

std::size_t ReadUncompressedRowAt(const BinaryFile& file, std::int64_t offset,
                                  const BITMAPINFOHEADER& info,
                                  std::array<std::uint8_t, kRowBufferSize>& target) {
  std::array<std::uint8_t, kRowBufferSize> scratch;  // this thread's own
  return UnpackUncompressedRow(
      [&file, &offset](std::uint8_t* data, std::size_t count) {
        file.ReadAt(offset, data, count);
        offset += static_cast<std::int64_t>(count);
      },
      info, target, scratch);
}

namespace {

void ReadPair(BinaryFile& file) {
  file.Read(RlePair.data(), RlePair.size());
}

void ReadRunLengthRow(BinaryFile& file, const BITMAPINFOHEADER& info) {
  // 64 bits: no code sequence can make the counter wrap to a negative index.
  std::int64_t n = 0;
  if (!file.AtEnd()) ReadPair(file);
  for (;;) {
    const std::uint8_t count = RlePair[0];
    const std::uint8_t value = RlePair[1];
    if (count >= 1) {
      for (int i = 0; i < count; ++i) Store(n++, value);
    } else if (value == 1) {
      return;  // end of bitmap
    } else if (value == 2) {
      // Delta: dx pixels right, dy rows up. The skipped pixels keep their contents. A move up ends
      // the row here; the reader keeps no row count, so the rows jumped over are not delivered
      // and the codes that follow begin the next row at index 0.
      const std::uint8_t dx = file.ReadByte();
      const std::uint8_t dy = file.ReadByte();
      n += dx;
      if (dy > 0) return;
    } else if (value >= 3) {
      // Absolute run: every byte is consumed even where it cannot be stored.
      for (int i = 0; i < value; ++i) Store(n++, file.ReadByte());
      if (value % 2 == 1) file.ReadByte();  // runs occupy an even number of bytes
    }
    if (!file.AtEnd()) ReadPair(file);
    if (file.AtEnd()) return;
    if (RlePair[0] == 0 && RlePair[1] == 0) return;  // end of line
    if (n == info.biWidth) return;  // the pair just read is lost: the next call reads over it
  }
}

}  // namespace

void ReadRow(BinaryFile& file, const BITMAPINFOHEADER& info) {
  if (info.biCompression == kBiRgb) {
    ReadUncompressedRowInto(file, info, RowBuffer);
  } else if (info.biCompression == kBiRle8) {
    ReadRunLengthRow(file, info);
  } else {
    // A refused file is a failure, not a normal end.
    EndProgramWithLine(1, "Unable to use this compressed file");
  }
}

std::int64_t UncompressedRowBytes(const BITMAPINFOHEADER& info) {
  const std::int64_t width = info.biWidth;
  if (info.biCompression != kBiRgb || width <= 0) return 0;
  switch (info.biBitCount) {
    case 8:
      return (width + 3) / 4 * 4;
    case 4:
      return (width + 7) / 8 * 4;
    case 1:
      return (width + 31) / 32 * 4;
    default:
      return 0;
  }
}
