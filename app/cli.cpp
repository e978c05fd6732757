#include "app/cli.h"

#include <signal.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "display/graphics.h"

namespace {

constexpr int kUsageStatus = 2;

// The names of a table, for the parser to take one of.
template <typename Table>
std::vector<std::string> NamesOf(const Table& table) {
  std::vector<std::string> names;
  for (const auto& entry : table) names.emplace_back(entry.name);
  return names;
}

// The names of a table as the help lists them: "A, B or C".
template <typename Table>
std::string NamesInWords(const Table& table) {
  std::string words;
  for (std::size_t k = 0; k < table.size(); ++k) {
    if (k > 0) words += k + 1 < table.size() ? ", " : " or ";
    words += table[k].name;
  }
  return words;
}

// The 256-colour video mode of a size such as "640x480".
std::optional<int> ModeOfSize(const std::string& size) {
  for (int mode = 0; mode < kVideoModeCount; ++mode) {
    const VideoModeInfo& info = ModeInfo(false, mode);
    const std::string name = std::to_string(info.width) + "x" + std::to_string(info.height);
    if (size == name || size == std::to_string(info.width) + "X" + std::to_string(info.height)) {
      return mode;
    }
  }
  return std::nullopt;
}

std::string SizeNames() {
  std::string names;
  for (int mode = 0; mode < kVideoModeCount; ++mode) {
    const VideoModeInfo& info = ModeInfo(false, mode);
    if (!names.empty()) names += ", ";
    names += std::to_string(info.width) + "x" + std::to_string(info.height);
  }
  return names;
}

CLI::Validator PaletteValidator(bool patternAllowed) {
  return CLI::Validator(
      [patternAllowed](std::string& text) -> std::string {
        const auto choice = ParsePaletteChoice(text);
        if (!choice || (!patternAllowed && choice->source == PaletteChoice::Source::Pattern)) {
          return std::string(patternAllowed ? "pattern, " : "") +
                 "grey, map:FILE or random:0..8 expected, not '" + text + "'";
        }
        return {};
      },
      patternAllowed ? "pattern|grey|map:FILE|random:0..8" : "grey|map:FILE|random:0..8");
}

// A Z-scale as the dialog reads a number (digits first, no infinities or not-a-numbers), within
// the dialog's range 0..2.
std::optional<double> ZScaleOf(const std::string& text) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  if (value < 0.0 || value > 2.0) return std::nullopt;
  return value > 0.0 ? value : 0.0;  // "-0" as 0
}

const CLI::Validator kZScale(
    [](std::string& text) -> std::string {
      return ZScaleOf(text) ? std::string() : "a number from 0 to 2 expected, not '" + text + "'";
    },
    "0..2");

const CLI::Validator kSize(
    [](std::string& text) -> std::string {
      return ModeOfSize(text) ? std::string() : "one of " + SizeNames() + " expected";
    },
    "WxH");

// Seeds as the digits of a whole number: the unsigned parse would take "-1" as the largest.
const CLI::Validator kSeed(
    [](std::string& text) -> std::string {
      const bool digits =
          !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string() : "a whole number from 0 expected, not '" + text + "'";
    },
    "N");

// One line, naming the command: "vorlax hide: --zscale: ... (see vorlax hide --help)".
std::string UsageLine(const CLI::App* app, const CLI::Error& error) {
  std::string command = app->get_name();
  for (const CLI::App* sub : app->get_subcommands()) command += " " + sub->get_name();
  return command + ": " + error.what() + " (see " + command + " --help)\n";
}

void AddPicturePalette(CLI::App* command, PaletteChoice& palette, bool patternAllowed,
                       const std::string& description) {
  command
      ->add_option_function<std::string>(
          "--palette", [&palette](const std::string& text) { palette = *ParsePaletteChoice(text); },
          description)
      ->check(PaletteValidator(patternAllowed));
}

// The parsed command line: each command's options, and the options parsed into text first.
struct CommandLine {
  CLI::App* hide = nullptr;
  HideOptions hideOptions;
  std::string zScale = "1";

  CLI::App* info = nullptr;
  std::string infoFile;

  CLI::App* shape = nullptr;
  ShapeOptions shapeOptions;
  std::string size;
  std::optional<int> shapeMode;
  CLI::Option* sizeOption = nullptr;
  CLI::Option* textOption = nullptr;

  CLI::App* pattern = nullptr;
  PatternOptions patternOptions;

  CLI::App* map = nullptr;
  MapOptions mapOptions;
};

void AddHide(CLI::App& app, CommandLine& line) {
  HideOptions& hide = line.hideOptions;
  CLI::App* command = app.add_subcommand(
      "hide", "Hide a depth picture in a pattern, as key H does, and write the stereogram");
  line.hide = command;
  command
      ->add_option("DEPTH", hide.depth, "Depth picture (BMP or PNG; white or a high index is near)")
      ->required();
  command->add_option("PATTERN", hide.pattern, "Pattern picture (BMP or PNG)")->required();
  command->add_option("OUTPUT", hide.output, "Output picture, .png or .bmp")->required();
  command->add_option("--algorithm", hide.algorithm, NamesInWords(kAlgorithms) + " (any case)")
      ->transform(CLI::IsMember(NamesOf(kAlgorithms), CLI::ignore_case))
      ->default_str(std::string(kStartAlgorithm.name));
  command->add_option("--zscale", line.zScale, "Depth multiplier, 0 (flat) to 2")
      ->check(kZScale)
      ->default_str("1");
  command
      ->add_option("--repeat", hide.repeat,
                   "Repeat width in pixels, brought into 30 .. the pattern's width "
                   "(default: the pattern's width)")
      ->check(CLI::Range(-32768, 32767));
  command->add_flag("--invert", hide.invert, "Inverted depth (view style INVERT)");
  command
      ->add_option("--mode", hide.mode,
                   "Video mode 0..6 whose caption size is used (default: the one the "
                   "video mode menu proposes)")
      ->check(CLI::Range(0, kVideoModeCount - 1));
  command->add_flag("--no-caption", hide.noCaption, "No caption in the bottom fifth");
  AddPicturePalette(command, hide.palette, true,
                    "Colours: pattern (default), grey, map:FILE or random:DEGREE (0..8)");
  command->add_option("--seed", hide.seed, "Seed of the random palettes, for the same one again")
      ->check(kSeed);
  command
      ->add_option("--depth-max", hide.depthMax,
                   "Depth of white in a grey or colour PNG depth picture, 0..255 "
                   "(default: a third of the repeat width)")
      ->check(CLI::Range(0, 255));
  command->add_flag("-q,--quiet", hide.quiet, "No progress bar");
}

void AddInfo(CLI::App& app, CommandLine& line) {
  line.info = app.add_subcommand("info", "Report a file's headers and palette, as key I does");
  line.info->add_option("FILE", line.infoFile, "A BMP or PNG file")->required();
}

void AddShape(CLI::App& app, CommandLine& line) {
  ShapeOptions& shape = line.shapeOptions;
  CLI::App* command =
      app.add_subcommand("shape", "Draw a standard depth shape, as keys G then I do, and save it");
  line.shape = command;
  command->add_option("NAME", shape.name, NamesInWords(kShapes))
      ->required()
      ->transform(CLI::IsMember(NamesOf(kShapes), CLI::ignore_case));
  command->add_option("OUTPUT", shape.output, "Output picture, .png or .bmp")->required();
  line.sizeOption =
      command
          ->add_option("--size", line.size, "Picture size: " + SizeNames() + " (default 640x480)")
          ->check(kSize);
  CLI::Option* mode = command->add_option("--mode", line.shapeMode, "Video mode 0..6 of that size")
                          ->check(CLI::Range(0, kVideoModeCount - 1));
  line.sizeOption->excludes(mode);
  line.textOption =
      command->add_option("--text", shape.text, "The message's text (default VORLAX)");
  command->add_option("--seed", shape.seed, "Seed of the columns and the palette")->check(kSeed);
}

void AddPattern(CLI::App& app, CommandLine& line) {
  PatternOptions& pattern = line.patternOptions;
  line.pattern = app.add_subcommand(
      "pattern", "Make the random-dot pattern of keys G then P, 100 x 100 pixels");
  line.pattern->add_option("OUTPUT", pattern.output, "Output picture, .png or .bmp")->required();
  AddPicturePalette(line.pattern, pattern.palette, false,
                    "Colours: random:DEGREE (default random:8), grey or map:FILE");
  line.pattern->add_option("--seed", pattern.seed, "Seed of the dots and the palette")
      ->check(kSeed);
}

void AddMap(CLI::App& app, CommandLine& line) {
  line.map = app.add_subcommand("map", "Make the random colour map of keys G then C, as text");
  line.map
      ->add_option("OUTPUT", line.mapOptions.output,
                   "Output colour map file (for instance NEW.MAP)")
      ->required();
  line.map->add_option("--seed", line.mapOptions.seed, "Seed of the colours")->check(kSeed);
}

// Runs the command that was given; the status of a usage error that the parser could not see.
int RunParsedCommand(CommandLine& line) {
  if (*line.hide) {
    line.hideOptions.zScale = *ZScaleOf(line.zScale);
    RunHide(line.hideOptions);
  } else if (*line.info) {
    RunInfo(line.infoFile);
  } else if (*line.shape) {
    ShapeOptions& shape = line.shapeOptions;
    const Shape* named = FindShape(shape.name);
    if (*line.textOption && (named == nullptr || !named->typesText)) {
      std::fputs("vorlax shape: --text is for the message shape only (see vorlax shape --help)\n",
                 stderr);
      return kUsageStatus;
    }
    if (*line.sizeOption) shape.mode = *ModeOfSize(line.size);
    if (line.shapeMode) shape.mode = *line.shapeMode;
    RunShape(shape);
  } else if (*line.pattern) {
    RunPattern(line.patternOptions);
  } else if (*line.map) {
    RunMap(line.mapOptions);
  } else {
    std::fputs(
        "vorlax: a command is needed: hide, info, shape, pattern or map (see vorlax --help)\n",
        stderr);
    return kUsageStatus;
  }
  return 0;
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // A file size limit fails the write, which is reported, instead of killing the run unseen.
  signal(SIGXFSZ, SIG_IGN);

  CLI::App app(
      "Makes single-image stereograms: the command line of VORLAX v2.1. Without "
      "arguments the interactive program starts; vorlax --window starts it in a desktop window "
      "of its own.",
      "vorlax");
  app.set_version_flag("--version", "vorlax 2.1");
  // At most one command; a word that names none is reported as such by the parser.
  app.require_subcommand(0, 1);
  app.failure_message(UsageLine);
  CommandLine line;
  AddHide(app, line);
  AddInfo(app, line);
  AddShape(app, line);
  AddPattern(app, line);
  AddMap(app, line);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int status = app.exit(error);
    return status == 0 ? 0 : kUsageStatus;
  }
  try {
    return RunParsedCommand(line);
  } catch (const CommandFailure& failure) {
    std::fprintf(stderr, "vorlax: %s\n", failure.message.c_str());
    return failure.code;
  }
}
