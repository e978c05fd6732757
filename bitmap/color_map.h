#pragma once
// The colour map text file: one line of red, green and blue per palette entry.
#include <cstdint>
#include <string_view>

#include "platform/files.h"

void LoadColorMap();  // ColorMapName into OutputPalette, and onto the 256-colour screen
// The same for a file of any name: the command line's maps are paths, longer than a FileName.
void LoadColorMapFile(std::string_view name);

// Reads one whole number as the colour map reader does: characters up to 32 skipped, end of file
// (or Ctrl-Z) cuts it off as 0.
int ReadColorMapNumber(BinaryFile& file);
void SkipToNextLine(BinaryFile& file);
bool ColorMapAtEnd(BinaryFile& file);  // end of data or a Ctrl-Z next

struct ColorMapEntry {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};
// Red, green and blue (each brought into 0..255), then the rest of the line.
ColorMapEntry ReadColorMapEntry(BinaryFile& file);
