#pragma once
// Draws the graphics screen into a terminal: in real pixels where the terminal has the kitty
// graphics protocol or sixel (scaled by the largest whole factor that its cells hold, and a sixel
// picture within the largest the terminal shows, else shrunk keeping the shape, and centred on
// black), else in half blocks (each character cell holds two
// pixels, an upper half block in the upper pixel's colour on the lower pixel's colour, in 24-bit
// colour, shrunk to fit). Frames come at most about 30 a second and only when they differ; a
// frame is written whole before the next one is made, so a slow terminal gets fewer frames.
// Where the output is a terminal, its title names the program and what the keys do.
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/backends/terminal_graphics.h"
#include "platform/backends/window_input.h"

// Where a picture of width x height goes in a terminal of columns x rows: its size in pixels of
// half a cell (never larger than the picture, the aspect kept) and its first column and row.
struct PictureFit {
  int width = 0, height = 0;
  int column = 0, row = 0;  // from 0
};
PictureFit FitPicture(int width, int height, int columns, int rows);

// Where a picture of width x height goes in an area of pixels: its shown size (a whole multiple
// of the picture where one fits, else shrunk keeping the aspect) and its place, centred.
struct PixelFit {
  int width = 0, height = 0;
  int left = 0, top = 0;
};
PixelFit FitPixels(int width, int height, int areaWidth, int areaHeight);

// What the terminal must get when a picture of these graphics ends however the program ends:
// its title back (where it is a terminal) and the kitty pictures taken away.
std::string PictureRestore(const TerminalGraphics& graphics, bool terminal);

class TerminalPicture : public PictureWindow {
 public:
  // terminal: where the picture is written; its size is asked of it when the picture opens and
  // after each resize signal (80 x 24 when it cannot say).
  TerminalPicture(int terminal, TerminalGraphics graphics);
  ~TerminalPicture() override;
  TerminalPicture(const TerminalPicture&) = delete;
  TerminalPicture& operator=(const TerminalPicture&) = delete;

  void Open(int width, int height) override;
  void Close() override;
  void Present(std::span<const std::uint8_t> pixels, int width, int height,
               const std::array<PresenterColour, 256>& palette) override;
  int PollKey() override;  // draws a frame that the pace held back; keys come from the console
  bool Showing() const override;
  void WaitFrame() override {}
  void SetStatus(std::string_view status) override;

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
  Size TerminalSize();
  void DrawIfDue();
  void DrawBlocks(bool whole);
  void DrawPixels(bool whole);
  void WriteTitle();
  void Write(const std::string& bytes) const;

  int terminal_;
  TerminalGraphics graphics_;
  bool titled_;  // the output is a terminal, which has a title
  bool open_ = false;
  bool pending_ = false;  // a frame or a new terminal size is not drawn yet
  std::vector<std::uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  std::array<PresenterColour, 256> palette_{};
  std::string status_;
  Size size_;               // the terminal's size, as last asked
  unsigned sizeAsked_ = 0;  // the count of resize signals when it was asked
  Size shownSize_;
  std::vector<Cell> shown_;                // half blocks: what the terminal shows, row by row
  std::vector<std::uint8_t> shownPixels_;  // pixels: the frame shown, and its colours
  std::array<PresenterColour, 256> shownPalette_{};
  std::chrono::steady_clock::time_point lastDraw_{};
};
