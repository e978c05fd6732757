#pragma once
// The one record of current settings, and the small operations of the program flow.
#include <cstdint>
#include <string_view>

#include "shell/counted_text.h"

using FileName = CountedText<12>;

struct Settings {
  CountedText<7> ScreenMode;  // "SVGA256", "SVGA16", "DiskVid", "NeedDrv"
  std::int16_t VideoMode = 0;
  FileName InputName;
  FileName PatternName;
  FileName OutputName;
  FileName ColorMapName;
  double ZScale = 1.0;
  std::int16_t RepeatScale = 0;
  std::int16_t PatternWidth = 0;
  CountedText<7> Algorithm;  // "LTR", "SYMM", "RTL", "LTR-EC", "SYMM-EC", "RTL-EC", "LTR-ECX"
  CountedText<6> ViewStyle;  // "NORMAL", "INVERT"
  bool OutputMade = false;
  bool QuitRequested = false;
  bool StopRequested = false;
  bool CaptionStamped = true;  // no dialog changes it; the command line's --no-caption clears it
};

extern Settings CurrentSettings;

void StartUp();
void FindFileOrNul(FileName& name);  // first matching entry of the current directory, or "NUL"
// PatternHeaders, PatternWidth and RepeatScale from the file PatternName. A biWidth outside
// -32768..32767 cannot be a repeat scale: the pattern becomes "NUL", the widths stay, and the
// result is false.
bool LoadPatternWidth();
void PollStopKey();  // Esc or Q waiting: StopRequested := true; never waits
void WriteTitle();   // the two-row title block
void WriteHighlighted(std::string_view text);
