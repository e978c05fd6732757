#pragma once
// Keys from a pipe: every byte of standard input is one key code. The keys are "typed" only
// while the program is idle, so a script means the same on every machine. Each time the program
// waits, the screen is written to standard output (when it changed) as a transcript.
#include <cstdio>

#include "platform/console_backend.h"

class PipeConsole : public ConsoleBackend {
 public:
  // Terminating signals end the program as Ctrl-Break does while the console exists.
  PipeConsole(std::FILE* keys, std::FILE* transcript);
  ~PipeConsole() override;
  PipeConsole(const PipeConsole&) = delete;
  PipeConsole& operator=(const PipeConsole&) = delete;

  int WaitKey(const TextScreen& screen, int timeoutMs) override;
  int PollKey(const TextScreen& screen) override;
  void Idle(const TextScreen&) override { idled_ = true; }
  void Refresh(const TextScreen&) override {}
  void Sound(int hz, int ms) override;
  void Finish(const TextScreen& screen) override;
  bool BreakPending() override;

 private:
  int TakeByte();
  void WriteScreen(const TextScreen& screen);
  std::FILE* keys_;
  std::FILE* transcript_;
  bool idled_ = false;
  bool written_ = false;
  std::uint64_t writtenVersion_ = 0;
};

// The transcript form of a screen: 25 lines without trailing blanks, then a line holding a form
// feed.
void WriteScreenTranscript(std::FILE* out, const TextScreen& screen);
