#pragma once
// A progress bar on standard error, for a terminal only: rows done, percentage, time left.
#include <chrono>
#include <string>

class ProgressBar {
 public:
  // Shows nothing unless `wanted` and standard error is a terminal.
  ProgressBar(std::string label, bool wanted);
  ~ProgressBar();  // takes the bar off the line
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(long done, long total);

 private:
  void Draw(long done, long total, std::chrono::steady_clock::time_point now);
  std::string label_;
  bool shown_ = false;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

// "[#####.....]  50%  240/480 rows  0:12 left" for a bar of `width` characters; the time is
// left out while nothing is done yet.
std::string ProgressLine(long done, long total, double secondsSoFar, int width);
