#pragma once
#include <string_view>
void ListFiles(std::string_view mask);
void AskInputName();
void AskPatternName();
// PatternHeaders, PatternWidth and RepeatScale from the file PatternName. A biWidth outside
// -32768..32767 cannot be a repeat scale: the pattern becomes "NUL", the widths stay, and the
// result is false.
bool LoadPatternWidth();
void AskOutputName();
void AskColorMapName();
