/*
 * Checks the size of a BMP info header and the sign of its height, and hands RefuseOperation a
 * message naming the file when the picture cannot be used.
 */
#include "bitmap/picture_checks.h"

#include <array>
#include <cstdint>
#include <string>

#include "shell/refusal.h"

void RequireWindowsInfoHeader(BinaryFile& file, std::string_view name) {
  const std::int64_t at = file.Position();
  if (file.IsNul() || file.Size() - at < 4) return;
  std::array<std::uint8_t, 4> bytes{};
  file.Read(bytes.data(), bytes.size());
  // Back to the start of the header, so that the caller can still read it whole.
  file.Seek(at);
  // The bytes 28 00 00 00 give 40. FF FF FF FF gives -1, which the first test below refuses as too
  // small.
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

void RequireBottomUp(const BITMAPINFOHEADER& info, std::string_view name) {
  if (info.biHeight < 0) {
    RefuseOperation(std::string(name) +
                    " is stored top-down: save it bottom-up (the usual BMP form) to use it");
  }
}
