#include "bitmap/png_chunks.h"

#include <zlib.h>

#include "platform/files.h"

void PutBig32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(value >> shift));
}

void WritePngChunk(BinaryFile& file, std::string_view type, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> head;
  PutBig32(head, std::uint32_t(data.size()));
  head.insert(head.end(), type.begin(), type.end());
  std::uint32_t crc = crc32(0, head.data() + 4, 4);
  // zlib takes a null buffer (an empty span's) as a request for the starting value.
  if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
  file.Write(head.data(), head.size());
  if (!data.empty()) file.Write(data.data(), data.size());
  std::vector<std::uint8_t> tail;
  PutBig32(tail, crc);
  file.Write(tail.data(), tail.size());
}
