#include "platform/backends/window_keys_console.h"

#include <algorithm>
#include <chrono>

namespace {
// While a picture is shown the text console waits in slices this long, so that the window's
// keys and frames are looked at between them.
constexpr int kSliceMs = 16;
}  // namespace

int WindowKeysConsole::WaitKey(const TextScreen& screen, int timeoutMs) {
  // A key typed ahead answers at once: the program goes on without having waited.
  if (const int ahead = window_.PollKey(); ahead != kKeyNone) return ahead;
  if (const int ahead = text_.WaitKey(screen, 0); ahead != kKeyNone) return ahead;
  window_.ProgramWaits();
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const int key = window_.PollKey();
    if (key != kKeyNone) return key;
    if (!window_.Showing()) return text_.WaitKey(screen, timeoutMs);
    int slice = kSliceMs;
    if (timeoutMs >= 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - start)
                             .count();
      if (spent >= timeoutMs) return kKeyNone;
      slice = std::min<int>(slice, timeoutMs - static_cast<int>(spent));
    }
    const int typed = text_.WaitKey(screen, slice);
    if (typed != kKeyNone) return typed;
  }
}

int WindowKeysConsole::PollKey(const TextScreen& screen) {
  const int key = window_.PollKey();
  return key != kKeyNone ? key : text_.PollKey(screen);
}
