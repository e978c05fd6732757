// vorlax info: the file information report of key I as text, or the essentials of a PNG, JPEG or
// WebP picture.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_streams.h"
#include "bitmap/file_report.h"
#include "bitmap/picture_rows.h"
#include "bitmap/png_file.h"
#include "generators/model_file.h"
#include "shell/console.h"

namespace {

// The longest line, with three digits in every field, is 26 characters, well within the buffer.
std::string ColourLine(int k, const RGBQUAD& colour) {
  char line[64];
  std::snprintf(line, sizeof line, "Col:%3d R:%3d G:%3d B:%3d\n", k, colour.rgbRed, colour.rgbGreen,
                colour.rgbBlue);
  return line;
}

// Says in words what PngDepth computes, so the two must change together. An 8-bit grey PNG gives
// "depth = round(grey level x D / 255), D from --depth-max"; a colour one names the luma instead
// and adds its formula.
std::string AsDepth(const PngPicture& png) {
  if (png.colourType == kPngPalette) return "each pixel's palette index is its depth";
  const bool colour = png.colourType == kPngRgb || png.colourType == kPngRgbAlpha;
  std::string text = std::string("depth = round(") + (colour ? "luma" : "grey level") + " x D / " +
                     std::to_string(png.MaxValue()) + "), D from --depth-max";
  if (colour) text += "; luma = 0.299 R + 0.587 G + 0.114 B";
  if (png.colourType == kPngGreyAlpha || png.colourType == kPngRgbAlpha) {
    text += "; alpha takes it towards the background plane 0";
  }
  return text;
}

// Describes the branches of PatternPicture and must be kept in step with them. The default case
// takes both colour types, with alpha or without, since both go through the quantiser.
std::string AsPattern(const PngPicture& png) {
  switch (png.colourType) {
    case kPngPalette:
      return "its pixels and palette as they are";
    case kPngGrey:
      return png.bitDepth <= 8 ? "grey levels as palette indexes" : "grey levels rounded to 8 bits";
    case kPngGreyAlpha:
      return "grey levels laid over black, in 8 bits";
    default:
      return "colours reduced to at most 256 by libimagequant";
  }
}

std::string PngReport(const std::string& name, const PngPicture& png) {
  std::string text = "Information about File: " + name + " " + std::to_string(png.width) + "x" +
                     std::to_string(png.height) + "\n";
  text += std::string(76, '-') + "\n";
  text += "File Type: PNG\n";
  text += "Picture Width: " + std::to_string(png.width) + "\n";
  text += "Picture Height: " + std::to_string(png.height) + "\n";
  text += "Bit Depth: " + std::to_string(png.bitDepth) + " (bits per sample)\n";
  text += "Colour Type: " + std::to_string(png.colourType) + " (" +
          std::string(PngColourTypeName(png.colourType)) + ")\n";
  text += std::string("Interlace: ") + (png.interlaced ? "Adam7" : "none") + "\n";
  text += "Palette Entries: " + std::to_string(png.paletteEntries) + "\n";
  text += "As a Depth Picture: " + AsDepth(png) + "\n";
  text += "As a Pattern: " + AsPattern(png) + "\n";
  // Bounded by the picture's own count and by the table's size, so at() stays in range; a PNG with
  // no palette entries lists no colours.
  for (int k = 0; k < png.paletteEntries && k < kPaletteEntries; ++k) {
    text += ColourLine(k, png.palette.at(static_cast<std::size_t>(k)));
  }
  return text;
}

// A JPEG or WebP: what its rows are and how the hide takes them, as a PNG's report says it.
std::string DecodedReport(const std::string& name, PictureFormat format,
                          const PngPicture& picture) {
  std::string text = "Information about File: " + name + " " + std::to_string(picture.width) + "x" +
                     std::to_string(picture.height) + "\n";
  text += std::string(76, '-') + "\n";
  text += "File Type: " + std::string(PictureFormatName(format)) + "\n";
  text += "Picture Width: " + std::to_string(picture.width) + "\n";
  text += "Picture Height: " + std::to_string(picture.height) + "\n";
  text += "Bit Depth: " + std::to_string(picture.bitDepth) + " (bits per sample)\n";
  text += "Colours: " + std::string(PngColourTypeName(picture.colourType)) + "\n";
  // The decoded header has the same form as a PNG's, so the same two descriptions serve for it.
  text += "As a Depth Picture: " + AsDepth(picture) + "\n";
  text += "As a Pattern: " + AsPattern(picture) + "\n";
  return text;
}

// A 3D model: its triangles and the box they lie in, in the model's own units.
std::string ModelReport(const std::string& name, const Mesh& mesh) {
  std::string text = "Information about File: " + name + "\n";
  text += std::string(76, '-') + "\n";
  text += "File Type: 3D model\n";
  text += "Triangles: " + std::to_string(mesh.Triangles()) + "\n";
  // Corners lie in one flat run of x, y, z, so starting at the axis number and stepping by 3
  // visits that coordinate of each corner: for Y, elements 1, 4, 7 and so on.
  const std::span<const float> corners = mesh.Corners();
  for (int axis = 0; axis < 3; ++axis) {
    // Both bounds start from the first corner, not from 0, so a model lying wholly between 5 and 9
    // is not reported as reaching 0. This needs a mesh with at least one corner.
    float low = corners[static_cast<std::size_t>(axis)], high = low;
    for (std::size_t k = static_cast<std::size_t>(axis); k < corners.size(); k += 3) {
      low = std::min(low, corners[k]);
      high = std::max(high, corners[k]);
    }
    char line[96];
    std::snprintf(line, sizeof line, "%c: from %g to %g\n", "XYZ"[axis], low, high);
    text += line;
  }
  text += "As a Depth Picture: drawn as vorlax depth draws it (" +
          std::to_string(kModelPictureSize.width) + "x" + std::to_string(kModelPictureSize.height) +
          " unless --size says)\n";
  return text;
}

// stdout is buffered, so a full disk or closed pipe may show up as late as the flush; a short
// write and a failed flush are both taken as failure.
void WriteStandardOutput(const std::string& text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
    FailCommand("cannot write the report to standard output");
  }
}

}  // namespace

// The kind of file is settled by trying model, PNG, then JPEG or WebP, and each match returns from
// the lambda with its report filled in. The text is written once, after RunInProgram has come
// back, so no half-built report is printed.
void RunInfo(const std::string& name) {
  const InputFile input(name);
  const std::string& file = input.Path();
  RequireReadableFile(file);
  CommandConsole console;
  std::string report;
  RunInProgram(console, [&] {
    StartAsFreshProgram();
    // Takes the typed name as well as the path, since the path opened may differ from what the
    // user gave.
    if (IsModelFile(file, name)) {
      report = ModelReport(ShownInputName(name), LoadModel(file, ShownInputName(name)));
      return;
    }
    if (IsPngFile(file)) {
      report = PngReport(file, ReadPngHeader(ProgramFileName(file)));
      return;
    }
    // BMPs of every kind keep key I's report; anything else is the BMP reader's to describe.
    const std::optional<PictureFormat> format = FindPictureFormat(ProgramFileName(file));
    // An empty optional equals neither value, so an unrecognised file falls through to the BMP
    // report, and format can be dereferenced inside this branch.
    if (format == PictureFormat::Jpeg || format == PictureFormat::Webp) {
      // Any width: the report says what the picture is, whether or not a hide takes it.
      const auto rows = OpenPictureRows(ProgramFileName(file), std::numeric_limits<int>::max());
      // Just the header is asked for; no picture rows are requested here.
      report = DecodedReport(file, *format, rows->Header());
      return;
    }
    TextReport text;
    ReportBmpFile(ProgramFileName(file), text);
    report = text.Text();
  });
  // The PNG, JPEG and WebP reports above were given the path, not the typed name, so the names are
  // dealt with here, in one place for every kind of report.
  WriteStandardOutput(WithShownNames(report));
}
