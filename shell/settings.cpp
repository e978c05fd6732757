#include "shell/settings.h"

#include <string_view>

#include "platform/directory.h"
#include "shell/console.h"

Settings CurrentSettings;

bool DiskVideo() {
  return CurrentSettings.ScreenMode == kScreenDiskVid;
}

void FindFileOrNul(FileName& name) {
  // MatchingEntries leaves out names longer than a FileName holds, so the name found is never cut
  // into the name of another file. A typed folder part matches no entry and gives "NUL".
  const auto entries = MatchingEntries(name);
  name = entries.empty() ? std::string_view("NUL") : std::string_view(entries.front());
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
