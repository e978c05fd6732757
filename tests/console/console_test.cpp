/*
 * Drives the text console through its free functions: a test queues keys in a scripted console,
 * calls the operations, then compares their results with the cells and cursor of the shared 80 by
 * 25 screen. The screen outlives a single call, so later checks in a test build on the rows and
 * cursor left by earlier ones. An end of the program arrives as a ProgramExit exception, whose
 * code the tests catch and compare. The last test does without the fixture and raises a break
 * between two writes.
 */
#include "shell/console.h"

#include <gtest/gtest.h>

#include <string>

#include "display/graphics.h"
#include "platform/exit.h"
#include "shell/records.h"
#include "tests/support/scripted_console.h"

namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  // The member keys is already constructed when this body runs, so its address can be installed
  // here.
  ConsoleTest() {
    InstallPresenter(nullptr);
    InstallConsole(&keys);
    ResetProgramRecords();
  }
  std::string Row(int row) const { return ScreenRow(ConsoleScreen(), row); }
  // Gives -1 when the action returns normally, which no expected exit code equals; exceptions
  // other than ProgramExit pass through and fail the test.
  int EndingCode(const std::function<void()>& action) {
    try {
      action();
    } catch (const ProgramExit& exit) {
      return exit.code;
    }
    return -1;
  }
  ScriptedConsole keys;
};

TEST_F(ConsoleTest, WritingWrapsAfterColumn80AndLineEndsScrollOnRow25) {
  // The wrap happens as column 80 is filled, not when the next character comes: the cursor is on
  // row 2 before the "b" is written.
  WriteText(std::string(80, 'a'));
  EXPECT_EQ(ConsoleScreen().cursorColumn, 1);
  EXPECT_EQ(ConsoleScreen().cursorRow, 2);
  WriteText("b");
  EXPECT_EQ(Row(2), "b");

  MoveCursor(1, 25);
  WriteText("last");
  WriteLineEnd();
  EXPECT_EQ(Row(24), "last");
  EXPECT_EQ(Row(25), "");
  EXPECT_EQ(Row(1), "b");  // the old first row scrolled away
  EXPECT_EQ(ConsoleScreen().cursorRow, 25);

  // Row 25 is blank after the scroll above, so the row that moves up holds 79 blanks and the "z".
  MoveCursor(80, 25);
  WriteText("z");  // column 80 of row 25 scrolls as well
  EXPECT_EQ(Row(24), std::string(79, ' ') + "z");
  EXPECT_EQ(ConsoleScreen().cursorColumn, 1);
  EXPECT_EQ(ConsoleScreen().cursorRow, 25);
}

TEST_F(ConsoleTest, ClearScreenBlanksAndHomesTheCursor) {
  WriteText("something");
  MoveCursor(10, 10);
  ClearTextScreen();
  EXPECT_EQ(ScreenText(ConsoleScreen()), "");
  EXPECT_EQ(ConsoleScreen().cursorColumn, 1);
  EXPECT_EQ(ConsoleScreen().cursorRow, 1);
}

// A width is a minimum: 9 characters in 14 get 5 blanks, while 1234 in 3 and 1.000 in 4 are
// written whole and push the rest to the right.
TEST_F(ConsoleTest, FieldWidthsAlignToTheRight) {
  WriteField("", 6);
  WriteText("|");
  WriteField("TORUS.BMP", 14);
  WriteText("|");
  WriteNumber(7, 3);
  WriteNumber(1234, 3);
  WriteNumber(-5, 0);
  WriteText("|");
  WriteReal(1.0, 4, 3);
  WriteText("|");
  WriteReal(0.5, 6, 2);
  EXPECT_EQ(Row(1), "      |     TORUS.BMP|  71234-5|1.000|  0.50");
}

// Colours from 16 keep their low four bits and set bit 7: 26 is 16 + 10, giving 0x8A.
TEST_F(ConsoleTest, ColoursAboveFifteenBlink) {
  const struct {
    int colour;
    int attribute;
  } cases[] = {{9, 0x09}, {15, 0x0F}, {16, 0x80}, {26, 0x8A}, {31, 0x8F}};
  for (const auto& c : cases) {
    SetTextColour(c.colour);
    WriteText("x");
    EXPECT_EQ(TextColour(), c.attribute) << c.colour;
    // The cursor has moved on by one, so the cell just written is the one to its left.
    EXPECT_EQ(ConsoleScreen().At(ConsoleScreen().cursorColumn - 1, 1).attribute, c.attribute);
  }
}

TEST_F(ConsoleTest, LineInputEditsEchoesAndCuts) {
  // Backspace removes one character, Esc all of them, other control keys and extended keys are
  // ignored; the result is cut to the length asked for.
  keys.Type("abX\bc");
  keys.TypeKey(kKeyExtended + kKeyLeft);
  // The literal is split because "\x01d" would be read as one longer hexadecimal escape.
  keys.Type(
      "\x01"
      "d\r");
  EXPECT_EQ(ReadLine(12), "abcd");
  EXPECT_EQ(Row(1), "abcd");
  EXPECT_EQ(ConsoleScreen().cursorRow, 2);

  // Esc must also wipe the echo, or row 2 would still show "wrong".
  keys.Type("wrong\x1bright\r");
  EXPECT_EQ(ReadLine(12), "right");
  EXPECT_EQ(Row(2), "right");

  keys.Type("ABCDEFGHIJKLMNOP\r");
  EXPECT_EQ(ReadLine(12), "ABCDEFGHIJKL");
  keys.Type("\r");
  EXPECT_EQ(ReadLine(12), "");
}

// A text given whole is the line its printable characters type, as long as a line can be.
TEST_F(ConsoleTest, ATypedLineKeepsThePrintableCharactersAsReadLineDoes) {
  // Bytes of 0x80 and above and 0x7F count as printable; the tab and 0x01 are dropped without a
  // blank in their place.
  const struct {
    std::string text;
    std::size_t most;
    std::string line;
  } cases[] = {{"Hello", 255, "Hello"},
               {"caf\xc3\xa9 \x7f", 255, "caf\xc3\xa9 \x7f"},
               {"a\tb\x01"
                "c",
                255, "abc"},
               {std::string(300, 'x'), 255, std::string(255, 'x')},
               {"ABCDEFGHIJKLMNOP", 12, "ABCDEFGHIJKL"},
               {"", 255, ""}};
  // Characters beyond the limit must be consumed up to Enter; otherwise the 45 left from the 300
  // would start the next case's line.
  for (const auto& c : cases) {
    EXPECT_EQ(TypedLine(c.text, c.most), c.line) << c.text;
    // ReadLine makes the same line of the same keys.
    keys.Type(c.text + "\r");
    EXPECT_EQ(ReadLine(c.most), c.line) << c.text;
  }
}

TEST_F(ConsoleTest, NumbersSkipBlankLinesAndDropTheRestOfTheLine) {
  // The two blank lines are passed over, and " and more" must be gone before the first case below
  // reads its own line.
  keys.Type("\r   \r  42 and more\r");
  EXPECT_EQ(ReadWholeNumber(-32768, 32767), 42);
  // A number must end at a blank or the line end, so "12abc" gives no value rather than 12; values
  // one past either limit give none too.
  const struct {
    const char* typed;
    std::optional<long> value;
  } whole[] = {{"-5\r", -5},
               {"+7\r", 7},
               {"32767\r", 32767},
               {"32768\r", std::nullopt},
               {"-32769\r", std::nullopt},
               {"12abc\r", std::nullopt},
               {"abc\r", std::nullopt},
               {"1.5\r", std::nullopt}};
  for (const auto& c : whole) {
    keys.Type(c.typed);
    EXPECT_EQ(ReadWholeNumber(-32768, 32767), c.value) << c.typed;
  }
  const struct {
    const char* typed;
    std::optional<double> value;
  } real[] = {
      {"1.5\r", 1.5},          {"-1\r", -1.0},          {" 2e0 x\r", 2.0},        {".5\r", 0.5},
      {"abc\r", std::nullopt}, {"inf\r", std::nullopt}, {"1.5.2\r", std::nullopt}};
  for (const auto& c : real) {
    keys.Type(c.typed);
    EXPECT_EQ(ReadRealNumber(), c.value) << c.typed;
  }
}

TEST_F(ConsoleTest, ExtendedKeysGiveZeroThenTheirSecondCode) {
  keys.TypeKey(kKeyExtended + kKeyUp);
  // Codes 3 and 27 arrive as ordinary keys; the break is the separate kKeyBreak.
  keys.TypeKey(3);
  keys.TypeKey(27);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_EQ(ReadKey(), 3);
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), 27);
  EXPECT_EQ(ScreenText(ConsoleScreen()), "");  // no echo
}

TEST_F(ConsoleTest, CtrlBreakWritesCaretCAndEndsWith255) {
  WriteText("menu");
  keys.TypeKey(kKeyExtended + kKeyUp);
  keys.TypeKey(kKeyBreak);
  EXPECT_EQ(ReadKey(), 0);  // the second code of this key is pending when the break comes
  // The lambda makes several calls because the pending second code may still be delivered; the
  // test only requires that the break ends one of them.
  EXPECT_EQ(EndingCode([] {
              KeyPressed();
              ReadKey();
              ReadKey();
            }),
            255);
  EXPECT_EQ(Row(1), "menu^C");
  EXPECT_EQ(ConsoleScreen().cursorRow, 2);

  // Asking whether a key is there is enough to meet the break; no read is needed.
  keys.TypeKey(kKeyBreak);
  EXPECT_EQ(EndingCode([] { KeyPressed(); }), 255);
}

TEST_F(ConsoleTest, SoundsReachTheBackend) {
  Sound(1000, 100);
  ASSERT_EQ(keys.Sounds().size(), 1u);
  EXPECT_EQ(keys.Sounds()[0], (std::pair<int, int>{1000, 100}));
}

}  // namespace

namespace {

// A terminating signal arrives while the program writes, not while it reads a key.
class SignalledConsole : public ScriptedConsole {
 public:
  bool BreakPending() override { return signalled; }
  // Starts false so that the set-up and the first write go through undisturbed.
  bool signalled = false;
};

TEST(ConsoleBreak, ASignalEndsTheProgramAtTheNextConsoleOperation) {
  SignalledConsole keys;
  InstallPresenter(nullptr);
  InstallConsole(&keys);
  ResetConsole();
  WriteText("row");
  // From here the next operation must throw before it writes, which leaves "row^C" without any of
  // the second text.
  keys.signalled = true;
  int code = -1;
  try {
    WriteText("never written");
  } catch (const ProgramExit& exit) {
    code = exit.code;
  }
  EXPECT_EQ(code, 255);
  EXPECT_EQ(ScreenRow(ConsoleScreen(), 1), "row^C");
}

}  // namespace
