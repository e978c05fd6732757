#include "platform/backends/window_console.h"

#include <algorithm>
#include <thread>

#include "platform/backends/tone.h"
#include "platform/key_codes.h"
#include "platform/signals.h"

namespace {

// The window's keys are looked for this often while the program waits for one.
constexpr auto kKeySlice = std::chrono::milliseconds(10);
// The cursor blinks at about 2 Hz, blinking text at half that, as a text mode shows them.
constexpr auto kCursorPhase = std::chrono::milliseconds(266);
constexpr int kMaxBeepMs = 1000;  // a beep heard as silence waits no longer than this
// The text screen is shown in the middle of a frame of the usual picture's size (640 x 480, the
// video mode the menu proposes for the sample pictures), black around it, so that the window
// does not change its size when the first such picture opens.
constexpr int kShownWidth = kTextFrameWidth;
constexpr int kShownHeight = 480;
constexpr std::size_t kTextOffset =
    static_cast<std::size_t>((kShownHeight - kTextFrameHeight) / 2) * kShownWidth;

}  // namespace

WindowConsole::WindowConsole(PictureWindow& window, const TextFont& font)
    : window_(window),
      font_(font),
      frame_(static_cast<std::size_t>(kShownWidth) * kShownHeight, 0) {
  CatchEndSignals();
  OpenText();
}

WindowConsole::~WindowConsole() {
  ReleaseEndSignals();
}

void WindowConsole::OpenText() {
  window_.Open(kShownWidth, kShownHeight);
  drawn_ = false;
  if (screen_) DrawText(*screen_);
}

void WindowConsole::DrawText(const TextScreen& screen) {
  screen_ = &screen;
  if (pictureOpen_) return;
  const auto phase = (Clock::now() - start_) / kCursorPhase;
  const TextBlink blink{.textOn = phase % 4 < 2, .cursorOn = phase % 2 == 0};
  if (drawn_ && screen.version == drawnVersion_ && blink.textOn == drawnBlink_.textOn &&
      blink.cursorOn == drawnBlink_.cursorOn) {
    return;
  }
  DrawTextFrame(screen, font_, blink,
                std::span(frame_).subspan(
                    kTextOffset, static_cast<std::size_t>(kTextFrameWidth) * kTextFrameHeight));
  window_.Present(frame_, kShownWidth, kShownHeight, TextColours());
  drawn_ = true;
  drawnVersion_ = screen.version;
  drawnBlink_ = blink;
}

int WindowConsole::TakeKey() {
  if (EndSignalArrived()) return kKeyBreak;
  return window_.PollKey();
}

int WindowConsole::WaitKey(const TextScreen& screen, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  window_.ProgramWaits();
  for (;;) {
    DrawText(screen);
    if (const int key = TakeKey(); key != kKeyNone) return key;
    const auto now = Clock::now();
    if (timeoutMs >= 0 && now >= deadline) return kKeyNone;
    auto until = now + kKeySlice;
    if (timeoutMs >= 0) until = std::min(until, deadline);
    std::this_thread::sleep_until(until);
  }
}

int WindowConsole::PollKey(const TextScreen& screen) {
  DrawText(screen);
  return TakeKey();
}

void WindowConsole::Idle(const TextScreen& screen) {
  window_.ProgramWaits();
  DrawText(screen);  // the frame's pause is the window's own (WaitFrame)
}

void WindowConsole::Refresh(const TextScreen& screen) {
  DrawText(screen);
}

void WindowConsole::Sound(int hz, int ms) {
  window_.ProgramWaits();
  // Where no tone can sound, the program keeps the pace it would have with one.
  const auto end = Clock::now() + std::chrono::milliseconds(std::clamp(ms, 0, kMaxBeepMs));
  if (!PlayTone(hz, ms)) std::this_thread::sleep_until(end);
}

bool WindowConsole::BreakPending() {
  return EndSignalArrived();
}

void WindowConsole::PictureScreen::Open(int width, int height) {
  console_.pictureOpen_ = true;
  console_.window_.Open(width, height);
}

void WindowConsole::PictureScreen::Close() {
  console_.pictureOpen_ = false;
  console_.OpenText();
}

void WindowConsole::PictureScreen::Present(std::span<const std::uint8_t> pixels, int width,
                                           int height,
                                           const std::array<PresenterColour, 256>& palette) {
  if (console_.pictureOpen_) console_.window_.Present(pixels, width, height, palette);
}
