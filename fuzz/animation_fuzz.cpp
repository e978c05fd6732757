// Arbitrary bytes as an animated GIF or APNG, read the way the program reads its animations:
// OpenAnimation, then every frame with NextFrame. The program's own ways out (a refused picture,
// a run-time error for a failed read) are expected outcomes; anything else (a sanitizer report,
// another exception, a hang, a large allocation) is a fault. A refused PNG is read again with
// its chunks' CRCs made right, so that mutated frame data gets past the checks to the decoding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bitmap/animation_reader.h"
#include "fuzz/fuzz_input.h"
#include "platform/exit.h"
#include "shell/refusal.h"

namespace {

constexpr int kMaxSide = 512;  // frames stay small enough for many runs a second

void ReadFrames() {
  if (!IsAnimation(fuzz_input::name)) return;
  const auto frames = OpenAnimation(fuzz_input::name, kMaxSide);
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
  fuzz_input::Prepare("animation_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input::Write(data, size);
  if (!RefusedWhenRead()) return 0;
  const std::vector<std::uint8_t> fixed = fuzz_input::WithRightPngCrcs(data, size);
  if (std::equal(fixed.begin(), fixed.end(), data)) return 0;
  fuzz_input::Write(fixed.data(), fixed.size());
  RefusedWhenRead();
  return 0;
}
