#include "bitmap/file_report.h"

#include <cstdint>
#include <string>

#include "bitmap/bmp.h"
#include "bitmap/color_map.h"
#include "bitmap/picture_headers.h"
#include "display/palette.h"
#include "shell/console.h"
#include "shell/settings.h"

namespace {

// Colours a pixel of this bit count can take. Computed in 64 bits so that 24 and 32 bits show
// their true counts; a bit count past any real format shows 0.
std::int64_t ColourCount(int bitCount) {
  return bitCount < 63 ? std::int64_t{1} << bitCount : 0;
}

// A control byte would move the cursor or show nothing; the type's bytes are shown as glyphs.
char TypeCharacter(std::uint8_t byte) {
  return byte < ' ' ? '.' : static_cast<char>(byte);
}

const char* BitCountVerdict(int bitCount) {
  switch (bitCount) {
    case 1:
      return " (2-Color)";
    case 4:
      return " (16-Color)";
    case 8:
      return " (256-Color) Best Format for VORLAX";
    case 24:
      return " (2^24-\"True\"Color *MUST BE CONVERTED TO 256 FOR VORLAX*";
    default:
      return " (Unknown) *MUST BE CONVERTED TO 256 FOR VORLAX*";
  }
}

const char* CompressionVerdict(std::int32_t compression) {
  switch (compression) {
    case 0:
      return "(None)";
    case 1:
      return "(RLE8) 256-color Compression)  ";
    case 2:
      return "(RLE4) 16-color Compression) *MUST BE (NONE) OR (RLE8) FOR VORLAX*";
    default:
      return "(Unknown Compression) *MUST BE (NONE) OR (RLE8) FOR VORLAX*";
  }
}

void WriteNumberLine(std::string_view label, long long value) {
  WriteText(label);
  WriteNumber(value);
  WriteLineEnd();
}

void WriteColourLine(int k, const RGBQUAD& colour, int width) {
  WriteText("Col:");
  WriteNumber(k, width);
  WriteText(" R:");
  WriteNumber(colour.rgbRed, width);
  WriteText(" G:");
  WriteNumber(colour.rgbGreen, width);
  WriteText(" B:");
  WriteNumber(colour.rgbBlue, width);
  WriteLineEnd();
}

void WriteHeaderLines(std::string_view name, const BmpHeaders& headers, int paletteEntries) {
  const BITMAPFILEHEADER& file = headers.file;
  const BITMAPINFOHEADER& info = headers.info;
  WriteText("Information about File: ");
  WriteText(name);
  WriteText(" ");
  WriteNumber(info.biWidth);
  WriteText("x");
  WriteNumber(info.biHeight);
  WriteText("x");
  WriteNumber(ColourCount(info.biBitCount));
  WriteLineEnd();
  WriteLine(std::string(76, '-'));
  WriteNumberLine("File Size: ", file.bfSize);
  WriteText("File Type: ");
  WriteChar(TypeCharacter(file.bfType & 0xFF));
  WriteChar(TypeCharacter(file.bfType >> 8));
  WriteLine(file.bfType == kBmpType
                ? " (BitMap)"
                : " Unknown File Type -- *MUST BE CONVERTED TO .BMP FOR VORLAX*");
  WriteText("Type Of BMP (# Bits/Pixel): ");
  WriteNumber(info.biBitCount);
  WriteLine(BitCountVerdict(info.biBitCount));
  WriteText("Compression Scheme: ");
  WriteNumber(info.biCompression);
  WriteText(" ");
  WriteLine(CompressionVerdict(info.biCompression));
  WriteNumberLine("Reserved1: ", file.bfReserved1);
  WriteNumberLine("Reserved2: ", file.bfReserved2);
  WriteNumberLine("Size Of File Header: ", kFileHeaderSize);
  WriteNumberLine("Size Of Info Header: ", kInfoHeaderSize);
  WriteNumberLine("Size Of Color Info: ", 4 * paletteEntries);
  WriteNumberLine("Image Offset: ", file.bfOffBits);
  WriteNumberLine("Structure Size: ", info.biSize);
  WriteNumberLine("Picture Width: ", info.biWidth);
  WriteNumberLine("Picture Height: ", info.biHeight);
  WriteNumberLine("# Color Planes: ", info.biPlanes);
  WriteLine("---The Following Values are Frequently MisReported---");
  WriteNumberLine("Image Size - # BitMap Bytes: ", info.biSizeImage);
  WriteNumberLine("Horiz Resolution: ", info.biXPelsPerMeter);
  WriteNumberLine("Vert Resolution: ", info.biYPelsPerMeter);
  WriteNumberLine("# Colors Used (0)=All: ", info.biClrUsed);
  WriteNumberLine("# Important Colors (0)=All: ", info.biClrImportant);
  WriteLine("RGB Values to Follow: Be Prepared to Hit the <Pause> Key");
}

}  // namespace

void ReportBmpFile(std::string_view name) {
  ClearTextScreen();
  BinaryFile file;
  file.OpenRead(name);
  ReadPictureHeaders({file, name, InputHeaders}, PictureUse::Describe);
  // Files of more than 8 bits have no palette: none is read, its size shows as 0, none is listed.
  // Otherwise the entries the file holds are listed.
  const int paletteEntries = PaletteEntriesHeld(InputHeaders.info);
  ReadPaletteOf(file, InputHeaders.info);
  file.Close();

  WriteHeaderLines(name, InputHeaders, paletteEntries);
  ReadWholeKey();
  for (int k = 0; k < paletteEntries; ++k) WriteColourLine(k, FilePalette.at(k), 3);
  ReadWholeKey();
}

void ListColorMap() {
  BinaryFile file;
  file.OpenRead(CurrentSettings.ColorMapName);
  for (int k = 0; k < 256 && !ColorMapAtEnd(file); ++k) {
    const ColorMapEntry entry = ReadColorMapEntry(file);
    SetOutputPaletteEntry(k, entry.red, entry.green, entry.blue);
    WriteColourLine(k, OutputPalette.at(k), 0);
  }
  file.Close();
  ReadWholeKey();
}
