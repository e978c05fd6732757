/*
 * Keeps one line on standard error redrawn in place, with the time left worked out from the
 * average speed so far. Update decides whether a redraw is due, Draw prints the text from
 * ProgressLine and notes the time, and the destructor erases the line if one was drawn.
 */
#include "app/cli_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Minutes do not roll over into hours: 3725 seconds read 62:05.
std::string Clock(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

std::string ProgressLine(long done, long total, double secondsSoFar, int width) {
  // A total of 0 would otherwise divide by zero below.
  const long safeTotal = std::max(total, 1L);
  const long clamped = std::clamp(done, 0L, safeTotal);
  const auto filled = static_cast<int>(clamped * width / safeTotal);
  // Built by appending: GCC 12 warns falsely about "[" + std::string.
  std::string line(1, '[');
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(width - filled), '.');
  line += "] ";
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%3ld%%  %ld/%ld rows", clamped * 100 / safeTotal, clamped,
                total);
  line += numbers;
  if (clamped > 0) {
    // Assumes the remaining rows take as long as the finished ones: 120 of 480 rows in 5 seconds
    // leaves 5 x 360 / 120 = 15.
    const double left = secondsSoFar * static_cast<double>(safeTotal - clamped) / clamped;
    line += "  " + Clock(std::lround(left)) + " left";
  }
  return line;
}

// The last draw is set one interval before the start, so the first Update draws at once.
ProgressBar::ProgressBar(std::string label, bool wanted)
    : label_(std::move(label)),
      shown_(wanted && isatty(STDERR_FILENO)),
      start_(std::chrono::steady_clock::now()),
      lastDraw_(start_ - kRedrawInterval) {}

ProgressBar::~ProgressBar() {
  if (!drawn_) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
}

void ProgressBar::Update(long done, long total) {
  if (!shown_) return;
  const auto now = std::chrono::steady_clock::now();
  // The finished state is drawn even within the interval.
  if (done < total && now - lastDraw_ < kRedrawInterval) return;
  Draw(done, total, now);
}

void ProgressBar::Draw(long done, long total, std::chrono::steady_clock::time_point now) {
  lastDraw_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The closing escape clears what a longer earlier line left behind.
  std::fprintf(stderr, "\r%s %s\033[K", label_.c_str(),
               ProgressLine(done, total, seconds, kBarWidth).c_str());
  std::fflush(stderr);
}
