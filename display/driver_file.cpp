/*
 * Finds, reads and checks the small text file that describes a graphics driver. ReadDriverFile
 * gets the path from DriverFilePath and hands the text to ParseDriverFile, which takes it line by
 * line. The parser is strict: an unknown word, a repeated entry or a number that differs from the
 * program's own tables turns down the whole file, and the caller gets nullopt. Once
 * UseBuiltInDrivers(true) is called, ReadDriverFile looks for no file and gives a fixed
 * description instead.
 */
#include "display/driver_file.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/directory.h"
#include "shell/settings.h"

namespace {

constexpr std::string_view kFirstLine = "VORLAX graphics driver 1";

// Shared by the whole program and looked at on each ReadDriverFile call, so a change affects only
// later reads.
bool builtInDrivers = false;

// Splits at runs of spaces and tabs, so a blank line gives no words. The words are views into
// `line` and last only as long as its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > start) words.push_back(line.substr(start, at - start));
  }
  return words;
}

// The word must be a number to its last character: "640x" stops early and "+5" does not start, so
// both give nullopt, as does a value too large for int. A minus sign is taken, so callers check
// the range.
std::optional<int> Number(std::string_view word) {
  int value = 0;
  const char* end = word.data() + word.size();
  const auto [stop, error] = std::from_chars(word.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool PrintableText(std::string_view text) {
  for (char c : text) {
    // Where char is signed, bytes from 0x80 up would be negative; the cast lets one comparison
    // catch them.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x7F || (u < 0x20 && c != '\n' && c != '\r' && c != '\t')) return false;
  }
  return true;
}

// One "mode N WIDTH HEIGHT ASPECT" line; the numbers must be those of the device's table.
bool ReadMode(const std::vector<std::string_view>& words, bool sixteen, DriverDescription& out) {
  if (words.size() != 5) return false;
  const auto mode = Number(words[1]);
  if (!mode || *mode < 0 || *mode >= kVideoModeCount) return false;
  const VideoModeInfo& info = ModeInfo(sixteen, *mode);
  // A word that is no number gives an empty optional, which equals no int, so it fails here
  // without a test of its own.
  if (Number(words[2]) != info.width || Number(words[3]) != info.height ||
      Number(words[4]) != info.aspect) {
    return false;
  }
  bool& seen = out.hasMode.at(static_cast<std::size_t>(*mode));
  // A mode listed twice is refused even when both lines agree.
  if (seen) return false;
  seen = true;
  return true;
}

}  // namespace

std::optional<DriverDescription> ParseDriverFile(std::string_view driver, std::string_view text) {
  const bool sixteen = driver == kScreenSvga16;
  if (!sixteen && driver != kScreenSvga256) return std::nullopt;
  if (text.size() > kMaxDriverFileBytes || !PrintableText(text)) return std::nullopt;

  DriverDescription out;
  bool headerSeen = false, nameSeen = false, coloursSeen = false, anyMode = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a newline runs to the end of the text; `at` then lies past it and the
    // loop stops.
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    // The first line is compared whole, before comments and blank lines are allowed, so neither
    // may stand above it.
    if (!headerSeen) {
      if (line != kFirstLine) return std::nullopt;
      headerSeen = true;
      continue;
    }
    const auto words = Words(line);
    if (words.empty() || words[0].front() == '#') continue;
    if (words[0] == "name") {
      if (nameSeen || words.size() != 2 || words[1] != driver) return std::nullopt;
      nameSeen = true;
      out.name = std::string(words[1]);
    } else if (words[0] == "colours") {
      if (coloursSeen || words.size() != 2) return std::nullopt;
      coloursSeen = true;
      // Text that is no number becomes 0, which is neither 16 nor 256, so the next test refuses
      // it.
      out.colours = Number(words[1]).value_or(0);
      if (out.colours != (sixteen ? 16 : 256)) return std::nullopt;
    } else if (words[0] == "mode") {
      if (!ReadMode(words, sixteen, out)) return std::nullopt;
      anyMode = true;
    } else {
      return std::nullopt;
    }
  }
  // One mode is enough; a file need not list them all.
  if (!headerSeen || !nameSeen || !coloursSeen || !anyMode) return std::nullopt;
  return out;
}

void UseBuiltInDrivers(bool use) {
  builtInDrivers = use;
}

DriverDescription BuiltInDriver(bool sixteenColours) {
  DriverDescription driver;
  driver.name = sixteenColours ? kScreenSvga16 : kScreenSvga256;
  driver.colours = sixteenColours ? 16 : 256;
  driver.hasMode.fill(true);
  return driver;
}

std::optional<DriverDescription> ReadDriverFile(std::string_view driver) {
  // Only the two known names get as far as the search for a file.
  if (driver != kScreenSvga256 && driver != kScreenSvga16) return std::nullopt;
  if (builtInDrivers) return BuiltInDriver(driver == kScreenSvga16);
  const std::optional<std::string> path = DriverFilePath(std::string(driver) + ".BGI");
  if (!path) return std::nullopt;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return std::nullopt;
  // One byte beyond the limit is asked for, so a file that is too long shows itself without being
  // read to its end.
  std::string text(kMaxDriverFileBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Reaching the end early sets the stream's fail state but not bad, and is the normal case;
  // gcount then gives the real length.
  if (in.bad()) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  if (text.size() > kMaxDriverFileBytes) return std::nullopt;
  return ParseDriverFile(driver, text);
}

std::optional<std::string> DriverFilePath(std::string_view fileName) {
  const std::string name(fileName);
  std::error_code error;
  // The name as given comes first, then an entry MatchingEntries finds for it, and the installed
  // file last. With `error` passed, a failed lookup counts as not found instead of throwing.
  if (std::filesystem::exists(name, error)) return name;
  const std::vector<std::string> matches = MatchingEntries(name);
  if (!matches.empty()) return matches.front();
  return InstalledDataFile(name);
}
