#include "app/cli_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// The time left is shown once this long and this share of the rows are behind.
constexpr double kLeastSeconds = 1.0;
constexpr long kLeastShare = 20;  // one part in
// The rate's memory: a change of pace shows in the time left over about this many seconds, not
// at once with every batch of rows.
constexpr double kSmoothingSeconds = 2.0;

// Minutes do not roll over into hours: 3725 seconds read 62:05.
std::string Clock(long seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
  return text;
}

// "[#####.....] " and the rows done as a share of the total.
std::string Bar(long done, long total, int width) {
  const long safeTotal = std::max(total, 1L);
  const long clamped = std::clamp(done, 0L, safeTotal);
  const auto filled = static_cast<int>(clamped * width / safeTotal);
  // Built by appending: GCC 12 warns falsely about "[" + std::string.
  std::string line(1, '[');
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(width - filled), '.');
  line += "] ";
  return line;
}

}  // namespace

std::optional<double> TimeLeft::After(long done, long total, double seconds) {
  if (!started_) {
    started_ = true;
    startSeconds_ = lastSeconds_ = seconds;
    lastDone_ = done;
    return std::nullopt;
  }
  const double step = seconds - lastSeconds_;
  if (step > 0) {
    const double rate = static_cast<double>(done - lastDone_) / step;
    // An average that forgets at the same pace however unevenly the samples come.
    const double weight = rowsPerSecond_ > 0 ? 1 - std::exp(-step / kSmoothingSeconds) : 1.0;
    rowsPerSecond_ += weight * (rate - rowsPerSecond_);
    lastSeconds_ = seconds;
    lastDone_ = done;
  }
  if (seconds - startSeconds_ < kLeastSeconds || done * kLeastShare < total || done >= total ||
      rowsPerSecond_ <= 0) {
    return std::nullopt;
  }
  return static_cast<double>(total - done) / rowsPerSecond_;
}

std::string ProgressLine(long done, long total, std::optional<double> secondsLeft, int width) {
  const long safeTotal = std::max(total, 1L);
  const long clamped = std::clamp(done, 0L, safeTotal);
  std::string line = Bar(done, total, width);
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, "%3ld%%  %ld/%ld rows", clamped * 100 / safeTotal, clamped,
                total);
  line += numbers;
  if (secondsLeft) line += "  " + Clock(std::lround(std::max(*secondsLeft, 0.0))) + " left";
  return line;
}

std::string PhaseLine(std::string_view words, long done, long total, int width) {
  std::string line = Bar(done, total, width);
  line += words;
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
  done_ = done;
  total_ = total;
  const auto now = std::chrono::steady_clock::now();
  if (done < total && now - lastDraw_ < kRedrawInterval) return;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  Draw(ProgressLine(done, total, timeLeft_.After(done, total, seconds), kBarWidth), now);
}

void ProgressBar::Phase(std::string_view words) {
  if (!shown_) return;
  Draw(PhaseLine(words, done_, total_, kBarWidth), std::chrono::steady_clock::now());
}

void ProgressBar::Draw(const std::string& line, std::chrono::steady_clock::time_point now) {
  lastDraw_ = now;
  drawn_ = true;
  std::fprintf(stderr, "\r%s %s\033[K", label_.c_str(), line.c_str());
  std::fflush(stderr);
}
