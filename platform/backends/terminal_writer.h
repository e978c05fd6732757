#pragma once
// Writes to a terminal on a thread of its own, so that a slow terminal (one far away over a
// link, or busy with what it was sent before) holds up nothing but the next picture: a writer
// that is still busy tells its caller to draw later.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class TerminalWriter {
 public:
  explicit TerminalWriter(int terminal);
  ~TerminalWriter();  // after everything is written
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  // Queued behind what was written before; a terminal that has gone takes nothing more.
  void Write(std::string bytes);
  bool Busy();   // something written is not yet taken by the terminal
  void Drain();  // waits until the terminal has taken everything written

 private:
  void Run();

  int terminal_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> queue_;
  bool writing_ = false;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once everything above exists
};
