/*
 * Puts big-endian numbers into byte buffers and writes whole PNG chunks, with zlib computing the
 * checksum.
 */
#include "bitmap/png_chunks.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

#include "platform/files.h"

namespace {

void PutBig32At(std::uint8_t* at, std::uint32_t value) {
  // The highest byte goes first: 258 becomes 0, 0, 1, 2.
  for (int k = 0; k < 4; ++k) at[k] = std::uint8_t(value >> (24 - 8 * k));
}

}  // namespace

void PutBig32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(value >> shift));
}

void WritePngChunk(BinaryFile& file, std::string_view type, std::span<const std::uint8_t> data) {
  if (type.size() != 4) throw std::invalid_argument("a PNG chunk's type is four letters");
  std::array<std::uint8_t, 8> head{};
  PutBig32At(head.data(), std::uint32_t(data.size()));
  for (std::size_t k = 0; k < 4; ++k) head[4 + k] = std::uint8_t(type[k]);
  // The CRC covers the type and the data but not the length, so it starts at the fifth byte of the
  // head and is then carried on over the data.
  std::uint32_t crc = crc32(0, head.data() + 4, 4);
  // zlib takes a null buffer (an empty span's) as a request for the starting value.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  std::array<std::uint8_t, 4> tail{};
  PutBig32At(tail.data(), crc);
  file.Write(head.data(), head.size());
  if (!data.empty()) file.Write(data.data(), data.size());
  file.Write(tail.data(), tail.size());
}
