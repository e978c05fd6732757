#pragma once
// The one record of current settings, and the small operations of the program flow.
#include <cstdint>
#include <string_view>

#include "shell/counted_text.h"

using FileName = CountedText<12>;

// The screen modes: the two graphics screens, each named as its driver is; the file alone, with
// a text sketch for a display; and no screen at all, a driver file having been missing at start.
using ScreenModeName = CountedText<7>;
inline constexpr std::string_view kScreenSvga256 = "SVGA256";
inline constexpr std::string_view kScreenSvga16 = "SVGA16";
inline constexpr std::string_view kScreenDiskVid = "DiskVid";
inline constexpr std::string_view kScreenNeedDrv = "NeedDrv";
static_assert(ScreenModeName::Holds(kScreenSvga256) && ScreenModeName::Holds(kScreenSvga16) &&
                  ScreenModeName::Holds(kScreenDiskVid) && ScreenModeName::Holds(kScreenNeedDrv),
              "a screen mode's name is longer than the setting holds");

struct Settings {
  ScreenModeName ScreenMode;  // one of the kScreen names
  std::int16_t VideoMode = 0;
  FileName InputName;
  FileName PatternName;
  FileName OutputName;
  FileName ColorMapName;
  double ZScale = 1.0;
  std::int16_t RepeatScale = 0;
  std::int16_t PatternWidth = 0;
  CountedText<7> Algorithm;  // a name of kAlgorithms (engine/algorithms.h)
  CountedText<6> ViewStyle;  // "NORMAL", "INVERT"
  bool OutputMade = false;
  bool QuitRequested = false;
  bool StopRequested = false;
  bool CaptionStamped = true;  // no dialog changes it; the command line's --no-caption clears it
};

extern Settings CurrentSettings;

// Whether the screen mode is DiskVid: the hide writes its file and draws nothing, a display
// shows the text sketch.
bool DiskVideo();

void FindFileOrNul(FileName& name);  // first matching entry of the current directory, or "NUL"
void PollStopKey();                  // Esc or Q waiting: StopRequested := true; never waits
void WriteTitle();                   // the two-row title block
void WriteHighlighted(std::string_view text);
