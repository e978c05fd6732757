/*
 * Turns a BMP file's headers and palette into lines of text and hands them to a ReportSink, so one
 * report can go to the console or be gathered in a string. Reading goes through shared state: the
 * headers land in InputHeaders, the palette in FilePalette, and the lines are built from those
 * afterwards. The colour map's list takes another way, writing straight to the console and setting
 * the output palette entry by entry as it prints.
 */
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
  // The limit keeps the shift within a signed 64-bit value. 8 bits give 256, 24 give 16777216.
  return bitCount < 63 ? std::int64_t{1} << bitCount : 0;
}

// A control byte would move the cursor or show nothing; the type's bytes are shown as glyphs.
char TypeCharacter(std::uint8_t byte) {
  // The byte is compared unsigned, so values from 128 up pass through instead of counting as
  // negative.
  return byte < ' ' ? '.' : static_cast<char>(byte);
}

// Each text brings its own leading space, as it is joined directly to the number. 16 and 32 bits
// fall to the default.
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

// Unlike the bit count texts these have no leading space; the caller puts one in.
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

// The wide parameter holds any 32-bit header field, signed or unsigned, without changing its
// value.
std::string NumberLine(std::string_view label, long long value) {
  return std::string(label) + std::to_string(value);
}

// A number right-aligned in `width` columns, as the console's numbers are.
std::string Field(long long value, int width) {
  std::string text = std::to_string(value);
  // The width is a minimum: 7 in 3 columns gets two spaces, 1000 is left whole. Without this test
  // the unsigned subtraction below would wrap to a huge count for a longer number.
  if (static_cast<int>(text.size()) < width) {
    text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
  }
  return text;
}

std::string ColourLine(int k, const RGBQUAD& colour, int width) {
  return "Col:" + Field(k, width) + " R:" + Field(colour.rgbRed, width) +
         " G:" + Field(colour.rgbGreen, width) + " B:" + Field(colour.rgbBlue, width);
}

void WriteHeaderLines(ReportSink& sink, std::string_view name, const BmpHeaders& headers,
                      int paletteEntries) {
  const BITMAPFILEHEADER& file = headers.file;
  const BITMAPINFOHEADER& info = headers.info;
  // The third figure is the number of colours, not of bits: an 8-bit picture of 320 by 200 shows
  // as 320x200x256.
  sink.Line("Information about File: " + std::string(name) + " " + std::to_string(info.biWidth) +
            "x" + std::to_string(info.biHeight) + "x" +
            std::to_string(ColourCount(info.biBitCount)));
  sink.Line(std::string(76, '-'));
  sink.Line(NumberLine("File Size: ", file.bfSize));
  // The low byte comes first, as in the file, so 0x4D42 reads "BM".
  sink.Line(std::string("File Type: ") + TypeCharacter(file.bfType & 0xFF) +
            TypeCharacter(file.bfType >> 8) +
            (file.bfType == kBmpType
                 ? " (BitMap)"
                 : " Unknown File Type -- *MUST BE CONVERTED TO .BMP FOR VORLAX*"));
  sink.Line("Type Of BMP (# Bits/Pixel): " + std::to_string(info.biBitCount) +
            BitCountVerdict(info.biBitCount));
  sink.Line("Compression Scheme: " + std::to_string(info.biCompression) + " " +
            CompressionVerdict(info.biCompression));
  sink.Line(NumberLine("Reserved1: ", file.bfReserved1));
  sink.Line(NumberLine("Reserved2: ", file.bfReserved2));
  // This size and the next are the program's constants; the size the file itself states is biSize,
  // shown as the structure size.
  sink.Line(NumberLine("Size Of File Header: ", kFileHeaderSize));
  sink.Line(NumberLine("Size Of Info Header: ", kInfoHeaderSize));
  // A palette entry takes 4 bytes, so 256 entries show 1024.
  sink.Line(NumberLine("Size Of Color Info: ", 4 * paletteEntries));
  sink.Line(NumberLine("Image Offset: ", file.bfOffBits));
  sink.Line(NumberLine("Structure Size: ", info.biSize));
  sink.Line(NumberLine("Picture Width: ", info.biWidth));
  sink.Line(NumberLine("Picture Height: ", info.biHeight));
  sink.Line(NumberLine("# Color Planes: ", info.biPlanes));
  sink.Line("---The Following Values are Frequently MisReported---");
  sink.Line(NumberLine("Image Size - # BitMap Bytes: ", info.biSizeImage));
  sink.Line(NumberLine("Horiz Resolution: ", info.biXPelsPerMeter));
  sink.Line(NumberLine("Vert Resolution: ", info.biYPelsPerMeter));
  sink.Line(NumberLine("# Colors Used (0)=All: ", info.biClrUsed));
  sink.Line(NumberLine("# Important Colors (0)=All: ", info.biClrImportant));
  sink.Line("RGB Values to Follow: Be Prepared to Hit the <Pause> Key");
}

}  // namespace

void ConsoleReport::Line(std::string_view text) {
  WriteLine(text);
}

void ConsoleReport::PageEnd() {
  ReadWholeKey();
}

void TextReport::Line(std::string_view text) {
  text_.append(text);
  text_.push_back('\n');
}

// All reading is done and the file closed before the first line goes out, so a failed read leaves
// no partial report and no file stays open while a key is awaited.
void ReportBmpFile(std::string_view name, ReportSink& sink) {
  BinaryFile file;
  file.OpenRead(name);
  ReadPictureHeaders({file, name, InputHeaders}, PictureUse::Describe);
  // Files of more than 8 bits have no palette: none is read, its size shows as 0, none is listed.
  // Otherwise the entries the file holds are listed.
  const int paletteEntries = PaletteEntriesHeld(InputHeaders.info);
  ReadPaletteOf(file, InputHeaders.info);
  file.Close();

  WriteHeaderLines(sink, name, InputHeaders, paletteEntries);
  sink.PageEnd();
  for (int k = 0; k < paletteEntries; ++k) sink.Line(ColourLine(k, FilePalette.at(k), 3));
  // Reached without a palette too, so a 24-bit file still ends two pages and the console waits for
  // two keys.
  sink.PageEnd();
}

void ReportBmpFile(std::string_view name) {
  ClearTextScreen();
  ConsoleReport console;
  ReportBmpFile(name, console);
}

void ListColorMap() {
  BinaryFile file;
  file.OpenRead(CurrentSettings.ColorMapName);
  // The end is tested before each entry because numbers read past it come back as 0 and would list
  // a false black. The count stops a longer file at the palette's 256 entries.
  for (int k = 0; k < 256 && !ColorMapAtEnd(file); ++k) {
    const ColorMapEntry entry = ReadColorMapEntry(file);
    SetOutputPaletteEntry(k, entry.red, entry.green, entry.blue);
    // Printed from the palette rather than from the entry read, so the list shows what was
    // actually stored. Width 0 means no padding.
    WriteLine(ColourLine(k, OutputPalette.at(k), 0));
  }
  file.Close();
  ReadWholeKey();
}
