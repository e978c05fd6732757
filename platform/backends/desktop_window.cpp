/*
 * Keeps a copy of the frame a window shows, so that a new frame redraws only the band of rows that
 * changed, and queues the keys typed. Present, PollKey and WaitFrame take the window's events on
 * the way; a derived class passes keys to Push and draws from the copy. StartFrames must set the
 * size before Present accepts a frame.
 */
#include "platform/backends/desktop_window.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/key_codes.h"

namespace {

constexpr auto kFrameInterval = std::chrono::milliseconds(16);
// Taking the window's events costs round trips to the display: a run that looks for keys after
// every row looks at the window this often at most.
constexpr auto kPumpInterval = std::chrono::milliseconds(4);
constexpr std::size_t kMaxQueuedKeys = 64;  // like a keyboard buffer: later keys are dropped

}  // namespace

void DesktopWindow::Present(std::span<const std::uint8_t> pixels, int width, int height,
                            const std::array<PresenterColour, 256>& palette) {
  lastFrame_ = Clock::now();
  PumpIfDue();
  if (!Showing() || width != width_ || height != height_ ||
      pixels.size() < static_cast<std::size_t>(width) * height) {
    return;
  }
  const auto offset = [width](int y) { return static_cast<std::size_t>(y) * width; };
  const auto sameRow = [&](int y) {
    return std::memcmp(pixels.data() + offset(y), shown_.data() + offset(y), offset(1)) == 0;
  };
  const bool newColours = !drawn_ || palette != palette_;
  // Unchanged rows inside the band are drawn too: if only rows 10 and 50 differ, first is 10 and
  // end is 51.
  int first = 0, end = height;
  if (!newColours) {
    while (first < end && sameRow(first)) ++first;
    while (end > first && sameRow(end - 1)) --end;
    if (first == end) return;
  }
  // Copied before Draw, which reads the rows back through ShownRow.
  std::copy(pixels.begin() + offset(first), pixels.begin() + offset(end),
            shown_.begin() + offset(first));
  palette_ = palette;
  drawn_ = true;
  Draw(first, end, newColours);
}

int DesktopWindow::PollKey() {
  PumpIfDue();
  if (keys_.empty()) return kKeyNone;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void DesktopWindow::WaitFrame() {
  // Sleeps only for what is left: a frame shown 10 ms ago leaves 6 ms.
  const auto due = lastFrame_ + kFrameInterval;
  if (Clock::now() < due) std::this_thread::sleep_until(due);
  // Consecutive waits without a frame between them are paced too.
  lastFrame_ = Clock::now();
  Pump();
}

void DesktopWindow::Pump() {
  lastPump_ = Clock::now();
  TakeEvents();
}

void DesktopWindow::PumpIfDue() {
  if (Clock::now() - lastPump_ >= kPumpInterval) Pump();
}

void DesktopWindow::Push(int key) {
  if (keys_.size() < kMaxQueuedKeys) keys_.push_back(key);
}

void DesktopWindow::StartFrames(int width, int height) {
  width_ = width;
  height_ = height;
  shown_.assign(static_cast<std::size_t>(width) * height, 0);
  // The next frame is then drawn whole, even if its pixels are all 0 like the cleared copy.
  drawn_ = false;
}

void DesktopWindow::EndFrames() {
  drawn_ = false;
  width_ = height_ = 0;
  shown_.clear();
}

void DesktopWindow::SetStatus(std::string_view status) {
  // Stored first because Title reads it.
  status_ = status;
  ShowTitle(Title());
}

std::string DesktopWindow::Title() const {
  std::string title = "VORLAX";
  if (!status_.empty()) title.append(" \u2014 ").append(status_);
  return title;
}
