// The terminal's answers to the graphics queries: told from keys by their shapes wherever they
// are read, however late they come; and the variable that names the graphics instead.
#include "platform/backends/terminal_answers.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "platform/backends/terminal_console.h"
#include "platform/backends/terminal_graphics.h"
#include "tests/tmux/pseudo_terminal.h"

namespace {

using namespace std::chrono_literals;

TEST(TerminalAnswerShapes, AnswersAreWholeCutShortOrNoneAndKeysAreNone) {
  // Whole answers, with a key behind them that is no part of them.
  for (const std::string answer :
       {"\x1b_Gi=31;OK\x1b\\", "\x1b_Gi=31;ENOENT:none\x1b\\", "\x1b[?62;4;22c", "\x1b[?1;0;256S",
        "\x1b[?2;0;1000;1000S", "\x1b[6;20;10t"}) {
    const AnswerShape shape = MatchTerminalAnswer(answer + "q");
    EXPECT_EQ(shape.match, AnswerMatch::Whole) << answer.substr(1);
    EXPECT_EQ(shape.length, answer.size()) << answer.substr(1);
  }
  for (const std::string cut :
       {"\x1b", "\x1b[", "\x1b_", "\x1b_Gi=3", "\x1b_Gi=31;OK", "\x1b_Gi=31;OK\x1b", "\x1b[?",
        "\x1b[?62;4", "\x1b[6", "\x1b[6;20;1"}) {
    EXPECT_EQ(MatchTerminalAnswer(cut).match, AnswerMatch::Partial) << cut.substr(1);
  }
  // Keys, and what no query of ours is answered with.
  for (const std::string other :
       {"", "q", "\x1bh", "\x1b[A", "\x1b[1;5P", "\x1b[6;5~", "\x1b[6~", "\x1b[6;20t",
        "\x1b[?62;4x", "\x1b_Gi=32;OK\x1b\\", "\x1b_Gi=31;OK\x1bq", "\x1bOP"}) {
    EXPECT_EQ(MatchTerminalAnswer(other).match, AnswerMatch::None) << other;
  }
}

TEST(TerminalGraphicsAnswers, TheLargestSixelPictureIsTakenWhereTheTerminalSaysIt) {
  const struct {
    std::string bytes;
    int width, height;
    std::string keys;
  } cases[] = {
      {"\x1b[?1;0;256S\x1b[?2;0;1000;1000S\x1b[?63;4c", 1000, 1000, ""},
      {"a\x1b[?2;0;800;480Sb\x1b[?63;4c", 800, 480, "ab"},
      {"\x1b[?2;3;0;0S\x1b[?63;4c", 0, 0, ""},  // a failure: no limit known
  };
  for (const auto& c : cases) {
    const GraphicsAnswers answers = ReadGraphicsAnswers(c.bytes);
    EXPECT_TRUE(answers.complete) << c.bytes;
    EXPECT_EQ(answers.sixelWidth, c.width) << c.bytes;
    EXPECT_EQ(answers.sixelHeight, c.height) << c.bytes;
    EXPECT_EQ(answers.keys, c.keys) << c.bytes;
    const TerminalGraphics graphics = ChooseTerminalGraphics(answers, nullptr);
    EXPECT_EQ(graphics.sixelWidth, c.width);
    EXPECT_EQ(graphics.sixelHeight, c.height);
  }
}

// A terminal far away answers the queries `delay` after they came; the user types a key while it
// is slow, and two more in the answer's wake (one in the same write). The keys act, in order;
// the answer never does, and decides the graphics only where it came in time.
TEST(TerminalGraphicsDetection, AnswersThatComeLateAreDroppedAndTheKeysAroundThemStay) {
  const struct {
    const char* terminal;
    std::string answer;
    GraphicsKind kind;
  } terminals[] = {
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[6;18;9t\x1b[?62;22c", GraphicsKind::Kitty},
      {"xterm", "\x1b[?1;0;256S\x1b[?2;0;1000;1000S\x1b[6;20;10t\x1b[?63;1;2;4;6;9;15;22c",
       GraphicsKind::Sixel},
  };
  for (const auto& t : terminals) {
    for (const auto delay : {300ms, 600ms, 2000ms}) {
      SCOPED_TRACE(std::string(t.terminal) + " answering after " + std::to_string(delay.count()) +
                   " ms");
      bool ready = false;
      TerminalGraphics graphics;
      std::vector<int> keys;
      {
        std::atomic<bool> asked = false;
        PseudoTerminal tty([&](const std::string& written) {
          if (written.find("\x1b[c") != std::string::npos) asked = true;
          return std::string();
        });
        ready = tty.Ready();
        if (ready) {
          std::thread slowTerminal([&] {
            for (int wait = 0; !asked && wait < 500; ++wait) std::this_thread::sleep_for(10ms);
            const auto start = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(100ms);
            tty.Type("a");
            std::this_thread::sleep_until(start + delay);
            tty.Type(t.answer + "b");
            std::this_thread::sleep_for(100ms);
            tty.Type("c");
          });
          {
            TerminalConsole console;
            graphics = DetectTerminalGraphics(console, STDOUT_FILENO);
            TextScreen screen;
            for (int key; keys.size() < 3 && (key = console.WaitKey(screen, 3000)) != kKeyNone;) {
              keys.push_back(key);
            }
          }
          slowTerminal.join();
        }
      }
      if (!ready) GTEST_SKIP() << "no pseudo-terminal here";
      EXPECT_EQ(keys, (std::vector<int>{'a', 'b', 'c'}));
      EXPECT_EQ(graphics.kind, delay < kGraphicsAnswerLimit ? t.kind : GraphicsKind::Blocks);
    }
  }
}

// Standard error while the terminal is asked, read back.
class StandardErrorToFile {
 public:
  StandardErrorToFile() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    file_ = std::tmpfile();
    dup2(fileno(file_), STDERR_FILENO);
  }
  ~StandardErrorToFile() {
    Restore();
    std::fclose(file_);
  }
  StandardErrorToFile(const StandardErrorToFile&) = delete;
  StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;
  std::string Text() {
    Restore();
    std::string text;
    std::rewind(file_);
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  std::FILE* file_ = nullptr;
};

// The graphics named by the variable, in any case and with blanks around, are used without a
// query; a name it does not know is said once on standard error, and the terminal is asked.
TEST(TerminalGraphicsDetection, TheVariableNamesTheGraphicsAndAnUnknownNameIsSaidOnce) {
  const struct {
    const char* value;
    bool asked;
    GraphicsKind kind;
  } cases[] = {
      {"sixel", false, GraphicsKind::Sixel},   {"SIXEL", false, GraphicsKind::Sixel},
      {" sixel", false, GraphicsKind::Sixel},  {"Kitty\t", false, GraphicsKind::Kitty},
      {"blocks", false, GraphicsKind::Blocks}, {"", true, GraphicsKind::Kitty},
      {"bogus", true, GraphicsKind::Kitty},    {"six el", true, GraphicsKind::Kitty},
  };
  StandardErrorToFile errors;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    bool ready = false, asked = false;
    TerminalGraphics graphics;
    setenv("VORLAX_TERMINAL_GRAPHICS", c.value, 1);
    {
      PseudoTerminal tty([&](const std::string& written) {
        if (written.find("\x1b[c") == std::string::npos) return std::string();
        asked = true;
        return std::string("\x1b_Gi=31;OK\x1b\\\x1b[6;20;10t\x1b[?62;22c");
      });
      ready = tty.Ready();
      if (ready) {
        TerminalConsole console;
        graphics = DetectTerminalGraphics(console, STDOUT_FILENO);
      }
    }
    unsetenv("VORLAX_TERMINAL_GRAPHICS");
    if (!ready) GTEST_SKIP() << "no pseudo-terminal here";
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(graphics.kind, c.kind);
    // Not asked, the pseudo-terminal tells no pixels: cells of the size most terminals have.
    if (!c.asked && c.kind != GraphicsKind::Blocks) {
      EXPECT_EQ(graphics.cellWidth, 8);
    }
  }
  const std::string said = errors.Text();
  EXPECT_EQ(said,
            "VORLAX_TERMINAL_GRAPHICS=bogus is not known (kitty, sixel or blocks): the "
            "terminal is asked\n");
}

}  // namespace
