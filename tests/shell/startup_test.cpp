/*
 * Checks what the program does before its first menu and how it quits: the messages for missing
 * driver files, the lookup of the default files, and the repeat scale taken from the default
 * pattern's width. Each test lays out the folder, runs the program on a few keys, then reads the
 * settings, the exit and the screens recorded at the key waits. Each start-up message takes one
 * key, so a script needs a key per missing driver before those meant for the menu.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kNeed256 =
    "VORLAX requires the file SVGA256.BGI to operate in 256 color mode";
constexpr const char* kNeed16 = "VORLAX requires the file SVGA16.BGI to operate in 16 color mode";

class StartUpTest : public ShellTest {};

TEST_F(StartUpTest, EachMissingDriverFileIsToldWithItsOwnKeyWait) {
  // One missing driver is enough for NeedDrv, even when the other is there. With both missing, the
  // message for SVGA256.BGI comes first.
  const struct {
    const char* name;
    bool svga256;
    bool svga16;
    std::vector<std::string> messages;
    const char* screenMode;
  } cases[] = {
      {"both present", true, true, {}, "SVGA256"},
      {"SVGA16 missing", true, false, {kNeed16}, "NeedDrv"},
      {"SVGA256 missing", false, true, {kNeed256}, "NeedDrv"},
      {"both missing", false, false, {kNeed256, kNeed16}, "NeedDrv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // PlaceDriverFiles only adds files, so those of the case before must go first. Removing a file
    // that is not there is no error.
    fs::remove("SVGA256.BGI");
    fs::remove("SVGA16.BGI");
    PlaceDriverFiles(c.svga256, c.svga16);
    waits.clear();
    // The up arrow dismisses a message: its second code, the code of "H", must not reach the menu.
    for (std::size_t i = 0; i < c.messages.size(); ++i) TypeExtended(kKeyUp);
    console.Type("q");

    const ProgramExit exit = RunQueued();

    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(console.KeysLeft(), 0u);
    // One wait for each message and one for the menu: three when both drivers are missing.
    ASSERT_EQ(waits.size(), c.messages.size() + 1);
    std::string shown;
    for (std::size_t i = 0; i < c.messages.size(); ++i) {
      // The messages are the first output, written from the top without a cleared screen.
      shown += (i ? "\n" : "") + c.messages[i];
      EXPECT_EQ(ScreenAtWait(i), shown);
      EXPECT_EQ(waits[i].At(1, static_cast<int>(i) + 1).attribute, 15);
    }
    EXPECT_EQ(RowAtWait(c.messages.size(), 18),
              Columns("CURRENT SETTINGS", std::string("Screen Mode: ") + c.screenMode));
  }
}

TEST_F(StartUpTest, DefaultsWhenEveryFileIsPresent) {
  PlaceDriverFiles();
  // These three are the names start-up looks for. HIDDEN.BMP is not written, yet the menu shows it
  // without a flag.
  WritePicture("TORUS.BMP", 8);
  WritePicture("PT1.BMP", 64);
  WriteTextFile("VOR1.MAP", "0 0 0\r\n");

  EXPECT_EQ(Run("q").code, 0);

  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(RowAtWait(0, 18), Columns("CURRENT SETTINGS", "Screen Mode: SVGA256"));
  EXPECT_EQ(RowAtWait(0, 19), Columns("Input: TORUS.BMP", "Z-Scale Multiplier: 1.000"));
  EXPECT_EQ(RowAtWait(0, 20), Columns("Pattern: PT1.BMP", "Repeat Scale: 64"));
  EXPECT_EQ(RowAtWait(0, 21), Columns("Output: HIDDEN.BMP", "Symmetry/Algo: SYMM"));
  EXPECT_EQ(RowAtWait(0, 22), Columns("Color Map: VOR1.MAP", "View Style: NORMAL"));
  // The width comes from the biWidth of PT1.BMP, and the repeat scale of 64 in the menu follows
  // from it.
  EXPECT_EQ(CurrentSettings.PatternWidth, 64);
  EXPECT_EQ(CurrentSettings.VideoMode, 0);
  EXPECT_FALSE(CurrentSettings.OutputMade);
  EXPECT_FALSE(CurrentSettings.StopRequested);
  EXPECT_EQ(PatternHeaders.info.biWidth, 64);
}

TEST_F(StartUpTest, AnEmptyFolderGivesTwoMessagesAndNoFiles) {
  // The x and the y each dismiss a message, and the q reaches the menu at the third wait.
  EXPECT_EQ(Run("xyq").code, 0);

  ASSERT_EQ(waits.size(), 3u);
  EXPECT_EQ(ScreenAtWait(1), std::string(kNeed256) + "\n" + kNeed16);
  EXPECT_EQ(RowAtWait(2, 18), Columns("CURRENT SETTINGS", "Screen Mode: NeedDrv"));
  EXPECT_EQ(RowAtWait(2, 19),
            Columns(std::string("Input: NUL") + kNeedFlag, "Z-Scale Multiplier: 1.000"));
  EXPECT_EQ(RowAtWait(2, 20), Columns(std::string("Pattern: NUL") + kNeedFlag, "Repeat Scale: 0"));
  EXPECT_EQ(RowAtWait(2, 21), Columns("Output: HIDDEN.BMP", "Symmetry/Algo: SYMM"));
  EXPECT_EQ(RowAtWait(2, 22),
            Columns(std::string("Color Map: NUL") + kNeedFlag, "View Style: NORMAL"));
  EXPECT_EQ(CurrentSettings.PatternWidth, 0);
}

TEST_F(StartUpTest, DefaultNamesAreLookedUpWithoutRegardToCase) {
  PlaceDriverFiles();
  WritePicture("torus.bmp", 8);
  WritePicture("Pt1.Bmp", 50);
  WriteTextFile("vor1.map", "1 2 3\n");

  EXPECT_EQ(Run("q").code, 0);

  // The settings hold the names as the folder spells them, not as start-up asks for them.
  EXPECT_EQ(CurrentSettings.InputName.str(), "torus.bmp");
  EXPECT_EQ(CurrentSettings.PatternName.str(), "Pt1.Bmp");
  EXPECT_EQ(CurrentSettings.ColorMapName.str(), "vor1.map");
  EXPECT_EQ(CurrentSettings.RepeatScale, 50);
}

// A biWidth that no repeat scale can hold drops the pattern; at start there is no menu to refuse
// to, so the menu's "NUL" flag tells it.
TEST_F(StartUpTest, ADefaultPatternWiderThanARepeatScaleCanHoldBecomesNul) {
  // The first two lie one step outside the range. Cut to 16 bits they would pass as -32768 and
  // 32767, and 1 << 30 as 0, so the check must see the full 32-bit width.
  for (const std::int32_t width : {32768, -32769, 1 << 30}) {
    SCOPED_TRACE(width);
    PlaceDriverFiles();
    WritePatternHeaders("PT1.BMP", width);
    // The records pile up over the runs, and the checks below expect the single wait of this one.
    waits.clear();

    EXPECT_EQ(Run("q").code, 0);

    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(CurrentSettings.PatternName.str(), "NUL");
    EXPECT_EQ(CurrentSettings.PatternWidth, 0);
    EXPECT_EQ(CurrentSettings.RepeatScale, 0);
    EXPECT_EQ(RowAtWait(0, 20),
              Columns(std::string("Pattern: NUL") + kNeedFlag, "Repeat Scale: 0"));
  }
}

TEST_F(StartUpTest, PatternWidthsAtTheEndsOfTheRangeAreKept) {
  // Both limits belong to the range. A width of 0 keeps its file name, so a repeat scale of 0
  // alone does not mean that the pattern is missing.
  for (const std::int32_t width : {32767, -32768, 0}) {
    SCOPED_TRACE(width);
    PlaceDriverFiles();
    WritePatternHeaders("PT1.BMP", width);

    EXPECT_EQ(Run("q").code, 0);

    EXPECT_EQ(CurrentSettings.PatternName.str(), "PT1.BMP");
    EXPECT_EQ(CurrentSettings.PatternWidth, width);
    EXPECT_EQ(CurrentSettings.RepeatScale, width);
  }
}

TEST_F(StartUpTest, ADefaultPatternShorterThanItsHeadersIsARunTimeError) {
  PlaceDriverFiles();
  // The two BMP headers take 14 + 40 = 54 bytes, so this file is one byte short.
  // WritePatternHeaders writes just the headers, and that is enough.
  WriteFileBytes("PT1.BMP", std::vector<std::uint8_t>(53, 0));

  // No keys are queued, because the run ends while start-up reads the pattern, before the menu
  // asks for one.
  const ProgramExit exit = Run("");

  EXPECT_EQ(exit.code, 100);
  EXPECT_NE(exit.message.find("PT1.BMP"), std::string::npos) << exit.message;
}

TEST_F(StartUpTest, QKeyEscAndCtrlCQuitWithExitCodeZero) {
  PlaceDriverFiles();
  for (const char* key : {"q", "Q", "\x1b", "\x03"}) {
    // Esc and Ctrl-C have no printable form, so the trace shows the key's code.
    SCOPED_TRACE(static_cast<int>(key[0]));

    const ProgramExit exit = Run(key);

    // Ctrl-C typed as a plain character quits like q, with code 0 and no message.
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(exit.message, "");
    EXPECT_EQ(console.KeysLeft(), 0u);
    // The menu left the cursor on row 25; the last words' line end scrolled the screen up by one.
    EXPECT_EQ(Row(23), "See the file VORLAX.DOC for more information");
    EXPECT_EQ(Row(24), "Back in the System...");
    EXPECT_EQ(Row(25), "");
  }
}

}  // namespace
