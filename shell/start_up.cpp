#include "shell/start_up.h"

#include <string>
#include <string_view>

#include "engine/algorithms.h"
#include "platform/directory.h"
#include "shell/console.h"
#include "shell/file_dialogs.h"
#include "shell/random.h"
#include "shell/settings.h"

namespace {

// A missing driver file is told once at start; graphics start then refuses that screen mode.
void CheckDriverFile(std::string_view driver, std::string_view colourText) {
  const std::string fileName = std::string(driver) + ".BGI";
  FileName scratch(fileName);
  FindFileOrNul(scratch);
  // An installed program finds its drivers beside it, from any folder; one here still wins.
  if (scratch != "NUL" || InstalledDataFile(fileName)) return;
  WriteText("VORLAX requires the file ");
  WriteText(fileName);
  WriteText(" to operate in ");
  WriteText(colourText);
  WriteLine(" color mode");
  CurrentSettings.ScreenMode = kScreenNeedDrv;
  ReadWholeKey();
}

}  // namespace

void StartUp() {
  SetTextColour(kWhite);
  CurrentSettings.ScreenMode = kScreenSvga256;
  CheckDriverFile(kScreenSvga256, "256");
  CheckDriverFile(kScreenSvga16, "16");
  SeedRandomFromTimeOfDay();

  CurrentSettings.InputName = "TORUS.BMP";
  FindFileOrNul(CurrentSettings.InputName);
  CurrentSettings.PatternName = "PT1.BMP";
  FindFileOrNul(CurrentSettings.PatternName);
  CurrentSettings.OutputName = "HIDDEN.BMP";
  CurrentSettings.ColorMapName = "VOR1.MAP";
  FindFileOrNul(CurrentSettings.ColorMapName);

  CurrentSettings.OutputMade = false;
  CurrentSettings.ZScale = 1.0;
  CurrentSettings.Algorithm = kStartAlgorithm.name;
  CurrentSettings.ViewStyle = "NORMAL";

  CurrentSettings.PatternWidth = 0;
  CurrentSettings.RepeatScale = 0;
  // A default pattern too wide for the settings becomes "NUL" here, which the menu flags.
  if (CurrentSettings.PatternName != "NUL") LoadPatternWidth();
  CurrentSettings.StopRequested = false;
}
