#include "bitmap/color_map.h"

#include <algorithm>

#include "display/graphics.h"
#include "display/palette.h"
#include "shell/settings.h"

namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;  // the end of a DOS text file's data
// Digits beyond this add nothing: the value is clamped to 0..255 anyway, and must never overflow.
constexpr int kNumberLimit = 100000;

// The next byte, left unread; the caller has made sure the file is not at its end.
std::uint8_t PeekByte(BinaryFile& file) {
  const std::int64_t at = file.Position();
  const std::uint8_t byte = file.ReadByte();
  file.Seek(at);
  return byte;
}

bool IsDigit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

std::uint8_t ClampComponent(int value) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

}  // namespace

bool ColorMapAtEnd(BinaryFile& file) {
  return file.AtEnd() || PeekByte(file) == kCtrlZ;
}

// A number is an optional sign and digits. A character that cannot start one is consumed and reads
// as 0, so a line of text never stops the reader; the character that ends the digits is left for
// the next read (a line end must still end the line).
int ReadColorMapNumber(BinaryFile& file) {
  while (!ColorMapAtEnd(file) && PeekByte(file) <= ' ') file.ReadByte();
  if (ColorMapAtEnd(file)) return 0;
  const std::uint8_t first = file.ReadByte();
  int sign = 1;
  int value = 0;
  if (first == '-' || first == '+') {
    sign = first == '-' ? -1 : 1;
  } else if (IsDigit(first)) {
    value = first - '0';
  } else {
    return 0;
  }
  while (!ColorMapAtEnd(file) && IsDigit(PeekByte(file))) {
    value = std::min(value * 10 + (file.ReadByte() - '0'), kNumberLimit);
  }
  return sign * value;
}

// Past the next line end: CR LF, or a lone CR or LF. A Ctrl-Z is the end and is not passed.
void SkipToNextLine(BinaryFile& file) {
  while (!ColorMapAtEnd(file)) {
    const std::uint8_t c = file.ReadByte();
    if (c == '\n') return;
    if (c == '\r') {
      if (!ColorMapAtEnd(file) && PeekByte(file) == '\n') file.ReadByte();
      return;
    }
  }
}

ColorMapEntry ReadColorMapEntry(BinaryFile& file) {
  ColorMapEntry entry;
  entry.red = ClampComponent(ReadColorMapNumber(file));
  entry.green = ClampComponent(ReadColorMapNumber(file));
  entry.blue = ClampComponent(ReadColorMapNumber(file));
  SkipToNextLine(file);
  return entry;
}

void LoadColorMap() {
  LoadColorMapFile(CurrentSettings.ColorMapName);
}

void LoadColorMapFile(std::string_view name) {
  BinaryFile file;
  file.OpenRead(name);
  const bool screenColours = CurrentSettings.ScreenMode == kScreenSvga256;
  for (int k = 0; k < 256 && !ColorMapAtEnd(file); ++k) {
    const ColorMapEntry entry = ReadColorMapEntry(file);
    SetOutputPaletteEntry(k, entry.red, entry.green, entry.blue);
    if (screenColours) SetDacColour(k, entry.red >> 2, entry.green >> 2, entry.blue >> 2);
  }
  file.Close();
}
