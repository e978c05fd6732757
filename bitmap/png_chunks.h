#pragma once
// The pieces of a PNG file that our own writers (APNG frames, pictures compressed on every core)
// put down themselves: numbers big-endian, and chunks with their length and CRC.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class BinaryFile;

void PutBig32(std::vector<std::uint8_t>& bytes, std::uint32_t value);
// The chunk of this four-letter type: its length, type, data and CRC.
void WritePngChunk(BinaryFile& file, std::string_view type, std::span<const std::uint8_t> data);
