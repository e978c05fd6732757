#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "display/graphics.h"
#include "tests/shell/shell_fixture.h"

namespace {

class MainMenuTest : public ShellTest {};

const std::vector<std::string> kMenuRows3To17 = {
    std::string(76, '-'),
    "**(H)ide Input with Current Pattern/Display on Screen/Create Hidden Output**",
    "",
    "FILE OPTIONS                             HIDDEN EFFECT OPTIONS",
    "(C)hange File Settings                   (Z)-Scale Multiplier",
    "(D)isplay File on Screen                 (R)epeat Scale",
    "(I)nfo about File                        (S)ymmetry/Algorithm",
    "(G)enerate Standard Files                (V)iew Style",
    "(Q)uit Program                           Screen (M)ode",
    "",
    "   *When an Image has finished being generated (at the beep)*",
    "    (0..8) For Randomized Palette-# indicates degree of randomness",
    "    (M) For Color Map Palette     (O) For Original File Palette",
    "    (P) Palette Map Display--(U)p (D)own (Q)uit",
    "",
};

const std::vector<std::string> kSelectFileKind = {
    "Select a file:", "--------------", "(I)nput", "(P)attern", "(O)utput", "(C)olor Map",
};

TEST_F(MainMenuTest, TheMenuIsDrawnRowByRow) {
  PlaceDriverFiles();
  ASSERT_EQ(Run("q").code, 0);
  ASSERT_EQ(waits.size(), 1u);
  const TextScreen& menu = waits[0];

  EXPECT_EQ(ScreenRow(menu, 1).rfind("VORLAX v2.1", 0), 0u) << ScreenRow(menu, 1);
  EXPECT_NE(ScreenRow(menu, 2), "");
  for (std::size_t i = 0; i < kMenuRows3To17.size(); ++i) {
    EXPECT_EQ(ScreenRow(menu, static_cast<int>(i) + 3), kMenuRows3To17[i]) << "row " << i + 3;
  }
  EXPECT_EQ(ScreenRow(menu, 18), Columns("CURRENT SETTINGS", "Screen Mode: SVGA256"));
  const std::string freeSpace = ScreenRow(menu, 23);
  EXPECT_EQ(freeSpace.rfind("Free Disk Space: ", 0), 0u) << freeSpace;
  EXPECT_TRUE(freeSpace.ends_with("Bytes -- You may need more space") ||
              freeSpace.ends_with("Bytes -- Sufficient for creating up to 1024x768 images"))
      << freeSpace;
  EXPECT_EQ(ScreenRow(menu, 24), "See the file VORLAX.DOC for more information");
  EXPECT_EQ(ScreenRow(menu, 25), "");
  // The key is read with the cursor at the start of row 25.
  EXPECT_EQ(menu.cursorColumn, 1);
  EXPECT_EQ(menu.cursorRow, 25);
}

TEST_F(MainMenuTest, TitleHighlightsAndValuesHaveTheirColours) {
  PlaceDriverFiles();
  ASSERT_EQ(Run("q").code, 0);
  ASSERT_EQ(waits.size(), 1u);
  const TextScreen& menu = waits[0];
  const auto colour = [&](int column, int row) { return menu.At(column, row).attribute; };

  EXPECT_EQ(colour(1, 1), 9);  // title block
  EXPECT_EQ(colour(1, 2), 9);
  EXPECT_EQ(colour(1, 3), 15);  // the rule below it is white again
  EXPECT_EQ(colour(3, 4), 15);  // "**("
  EXPECT_EQ(colour(4, 4), 11);  // the H
  EXPECT_EQ(colour(5, 4), 15);  // ")ide ..."
  EXPECT_EQ(colour(1, 7), 15);

  EXPECT_EQ(colour(42, 18), 15);  // "Screen Mode: "
  EXPECT_EQ(colour(55, 18), 14);  // "SVGA256"
  EXPECT_EQ(colour(61, 18), 14);
  EXPECT_EQ(colour(1, 19), 15);   // "Input: "
  EXPECT_EQ(colour(8, 19), 14);   // "NUL"
  EXPECT_EQ(colour(11, 19), 14);  // "-->Need to Generate/Change"
  EXPECT_EQ(colour(36, 19), 14);
  EXPECT_EQ(colour(42, 19), 15);  // "Z-Scale Multiplier: "
  EXPECT_EQ(colour(62, 19), 14);  // Z-scale "1.000"
  EXPECT_EQ(colour(66, 19), 14);
  EXPECT_EQ(colour(9, 21), 14);   // "HIDDEN.BMP"
  EXPECT_EQ(colour(18, 23), 14);  // the free KBytes
}

TEST_F(MainMenuTest, FreeSpaceVerdictTurnsAt800KBytes) {
  const struct {
    std::optional<std::uint64_t> bytes;
    const char* row;
    int verdictColour;
  } cases[] = {
      {799 * 1024 + 1023, "Free Disk Space: 799 KBytes -- You may need more space", 14},
      {800 * 1024, "Free Disk Space: 800 KBytes -- Sufficient for creating up to 1024x768 images",
       15},
      {std::nullopt, "Free Disk Space: 0 KBytes -- You may need more space", 14},
      {999999ull * 1024,
       "Free Disk Space: 999999 KBytes -- Sufficient for creating up to 1024x768 images", 15},
      // Larger amounts would not fit the row: the unit grows instead.
      {1000000ull * 1024,
       "Free Disk Space: 976 MBytes -- Sufficient for creating up to 1024x768 images", 15},
      {std::uint64_t{5} << 40,
       "Free Disk Space: 5120 GBytes -- Sufficient for creating up to 1024x768 images", 15},
      {~std::uint64_t{0},
       "Free Disk Space: 16383 PBytes -- Sufficient for creating up to 1024x768 images", 15},
  };
  InstallConsole(&console);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ResetConsole();
    WriteFreeSpaceLine(c.bytes);
    const TextScreen& screen = ConsoleScreen();
    EXPECT_EQ(ScreenRow(screen, 1), c.row);
    EXPECT_EQ(screen.At(1, 1).attribute, 15);
    EXPECT_EQ(screen.At(18, 1).attribute, 14);
    const int verdict = static_cast<int>(std::string_view(c.row).find("--")) + 1;
    EXPECT_EQ(screen.At(verdict - 1, 1).attribute, 15);  // the blank after "KBytes"
    EXPECT_EQ(screen.At(verdict, 1).attribute, c.verdictColour);
    EXPECT_EQ(screen.cursorRow, 2);
  }
}

// Every second code here is the code of a menu letter: Q, H, M, D, R, S, P, K.
TEST_F(MainMenuTest, ExtendedKeysAreDroppedWhole) {
  PlaceDriverFiles();
  for (int second :
       {kKeyPageDown, kKeyUp, kKeyRight, kKeyF1 + 9, kKeyInsert, kKeyDelete, kKeyDown, kKeyLeft}) {
    TypeExtended(second);
  }
  console.Type("q");

  EXPECT_EQ(RunQueued().code, 0);

  EXPECT_EQ(console.KeysLeft(), 0u);
  ASSERT_EQ(waits.size(), 9u);  // nine turns of the menu, nothing else
  for (const TextScreen& screen : waits) {
    EXPECT_EQ(ScreenRow(screen, 24), "See the file VORLAX.DOC for more information");
  }
  EXPECT_EQ(CurrentSettings.ScreenMode.str(), "SVGA256");
}

TEST_F(MainMenuTest, KeysWithoutACommandOnlyRedrawTheMenu) {
  PlaceDriverFiles();
  EXPECT_EQ(Run("x9 \r-q").code, 0);
  ASSERT_EQ(waits.size(), 6u);
  for (int row = 1; row <= 25; ++row) {
    if (row == 23) continue;  // the free space may change meanwhile
    EXPECT_EQ(ScreenRow(waits[5], row), ScreenRow(waits[0], row)) << "row " << row;
  }
}

TEST_F(MainMenuTest, FileCommandsWriteTheirHeadingAboveTheFileKindMenu) {
  PlaceDriverFiles();
  const struct {
    const char* key;
    const char* heading;
  } cases[] = {
      {"c", "Change File Setting:"},
      {"D", "Display File On-Screen:"},
      {"i", "Information about File:"},
      {"G", "Generate Standard Files:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    console.Type(c.key);
    console.TypeKey(kKeyBreak);  // ends the run at the sub-menu's key wait, as Ctrl-Break does

    EXPECT_EQ(RunQueued().code, 255);

    EXPECT_EQ(Row(1), c.heading);
    EXPECT_EQ(Row(2), "");
    for (std::size_t i = 0; i < kSelectFileKind.size(); ++i) {
      EXPECT_EQ(Row(static_cast<int>(i) + 3), kSelectFileKind[i]);
    }
    EXPECT_EQ(Row(9), "^C");
  }
}

TEST_F(MainMenuTest, SelectFileKindTakesOnlyIPOC) {
  PlaceDriverFiles();
  console.Type("c\x1bx\x03 q");
  TypeExtended(kKeyDown);  // second code "P"
  TypeExtended(kKeyUp);
  console.Type("o");
  console.Type("MINE.BMP\r");
  console.Type("q");

  EXPECT_EQ(RunQueued().code, 0);

  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(CurrentSettings.OutputName.str(), "MINE.BMP");
  EXPECT_EQ(CurrentSettings.PatternName.str(), "NUL");
  // menu, seven ignored keys and the choice in the sub-menu, the name's nine keys, menu
  EXPECT_EQ(waits.size(), 1u + 8u + 9u + 1u);
}

TEST_F(MainMenuTest, TheOutputCannotBeShownOrReportedBeforeItIsMade) {
  PlaceDriverFiles();
  for (const char* keys : {"do", "Io"}) {
    SCOPED_TRACE(keys);
    waits.clear();
    console.Type(keys);
    TypeExtended(kKeyUp);  // dismisses the message; its "H" must not start the hide operation
    console.Type("q");

    EXPECT_EQ(RunQueued().code, 0);

    EXPECT_EQ(console.KeysLeft(), 0u);
    ASSERT_EQ(waits.size(), 4u);
    EXPECT_EQ(ScreenAtWait(2),
              "Hidden Output File Has Not Been Created Yet!!\n"
              "If you wish to view an already made Hidden.BMP\n"
              "Use the (C)hange (I)nput file command");
    EXPECT_EQ(RowAtWait(3, 24), "See the file VORLAX.DOC for more information");
  }
}

TEST_F(MainMenuTest, InfoReportsTheFileOfEachSetting) {
  PlaceDriverFiles();
  WritePicture("TORUS.BMP", 8, 4);
  WritePicture("PT1.BMP", 64);
  WritePicture("HIDDEN.BMP", 16, 3);
  const struct {
    const char* kind;
    const char* line1;
  } cases[] = {
      {"i", "Information about File: TORUS.BMP 8x4x256"},
      {"p", "Information about File: PT1.BMP 64x2x256"},
      {"o", "Information about File: HIDDEN.BMP 16x3x256"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    waits.clear();
    console.OnWait([this] {
      waits.push_back(ConsoleScreen());
      CurrentSettings.OutputMade = true;  // as after a finished picture
    });
    console.Type("i");
    console.Type(c.kind);
    console.Type(std::string(40, '\x1b'));  // through the report's key waits, then quit

    RunQueued();

    ASSERT_GE(waits.size(), 3u);
    EXPECT_EQ(RowAtWait(2, 1), c.line1);
    console = ScriptedConsole{};
  }
}

// In DiskVid the display is a sketch of digits on the text screen, which stays in view at the key
// waits that follow it: the digits tell which file was shown.
TEST_F(MainMenuTest, DisplayShowsTheFileOfEachSetting) {
  PlaceDriverFiles();
  WriteBmp("TORUS.BMP", UniformRows8(8, 2, std::vector<std::uint8_t>(8, 3)));
  WriteBmp("PT1.BMP", UniformRows8(8, 2, std::vector<std::uint8_t>(8, 5)));
  WriteBmp("HIDDEN.BMP", UniformRows8(8, 2, std::vector<std::uint8_t>(8, 7)));
  const struct {
    const char* kind;
    char digit;
  } cases[] = {{"i", '3'}, {"p", '5'}, {"o", '7'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    waits.clear();
    console.OnWait([this] {
      waits.push_back(ConsoleScreen());
      CurrentSettings.OutputMade = true;  // as after a finished picture
    });
    // Enough keys to leave the display whatever it waits for; the rest do nothing in the menu.
    console.Type(std::string("mdd") + c.kind + "xxxxq");

    EXPECT_EQ(RunQueued().code, 0);

    bool shown = false;
    for (const TextScreen& screen : waits)
      shown |= ScreenRow(screen, 1) == std::string(80, c.digit);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(GraphicsScreenOpen());
  }
}

// Without a screen to show on, a display says why and the menu comes back: the palette keys must
// never wait unseen behind the text of the sub-menu or of the video mode menu.
TEST_F(MainMenuTest, DisplaysWithoutAScreenAreRefusedWithTheirReason) {
  WritePicture("TORUS.BMP", 8, 4);
  const std::string noDriver =
      "No graphics driver (a .BGI file was missing at start): choose Screen (M)ode";
  const std::string noScreen = "The graphics screen could not be opened: is SVGA256.BGI here?";
  const struct {
    const char* name;
    bool svga16AtStart;
    const char* keys;  // up to the refusal; the start-up message of a missing driver takes one
    std::string reason;
  } cases[] = {
      {"input, NeedDrv", false, "xdi", noDriver},
      {"colour map, NeedDrv", false, "xdc", noDriver},
      // The files placed here are no drivers, so the device opens no screen with them.
      {"input, screen not opened", true, "di0", noScreen},
      {"colour map, screen not opened", true, "dc0", noScreen},
      {"colour map, DiskVid", true, "mddc",
       "The colour map grid needs the graphics screen: choose SVGA256 or SVGA16 with (M)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlaceDriverFiles(true, c.svga16AtStart);
    if (!c.svga16AtStart) std::filesystem::remove("SVGA16.BGI");
    console = ScriptedConsole{};
    waits.clear();
    // x leaves the refusal and q the program, each typed at a wait: a display takes the keys
    // waiting between its rows.
    std::string later = "xq";
    console.OnWait([this, &later] {
      waits.push_back(ConsoleScreen());
      if (console.KeysLeft() == 0 && !later.empty()) {
        console.Type(later.substr(0, 1));
        later.erase(0, 1);
      }
    });
    console.Type(c.keys);

    EXPECT_EQ(RunQueued().code, 0);

    EXPECT_EQ(console.KeysLeft(), 0u);
    ASSERT_GE(waits.size(), 2u);
    EXPECT_EQ(RowAtWait(waits.size() - 2, 1), c.reason);
    EXPECT_EQ(RowAtWait(waits.size() - 1, 24), "See the file VORLAX.DOC for more information");
    EXPECT_FALSE(GraphicsScreenOpen());
  }
}

TEST_F(MainMenuTest, ARefusedCommandIsReportedAndTheMenuComesBack) {
  PlaceDriverFiles();
  WritePicture("PT1.BMP", 64);
  WritePatternHeaders("WIDE.BMP", 40000);
  console.Type("cpWIDE.BMP\rxq");

  EXPECT_EQ(RunQueued().code, 0);

  EXPECT_EQ(console.KeysLeft(), 0u);
  ASSERT_GE(waits.size(), 2u);
  const std::size_t refusal = waits.size() - 2;
  EXPECT_EQ(RowAtWait(refusal, 1), "Pattern WIDE.BMP: width 40000 lies outside -32768..32767");
  EXPECT_EQ(RowAtWait(refusal + 1, 20),
            Columns(std::string("Pattern: NUL") + kNeedFlag, "Repeat Scale: 64"));
  EXPECT_EQ(CurrentSettings.PatternWidth, 64);
}

}  // namespace
