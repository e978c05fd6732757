#pragma once
// The whole program in one desktop window: the text screen drawn in it while no graphics screen
// is open, the graphics screen in the same window while one is, and the keys typed in it. The
// window stays open from the start to the end; each screen is laid out in it in whole pixels.
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/backends/text_frame.h"
#include "platform/backends/window_input.h"
#include "platform/console_backend.h"

class WindowConsole : public ConsoleBackend {
 public:
  // window: the desktop's (a WindowThread); font: what the text screen is drawn with. Terminating
  // signals end the program as Ctrl-Break does while the console exists.
  WindowConsole(PictureWindow& window, const TextFont& font);
  ~WindowConsole() override;
  WindowConsole(const WindowConsole&) = delete;
  WindowConsole& operator=(const WindowConsole&) = delete;

  // The graphics device's presenter: its screens go to the same window.
  Presenter& Pictures() { return pictures_; }

  int WaitKey(const TextScreen& screen, int timeoutMs) override;
  int PollKey(const TextScreen& screen) override;
  void Idle(const TextScreen& screen) override;
  void Refresh(const TextScreen& screen) override;
  void Sound(int hz, int ms) override;
  bool BreakPending() override;
  void Finish(const TextScreen&) override {}

 private:
  // The graphics screen: the window shows it between its Open and its Close, then the text
  // screen again.
  class PictureScreen : public Presenter {
   public:
    explicit PictureScreen(WindowConsole& console) : console_(console) {}
    void Open(int width, int height) override;
    void Close() override;
    void Present(std::span<const std::uint8_t> pixels, int width, int height,
                 const std::array<PresenterColour, 256>& palette) override;
    void WaitFrame() override { console_.window_.WaitFrame(); }
    void SetStatus(std::string_view status) override { console_.window_.SetStatus(status); }

   private:
    WindowConsole& console_;
  };

  using Clock = std::chrono::steady_clock;
  void OpenText();                          // the window shows the text screen again
  void DrawText(const TextScreen& screen);  // where it changed, or what blinks did
  int TakeKey();

  PictureWindow& window_;
  const TextFont& font_;
  PictureScreen pictures_{*this};
  bool pictureOpen_ = false;
  const TextScreen* screen_ = nullptr;  // the screen the program keeps, once seen
  std::vector<std::uint8_t> frame_;
  bool drawn_ = false;  // the window shows the text screen as drawn last
  std::uint64_t drawnVersion_ = 0;
  TextBlink drawnBlink_;
  Clock::time_point start_ = Clock::now();
};
