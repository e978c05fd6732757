/*
 * Plays a prepared queue of keys to the program and turns its screen into text for comparison.
 * WaitKey and PollKey both draw from the queue through Take, which also decides what happens once
 * it is empty.
 */
#include "tests/support/scripted_console.h"

#include <gtest/gtest.h>

void ScriptedConsole::Type(std::string_view keys) {
  // Through unsigned char, so characters above 127 do not become negative codes.
  for (char c : keys) keys_.push_back(static_cast<unsigned char>(c));
}

void ScriptedConsole::TypeKey(int code) {
  keys_.push_back(code);
}

int ScriptedConsole::Take(const char* what) {
  if (keys_.empty()) {
    // The failure is recorded once; later calls just return kKeyBreak again.
    if (!exhausted_) {
      ADD_FAILURE() << "The program " << what
                    << " after the scripted keys ran out; it ends as after Ctrl-Break.";
      exhausted_ = true;
    }
    return kKeyBreak;
  }
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

int ScriptedConsole::WaitKey(const TextScreen&, int timeoutMs) {
  // A wait of no time is a look: a key typed, or none.
  if (timeoutMs == 0) return keys_.empty() ? kKeyNone : Take("looked for a key");
  ++waits_;
  // Runs before the key is taken, so the hook may still type the key this wait returns.
  if (onWait_) onWait_();
  return Take("waited for a key");
}

int ScriptedConsole::PollKey(const TextScreen&) {
  if (keys_.empty()) {
    // A loop that polls and idles with nothing left to type would go on forever.
    return idleWithoutKeys_ > 1000 ? Take("kept polling for keys") : kKeyNone;
  }
  idleWithoutKeys_ = 0;
  return Take("polled for a key");
}

void ScriptedConsole::Idle(const TextScreen&) {
  if (keys_.empty()) ++idleWithoutKeys_;
}

std::string ScreenRow(const TextScreen& screen, int row) {
  std::string line;
  for (int column = 1; column <= TextScreen::kColumns; ++column) {
    line.push_back(screen.At(column, row).character);
  }
  // On a blank row npos + 1 wraps to 0 and the whole line is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string ScreenText(const TextScreen& screen) {
  std::string text;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    text += ScreenRow(screen, row);
    text += '\n';
  }
  text.erase(text.find_last_not_of('\n') + 1);
  return text;
}
