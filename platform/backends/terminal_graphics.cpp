#include "platform/backends/terminal_graphics.h"

#include <sys/ioctl.h>

#include <charconv>
#include <cstdlib>
#include <vector>

#include "platform/backends/terminal_console.h"

namespace {

// Where a terminal that is told to draw pixels does not say its cell size.
constexpr int kAssumedCellWidth = 8, kAssumedCellHeight = 16;

// The numbers of a parameter list such as "62;4;22".
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers;
  while (!parameters.empty()) {
    const std::size_t end = std::min(parameters.find(';'), parameters.size());
    int value = 0;
    std::from_chars(parameters.data(), parameters.data() + end, value);
    numbers.push_back(value);
    parameters.remove_prefix(std::min(end + 1, parameters.size()));
  }
  return numbers;
}

// One answer at the start of the bytes, taken into answers; its length, or 0 where the bytes
// start with something else.
std::size_t TakeAnswer(std::string_view bytes, GraphicsAnswers& answers) {
  if (bytes.size() < 3 || bytes[0] != '\x1b') return 0;
  if (bytes[1] == '_') {  // an application program command: the kitty answer, up to ESC backslash
    const std::size_t end = bytes.find("\x1b\\", 2);
    if (end == std::string_view::npos) return 0;
    const std::string_view body = bytes.substr(2, end - 2);
    if (!body.starts_with("Gi=31")) return 0;
    answers.kitty = answers.kitty || body.ends_with(";OK");
    return end + 2;
  }
  if (bytes[1] != '[') return 0;
  std::size_t final = 2;  // a control sequence: parameters, then a final byte
  while (final < bytes.size() && (bytes[final] < 0x40 || bytes[final] > 0x7E)) ++final;
  if (final == bytes.size()) return 0;
  const std::string_view parameters = bytes.substr(2, final - 2);
  const std::vector<int> numbers =
      Numbers(parameters.starts_with('?') ? parameters.substr(1) : parameters);
  switch (bytes[final]) {
    case 'c':  // device attributes: the terminal's features
      if (!parameters.starts_with('?')) return 0;
      answers.complete = true;
      for (std::size_t i = 1; i < numbers.size(); ++i) {
        if (numbers[i] == 4) answers.sixel = true;
      }
      return final + 1;
    case 't':  // 6 ; height ; width: the cell size
      if (numbers.size() != 3 || numbers[0] != 6) return 0;
      answers.cellHeight = numbers[1];
      answers.cellWidth = numbers[2];
      return final + 1;
    case 'S':  // ? 1 ; status ; registers
      if (!parameters.starts_with('?') || numbers.size() != 3 || numbers[0] != 1) return 0;
      if (numbers[1] == 0) answers.colourRegisters = numbers[2];
      return final + 1;
    default:
      return 0;
  }
}

}  // namespace

GraphicsAnswers ReadGraphicsAnswers(std::string_view bytes) {
  GraphicsAnswers answers;
  while (!bytes.empty()) {
    const std::size_t taken = TakeAnswer(bytes, answers);
    if (taken == 0) {
      answers.keys.push_back(bytes.front());
      bytes.remove_prefix(1);
    } else {
      bytes.remove_prefix(taken);
    }
  }
  return answers;
}

TerminalGraphics ChooseTerminalGraphics(const GraphicsAnswers& answers, const char* override) {
  TerminalGraphics graphics;
  graphics.cellWidth = answers.cellWidth;
  graphics.cellHeight = answers.cellHeight;
  graphics.colourRegisters = answers.colourRegisters;
  const std::string_view chosen = override ? override : "";
  if (chosen == "kitty") {
    graphics.kind = GraphicsKind::Kitty;
  } else if (chosen == "sixel") {
    graphics.kind = GraphicsKind::Sixel;
  } else if (chosen == "blocks") {
    return graphics;
  } else {
    graphics.kind = answers.kitty   ? GraphicsKind::Kitty
                    : answers.sixel ? GraphicsKind::Sixel
                                    : GraphicsKind::Blocks;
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
  if (override && std::string_view(override) == "blocks") return {};
  const std::string bytes = console.Ask(
      kGraphicsQueries,
      [](std::string_view answered) { return ReadGraphicsAnswers(answered).complete; },
      kGraphicsAnswerLimit);
  GraphicsAnswers answers = ReadGraphicsAnswers(bytes);
  console.GiveBackKeys(answers.keys);
  // A terminal that did not say its cell size may have told the kernel its size in pixels.
  winsize size{};
  if ((answers.cellWidth <= 0 || answers.cellHeight <= 0) &&
      ioctl(terminal, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    answers.cellWidth = size.ws_xpixel / size.ws_col;
    answers.cellHeight = size.ws_ypixel / size.ws_row;
  }
  return ChooseTerminalGraphics(answers, override);
}
