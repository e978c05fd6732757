/*
 * Puts the program's global records back to their starting values, by assigning fresh objects or
 * calling the owner's reset. RunVorlax does this after installing its backends and before
 * start-up, so nothing carries over from an earlier run.
 */
#include "shell/records.h"

#include "bitmap/bmp.h"
#include "bitmap/row_reader.h"
#include "display/driver_file.h"
#include "display/graphics.h"
#include "display/palette.h"
#include "engine/rows.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/settings.h"

void ResetProgramRecords() {
  CurrentSettings = Settings{};
  InputHeaders = BmpHeaders{};
  PatternHeaders = BmpHeaders{};
  FilePalette = Palette{};
  OutputPalette = Palette{};
  RowBuffer.fill(0);
  RlePair.fill(0);
  PatternRow = EngineRow{};
  DepthRow = EngineRow{};
  CurrentRow = RowGeometry{};
  Depths = DepthTable{};
  ResetConsole();
  ResetGraphicsDevice();
  UseBuiltInDrivers(false);
  ResetRandom();
}
