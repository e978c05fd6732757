#pragma once
// A console backend that takes keys from a text console and from the picture's window alike, so
// that keys typed in either reach the program the same way.
#include "platform/backends/window_input.h"
#include "platform/console_backend.h"

class WindowKeysConsole : public ConsoleBackend {
 public:
  WindowKeysConsole(ConsoleBackend& text, WindowInput& window) : text_(text), window_(window) {}

  int WaitKey(const TextScreen& screen, int timeoutMs) override;
  int PollKey(const TextScreen& screen) override;
  void Idle(const TextScreen& screen) override {
    window_.ProgramWaits();
    text_.Idle(screen);
  }
  void Refresh(const TextScreen& screen) override { text_.Refresh(screen); }
  void Sound(int hz, int ms) override {
    window_.ProgramWaits();
    text_.Sound(hz, ms);
  }
  bool BreakPending() override { return text_.BreakPending(); }
  void Finish(const TextScreen& screen) override { text_.Finish(screen); }
  void HoldTextDrawing(bool hold) override { text_.HoldTextDrawing(hold); }

 private:
  ConsoleBackend& text_;
  WindowInput& window_;
};
