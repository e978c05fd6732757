#pragma once
// What the desktop's windows have in common, whatever library draws them: the frame they show and
// which of its rows a new frame changes, the pace of frames, and the keys typed in them. A screen
// opened while one is open takes the same window, sized for both (see the windows' Open).
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/window_input.h"

class DesktopWindow : public PictureWindow {
 public:
  // Shows what changed since the frame before: while a picture is computed that is the few rows
  // made since the last frame, and often nothing at all.
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) final;
  int PollKey() final;
  void WaitFrame() final;
  // The first frame of a window is a whole new image filled and sent to the display, and a
  // screen just opened is black for a few milliseconds only: the picture drawn next is waited for.
  bool FirstFrameWaits() const final { return true; }
  // The title names the program and tells what the keys do while they wait.
  void SetStatus(std::string_view status) final;

 protected:
  // Takes the window's events (each costs a round trip to the display).
  virtual void TakeEvents() = 0;
  // Rows first .. end - 1 of the shown frame into the window; with newColours every colour is
  // mapped again and every row drawn.
  virtual void Draw(int first, int end, bool newColours) = 0;
  // The title on the window, where one is open (a window that opens takes Title()).
  virtual void ShowTitle(const std::string& title) = 0;

  void Pump();         // takes the events now
  void PumpIfDue();    // takes them where they were not taken for a few milliseconds
  void Push(int key);  // a key typed in the window
  void StartFrames(int width, int height);  // a window of this picture size opened: all black
  void EndFrames();                         // the window closed
  bool Drawn() const { return drawn_; }     // a frame was shown in the window
  int FrameWidth() const { return width_; }
  int FrameHeight() const { return height_; }
  const std::uint8_t* ShownRow(int y) const {
    return shown_.data() + static_cast<std::size_t>(y) * width_;
  }
  const std::array<PresenterColour, 256>& ShownPalette() const { return palette_; }
  std::string Title() const;

 private:
  using Clock = std::chrono::steady_clock;
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> shown_;  // the frame the window shows
  std::array<PresenterColour, 256> palette_{};
  bool drawn_ = false;  // shown_ and palette_ hold a frame
  std::deque<int> keys_;
  std::string status_;
  Clock::time_point lastFrame_{}, lastPump_{};
};
