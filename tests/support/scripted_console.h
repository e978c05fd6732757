#pragma once
// The console of the tests: a queue of keys, a screen to read back, sounds recorded not played.
// Reading past the end of the queue fails the test and ends the program as Ctrl-Break does.
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console_backend.h"

class ScriptedConsole : public ConsoleBackend {
 public:
  void Type(std::string_view keys);  // every character one key code ('\r' is Enter)
  void TypeKey(int code);            // a code, kKeyExtended + second code, or kKeyBreak
  std::size_t KeysLeft() const { return keys_.size(); }
  // Called at every key wait, before the key is taken: tests look at the screen mid-run there.
  // A wait of no time only looks for a key typed, and is not counted.
  void OnWait(std::function<void()> hook) { onWait_ = std::move(hook); }

  const std::vector<std::pair<int, int>>& Sounds() const { return sounds_; }
  int Waits() const { return waits_; }
  bool Finished() const { return finished_; }

  int WaitKey(const TextScreen& screen, int timeoutMs) override;
  int PollKey(const TextScreen& screen) override;
  void Idle(const TextScreen& screen) override;
  void Refresh(const TextScreen&) override {}
  void Sound(int hz, int ms) override { sounds_.emplace_back(hz, ms); }
  void Finish(const TextScreen&) override { finished_ = true; }

 private:
  int Take(const char* what);
  std::deque<int> keys_;
  std::function<void()> onWait_;
  std::vector<std::pair<int, int>> sounds_;
  int waits_ = 0;
  int idleWithoutKeys_ = 0;
  bool exhausted_ = false;
  bool finished_ = false;
};

// Row `row` (1..25) of a text screen, trailing blanks dropped.
std::string ScreenRow(const TextScreen& screen, int row);
// The whole screen, rows joined by '\n', trailing blanks and empty trailing rows dropped.
std::string ScreenText(const TextScreen& screen);
