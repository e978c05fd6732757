/*
 * Decides whether pictures go to the terminal by the kitty protocol, as sixel or as half blocks,
 * and with what cell size. Detection sends the queries through the console, splits the returned
 * bytes into answers and typed keys, hands the keys back, and tries the kernel for a missing cell
 * size before the choice is made. A known name in the environment variable skips the query, so the
 * choice then has no reported sixel limits to pass on. Parsing and choosing work on plain values
 * and touch no terminal.
 */
#include "platform/backends/terminal_graphics.h"

#include <sys/ioctl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/backends/terminal_answers.h"
#include "platform/backends/terminal_console.h"

namespace {

// Where a terminal that is told to draw pixels does not say its cell size.
constexpr int kAssumedCellWidth = 8, kAssumedCellHeight = 16;

// The numbers of a parameter list such as "62;4;22".
std::vector<int> Numbers(std::string_view parameters) {
  // An empty or unreadable field counts as 0 and keeps its place, so "6;;8" gives 6, 0, 8 and
  // later numbers stay at their index.
  std::vector<int> numbers;
  while (!parameters.empty()) {
    const std::size_t end = std::min(parameters.find(';'), parameters.size());
    int value = 0;
    std::from_chars(parameters.data(), parameters.data() + end, value);
    numbers.push_back(value);
    // The last number has no semicolon after it, so the step past one is capped at what is left.
    parameters.remove_prefix(std::min(end + 1, parameters.size()));
  }
  return numbers;
}

// One answer at the start of the bytes, taken into answers; its length, or 0 where the bytes
// do not start with a whole answer.
std::size_t TakeAnswer(std::string_view bytes, GraphicsAnswers& answers) {
  const AnswerShape shape = MatchTerminalAnswer(bytes);
  if (shape.match != AnswerMatch::Whole) return 0;
  const std::string_view answer = bytes.substr(0, shape.length);
  if (answer[1] == '_') {  // the kitty answer
    answers.kitty = answers.kitty || answer.ends_with(";OK\x1b\\");
    return shape.length;
  }
  const char final = answer.back();
  // Drops the two introducing bytes and the final letter: ESC [ 6;16;8 t leaves "6;16;8".
  const std::string_view parameters = answer.substr(2, answer.size() - 3);
  const std::vector<int> numbers =
      Numbers(parameters.starts_with('?') ? parameters.substr(1) : parameters);
  if (final == 'c') {  // device attributes: the terminal's features
    answers.complete = true;
    // Starts at 1 because the first number is the terminal's class, not a feature: in ?62;4;22c
    // the 62 is passed over and the 4 means sixel.
    for (std::size_t i = 1; i < numbers.size(); ++i) {
      if (numbers[i] == 4) answers.sixel = true;
    }
  } else if (final == 't') {  // 6 ; height ; width: the cell size
    answers.cellHeight = numbers[1];
    answers.cellWidth = numbers[2];
  } else if (numbers.size() == 3 && numbers[0] == 1 && numbers[1] == 0) {  // ? 1 ; 0 ; registers
    // The 0 before it reports success; with another status the field stays 0, which stands for not
    // said.
    answers.colourRegisters = numbers[2];
  } else if (numbers.size() == 4 && numbers[0] == 2 && numbers[1] == 0) {  // ? 2 ; 0 ; w ; h
    answers.sixelWidth = numbers[2];
    answers.sixelHeight = numbers[3];
  }
  return shape.length;
}

// Said once however often the terminal is asked.
void ReportUnknownName(std::string_view value) {
  static bool reported = false;
  if (reported) return;
  reported = true;
  std::fprintf(stderr,
               "VORLAX_TERMINAL_GRAPHICS=%.*s is not known (kitty, sixel or blocks): the terminal "
               "is asked\n",
               static_cast<int>(value.size()), value.data());
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

GraphicsAnswers ReadGraphicsAnswers(std::string_view bytes) {
  GraphicsAnswers answers;
  while (!bytes.empty()) {
    const std::size_t taken = TakeAnswer(bytes, answers);
    if (taken == 0) {
      // Only one byte is given up at a time, so an answer right behind a typed key is still found:
      // "a", ESC [?62;4c, "b" leaves "ab" as keys and sets sixel.
      answers.keys.push_back(bytes.front());
      bytes.remove_prefix(1);
    } else {
      bytes.remove_prefix(taken);
    }
  }
  return answers;
}

std::optional<GraphicsKind> NamedGraphics(const char* value) {
  std::string name(Trimmed(value ? value : ""));
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "kitty") return GraphicsKind::Kitty;
  if (name == "sixel") return GraphicsKind::Sixel;
  if (name == "blocks") return GraphicsKind::Blocks;
  return std::nullopt;
}

TerminalGraphics ChooseTerminalGraphics(const GraphicsAnswers& answers, const char* override) {
  TerminalGraphics graphics;
  graphics.cellWidth = answers.cellWidth;
  graphics.cellHeight = answers.cellHeight;
  graphics.colourRegisters = answers.colourRegisters;
  graphics.sixelWidth = answers.sixelWidth;
  graphics.sixelHeight = answers.sixelHeight;
  const std::optional<GraphicsKind> named = NamedGraphics(override);
  if (named == GraphicsKind::Blocks) return graphics;
  if (named) {
    graphics.kind = *named;
  } else {
    graphics.kind = answers.kitty   ? GraphicsKind::Kitty
                    : answers.sixel ? GraphicsKind::Sixel
                                    : GraphicsKind::Blocks;
    // Only a kind picked from the answers falls back to blocks here; a named one keeps its kind
    // and gets the assumed cell size below.
    if (graphics.cellWidth <= 0 || graphics.cellHeight <= 0) graphics.kind = GraphicsKind::Blocks;
  }
  if (graphics.kind != GraphicsKind::Blocks &&
      (graphics.cellWidth <= 0 || graphics.cellHeight <= 0)) {
    graphics.cellWidth = kAssumedCellWidth;
    graphics.cellHeight = kAssumedCellHeight;
  }
  return graphics;
}

TerminalGraphics DetectTerminalGraphics(TerminalConsole& console, int terminal) {
  const char* override = std::getenv("VORLAX_TERMINAL_GRAPHICS");
  const std::optional<GraphicsKind> named = NamedGraphics(override);
  if (named == GraphicsKind::Blocks) return {};
  GraphicsAnswers answers;
  if (!named) {
    // A blank value counts as unset and is not reported.
    if (!Trimmed(override ? override : "").empty()) ReportUnknownName(override);
    const std::string bytes = console.Ask(
        kGraphicsQueries,
        [](std::string_view answered) { return ReadGraphicsAnswers(answered).complete; },
        kGraphicsAnswerLimit);
    // Parsed once more after the wait, as the check above keeps only whether the device attributes
    // came; after a timeout this still uses whatever arrived.
    answers = ReadGraphicsAnswers(bytes);
    console.GiveBackKeys(answers.keys);
  }
  // A terminal that did not say its cell size may have told the kernel its size in pixels.
  winsize size{};
  if ((answers.cellWidth <= 0 || answers.cellHeight <= 0) &&
      ioctl(terminal, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    // For example, 640 pixels over 80 columns make cells 8 wide. A kernel that reports 0 pixels
    // leaves the size at 0, still unknown to the choice below.
    answers.cellWidth = size.ws_xpixel / size.ws_col;
    answers.cellHeight = size.ws_ypixel / size.ws_row;
  }
  return ChooseTerminalGraphics(answers, override);
}
