// vorlax hide: the hide operation of key H, run in-process on the user's files.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "app/cli_files.h"
#include "app/cli_model.h"
#include "app/cli_pictures.h"
#include "app/cli_progress.h"
#include "app/cli_spool.h"
#include "app/cli_streams.h"
#include "bitmap/bmp.h"
#include "bitmap/color_map.h"
#include "bitmap/picture_headers.h"
#include "bitmap/picture_rows.h"
#include "bitmap/picture_writer.h"
#include "bitmap/png_file.h"
#include "bitmap/png_sink.h"
#include "bitmap/row_reader.h"
#include "display/palette.h"
#include "engine/hide.h"
#include "generators/model_file.h"
#include "platform/files.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/settings.h"

namespace {

constexpr int kLeastRepeat = 30;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::int32_t PictureWidth(const std::string& bmpName) {
  BinaryFile file;
  file.OpenRead(bmpName);
  BmpHeaders headers;
  // Taken as the settings take a pattern's width; the hide checks the pattern when it reads it.
  ReadPictureHeaders({file, bmpName, headers}, PictureUse::Describe);
  file.Close();
  return headers.info.biWidth;
}

// As the repeat scale dialog brings a typed number into range: at least 30, then at most the
// pattern's width, which wins for patterns narrower than 30 pixels.
std::int16_t RepeatInRange(int asked, std::int16_t patternWidth) {
  int repeat = std::max(asked, kLeastRepeat);
  repeat = std::min<int>(repeat, patternWidth);
  return static_cast<std::int16_t>(repeat);
}

std::int16_t Clamped16(std::int32_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(
      value, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
}

// A picture of the hide: a BMP of the program's own read as it is, from its file; a PNG, JPEG, WebP
// or true-colour BMP read into memory whole, as an 8-bit picture of the name the user gave.
struct HideInput {
  std::string name;
  std::optional<MemoryPicture> picture;

  const MemoryPicture* Handed() const { return picture ? &*picture : nullptr; }
  std::int32_t Width() const { return picture ? picture->Width() : PictureWidth(name); }
};

template <typename Convert>
HideInput ReadHideInput(const std::string& name, const Convert& convert) {
  const std::string file = ProgramFileName(name);
  // Told by its first bytes, so that a file of no picture this program reads is refused as such
  // rather than by the BMP reader's checks.
  if (IsProgramBmp(file)) return {file, std::nullopt};
  if (IsPngFile(file)) return {name, convert(ReadPngFile(file))};
  return {name, convert(ReadWholePicture(file, kMaxWidth, kMaxPngSamples))};
}

}  // namespace

std::optional<PaletteChoice> ParsePaletteChoice(std::string_view text) {
  const std::string lower = Lower(text);
  PaletteChoice choice;
  if (lower == "pattern") {
    choice.source = PaletteChoice::Source::Pattern;
  } else if (lower == "grey" || lower == "gray") {
    choice.source = PaletteChoice::Source::Grey;
  } else if (lower.rfind("map:", 0) == 0 && text.size() > 4) {
    choice.source = PaletteChoice::Source::Map;
    choice.mapFile = std::string(text.substr(4));
  } else if (lower.size() == 8 && lower.rfind("random:", 0) == 0 && lower[7] >= '0' &&
             lower[7] <= '8') {
    choice.source = PaletteChoice::Source::Random;
    choice.degree = lower[7] - '0';
  } else {
    return std::nullopt;
  }
  return choice;
}

int DefaultDepthMax(int repeat) {
  return std::clamp(repeat / 3, 0, 255);
}

ChosenColours ColoursOf(const PaletteChoice& choice) {
  switch (choice.source) {
    case PaletteChoice::Source::Pattern:
      // The file's own palette (key O), which after a hide is the pattern's.
      return [](const ColouredPicture& picture) { SetOriginalPalette(picture); };
    case PaletteChoice::Source::Random:
      return [degree = choice.degree](const ColouredPicture&) { RandomisePalette(1 << degree); };
    case PaletteChoice::Source::Map:
      // Key M reads the colour map by its setting, which holds a DOS name; a path is read by the
      // same reader.
      return [file = choice.mapFile](const ColouredPicture&) {
        LoadColorMapFile(ProgramFileName(file));
      };
    case PaletteChoice::Source::Grey:
      // The hide's own grey ramp, set again for the generators, whose palette starts black.
      return [](const ColouredPicture&) {
        for (int i = 0; i < kPaletteEntries; ++i) {
          const auto level = static_cast<std::uint8_t>(i);
          SetOutputPaletteEntry(i, level, level, level);
        }
      };
  }
  return {};
}

VideoModeAnswer VideoModeOf(const std::optional<int>& mode) {
  if (!mode) return {VideoModeAnswer::Kind::Proposal, 0};
  return {VideoModeAnswer::Kind::Mode, *mode};
}

void RunHide(const HideOptions& options) {
  const PictureKind kind = OutputKind(options.output, options.format);
  RequireOneStandardInput(options.depth, options.pattern);
  const InputFile depthFile(options.depth);
  const InputFile patternFile(options.pattern);
  const bool model = IsModelFile(depthFile.Path(), options.depth);
  if (options.size && !model)
    FailCommand("--size is for the HSR algorithm (see vorlax hide --help)", 2);
  RequireReadableFile(depthFile.Path());
  RequireReadableFile(patternFile.Path());
  const bool mapped = options.palette.source == PaletteChoice::Source::Map;
  if (mapped) RequireReadableFile(options.palette.mapFile);
  RequireOutputPlace(options.output);
  RequireOtherThan(options.output, options.depth, "depth picture");
  RequireOtherThan(options.output, options.pattern, "pattern");
  if (mapped) RequireOtherThan(options.output, options.palette.mapFile, "colour map");

  CommandConsole console;
  // The hide's picture, moved into place when whole.
  TemporaryFile made(TemporaryBaseFor(options.output));
  PictureWriter bmp(options.output);
  ProgressBar progress(options.output, !options.quiet);

  RunInProgram(console, [&] {
    const HideInput pattern = ReadHideInput(patternFile.Path(), PatternPicture);
    const std::int16_t patternWidth = Clamped16(pattern.Width());
    const std::int16_t repeat = RepeatInRange(options.repeat.value_or(patternWidth), patternWidth);
    const int depthMax = options.depthMax.value_or(DefaultDepthMax(repeat));
    // A model goes as the depth map vorlax depth makes of it.
    std::optional<TemporaryFile> modelDepth;
    std::string depthPath = depthFile.Path();
    if (model) {
      modelDepth.emplace(TemporaryFolder() + "/model-depth.png");
      const DrawnModel drawn = DrawModel(depthFile.Path(), options.depth, options.model,
                                         options.size.value_or(kModelPictureSize), progress);
      WriteDepthPng(drawn, modelDepth->Path(), ShownInputName(options.depth), 16);
      NoteShownName(modelDepth->Path(), ShownInputName(options.depth));
      depthPath = modelDepth->Path();
    }
    // A PNG depth picture goes to the hide as a BMP made a row at a time.
    std::optional<DepthSpool> spool;
    if (!IsProgramBmp(ProgramFileName(depthPath))) {
      progress.Phase("reading " + ShownInputName(options.depth));
      spool.emplace(depthPath, depthMax);
    }
    const HideInput depth{spool ? spool->Path() : ProgramFileName(depthPath), std::nullopt};

    StartAsFreshProgram();
    CurrentSettings.Algorithm = options.algorithm;
    CurrentSettings.ZScale = options.zScale > 0.0 ? options.zScale : 0.0;
    CurrentSettings.ViewStyle = options.invert ? "INVERT" : "NORMAL";
    CurrentSettings.PatternWidth = patternWidth;
    CurrentSettings.RepeatScale = repeat;
    CurrentSettings.CaptionStamped = !options.noCaption;
    SeedAsAsked(options.seed);
    HideRequest request;
    request.answers = {VideoModeOf(options.mode), ColoursOf(options.palette)};
    request.sink = &bmp;
    request.input = depth.Handed();
    request.pattern = pattern.Handed();
    request.rowsMade = [&progress](int made, int rows) { progress.Update(made, rows); };
    if (kind == PictureKind::Png) {
      // The BMP the hide writes, made a PNG a row at a time once it is whole.
      TemporaryFile rows(TemporaryBaseFor(options.output));
      CreateHiddenOutput(depth.name, pattern.name, rows.Path(), request);
      progress.Phase("writing " + options.output);
      ConvertBmpToPng(rows.Path(), made.Path(), options.output);
    } else {
      CreateHiddenOutput(depth.name, pattern.name, made.Path(), request);
    }
    Deliver(made, options.output);
  });
}
