#include "shell/settings.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "bitmap/bmp.h"
#include "bitmap/picture_headers.h"
#include "engine/algorithms.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "shell/console.h"
#include "shell/random.h"

Settings CurrentSettings;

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

bool FitsSixteenBits(std::int32_t value) {
  return value >= std::numeric_limits<std::int16_t>::min() &&
         value <= std::numeric_limits<std::int16_t>::max();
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

bool DiskVideo() {
  return CurrentSettings.ScreenMode == kScreenDiskVid;
}

void FindFileOrNul(FileName& name) {
  // MatchingEntries leaves out names longer than a FileName holds, so the name found is never cut
  // into the name of another file. A typed folder part matches no entry and gives "NUL".
  const auto entries = MatchingEntries(name);
  name = entries.empty() ? std::string_view("NUL") : std::string_view(entries.front());
}

bool LoadPatternWidth() {
  BinaryFile file;
  file.OpenRead(CurrentSettings.PatternName);
  ReadPictureHeaders({file, CurrentSettings.PatternName, PatternHeaders}, PictureUse::Describe);
  file.Close();
  const std::int32_t width = PatternHeaders.info.biWidth;
  if (!FitsSixteenBits(width)) {
    // Such a width cannot be held as a repeat scale; the pattern is dropped rather than wrapped.
    CurrentSettings.PatternName = "NUL";
    return false;
  }
  CurrentSettings.PatternWidth = static_cast<std::int16_t>(width);
  CurrentSettings.RepeatScale = static_cast<std::int16_t>(width);
  return true;
}

void PollStopKey() {
  if (!KeyPressed()) return;
  // Whole: the second code of PgDn is the code of "Q", and it must not stop the run.
  const int key = ReadUpperKey();
  if (key == kKeyEsc || key == 'Q') CurrentSettings.StopRequested = true;
}

void WriteTitle() {
  SetTextColour(kLightBlue);
  WriteLine("VORLAX v2.1  -  Single Image Stereogram Maker");
  WriteLine("Hides the 3D shape of a depth picture in a repeating pattern");
  SetTextColour(kWhite);
}

void WriteHighlighted(std::string_view text) {
  SetTextColour(kYellow);
  WriteText(text);
  SetTextColour(kWhite);
}
