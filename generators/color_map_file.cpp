// The random colour map "VORLAX.MAP": a random walk of small steps through colour space, written
// as text and then shown as a grid of colours.
#include <cstddef>
#include <string>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/palette_controls.h"
#include "generators/generators.h"
#include "platform/files.h"
#include "shell/settings.h"

namespace {

constexpr std::string_view kColorMapFileName = "VORLAX.MAP";
constexpr int kWalkDegree = 8;

// "red green blue" and CR LF, the numbers without padding.
std::string ColorMapLine(const RGBQUAD& entry) {
  return std::to_string(entry.rgbRed) + ' ' + std::to_string(entry.rgbGreen) + ' ' +
         std::to_string(entry.rgbBlue) + "\r\n";
}

}  // namespace

void MakeRandomColorMap(const GeneratorRequest& request) {
  StartGraphics(request.answers.videoMode);
  const bool ownName = request.fileName.empty();
  if (ownName) CurrentSettings.ColorMapName = kColorMapFileName;
  BinaryFile file;
  file.Create(ownName ? kColorMapFileName : request.fileName, request.shownAs);
  RandomisePalette(kWalkDegree);
  for (const RGBQUAD& entry : OutputPalette) {
    const std::string line = ColorMapLine(entry);
    file.Write(line.data(), line.size());
  }
  file.Close();
  // The grid reads the map back and closes the screen. With no screen open there is no grid to
  // show; OutputPalette already holds what the file holds. A map written under another name is
  // not the current map, which the grid would show.
  if (!GraphicsScreenOpen()) return;
  if (ownName) {
    ShowColorMapGrid(request.answers.pauses);
  } else {
    CloseGraphicsScreen();
  }
}
