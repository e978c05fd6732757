#pragma once
// What every fuzz target does with its input: the bytes as a file the program's file layer opens
// by name (a memory file where the system has them, else a temporary file removed at exit), and
// a PNG's chunk CRCs made right, so that mutated data gets past the checksums to the decoding.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz_input {

inline int fd = -1;
inline std::string name;  // the name the file layer opens

inline void RemoveTemporaryFile() {
  std::remove(name.c_str());
}

// Once, before the first input; `tag` names the file.
inline void Prepare(const std::string& tag) {
  fd = memfd_create(tag.c_str(), 0);
  if (fd >= 0) {
    name = "/proc/self/fd/" + std::to_string(fd);
    if (std::filesystem::exists(name)) return;
    close(fd);
  }
  name = (std::filesystem::temp_directory_path() / (tag + "_XXXXXX")).string();
  fd = mkstemp(name.data());
  if (fd < 0) {
    std::perror((tag + ": temporary file").c_str());
    std::abort();
  }
  std::atexit(RemoveTemporaryFile);
}

// The file's bytes become these.
inline void Write(const std::uint8_t* data, std::size_t size) {
  if (ftruncate(fd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (put <= 0) std::abort();
    done += static_cast<std::size_t>(put);
  }
}

// The input with every whole chunk's CRC made to fit its type and data (a PNG only).
inline std::vector<std::uint8_t> WithRightPngCrcs(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  if (size < 8 || data[0] != 0x89) return bytes;
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint64_t length = std::uint64_t{bytes[at]} << 24 |
                                 std::uint64_t{bytes[at + 1]} << 16 |
                                 std::uint64_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length > bytes.size() - at - 12) break;
    const uLong crc = crc32(0, bytes.data() + at + 4, static_cast<uInt>(length + 4));
    const std::size_t end = at + 8 + static_cast<std::size_t>(length);
    for (int k = 0; k < 4; ++k) bytes[end + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
    at = end + 4;
  }
  return bytes;
}

}  // namespace fuzz_input
