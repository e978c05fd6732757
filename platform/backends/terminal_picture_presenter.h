#pragma once
// Shows the framebuffer inside the terminal when no window can be opened: each character cell
// holds two pixels, an upper half block in the upper pixel's colour on the lower pixel's colour,
// in 24-bit colour, scaled down to fit. The console's text drawing is held meanwhile. A frame
// waits while the terminal still takes the one before, so a slow terminal gets fewer frames.
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backends/terminal_writer.h"
#include "platform/backends/window_input.h"
#include "platform/console_backend.h"
#include "platform/presenter.h"

// Where a picture of width x height goes in a terminal of columns x rows: its size in pixels of
// half a cell (never larger than the picture, the aspect kept) and its first column and row.
struct PictureFit {
  int width = 0, height = 0;
  int column = 0, row = 0;  // from 0
};
PictureFit FitPicture(int width, int height, int columns, int rows);

class TerminalPicturePresenter : public PictureWindow {
 public:
  // terminal: where the picture is written; its size is asked of it when the picture opens and
  // after each resize signal (80 x 24 when it cannot say).
  explicit TerminalPicturePresenter(ConsoleBackend& console, int terminal = STDOUT_FILENO);
  ~TerminalPicturePresenter() override;
  TerminalPicturePresenter(const TerminalPicturePresenter&) = delete;
  TerminalPicturePresenter& operator=(const TerminalPicturePresenter&) = delete;

  void Open(int width, int height) override;
  void Close() override;
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override;
  int PollKey() override;
  bool Showing() const override;  // keys come through the console
  void WaitFrame() override;
  // Waits until the terminal has taken everything drawn so far (it is written on a thread of
  // its own, and a frame is drawn only once the one before has gone).
  void Flush();

  struct Cell {
    PresenterColour upper, lower;
    bool picture = false;  // false: outside the picture, left as the cleared terminal shows it
    bool operator==(const Cell& other) const;
  };

 private:
  struct Size {
    int columns = 0, rows = 0;
    bool operator==(const Size&) const = default;
  };
  Size TerminalSize() const;
  void DrawIfDue();
  void Draw();

  ConsoleBackend& console_;
  int terminal_;
  bool open_ = false;
  bool pending_ = false;  // a frame or a new terminal size is not drawn yet
  std::vector<std::uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  std::array<PresenterColour, 256> palette_{};
  Size size_;               // the terminal's size, as last asked
  unsigned sizeAsked_ = 0;  // the count of resize signals when it was asked
  Size shownSize_;
  std::vector<Cell> shown_;  // what the terminal shows now, row by row
  std::chrono::steady_clock::time_point lastDraw_{};
  std::unique_ptr<TerminalWriter> writer_;  // from the first picture on
};
