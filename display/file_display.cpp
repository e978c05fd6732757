#include "display/file_display.h"

#include <algorithm>
#include <cstdint>

#include "bitmap/bmp.h"
#include "bitmap/picture_headers.h"
#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "platform/files.h"
#include "shell/console.h"
#include "shell/settings.h"

namespace {

constexpr int kSketchColumns = 80;
constexpr int kSketchLines = 25;

// One row on the graphics screen, with its progress dot on the top line.
void DrawRow(std::int32_t y, std::int32_t width) {
  WritePixel(static_cast<int>(y / 4), 0, static_cast<int>(y % 256));
  if (y > ScreenMaxY()) return;  // below the screen: read, but nothing to draw
  const std::int32_t visible = std::clamp<std::int32_t>(width, 0, ScreenMaxX() + 1);
  WritePixelRow(0, static_cast<int>(y),
                std::span(RowBuffer).first(static_cast<std::size_t>(
                    std::min<std::int32_t>(visible, static_cast<std::int32_t>(RowBuffer.size())))));
}

// The text sketch of DiskVid: every step-th row becomes a line of digits, the last digit of each
// sampled pixel in a colour that tells its tens.
struct Sketch {
  std::int64_t step = 1;
  std::int64_t divisor = 0;  // rows per 24 text lines; 0 for a one-row picture

  explicit Sketch(std::int32_t height) {
    const std::int64_t lastRow = static_cast<std::int64_t>(height) - 1;
    step = (lastRow + kSketchLines / 2) / kSketchLines;  // rounded to nearest; no exact halves
    if (step < 1) step = 1;                              // pictures of 13 rows or fewer: every row
    divisor = lastRow;
  }

  int LineOf(std::int32_t y) const {
    if (divisor <= 0) return kSketchLines;  // a single row is the bottom row
    return static_cast<int>((static_cast<std::int64_t>(y) * (kSketchLines - 1)) / divisor) + 1;
  }

  void Draw(std::int32_t y, std::int32_t width) const {
    if (y % step != 0) return;
    const int line = LineOf(y);
    for (int column = 1; column <= kSketchColumns; ++column) {
      const std::int64_t index = (static_cast<std::int64_t>(width) - 1) * column / kSketchColumns;
      const int value =
          RowBuffer.at(static_cast<std::size_t>(std::clamp<std::int64_t>(index, 0, kMaxWidth)));
      MoveCursor(column, line);
      SetTextColour(value / 10 + 1);
      WriteChar(static_cast<char>('0' + value % 10));
    }
  }
};

// The sketch leaves its last digit's colour behind; the text after it is written as before.
// TextColour gives the attribute, whose blinking colours are set again as 16 and more.
void RestoreTextColour(int attribute) {
  SetTextColour((attribute & 0x80) != 0 ? (attribute & 0x0F) + 16 : attribute & 0x0F);
}

}  // namespace

BmpHeaders ShowBmpFile(std::string_view name, const VideoModeAnswer& videoMode) {
  BinaryFile file;
  file.OpenRead(name);
  // A picture whose rows cannot be placed is refused before any screen is touched. The shown
  // picture becomes the current one, whose size the video mode menu proposes a mode for.
  const BmpHeaders shown = ReadPictureHeaders({file, name, InputHeaders}, PictureUse::Display);
  file.Seek(shown.file.bfOffBits);
  StartGraphics(videoMode);

  const BITMAPINFOHEADER& info = shown.info;
  const bool diskVideo = DiskVideo();
  const bool drawing = !diskVideo && GraphicsScreenOpen();
  const Sketch sketch(info.biHeight);
  const int textColour = TextColour();

  // Rows after row 0 would lie above the screen; the loop stops there, so that trailing bytes
  // behind the pixel data are never read as a row. Counted in 64 bits, so that the lowest height
  // cannot wrap round to the highest.
  std::int64_t y = static_cast<std::int64_t>(info.biHeight) - 1;
  // A row read that takes no byte (a bit count the reader has no rows for, or no width) would
  // never bring the file to its end: the display ends there instead of drawing nothing for up
  // to biHeight rows.
  const std::int64_t rowBytes = UncompressedRowBytes(info);
  while (!file.AtEnd() && !CurrentSettings.StopRequested && y >= 0) {
    const std::int64_t before = file.Position();
    // A row below the screen's edge shows nothing: when the file holds it and every row up to the
    // screen's bottom line, whose read stores the same positions of RowBuffer again, it is passed
    // over rather than read.
    const std::int64_t bottom = drawing ? ScreenMaxY() : -1;
    if (rowBytes > 0 && drawing && y > bottom &&
        before + (y - bottom + 1) * rowBytes <= file.Size()) {
      file.Seek(before + rowBytes);
    } else {
      ReadRow(file, info);
    }
    if (file.Position() == before) break;
    if (drawing) DrawRow(static_cast<std::int32_t>(y), info.biWidth);
    if (diskVideo) sketch.Draw(static_cast<std::int32_t>(y), info.biWidth);
    --y;
    PollStopKey();
  }

  if (diskVideo) RestoreTextColour(textColour);
  file.Close();
  CurrentSettings.StopRequested = false;
  return shown;
}

void ShowPicture(const MemoryPicture& picture, const VideoModeAnswer& videoMode) {
  InputHeaders = picture.headers;
  FilePalette = picture.palette;
  StartGraphics(videoMode);

  const int width = picture.Width();
  const bool diskVideo = DiskVideo();
  const bool drawing = !diskVideo && GraphicsScreenOpen();
  const Sketch sketch(picture.Height());
  const int textColour = TextColour();
  MemoryRows rows(picture);
  for (int y = picture.Height() - 1; y >= 0 && !CurrentSettings.StopRequested; --y) {
    rows.NextRow();
    if (drawing) DrawRow(y, width);
    if (diskVideo) sketch.Draw(y, width);
    PollStopKey();
  }
  if (diskVideo) RestoreTextColour(textColour);
  CurrentSettings.StopRequested = false;
}
