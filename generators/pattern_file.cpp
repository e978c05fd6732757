// The generated pattern "PTVORLAX.BMP": 100 x 100 pixels of a gradient broken up by random
// jumps that grow with the distance from the middle row.
#include <cstddef>
#include <cstdint>

#include "bitmap/bmp.h"
#include "bitmap/picture_writer.h"
#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/palette_controls.h"
#include "generators/generators.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/settings.h"

namespace {

constexpr std::string_view kPatternFileName = "PTVORLAX.BMP";
constexpr std::string_view kGeneratingText = "Generating Pattern File PTVORLAX.BMP";
constexpr int kSide = 100;
constexpr std::int32_t kPixelBytes = kSide * kSide;
constexpr std::int32_t kFileSize = kStandardRowsOffset + kPixelBytes;  // 11078

// Row n from the top, column i from the left, r = Random(5). The sum lies in 875..1174, so the
// remainder is taken of a positive number.
std::uint8_t PatternPixel(int n, int i, int r) {
  return static_cast<std::uint8_t>((1074 - i + (r - 2) * (50 - n)) % 256);
}

void SetPatternHeaders() {
  SetStandardBmpHeader();
  InputHeaders.file.bfSize = kFileSize;
  InputHeaders.info.biWidth = kSide;
  CurrentSettings.PatternWidth = kSide;
  CurrentSettings.RepeatScale = kSide;
  InputHeaders.info.biHeight = kSide;
  InputHeaders.info.biSizeImage = kPixelBytes;
}

// Bottom row first, as the file keeps them; on a screen the pattern also shows, the right way up,
// at the left of the lower half. The random draws are the same with or without a screen.
void WritePatternRows(RowSink& file, bool drawing) {
  const int top = ScreenMaxY() / 2;
  for (int n = kSide - 1; n >= 0; --n) {
    for (int i = 0; i < kSide; ++i) {
      const std::uint8_t value = PatternPixel(n, i, Random(5));
      RowBuffer.at(static_cast<std::size_t>(i)) = value;
      if (drawing) WritePixel(i, top + n, value);
    }
    file.WriteRow(RowBuffer, kSide);
  }
}

}  // namespace

void MakeRandomDotPattern(const GeneratorRequest& request) {
  StartGraphics(request.answers.videoMode);
  // Without a graphics screen (DiskVid, NeedDrv, or an opening that failed) the file is made all
  // the same; the text console says what is going on while the palette keys wait.
  const bool drawing = GraphicsScreenOpen();
  if (drawing) {
    DrawText(0, 0, kGeneratingText);
  } else {
    ClearTextScreen();
    WriteLine(kGeneratingText);
  }

  if (request.fileName.empty()) CurrentSettings.PatternName = kPatternFileName;
  PictureWriter bmp(request.shownAs);
  RowSink& file = request.sink != nullptr ? *request.sink : bmp;
  SetPatternHeaders();
  file.Create(request.fileName.empty() ? kPatternFileName : request.fileName, InputHeaders,
              OutputPalette);
  WritePatternRows(file, drawing);
  file.Flush();  // the rows are in the file while the user chooses colours

  ColourPicture(ColouredPictureOf(file.Headers().info), request.answers.colours);
  file.Finish();
  if (drawing) CloseGraphicsScreen();
}
