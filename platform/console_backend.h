#pragma once
// What the text console needs from a platform: keys, a place to show the text screen, a tone.
#include <string_view>

#include "platform/key_codes.h"
#include "platform/text_screen.h"

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Waits for a key: a code 0..255, kKeyExtended + second code, or kKeyBreak. With timeoutMs >= 0
  // it may give up after that long and return kKeyNone.
  virtual int WaitKey(const TextScreen& screen, int timeoutMs) = 0;
  // Never waits: a key if one is waiting, else kKeyNone (or kKeyBreak).
  virtual int PollKey(const TextScreen& screen) = 0;
  // The program pauses for one frame (it is idle).
  virtual void Idle(const TextScreen& screen) = 0;
  // Show the screen if it changed; called often, so a backend throttles as it needs.
  virtual void Refresh(const TextScreen& screen) = 0;
  // A tone of hz for ms milliseconds, then silence.
  virtual void Sound(int hz, int ms) = 0;
  // Ctrl-Break or a terminating signal arrived outside a key read.
  virtual bool BreakPending() { return false; }
  // The program ends: show the last words as the backend's users expect them.
  virtual void Finish(const TextScreen& screen) = 0;
  // While a graphics picture owns the terminal, text drawing is held back.
  virtual void HoldTextDrawing(bool hold) { (void)hold; }
  // The text as the program writes it, each line end as '\n': for a backend that keeps the lines
  // rather than the 80 x 25 screen, on which long listings scroll away.
  virtual void TextWritten(std::string_view text) { (void)text; }
};
