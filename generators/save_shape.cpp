// A drawn depth shape saved, pixel for pixel, as the new input picture "VORLAX.BMP".
#include <cstdint>
#include <string>

#include "bitmap/bmp.h"
#include "bitmap/picture_writer.h"
#include "bitmap/row_reader.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/palette_controls.h"
#include "generators/generators.h"
#include "generators/shapes.h"
#include "shell/refusal.h"
#include "shell/settings.h"

namespace {

constexpr std::string_view kShapeFileName = "VORLAX.BMP";
constexpr int kSavedTextColour = 12;
constexpr int kSavedTextY = 20;

// The picture takes the size of the screen, so without one there is nothing to save. Refused
// before anything is created or changed.
void RequireGraphicsScreenMode() {
  RequireGraphicsDriver();
  const std::string_view mode = CurrentSettings.ScreenMode;
  if (mode != kScreenSvga256 && mode != kScreenSvga16) {
    RefuseOperation("A shape needs the graphics screen: choose SVGA256 or SVGA16 with (M)");
  }
}

void SetShapeHeaders() {
  SetStandardBmpHeader();
  BITMAPINFOHEADER& info = InputHeaders.info;
  info.biWidth = ScreenMaxX() + 1;
  info.biHeight = ScreenMaxY() + 1;
  info.biSizeImage = info.biWidth * info.biHeight;
  InputHeaders.file.bfSize = InputHeaders.file.bfOffBits + info.biSizeImage;
}

// Bottom row first, as the file keeps them. Each row leaves a mark in the leftmost column once
// it is written, so the file keeps the shape's own pixel there.
void SaveScreenRows(RowSink& file) {
  const int width = InputHeaders.info.biWidth;
  for (int y = InputHeaders.info.biHeight - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      RowBuffer.at(static_cast<std::size_t>(x)) = static_cast<std::uint8_t>(ReadPixel(x, y));
    }
    file.WriteRow(RowBuffer, width);
    WritePixel(0, y, y % 256);
  }
}

}  // namespace

void SaveShapeAsInput(const GeneratorRequest& request, const ShapeAnswers& shape) {
  RequireGraphicsScreenMode();
  StartGraphics(request.answers.videoMode);
  RequireOpenGraphicsScreen();

  if (request.fileName.empty()) CurrentSettings.InputName = kShapeFileName;
  PictureWriter bmp(request.shownAs);
  RowSink& file = request.sink != nullptr ? *request.sink : bmp;
  SetShapeHeaders();
  file.Create(request.fileName.empty() ? kShapeFileName : request.fileName, InputHeaders,
              OutputPalette);

  DrawDepthShape(shape);
  SaveScreenRows(file);
  file.Flush();  // the rows are in the file while the user chooses colours

  SetDrawColour(kSavedTextColour);
  SetTextScale(1);
  SetTextAlign(HorizontalAlign::Centre, VerticalAlign::Centre);
  DrawText(ScreenMaxX() / 2, kSavedTextY, "File saved as VORLAX.BMP");
  RandomisePalette(256);
  ColourPicture(ColouredPictureOf(file.Headers().info), request.answers.colours);
  file.Finish();
  CloseGraphicsScreen();
}
