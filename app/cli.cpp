/*
 * Turns the program's arguments into one of seven commands and runs it. The Add functions register
 * each command's options with the parser and bind them to fields of a single CommandLine, so that
 * object must stay in place until the parse is over. Options with a notation of their own are kept
 * as text: a validator vets the text during the parse, and the run step calls the same conversion
 * again and uses its result without testing it. RunParsedCommand then picks the command given,
 * checks what depends on several options at once and hands over to the code that does the work.
 * RunCommandLine turns the outcome into an exit status.
 */
#include "app/cli.h"

#include <signal.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "app/cli_commands.h"
#include "app/cli_console.h"
#include "app/cli_hsr_pattern.h"
#include "app/cli_scenes.h"
#include "app/cli_streams.h"
#include "display/graphics.h"
#include "generators/model.h"
#include "generators/model_file.h"

namespace {

// Shared by errors the parser finds and those found after the parse, so a caller sees one status
// for all wrong usage. A failed write to standard output gives 1 instead, and a CommandFailure
// brings its own code.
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
    // With three names, k = 1 gives ", " because 2 < 3, and k = 2 gives " or " because 3 is not
    // below 3: "A, B or C". A table of one name gets no separator.
    if (k > 0) words += k + 1 < table.size() ? ", " : " or ";
    words += table[k].name;
  }
  return words;
}

// The 256-colour video mode of a size such as "640x480".
std::optional<int> ModeOfSize(const std::string& size) {
  // The lowest mode number wins where two modes share a size. No match is not an error for the
  // caller: RunParsedCommand then treats the size as a free one.
  for (int mode = 0; mode < kVideoModeCount; ++mode) {
    const VideoModeInfo& info = ModeInfo(false, mode);
    const std::string name = std::to_string(info.width) + "x" + std::to_string(info.height);
    // The texts are compared, not the numbers, so "0640x480" matches no mode here although
    // PictureSizeOf reads it as 640 by 480.
    if (size == name || size == std::to_string(info.width) + "X" + std::to_string(info.height)) {
      return mode;
    }
  }
  return std::nullopt;
}

// Lists the sizes in the order of the mode numbers, from the same table ModeOfSize searches, so
// the help of --size names just what that function finds.
std::string SizeNames() {
  std::string names;
  for (int mode = 0; mode < kVideoModeCount; ++mode) {
    const VideoModeInfo& info = ModeInfo(false, mode);
    if (!names.empty()) names += ", ";
    names += std::to_string(info.width) + "x" + std::to_string(info.height);
  }
  return names;
}

// CLI11 takes an empty string from a validator as acceptance and any other text as the error to
// show. With `patternAllowed` false, a choice that parses well is still refused if its colours
// would come from the pattern picture, and neither the message nor the help mentions it.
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
  // std::from_chars takes a minus sign but no plus, so "+1.5" needs its sign skipped by hand.
  if (begin != end && *begin == '+') ++begin;
  double value = 0;
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
  // `stop != end` refuses trailing characters, as in "1.5x". The test for a finite value is needed
  // because from_chars also reads "inf" and "nan" as numbers.
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  if (value < 0.0 || value > 2.0) return std::nullopt;
  // Minus zero is not less than 0.0, so it passes the range test above and would carry its sign
  // onwards without this.
  return value > 0.0 ? value : 0.0;  // "-0" as 0
}

// Only vets the text. The option stores it unchanged, and the run step converts it with ZScaleOf,
// so a text accepted here is sure to give a value there.
const CLI::Validator kZScale(
    [](std::string& text) -> std::string {
      return ZScaleOf(text) ? std::string() : "a number from 0 to 2 expected, not '" + text + "'";
    },
    "0..2");

// Seeds as the digits of a whole number that fits: the unsigned parse would take "-1" as the
// largest, and a number beyond the largest as the largest.
const CLI::Validator kSeed(
    [](std::string& text) -> std::string {
      std::uint64_t seed = 0;
      const char* end = text.data() + text.size();
      const auto [stop, error] = std::from_chars(text.data(), end, seed);
      // All four conditions matter: "" has no digits, "12a" stops before the end, and
      // 18446744073709551616, one beyond the largest, comes back with an out-of-range error
      // instead of a wrapped value.
      const bool fits = !text.empty() && text.front() != '-' && error == std::errc() && stop == end;
      return fits ? std::string()
                  : "a whole number from 0 to " +
                        std::to_string(std::numeric_limits<std::uint64_t>::max()) +
                        " expected, not '" + text + "'";
    },
    "N");

// A whole number of low .. high as the option reads it. An option whose range the command
// decides later (--repeat) names the range only for a number beyond the type's.
CLI::Validator WholeNumber(int low, int high, bool rangeShown = true) {
  return CLI::Validator(
      [low, high, rangeShown](std::string& text) -> std::string {
        // Read into a type wider than the int bounds, so that 40000 against a limit of 32767 is
        // still recognised as a number and gets the message with the range.
        long long value = 0;
        const bool number = CLI::detail::lexical_cast(text, value);
        if (number && value >= low && value <= high) return {};
        // For --repeat, which passes `rangeShown` as false, "abc" gives "a whole number expected",
        // while 40000 gives "a whole number from -32768 to 32767 expected". The other options name
        // their range in both cases.
        const std::string range =
            number || rangeShown ? " from " + std::to_string(low) + " to " + std::to_string(high)
                                 : "";
        return "a whole number" + range + " expected, not '" + text + "'";
      },
      "INT");
}

// "vorlax" and the command given, as every message of the command starts.
std::string CommandWords(const CLI::App* app) {
  // Called without arguments, get_subcommands returns the subcommands that were parsed, not those
  // registered. The result is therefore "vorlax hide" once hide has been given, and plain "vorlax"
  // before that.
  std::string command = app->get_name();
  for (const CLI::App* sub : app->get_subcommands()) command += " " + sub->get_name();
  return command;
}

// One line, naming the command: "vorlax hide: --zscale: ... (see vorlax hide --help)".
std::string UsageLine(const CLI::App* app, const CLI::Error& error) {
  // Installed as the app's failure message, so the parser's own errors read like those the run
  // functions print themselves. `app` is the top-level app, whose parsed subcommand CommandWords
  // adds.
  const std::string command = CommandWords(app);
  return command + ": " + error.what() + " (see " + command + " --help)\n";
}

// What was written to standard output (help, a report, a picture) reached it: a full disk fails
// the run as it fails other tools, not with status 0 and the text lost. `earlierCause`: the
// error of a write that failed before, which a flush of nothing left does not repeat.
bool StandardOutputWritten(const std::string& command, int earlierCause) {
  errno = 0;  // the stream's own write sets it where that fails
  // The C++ stream goes first because it may hand its text on to the C stream, which the next line
  // then flushes. The other way round, that text could still be unwritten when the check is made.
  std::cout.flush();
  // ferror and good() catch a write that failed earlier in the run, when the flush itself has
  // nothing left to do and succeeds.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout.good()) return true;
  // The newest cause is preferred, then the one the caller saved, and EIO stands in when a stream
  // is marked as failed but neither left an errno.
  const int cause = errno != 0 ? errno : earlierCause != 0 ? earlierCause : EIO;
  std::fprintf(stderr, "%s: write error: %s\n", command.c_str(), std::strerror(cause));
  return false;
}

// --format png|bmp: the output's format whatever its name; for standard output (-) PNG without it.
void AddFormat(CLI::App* command, std::optional<PictureKind>& format) {
  // `format` stays empty unless the option is given, which leaves the choice to the output's name.
  // The callback keeps a reference to it, so it has to outlive the parse.
  command
      ->add_option_function<std::string>(
          "--format",
          [&format](const std::string& text) {
            // The transform below runs before this callback and rewrites the text to the spelling
            // in its list, so "BMP" arrives as "bmp" and one plain comparison is enough.
            format = text == "bmp" ? PictureKind::Bmp : PictureKind::Png;
          },
          "The output's format, png or bmp, whatever its name (for - , standard output: png "
          "unless told)")
      ->transform(CLI::IsMember({"png", "bmp"}, CLI::ignore_case));
}

// The callback dereferences the parsed choice untested. That holds because the parser runs the
// check on the same text first and stops the parse if it fails, so the check must not be dropped
// or loosened on its own.
void AddPicturePalette(CLI::App* command, PaletteChoice& palette, bool patternAllowed,
                       const std::string& description) {
  command
      ->add_option_function<std::string>(
          "--palette", [&palette](const std::string& text) { palette = *ParsePaletteChoice(text); },
          description)
      ->check(PaletteValidator(patternAllowed));
}

// The parsed command line: each command's options, and the options parsed into text first.
// The options of a hide parsed into text first, and those whose presence matters.
struct HideTexts {
  // The texts with a default are converted whether or not the option was given, so each default
  // must itself be acceptable to its parser: "1" to ZScaleOf, "96" to NumberOf and "2.5in" to
  // InchesOf.
  std::string zScale = "1";
  std::string dpi = "96";
  std::string eyeSeparation = "2.5in";
  // Empty means the option was not given. Given without a value it becomes "above".
  std::string guideDots;
  std::string size;
  // The option pointers are kept so that a run function can ask whether an option was given at
  // all, which a value equal to the default would not tell. The app owns the options, so nothing
  // here is to be freed.
  CLI::Option* paletteOption = nullptr;
  CLI::Option* depthMaxOption = nullptr;
  CLI::Option* sizeOption = nullptr;  // HSR's, and with any algorithm a model's
  std::vector<CLI::Option*> hsrOnly;  // options of the HSR algorithm alone
};

// One object holds the options of every command, though only the command given has its fields
// used. The app's options hold references into it, so it must not be copied or moved once the Add
// functions have run. They also set the command pointers, which RunParsedCommand dereferences
// without a null test.
struct CommandLine {
  CLI::App* hide = nullptr;
  HideOptions hideOptions;
  HideTexts hideTexts;

  CLI::App* animate = nullptr;
  AnimateOptions animateOptions;
  HideTexts animateTexts;
  // The depth pictures, the pattern and the output in one list, as typed. RunAnimateCommand takes
  // them apart from the end.
  std::vector<std::string> animateFiles;
  std::string dotsKind = "fixed";
  bool ripple = false;

  CLI::App* depth = nullptr;
  DepthOptions depthOptions;
  std::string depthSize;

  CLI::App* info = nullptr;
  std::string infoFile;

  CLI::App* shape = nullptr;
  ShapeOptions shapeOptions;
  std::string size;
  // Empty unless --mode is given, so that mode 0 can be told from no mode.
  std::optional<int> shapeMode;
  CLI::Option* sizeOption = nullptr;
  CLI::Option* textOption = nullptr;

  CLI::App* pattern = nullptr;
  PatternOptions patternOptions;

  CLI::App* map = nullptr;
  MapOptions mapOptions;

  bool quietAsked = false;  // -q of the commands that show no progress bar anyway
};

// -q everywhere, so that scripts may give it to every command; only hide has a bar to leave out.
void AddQuiet(CLI::App* command, bool& quiet) {
  command->add_flag("-q,--quiet", quiet, "No progress bar (this command shows none)");
}

// The algorithms --algorithm takes: the command line's own first, then the program's seven.
std::vector<std::string> AlgorithmNames() {
  std::vector<std::string> names{std::string(kHsrName)};
  for (const std::string& name : NamesOf(kAlgorithms)) names.push_back(name);
  return names;
}

// A size such as "1920x1080" within the command line's limits.
std::optional<PictureSize> PictureSizeOf(const std::string& text, int maxHeight) {
  // The first x or X divides the text. In "640x480x2" the height's parse stops at the second x,
  // short of the end, and the size is refused.
  const std::size_t cross = text.find_first_of("xX");
  if (cross == std::string::npos) return std::nullopt;
  PictureSize size;
  const char* end = text.data() + text.size();
  const auto [widthEnd, widthError] = std::from_chars(text.data(), text.data() + cross, size.width);
  const auto [heightEnd, heightError] = std::from_chars(text.data() + cross + 1, end, size.height);
  // Both halves must be used up to their last character. A missing half, as in "x480" or "640x",
  // gives an error because there are no digits, and so does a number too large for its field.
  if (widthError != std::errc() || heightError != std::errc() || widthEnd != text.data() + cross ||
      heightEnd != end) {
    return std::nullopt;
  }
  // from_chars accepts a minus sign, so "-5x10" reaches this point as a number and is refused for
  // being below 1.
  if (size.width < 1 || size.width > kMaxCommandWidth || size.height < 1 ||
      size.height > maxHeight) {
    return std::nullopt;
  }
  return size;
}

// Checks with the very function that later converts, so what passes here also gives a size when
// the run functions call PictureSizeOf with the same height limit.
CLI::Validator SizeValidator(int maxHeight) {
  return CLI::Validator(
      [maxHeight](std::string& text) -> std::string {
        if (PictureSizeOf(text, maxHeight)) return {};
        return "a size WxH of 1 to " + std::to_string(kMaxCommandWidth) + " by 1 to " +
               std::to_string(maxHeight) + " pixels expected, not '" + text + "'";
      },
      "WxH");
}

// A finite number, digits first, within low .. high.
std::optional<double> NumberOf(std::string_view text, double low, double high) {
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  double value = 0;
  // The fixed format knows no exponent: for "1e3" the parse stops at the e and the text is
  // refused. ZScaleOf uses the general format and does accept one.
  const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// Used for the check and again for the conversion in FinishHsrOptions, which relies on both having
// the same bounds. The message of kDpi spells the numbers out, so it has to be changed along with
// them.
constexpr double kLeastDpi = 10, kMostDpi = 10000;
constexpr double kCentimetresPerInch = 2.54;

const CLI::Validator kDpi(
    [](std::string& text) -> std::string {
      return NumberOf(text, kLeastDpi, kMostDpi)
                 ? std::string()
                 : "a number from 10 to 10000 expected, not '" + text + "'";
    },
    "DPI");

// "2.5in", "6.35cm", "63.5mm" or a number of inches, from half an inch to a foot.
std::optional<double> InchesOf(const std::string& text) {
  std::string_view number(text);
  double perInch = 1;
  // Each factor is the number of units in an inch. "6.35cm" gives 6.35 / 2.54 = 2.5 and "63.5mm"
  // gives 63.5 / 25.4 = 2.5; a bare "2.5" matches no unit and is divided by 1. The units are
  // matched in lower case only.
  for (const auto& [unit, scale] : {std::pair{"in", 1.0}, std::pair{"cm", kCentimetresPerInch},
                                    std::pair{"mm", 10 * kCentimetresPerInch}}) {
    if (number.ends_with(unit)) {
      // Relies on every unit in the list having two letters. A space before the unit stays in the
      // number and gets it refused.
      number.remove_suffix(2);
      perInch = scale;
      break;
    }
  }
  // A wide range, just to get a number; the real limits apply to inches and so can only be tested
  // after the division.
  const auto value = NumberOf(number, 0, 1e6);
  if (!value) return std::nullopt;
  const double inches = *value / perInch;
  if (inches < 0.5 || inches > 12) return std::nullopt;
  return inches;
}

const CLI::Validator kEyeSeparation(
    [](std::string& text) -> std::string {
      return InchesOf(text) ? std::string()
                            : "a length such as 2.5in, 6.35cm or 63.5mm (0.5 to 12 inches) "
                              "expected, not '" +
                                  text + "'";
    },
    "LENGTH");

const CLI::Validator kPattern(
    [](std::string& text) -> std::string {
      const std::string lower = [&] {
        std::string l = text;
        // std::tolower is undefined for negative values other than EOF, and a plain char from a
        // non-ASCII file name can be negative, hence the cast.
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
      }();
      // Refuses only what is written like a dots pattern but does not parse as one. Anything else
      // counts as a file name, including "dots.png", whose fifth character is not a colon. The
      // length is tested first so that lower[4] is not read for a bare "dots".
      if (lower.rfind("dots", 0) == 0 && (lower.size() == 4 || lower[4] == ':') &&
          !ParseDots(text)) {
        return "dots, dots:COLOURS (2 to 256) or dots:grey expected, not '" + text + "'";
      }
      return {};
    },
    "");

// The defaults of the viewing geometry in pixels, for the help.
std::string GeometryWords() {
  std::string words;
  for (const double dpi : {72.0, 96.0, 300.0}) {
    // A fresh HideOptions with only the dpi changed, so the figures are those of the other
    // defaults and follow HsrPlanesOf if the geometry changes. The far separation comes first in
    // each pair, then the near one.
    HideOptions options;
    options.dpi = dpi;
    const HsrPlanes planes = HsrPlanesOf(options);
    if (!words.empty()) words += "; ";
    words += std::to_string(static_cast<int>(dpi)) +
             " dpi: " + std::to_string(static_cast<int>(std::lround(planes.far))) + " and " +
             std::to_string(static_cast<int>(std::lround(planes.near)));
  }
  return words;
}

// "X,Y,Z": three finite numbers of degrees.
std::optional<std::array<double, 3>> AnglesOf(const std::string& text) {
  std::array<double, 3> angles{};
  std::size_t from = 0;
  for (int k = 0; k < 3; ++k) {
    // The third part runs to the end of the text, so in "1,2,3,4" it is "3,4", which NumberOf
    // refuses. With only two parts, as in "90,0", the second search finds no comma and the text is
    // refused at once.
    const std::size_t comma = k < 2 ? text.find(',', from) : text.size();
    if (comma == std::string::npos) return std::nullopt;
    std::string_view part(text.data() + from, comma - from);
    // NumberOf takes no plus sign, so it is removed here. A part left empty, as in "1,,3", is
    // still refused because it holds no digits.
    if (part.starts_with('+')) part.remove_prefix(1);
    const auto value = NumberOf(part, -36000, 36000);
    if (!value) return std::nullopt;
    angles[static_cast<std::size_t>(k)] = *value;
    from = comma + 1;
  }
  return angles;
}

const CLI::Validator kAngles(
    [](std::string& text) -> std::string {
      return AnglesOf(text)
                 ? std::string()
                 : "three angles X,Y,Z in degrees (-36000 to 36000) expected, not '" + text + "'";
    },
    "X,Y,Z");

// `words` is the start of the message, completed with " expected, not ...". It is captured by
// value because the validator lives on in the option after this call has returned.
CLI::Validator NumberWithin(double low, double high, const std::string& words) {
  return CLI::Validator(
      [low, high, words](std::string& text) -> std::string {
        return NumberOf(text, low, high) ? std::string() : words + " expected, not '" + text + "'";
      },
      "NUMBER");
}

// How a model is drawn: for depth, and for hide and animate where the depth is a model.
void AddModelSettings(CLI::App* command, ModelOptions& model) {
  command
      ->add_option_function<std::string>(
          "--rotate", [&model](const std::string& text) { model.rotate = *AnglesOf(text); },
          "Models: degrees the model turns about its x (right), then y (up), then z (towards "
          "you) axis, as 90,0,0 (default 0,0,0: seen from the front, along -z)")
      ->check(kAngles);
  // Stored nowhere: fitting is what happens when no scale is set. The flag lets a user say so
  // outright, and its one effect is to clash with --scale.
  CLI::Option* fit = command->add_flag("--fit")->description(
      "Models: fitted to the picture with a margin of 5 % (the default)");
  CLI::Option* scale =
      command
          ->add_option_function<std::string>(
              "--scale",
              [&model](const std::string& text) { model.scale = *NumberOf(text, 1e-9, 1e9); },
              "Models: pixels a model unit (at its centre), the model centred, instead of fitted")
          ->check(NumberWithin(1e-9, 1e9, "a number of pixels above 0 (at most 1e9)"));
  // CLI11 applies an exclusion in both directions, so the order of the two on the command line
  // does not matter.
  fit->excludes(scale);
  command
      ->add_option_function<std::string>(
          "--perspective",
          [&model](const std::string& text) { model.perspective = *NumberOf(text, 0, 120); },
          "Models: seen from near, at the distance where its bounding sphere fills a field of "
          "view of FOV degrees, 1 to 120 (default 0: seen from afar, no perspective)")
      ->check(NumberWithin(0, 120, "a field of view of 0 to 120 degrees"));
  command->add_option("--smooth", model.smooth, "Models: edges softened over N pixels, 0 to 100")
      ->check(WholeNumber(0, 100));
}

// The settings of a hide, for hide and animate alike.
void AddHideSettings(CLI::App* command, HideOptions& hide, HideTexts& texts) {
  // `hide` and `texts` have to belong to the same command, as FinishHsrOptions later reads them
  // together. The transform brings any case to the listed spelling, which is why the run functions
  // can compare the algorithm with kHsrName directly.
  command
      ->add_option("--algorithm", hide.algorithm,
                   "HSR (the default: hidden surfaces removed, nothing shifted sideways), or "
                   "the interactive program's " +
                       NamesInWords(kAlgorithms) + " (any case)")
      ->transform(CLI::IsMember(AlgorithmNames(), CLI::ignore_case))
      ->default_str(std::string(kHsrName));
  command
      ->add_option("--zscale", texts.zScale,
                   "Depth multiplier, 0 (flat) to 2; with HSR the depth of field is a third of "
                   "it (at 1 the near plane's separation is 0.8 of the far one's)")
      ->check(kZScale)
      ->default_str("1");
  // The limit depends on the algorithm, which may come later on the command line, so only a coarse
  // range is checked here. FinishHsrOptions narrows it to 2 to 8192 for HSR.
  command
      ->add_option("--repeat", hide.repeat,
                   "HSR: the far plane's separation in pixels, 2 to 8192 (default: from --dpi "
                   "and --eye-separation). The others: the repeat width, brought into 30 .. the "
                   "pattern's width (default: the pattern's width)")
      ->check(WholeNumber(-32768, 32767, false));
  command->add_flag("--invert", hide.invert, "Inverted depth (view style INVERT)");
  command
      ->add_option("--mode", hide.mode,
                   "Video mode 0..6 whose caption size is used (default: the one the "
                   "video mode menu proposes; HSR: one in proportion to the picture)")
      ->check(WholeNumber(0, kVideoModeCount - 1));
  command->add_flag("--no-caption", hide.noCaption, "No caption in the bottom fifth");
  AddPicturePalette(command, hide.palette, true,
                    "Colours: pattern (default), grey, map:FILE or random:DEGREE (0..8); with "
                    "HSR it also asks for a palette output from a photo pattern, which is "
                    "otherwise written in true colour to a .png");
  // get_option throws for a name that is not registered, so this has to stay after
  // AddPicturePalette.
  texts.paletteOption = command->get_option("--palette");
  command
      ->add_option("--seed", hide.seed, "Seed of the random palettes and dots, for the same again")
      ->check(kSeed);
  // Kept apart from the list below because its rule is the reverse: it is refused with HSR, not
  // without it.
  texts.depthMaxOption =
      command
          ->add_option("--depth-max", hide.depthMax,
                       "Not with HSR: the depth of white in a grey or colour PNG depth picture, "
                       "0..255 (default: a third of the repeat width)")
          ->check(WholeNumber(0, 255));
  // RunHideCommand walks this list and refuses the first option that was given when another
  // algorithm is chosen. A new option meant for HSR alone has to be added to it, or it would be
  // ignored without a word.
  auto& only = texts.hsrOnly;
  only.push_back(command
                     ->add_option("--oversample", hide.oversample,
                                  "HSR: links on a grid N times finer, for N times more depth "
                                  "levels, 1 to 8 (default 1)")
                     ->check(WholeNumber(1, 8)));
  only.push_back(command
                     ->add_option("--dpi", texts.dpi,
                                  "HSR: dots per inch of the picture as it is viewed, 10 to "
                                  "10000 (default 96). The far and near planes' separations "
                                  "in pixels at the defaults: " +
                                      GeometryWords())
                     ->check(kDpi));
  only.push_back(command
                     ->add_option("--eye-separation", texts.eyeSeparation,
                                  "HSR: the viewer's eye separation, as 2.5in, 6.35cm or "
                                  "63.5mm (default 2.5in); the far plane's separation is half "
                                  "of it")
                     ->check(kEyeSeparation));
  only.push_back(command
                     ->add_option("--pattern-width", hide.patternWidth,
                                  "HSR: the pattern scaled to N pixels wide, its aspect kept "
                                  "(default: the far plane's separation, 120 at 96 dpi)")
                     ->check(WholeNumber(1, kMaxCommandWidth)));
  // The braces hold the value a bare flag stands for, so --guide-dots stores "above" and
  // --guide-dots=over stores "over". Without the flag the text stays empty and no dots are asked
  // for.
  only.push_back(command
                     ->add_flag("--guide-dots{above}", texts.guideDots,
                                "HSR: two dots one far separation apart centred above the "
                                "picture, in a strip added above it (--guide-dots) or over "
                                "its top rows (--guide-dots=over)")
                     ->transform(CLI::IsMember({"above", "over"}, CLI::ignore_case)));
  texts.sizeOption =
      command
          ->add_option("--size", texts.size,
                       "HSR: the output's size WxH, up to " + std::to_string(kMaxCommandWidth) +
                           " wide, the depth scaled smoothly and the pattern tiled "
                           "(default: the depth picture's); a model drawn at it "
                           "(with any algorithm; default " +
                           std::to_string(kModelPictureSize.width) + "x" +
                           std::to_string(kModelPictureSize.height) + ", animated " +
                           std::to_string(kAnimationPictureSize.width) + "x" +
                           std::to_string(kAnimationPictureSize.height) + ")")
          ->check(SizeValidator(kMaxCommandHeight));
  // In the list although a model may be drawn at a size with any algorithm; RunHideCommand
  // recognises this one pointer and lets it through.
  only.push_back(texts.sizeOption);
  AddModelSettings(command, hide.model);
}

// The limits of models, for the help of the commands that take one.
std::string ModelLimitsWords() {
  // The product in brackets is written out by hand, so it has to be kept in step with
  // kMaxModelPixels.
  return "Models: at most " + std::to_string(kMaxModelTriangles) +
         " triangles, read by the model library in a process of its own with at most " +
         ModelReaderLimitsWords() + "; a model's depth picture at most " +
         std::to_string(kMaxModelPixels) + " pixels (8192 x 8192).";
}

void AddHide(CLI::App& app, CommandLine& line) {
  HideOptions& hide = line.hideOptions;
  CLI::App* command =
      app.add_subcommand("hide", "Hide a depth picture in a pattern and write the stereogram");
  line.hide = command;
  // The parser fills positional arguments in the order they are added, so the order of DEPTH,
  // PATTERN and OUTPUT here is the order on the command line.
  command
      ->add_option("DEPTH", hide.depth,
                   "Depth picture (PNG, BMP, JPEG or WebP; white or a high index is near), a 3D "
                   "model (STL, OBJ, PLY, glTF or GLB, drawn as vorlax depth draws it), or - for "
                   "standard input")
      ->required();
  command
      ->add_option("PATTERN", hide.pattern,
                   "Pattern picture (PNG, BMP, JPEG or WebP), or random dots: dots (16 colours), "
                   "dots:COLOURS (2 to 256) or dots:grey, or - for standard input")
      ->required()
      ->check(kPattern);
  command
      ->add_option("OUTPUT", hide.output, "Output picture, .png or .bmp, or - for standard output")
      ->required();
  AddFormat(command, hide.format);
  AddHideSettings(command, hide, line.hideTexts);
  command->add_flag("-q,--quiet", hide.quiet, "No progress bar");
  command->footer(
      "Limits: HSR reads PNG depth pictures a row at a time, up to 32768 pixels wide, and makes "
      "outputs up to 32768 wide (--size up to 1048576 rows; a BMP output at most 2 GiB), its "
      "memory a few rows whatever the height; patterns and BMP depth pictures are read whole, "
      "at most 64 Mi pixels (BMP up to 4096 wide). The seven take pictures up to 4096 pixels "
      "wide; a PNG depth picture at most 2 GiB as an 8-bit BMP (524287 rows at 4096 wide), a "
      "PNG pattern at most 2^28 samples. An interlaced PNG is decoded whole: at most 2^28 "
      "samples. " +
      ModelLimitsWords());
}

void AddAnimate(CLI::App& app, CommandLine& line) {
  AnimateOptions& animate = line.animateOptions;
  CLI::App* command = app.add_subcommand(
      "animate", "Make an animated stereogram: a moving hidden shape in a pattern that stays put");
  line.animate = command;
  // One list takes all the positional words because the number of depth pictures is open. It is
  // not marked as required, and the pattern has no validator here: how many words are needed
  // depends on --shape, and which word is the pattern is known only once all are read.
  // RunAnimateCommand checks both.
  command->add_option(
      "DEPTH... PATTERN OUTPUT", line.animateFiles,
      "The frames' depth pictures (files; a printf pattern such as frames/%04d.png; one "
      "animated GIF or APNG; or one 3D model, turned by --turn over --frames), or none with "
      "--shape; then the pattern (a picture, or dots, "
      "dots:COLOURS, dots:grey) and the output: .gif, .png (an APNG) or a printf pattern such as "
      "out/%04d.png (a PNG for each frame)");
  command
      ->add_option(
          "--shape", animate.scene,
          "A built-in moving scene instead of depth pictures: " + std::string(kSceneNames) +
              " turn in depth, " + "the other shapes of vorlax shape (" + NamesInWords(kShapes) +
              ") in the picture's plane (--size sets its size, 640x480 by default)")
      ->transform(CLI::IsMember(NamesOf(kShapes), CLI::ignore_case));
  // A flag of its own that RunAnimateCommand folds into the scene, so the code that makes the
  // frames sees only a scene name.
  command->add_flag("--ripple", line.ripple, "The waves rippling outwards (as --shape waves)");
  command
      ->add_option("--frames", animate.frames,
                   "Frames of a built-in scene or a model, 1 to 10000 (36)")
      ->check(WholeNumber(1, 10000));
  command
      ->add_option("--turn", animate.turn,
                   "Degrees the scene or model turns over its frames (default 360: once round; a "
                   "model about the picture's vertical axis)")
      ->check(CLI::Range(-36000.0, 36000.0));
  command->add_option("--fps", animate.fps, "Frames a second, 0.5 to 100 (default 10)")
      ->check(CLI::Range(0.5, 100.0));
  command->add_option("--loop", animate.loops, "Times it plays, 0 for ever (the default)")
      ->check(WholeNumber(0, 65535));
  command
      ->add_option("--dots", line.dotsKind,
                   "With a dots pattern: fixed (the default: the same dots in every frame, only "
                   "the shape moves) or dynamic (new dots in each frame)")
      ->transform(CLI::IsMember({"fixed", "dynamic"}, CLI::ignore_case));
  // Offers every option of hide, the other algorithms included; RunAnimateCommand refuses those
  // after the parse.
  AddHideSettings(command, animate.hide, line.animateTexts);
  command->add_flag("-q,--quiet", animate.hide.quiet, "No progress bar");
  command->footer(ModelLimitsWords());
}

void AddDepth(CLI::App& app, CommandLine& line) {
  DepthOptions& depth = line.depthOptions;
  CLI::App* command = app.add_subcommand(
      "depth", "Draw a 3D model's depth map: a grey PNG, the nearest point white, to hide");
  line.depth = command;
  command
      ->add_option("MODEL", depth.model,
                   "A model: STL (binary or ASCII), OBJ, PLY, glTF 2.0 or GLB, or another the "
                   "model library reads; or - for standard input")
      ->required();
  command->add_option("OUTPUT", depth.output, "Output depth map, .png, or - for standard output")
      ->required();
  AddFormat(command, depth.format);
  // Held as text; when it stays empty, RunParsedCommand leaves the size in DepthOptions untouched.
  command
      ->add_option("--size", line.depthSize,
                   "The picture's size WxH (default " + std::to_string(kModelPictureSize.width) +
                       "x" + std::to_string(kModelPictureSize.height) + ")")
      ->check(SizeValidator(kMaxCommandHeight));
  command->add_option("--depth", depth.bits, "Bits a pixel: 16 (the default) or 8")
      ->check(CLI::IsMember({8, 16}));
  AddModelSettings(command, depth.view);
  command->add_flag("-q,--quiet", depth.quiet, "No progress bar");
  command->footer(ModelLimitsWords());
}

void AddInfo(CLI::App& app, CommandLine& line) {
  line.info = app.add_subcommand("info", "Report a file's headers and palette, as key I does");
  line.info
      ->add_option("FILE", line.infoFile,
                   "A BMP, PNG, JPEG or WebP file, a 3D model (its triangles and bounds), or - for "
                   "standard input")
      ->required();
  AddQuiet(line.info, line.quietAsked);
}

void AddShape(CLI::App& app, CommandLine& line) {
  ShapeOptions& shape = line.shapeOptions;
  CLI::App* command =
      app.add_subcommand("shape", "Draw a standard depth shape, as keys G then I do, and save it");
  line.shape = command;
  command->add_option("NAME", shape.name, NamesInWords(kShapes))
      ->required()
      ->transform(CLI::IsMember(NamesOf(kShapes), CLI::ignore_case));
  command
      ->add_option("OUTPUT", shape.output, "Output picture, .png or .bmp, or - for standard output")
      ->required();
  AddFormat(command, shape.format);
  line.sizeOption =
      command
          ->add_option("--size", line.size,
                       "Picture size WxH: a video mode's (" + SizeNames() +
                           ", default 640x480), or any other up to " +
                           std::to_string(kMaxCommandWidth) +
                           " wide, drawn in the smallest mode that holds it and scaled smoothly")
          ->check(SizeValidator(kMaxCommandHeight));
  CLI::Option* mode = command->add_option("--mode", line.shapeMode, "Video mode 0..6 of that size")
                          ->check(WholeNumber(0, kVideoModeCount - 1));
  // A size already settles the video mode, so giving both could ask for two different ones.
  // RunParsedCommand relies on at most one being set.
  line.sizeOption->excludes(mode);
  line.textOption =
      command->add_option("--text", shape.text, "The message's text (default VORLAX)");
  command->add_option("--seed", shape.seed, "Seed of the columns and the palette")->check(kSeed);
  AddQuiet(command, line.quietAsked);
}

void AddPattern(CLI::App& app, CommandLine& line) {
  PatternOptions& pattern = line.patternOptions;
  line.pattern = app.add_subcommand(
      "pattern", "Make the random-dot pattern of keys G then P, 100 x 100 pixels");
  line.pattern
      ->add_option("OUTPUT", pattern.output,
                   "Output picture, .png or .bmp, or - for standard output")
      ->required();
  AddFormat(line.pattern, pattern.format);
  // There is no pattern picture to take colours from when the pattern itself is being made, hence
  // false.
  AddPicturePalette(line.pattern, pattern.palette, false,
                    "Colours: random:DEGREE (default random:8), grey or map:FILE");
  line.pattern->add_option("--seed", pattern.seed, "Seed of the dots and the palette")
      ->check(kSeed);
  AddQuiet(line.pattern, line.quietAsked);
}

void AddMap(CLI::App& app, CommandLine& line) {
  line.map = app.add_subcommand("map", "Make the random colour map of keys G then C, as text");
  line.map
      ->add_option("OUTPUT", line.mapOptions.output,
                   "Output colour map file (for instance NEW.MAP)")
      ->required();
  line.map->add_option("--seed", line.mapOptions.seed, "Seed of the colours")->check(kSeed);
  AddQuiet(line.map, line.quietAsked);
}

// Returns the status as well as printing, so that a caller can report and leave in one statement.
int HideUsage(const std::string& words) {
  std::fputs(("vorlax hide: " + words + " (see vorlax hide --help)\n").c_str(), stderr);
  return kUsageStatus;
}

// The HSR options checked and brought into `hide`; the status of a usage error, or 0.
int FinishHsrOptions(const std::string& command, HideTexts& texts, HideOptions& hide) {
  // Prints under the name of the calling command, as hide and animate share these checks.
  const auto usage = [&command](const std::string& words) {
    std::fputs((command + ": " + words + " (see " + command + " --help)\n").c_str(), stderr);
    return kUsageStatus;
  };
  // Goes by presence, not value, since any depth of white is meaningless when the picture's whole
  // range is used.
  if (texts.depthMaxOption->count() > 0) {
    return usage(
        "--depth-max is not for HSR, which takes the depth picture's whole range "
        "(--zscale sets the depth)");
  }
  // An empty `repeat` passes: the separation then comes from the dpi and the eye separation.
  if (hide.repeat && (*hide.repeat < 2 || *hide.repeat > 8192)) {
    return usage("--repeat: HSR takes a far separation of 2 to 8192 pixels");
  }
  // Dereferenced untested: the text is either the default or one that kDpi accepted with these
  // same bounds. The eye separation below rests on kEyeSeparation in the same way.
  hide.dpi = *NumberOf(texts.dpi, kLeastDpi, kMostDpi);
  hide.eyeSeparationInches = *InchesOf(texts.eyeSeparation);
  if (!texts.guideDots.empty()) {
    // The option's transform leaves only "above" and "over" in lower case, so whatever is not
    // "over" is "above".
    hide.guideDots = texts.guideDots == "over" ? GuideDots::Over : GuideDots::Above;
  }
  if (!texts.size.empty()) hide.size = PictureSizeOf(texts.size, kMaxCommandHeight);
  hide.paletteGiven = texts.paletteOption->count() > 0;
  // Has to come after the assignments above, as the planes are worked out from the fields they
  // set. It catches combinations in which each option is within its own range but the result is
  // too narrow.
  if (HsrPlanesOf(hide).far < 2) return usage("the far separation is below 2 pixels");
  return 0;
}

int RunHideCommand(CommandLine& line) {
  HideOptions& hide = line.hideOptions;
  HideTexts& texts = line.hideTexts;
  hide.zScale = *ZScaleOf(texts.zScale);
  if (hide.algorithm != kHsrName) {
    // Only options really given count; one left at its default is no reason to refuse. The first
    // one found is named in the message.
    for (const CLI::Option* option : texts.hsrOnly) {
      if (option->count() > 0 && option != texts.sizeOption) {
        return HideUsage(option->get_name() + " is for the HSR algorithm");
      }
    }
    // Only a model's depth knows it is drawn at a size; a picture's is refused once read.
    if (!texts.size.empty()) hide.size = PictureSizeOf(texts.size, kMaxCommandHeight);
    // A value from ParseDots means the pattern is a description of dots, not a file to read. The
    // interactive program's algorithms are refused it here, before any file is opened.
    if (ParseDots(hide.pattern)) return HideUsage("dots patterns are for the HSR algorithm");
    RunHide(hide);
    return 0;
  }
  // A status other than 0 means the error has already been printed, so it is only passed on.
  if (const int status = FinishHsrOptions("vorlax hide", texts, hide)) return status;
  RunHsrHide(hide);
  return 0;
}

int RunAnimateCommand(CommandLine& line) {
  AnimateOptions& animate = line.animateOptions;
  HideOptions& hide = animate.hide;
  const auto usage = [](const std::string& words) {
    std::fputs(("vorlax animate: " + words + " (see vorlax animate --help)\n").c_str(), stderr);
    return kUsageStatus;
  };
  // Comes before the words are counted, because a scene lowers the number needed. --ripple
  // together with --shape waves is accepted; with any other shape it is refused.
  if (line.ripple) {
    if (animate.scene && *animate.scene != "waves") return usage("--ripple is for the waves");
    animate.scene = "waves";
  }
  std::vector<std::string>& files = line.animateFiles;
  // "dots out.gif" is enough with a scene. Without one, at least one depth picture must come
  // first, as in "a.png dots out.gif".
  const std::size_t least = animate.scene ? 2 : 3;
  if (files.size() < least) {
    return usage(animate.scene ? "PATTERN and OUTPUT are needed"
                               : "DEPTH..., PATTERN and OUTPUT are needed (or --shape NAME)");
  }
  if (animate.scene && files.size() > 2) return usage("--shape takes no depth pictures");
  // The last word is the output and the one before it the pattern; whatever precedes them is depth
  // pictures. The count above guarantees at least two words, so neither the index nor end() - 2
  // can run off the front. With a scene, `depths` ends up empty.
  hide.output = files.back();
  hide.pattern = files[files.size() - 2];
  animate.depths.assign(files.begin(), files.end() - 2);
  if (const std::optional<std::string> wrong = [&]() -> std::optional<std::string> {
        if (ParseDots(hide.pattern) || hide.pattern.rfind("dots", 0) != 0) return std::nullopt;
        return hide.pattern;
      }()) {
    return usage("dots, dots:COLOURS (2 to 256) or dots:grey expected, not '" + *wrong + "'");
  }
  hide.zScale = *ZScaleOf(line.animateTexts.zScale);
  // Tested before FinishHsrOptions, whose checks and conversions only make sense for HSR.
  if (hide.algorithm != kHsrName) {
    return usage("animate makes its frames with HSR only, not " + hide.algorithm);
  }
  animate.dynamicDots = line.dotsKind == "dynamic";
  if (const int status = FinishHsrOptions("vorlax animate", line.animateTexts, hide)) {
    return status;
  }
  RunAnimate(animate);
  return 0;
}

// Runs the command that was given; the status of a usage error that the parser could not see.
int RunParsedCommand(CommandLine& line) {
  // An app converts to true when it was given on the command line. At most one subcommand is
  // allowed, so the order of these branches does not decide anything.
  if (*line.hide) {
    return RunHideCommand(line);
  } else if (*line.animate) {
    return RunAnimateCommand(line);
  } else if (*line.depth) {
    DepthOptions& depth = line.depthOptions;
    if (!line.depthSize.empty()) depth.size = PictureSizeOf(line.depthSize, kMaxCommandHeight);
    RunDepth(depth);
  } else if (*line.info) {
    RunInfo(line.infoFile);
  } else if (*line.shape) {
    ShapeOptions& shape = line.shapeOptions;
    const Shape* named = FindShape(shape.name);
    // An option converts to true when it was given. A name without a table entry is treated like a
    // shape that takes no text, which also keeps the null pointer from being read.
    if (*line.textOption && (named == nullptr || !named->typesText)) {
      std::fputs("vorlax shape: --text is for the message shape only (see vorlax shape --help)\n",
                 stderr);
      return kUsageStatus;
    }
    if (*line.sizeOption) {
      // A size that is a video mode's sets only the mode, and `shape.size` stays empty. Any other,
      // such as 700x500 where no mode has that size, sets both: the picture wanted and the
      // smallest mode that can hold it.
      const std::optional<int> mode = ModeOfSize(line.size);
      if (mode) {
        shape.mode = *mode;
      } else {
        shape.size = PictureSizeOf(line.size, kMaxCommandHeight);
        shape.mode = SmallestModeHolding(*shape.size);
      }
    }
    if (line.shapeMode) shape.mode = *line.shapeMode;
    RunShape(shape);
  } else if (*line.pattern) {
    RunPattern(line.patternOptions);
  } else if (*line.map) {
    RunMap(line.mapOptions);
  } else {
    // Reached when no command was given, which the parser lets pass because it is told to accept
    // none.
    std::fputs(
        "vorlax: a command is needed: hide, animate, depth, info, shape, pattern or map (see "
        "vorlax "
        "--help)\n",
        stderr);
    return kUsageStatus;
  }
  // A run that fails leaves through the CommandFailure caught in RunCommandLine, so reaching this
  // point counts as success.
  return 0;
}

}  // namespace

// Goes once through the modes, keeping the one of least area that is at least as wide and as high
// as `size`, and beside it the largest of all, which is returned when none is big enough. If the
// modes were 320x200 and 640x480, a size of 400x100 would take the second, since 400 is wider than
// 320. Of modes with equal areas the lower number is kept.
int SmallestModeHolding(const PictureSize& size) {
  int best = -1;
  int largest = 0;
  for (int mode = 0; mode < kVideoModeCount; ++mode) {
    const VideoModeInfo& info = ModeInfo(false, mode);
    const long area = static_cast<long>(info.width) * info.height;
    const VideoModeInfo& top = ModeInfo(false, largest);
    // Must stay before the `continue` below: modes too small for the size still count towards the
    // largest, which is needed precisely when all of them are too small.
    if (area > static_cast<long>(top.width) * top.height) largest = mode;
    if (info.width < size.width || info.height < size.height) continue;
    if (best < 0 ||
        area < static_cast<long>(ModeInfo(false, best).width) * ModeInfo(false, best).height) {
      best = mode;
    }
  }
  return best < 0 ? largest : best;
}

// Runs a whole command line and returns the exit status: 0 for success, help and version, 2 for
// wrong usage, the failure's own code when a command fails, and 1 when all went well but standard
// output could not be written.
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
  // The Add functions below give the app references into this object, so it must exist before them
  // and last until the parse and the run are over.
  CommandLine line;
  AddHide(app, line);
  AddAnimate(app, line);
  AddDepth(app, line);
  AddInfo(app, line);
  AddShape(app, line);
  AddPattern(app, line);
  AddMap(app, line);

  int status = 0;
  int writeCause = 0;
  try {
    app.parse(argc, argv);
    status = RunParsedCommand(line);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports a request for help or the version as an exception too, so those arrive here
    // along with real errors.
    errno = 0;  // the help and the version end with a flush
    // exit prints the text and returns 0 for help and version. The library's various codes for
    // errors are all replaced by the one usage status.
    status = app.exit(error) == 0 ? 0 : kUsageStatus;
    // Saved at once, since later library calls may change errno. The flush in
    // StandardOutputWritten may have nothing left to write and then could not name the cause
    // itself.
    writeCause = errno;
  } catch (const CommandFailure& failure) {
    std::fprintf(stderr, "%s: %s\n", CommandWords(&app).c_str(),
                 WithShownNames(failure.message).c_str());
    // Returns without checking standard output, as the run has already failed and its own code
    // says more than a write error would.
    return failure.code;
  }
  // The output is checked only after success, so a usage error keeps its status of 2 whatever
  // becomes of the stream.
  return status == 0 && !StandardOutputWritten(CommandWords(&app), writeCause) ? 1 : status;
}
