#pragma once
// A progress bar on standard error, for a terminal only: rows done, percentage, time left, or the
// phase a run is in (reading its pictures, writing its output).
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// The time a run has left, from its rate of rows smoothed over the last seconds. Nothing until a
// second of rows and a twentieth of them are done: before that the rate says little (the first
// rows wait for the pictures to be read, the threads to start), and a bar that says "10:50 left"
// of a run that ends at once misleads.
class TimeLeft {
 public:
  // `done` of `total` rows `seconds` into the run; the seconds left, or nothing yet. The first
  // call sets the start the rate is measured from.
  std::optional<double> After(long done, long total, double seconds);

 private:
  bool started_ = false;
  double startSeconds_ = 0;
  double lastSeconds_ = 0;
  long lastDone_ = 0;
  double rowsPerSecond_ = 0;  // smoothed; 0 until a second sample
};

class ProgressBar {
 public:
  // Shows nothing unless `wanted` and standard error is a terminal.
  ProgressBar(std::string label, bool wanted);
  ~ProgressBar();  // takes the bar off the line
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void Update(long done, long total);
  // Words in place of the rows until the next Update: "reading DEPTH.png" before the rows begin,
  // "writing OUT.png" after them. Drawn at once.
  void Phase(std::string_view words);

 private:
  void Draw(const std::string& line, std::chrono::steady_clock::time_point now);
  std::string label_;
  bool shown_ = false;
  bool drawn_ = false;
  long done_ = 0;
  long total_ = 0;
  TimeLeft timeLeft_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
};

// "[#####.....]  50%  240/480 rows  0:12 left" for a bar of `width` characters; the time is
// left out where it is not known.
std::string ProgressLine(long done, long total, std::optional<double> secondsLeft, int width);
// "[#####.....] writing OUT.png": the bar as it stands, a phase's words in place of the rows.
std::string PhaseLine(std::string_view words, long done, long total, int width);
