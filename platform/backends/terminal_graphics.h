#pragma once
// Which pixel graphics a terminal shows, found out from its answers to the standard queries: the
// kitty graphics protocol, sixel, or neither (the picture is then drawn in half blocks). The
// environment variable VORLAX_TERMINAL_GRAPHICS=kitty|sixel|blocks (in any case, blanks around
// it left out) decides instead, and the terminal is not asked.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class TerminalConsole;

enum class GraphicsKind { Blocks, Sixel, Kitty };

struct TerminalGraphics {
  GraphicsKind kind = GraphicsKind::Blocks;
  int cellWidth = 0, cellHeight = 0;  // a character cell in pixels; 0 where unknown
  int colourRegisters = 0;            // sixel colours at once; 0 where the terminal did not say
  // The largest sixel picture the terminal shows now; 0 where it did not say.
  int sixelWidth = 0, sixelHeight = 0;
};

// Asked at once, the device attributes last: every terminal answers those, so their answer ends
// the wait for the others. xterm answers XTSMGRAPHICS only with all three numbers.
inline constexpr std::string_view kGraphicsQueries =
    "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"  // kitty: a one-pixel image, only checked
    "\x1b[?1;1;0S"                                // sixel colour registers (XTSMGRAPHICS)
    "\x1b[?2;1;0S"                                // the largest sixel picture now (likewise)
    "\x1b[16t"                                    // the cell size in pixels
    "\x1b[c";                                     // primary device attributes: 4 is sixel
// How long a terminal may take to answer; one that says nothing in time shows half blocks. An
// answer that comes later is dropped where the console reads keys.
inline constexpr auto kGraphicsAnswerLimit = std::chrono::milliseconds(400);

// What the answers said, and every other byte that came meanwhile: keys the user typed.
struct GraphicsAnswers {
  bool complete = false;  // the device attributes came
  bool kitty = false, sixel = false;
  int cellWidth = 0, cellHeight = 0, colourRegisters = 0;
  int sixelWidth = 0, sixelHeight = 0;
  std::string keys;
};
GraphicsAnswers ReadGraphicsAnswers(std::string_view bytes);

// The graphics a value of VORLAX_TERMINAL_GRAPHICS names; none for nullptr, a blank value or an
// unknown one.
std::optional<GraphicsKind> NamedGraphics(const char* value);

// The graphics to use from the answers and the override (VORLAX_TERMINAL_GRAPHICS, or nullptr);
// kitty where the terminal has both. Without a cell size no picture can be placed in pixels.
TerminalGraphics ChooseTerminalGraphics(const GraphicsAnswers& answers, const char* override);

// Asks the terminal of the console (written to and read from its standard input and output);
// keys typed meanwhile stay the console's. `terminal` is where the terminal's size is asked. An
// unknown VORLAX_TERMINAL_GRAPHICS is reported on standard error, once, and the terminal asked.
TerminalGraphics DetectTerminalGraphics(TerminalConsole& console, int terminal);
