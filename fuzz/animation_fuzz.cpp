// Arbitrary bytes as an animated GIF or APNG, read the way the program reads its animations:
// OpenAnimation, then every frame with NextFrame. The program's own ways out (a refused picture,
// a run-time error for a failed read) are expected outcomes; anything else (a sanitizer report,
// another exception, a hang, a large allocation) is a fault. A refused PNG is read again with
// its chunks' CRCs made right, so that mutated frame data gets past the checks to the decoding.
#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bitmap/animation_reader.h"
#include "platform/exit.h"
#include "shell/refusal.h"

namespace {

constexpr int kMaxSide = 512;  // frames stay small enough for many runs a second

int inputFd = -1;
std::string inputName;

void RemoveTemporaryFile() {
  std::remove(inputName.c_str());
}

void PrepareInputFile() {
  inputFd = memfd_create("animation_fuzz", 0);
  if (inputFd >= 0) {
    inputName = "/proc/self/fd/" + std::to_string(inputFd);
    if (std::filesystem::exists(inputName)) return;
    close(inputFd);
  }
  inputName = (std::filesystem::temp_directory_path() / "animation_fuzz_XXXXXX").string();
  inputFd = mkstemp(inputName.data());
  if (inputFd < 0) {
    std::perror("animation_fuzz: temporary file");
    std::abort();
  }
  std::atexit(RemoveTemporaryFile);
}

void WriteInput(const std::uint8_t* data, std::size_t size) {
  if (ftruncate(inputFd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < size) {
    const ssize_t put = pwrite(inputFd, data + done, size - done, static_cast<off_t>(done));
    if (put <= 0) std::abort();
    done += static_cast<std::size_t>(put);
  }
}

// The input with every whole chunk's CRC made to fit its type and data (a PNG only).
std::vector<std::uint8_t> WithRightCrcs(const std::uint8_t* data, std::size_t size) {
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

void ReadFrames() {
  if (!IsAnimation(inputName)) return;
  const auto frames = OpenAnimation(inputName, kMaxSide);
  if (frames->Width() <= 0 || frames->Height() <= 0 || frames->Width() > kMaxSide ||
      frames->Height() > kMaxSide) {
    std::abort();
  }
  const std::size_t size =
      static_cast<std::size_t>(frames->Width()) * static_cast<std::size_t>(frames->Height()) * 4;
  std::vector<std::uint8_t> rgba(size);
  int count = 0;
  while (frames->NextFrame(rgba)) {
    if (++count > kMaxAnimationFrames) std::abort();
    if (frames->DelayCentiseconds() < 0) std::abort();
  }
  if (frames->DeclaredFrames() >= 0 && count != frames->DeclaredFrames()) std::abort();
}

bool RefusedWhenRead() {
  try {
    ReadFrames();
  } catch (const ProgramExit&) {
    return true;
  } catch (const OperationRefused&) {
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  PrepareInputFile();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  WriteInput(data, size);
  if (!RefusedWhenRead()) return 0;
  const std::vector<std::uint8_t> fixed = WithRightCrcs(data, size);
  if (std::equal(fixed.begin(), fixed.end(), data)) return 0;
  WriteInput(fixed.data(), fixed.size());
  RefusedWhenRead();
  return 0;
}
