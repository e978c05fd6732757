/*
 * Tests the dialogs that choose a screen mode and a video mode, and the opening of the graphics
 * screen that follows from them. A test puts a picture size in the shared InputHeaders and a
 * driver name in CurrentSettings, queues the answering key, then checks the returned mode, the
 * stored setting and the text on the screen. The menus take the picture's size from those headers,
 * so no bitmap file is needed. Keys must be queued before the call that reads them, and an opened
 * graphics screen is closed before the next one is started.
 */
#include "display/modes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "platform/backends/headless_presenter.h"
#include "shell/console.h"
#include "shell/settings.h"
#include "tests/display/display_fixture.h"
#include "tests/support/scripted_console.h"
#include "tests/support/whole_program.h"

namespace {

class ModesTest : public DisplayFixture<> {
 protected:
  // Sets just the three header fields; the rest of InputHeaders stays as the fixture left it. The
  // default of 8 bits is a 256-colour picture.
  static void Picture(int width, int height, int bitCount = 8) {
    InputHeaders.info.biWidth = width;
    InputHeaders.info.biHeight = height;
    InputHeaders.info.biBitCount = static_cast<std::uint16_t>(bitCount);
  }
  std::string Screen() const { return ScreenText(ConsoleScreen()); }
  std::string Row(int row) const { return ScreenRow(ConsoleScreen(), row); }
  // On a screen without a line end rfind gives npos, and npos + 1 is 0, so the whole text is
  // returned.
  std::string LastRow() const {
    const std::string screen = Screen();
    return screen.substr(screen.rfind('\n') + 1);
  }

  HeadlessPresenter presenter;
};

TEST_F(ModesTest, ScreenModeKeysAndTheirDefault) {
  struct Case {
    const char* keys;
    const char* mode;
  };
  // The digit 3, a letter without a meaning, Enter and Esc all fall back to SVGA256.
  for (const Case& c : {Case{"1", "SVGA16"}, Case{"2", "SVGA256"}, Case{"d", "DiskVid"},
                        Case{"D", "DiskVid"}, Case{"3", "SVGA256"}, Case{"x", "SVGA256"},
                        Case{"\r", "SVGA256"}, Case{"\x1b", "SVGA256"}}) {
    // Set anew for each key, so that an expected SVGA256 comes from this dialog and not from the
    // case before.
    CurrentSettings.ScreenMode = kScreenNeedDrv;
    console.Type(c.keys);
    AskScreenMode();
    EXPECT_EQ(CurrentSettings.ScreenMode.str(), c.mode) << "keys " << c.keys;
  }
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(ModesTest, ScreenModeDialogText) {
  // The dialog shows the mode in force before the choice, hence NeedDrv in the text although the
  // key selects SVGA16.
  CurrentSettings.ScreenMode = kScreenNeedDrv;
  console.Type("1");
  AskScreenMode();
  EXPECT_EQ(Screen(),
            "These drivers \"should\" run EGA/VGA/SVGA/VESA capable video devices\n"
            "If SVGA is not working, try turning on the VESA standard\n"
            "Do not try to exceed the color-resolution limits of your device\n"
            "\n"
            "Current Screen Mode: NeedDrv\n"
            "\n"
            "(1) SVGA16    Graphics\n"
            "(2) SVGA256   Graphics\n"
            "(D)isk Video  Text Mode\n"
            "\n"
            "Select Screen Mode (Default is SVGA256):");
  // The prompt ends with a blank and no line end.
  EXPECT_EQ(ConsoleScreen().cursorRow, 11);
  // The prompt's 40 characters and its blank fill columns 1 to 41; the screen text drops that
  // trailing blank, so only the cursor shows it.
  EXPECT_EQ(ConsoleScreen().cursorColumn, 42);
}

TEST_F(ModesTest, ExtendedKeyGivesTheDefaultAndLeavesNoSecondCodeBehind) {
  // Starting from DiskVid shows that the default is SVGA256 itself and not the mode already set.
  CurrentSettings.ScreenMode = kScreenDiskVid;
  console.TypeKey(kKeyExtended + kKeyLeft);  // second code 75, a 'K' for whoever reads next
  AskScreenMode();
  EXPECT_EQ(CurrentSettings.ScreenMode.str(), "SVGA256");
  console.Type("z");
  EXPECT_EQ(ReadKey(), 'z');
}

TEST_F(ModesTest, ProposalIsTheSmallestModeThatHoldsThePicture) {
  struct Case {
    bool sixteen;
    int width, height;
    int proposal;
  };
  // Mode numbers do not follow size in the 256-colour list: 321x200 gets mode 5, 640x350, while
  // 600x360 is too high for that and gets mode 1, 640x400. A picture that no mode holds, such as
  // 2000x100 or 100x1025, falls back to mode 0.
  const Case cases[] = {
      {false, 640, 480, 2},   {false, 640, 481, 3},  {false, 641, 400, 3},  {false, 600, 360, 1},
      {false, 321, 200, 5},   {false, 320, 200, 0},  {false, 2000, 100, 0}, {false, 100, 1025, 0},
      {false, 1280, 1024, 6}, {false, 1024, 768, 4}, {false, 0, 0, 0},      {true, 640, 200, 1},
      {true, 2000, 100, 0},   {true, 640, 480, 3},   {true, 641, 480, 4},   {true, 321, 200, 1},
      {true, 640, 351, 3},    {true, 1025, 768, 6},
  };
  for (const Case& c : cases) {
    Picture(c.width, c.height);
    // A mode left from earlier must not count as the proposal; the menu works it out from the
    // headers and overwrites this value.
    CurrentSettings.VideoMode = 6;
    console.Type("\r");  // Enter keeps the proposal
    const int chosen = c.sixteen ? AskVideoMode16() : AskVideoMode256();
    EXPECT_EQ(chosen, c.proposal) << c.width << "x" << c.height << (c.sixteen ? " 16" : " 256");
    EXPECT_EQ(CurrentSettings.VideoMode, c.proposal);
    EXPECT_EQ(LastRow(), "Default is (" + std::to_string(c.proposal) + ")>");
  }
}

TEST_F(ModesTest, DigitsUpToSixChooseOtherKeysKeepTheProposal) {
  struct Case {
    int key;
    int mode;
  };
  // The 640x480 picture proposes mode 2, so a 2 here means the key was not taken as a choice; 7 is
  // the first digit past the list.
  for (const Case& c : {Case{'4', 4}, Case{'0', 0}, Case{'6', 6}, Case{'7', 2}, Case{'a', 2},
                        Case{'\r', 2}, Case{kKeyExtended + kKeyF1, 2}}) {
    Picture(640, 480);
    console.TypeKey(c.key);
    EXPECT_EQ(AskVideoMode256(), c.mode) << "key " << c.key;
  }
  // One key answers each menu, with no Enter after the digit.
  EXPECT_EQ(console.KeysLeft(), 0u);
}

// The adapter is not set here, yet 9 is expected: a number set by another test must not carry
// over. The 256 in the size line is 2 to the power of the picture's 8 bits.
TEST_F(ModesTest, VideoModeMenu256OnVga) {
  Picture(640, 480);
  console.Type("\r");
  AskVideoMode256();
  EXPECT_EQ(Screen(),
            "Detected Driver: 9 VGA  --  OK\n"
            "\n"
            "Using the SVGA256 Driver\n"
            "Mode Selected will be Size for Generated files\n"
            "Current Picture Size: 640x480x256\n"
            "Select Video Mode:\n"
            "(0)   320x200x256 Standard VGA\n"
            "(1)   640x400x256 SuperVGA/VESA\n"
            "(2)   640x480x256 SuperVGA/VESA\n"
            "(3)   800x600x256 SuperVGA/VESA\n"
            "(4)  1024x768x256 SuperVGA/VESA\n"
            "(5)   640x350x256 SuperVGA/VESA\n"
            "(6) 1280x1024x256 SuperVGA/VESA\n"
            "Default is (2)>");
}

// Mode 3 is kept as the proposal on an EGA adapter although the menu lists it as Standard VGA; an
// adapter that passes the check does not limit the proposal.
TEST_F(ModesTest, VideoModeMenu16OnEgaKeepsTheProposal) {
  SetDetectedAdapter(3);
  CurrentSettings.ScreenMode = kScreenSvga16;
  Picture(640, 480, 4);
  console.Type("\r");
  EXPECT_EQ(AskVideoMode16(), 3);
  EXPECT_EQ(Screen(),
            "Detected Driver: 3 EGA  --  OK\n"
            "\n"
            "Using the SVGA16 Driver\n"
            "Mode Selected will be Size for Generated files\n"
            "Current Picture Size: 640x480x16\n"
            "Select Video Mode:\n"
            "(0)   320x200x16 Standard EGA/VGA\n"
            "(1)   640x200x16 Standard EGA/VGA\n"
            "(2)   640x350x16 Standard EGA/VGA\n"
            "(3)   640x480x16 Standard VGA\n"
            "(4)   800x600x16 SuperVGA/VESA\n"
            "(5)  1024x768x16 SuperVGA/VESA\n"
            "(6) 1280x1024x16 SuperVGA/VESA\n"
            "Default is (3)>");
}

TEST_F(ModesTest, AdapterVerdicts) {
  struct Case {
    int adapter;
    bool sixteen;
    const char* firstLine;
    bool warned;
  };
  // Adapter 3 passes for 16 colours but not for 256, so the verdict depends on the form as well as
  // on the number.
  const Case cases[] = {
      {3, false,
       "Detected Driver: 3 Detected Video Hardware may not be compatible with SVGA Driver", true},
      {3, true, "Detected Driver: 3 EGA  --  OK", false},
      {5, false,
       "Detected Driver: 5 Detected Video Hardware may not be compatible with SVGA Driver", true},
      {5, true, "Detected Driver: 5 Detected Video Hardware may not be compatible with SVGA Driver",
       true},
      {-2, true,
       "Detected Driver: -2 Detected Video Hardware may not be compatible with SVGA Driver", true},
      {2, false, "Detected Driver: 2 MCGA  --  OK", false},
      {2, true, "Detected Driver: 2 MCGA  --  OK", false},
      {9, true, "Detected Driver: 9 VGA  --  OK", false},
  };
  // The screen is not cleared between cases and the rows are counted from 1, so each menu has to
  // begin on an empty screen.
  for (const Case& c : cases) {
    SetDetectedAdapter(c.adapter);
    Picture(800, 600);  // mode 3 of the 256-colour form, mode 4 of the 16-colour form
    console.Type("\r");
    const int mode = c.sixteen ? AskVideoMode16() : AskVideoMode256();
    const std::string label = std::to_string(c.adapter) + (c.sixteen ? " 16" : " 256");
    // With a one-digit adapter the line has 19 + 62 = 81 characters, so its last letter lands on
    // row 2; joining both rows restores it. The menu's remaining lines therefore start two rows
    // lower than for an accepted adapter.
    if (c.warned) {
      // The warning follows the code on the same line and wraps at column 80.
      EXPECT_EQ(Row(1) + Row(2), c.firstLine) << label;
      EXPECT_EQ(Row(3), "You may want to <Control-Break> now!  Continue at your own risk!")
          << label;
      EXPECT_EQ(Row(4), "") << label;
      // A search limited to position 0 matches only at the start of the row, which leaves the
      // driver name open.
      EXPECT_EQ(Row(5).rfind("Using the ", 0), 0u) << label;
      // The warning lowers the proposal to mode 0, where the 800x600 picture would otherwise get 3
      // or 4.
      EXPECT_EQ(mode, 0) << label;
    } else {
      EXPECT_EQ(Row(1), c.firstLine) << label;
      EXPECT_EQ(Row(2), "") << label;
      EXPECT_EQ(mode, c.sixteen ? 4 : 3) << label;
    }
    EXPECT_EQ(LastRow(), "Default is (" + std::to_string(mode) + ")>") << label;
  }
}

// The warning changes only what Enter would take; a digit is still obeyed.
TEST_F(ModesTest, AWarnedAdapterStillTakesAChosenDigit) {
  SetDetectedAdapter(5);
  Picture(640, 480);
  console.Type("2");
  EXPECT_EQ(AskVideoMode256(), 2);
}

TEST_F(ModesTest, PictureSizeLineForUnreadAndUnusualHeaders) {
  struct Case {
    int width, height, bitCount;
    const char* line;
  };
  // The colour count is 2 to the power of the bit count: 0 bits give 1 and 24 give 16777216, while
  // 200 bits are written as a power. A negative height is printed with its sign.
  for (const Case& c :
       {Case{0, 0, 0, "Current Picture Size: 0x0x1"}, Case{1, 2, 1, "Current Picture Size: 1x2x2"},
        Case{100, -50, 24, "Current Picture Size: 100x-50x16777216"},
        Case{3, 3, 200, "Current Picture Size: 3x3x2^200"}}) {
    Picture(c.width, c.height, c.bitCount);
    console.Type("\r");
    AskVideoMode256();
    // The size is on row 5 only while the adapter is accepted; a warning would move it down.
    EXPECT_EQ(Row(5), c.line);
  }
}

TEST_F(ModesTest, StartGraphicsOpensTheChosenModeOfTheCurrentDriver) {
  // The picture would fit mode 0, so a 640x480 screen proves that the typed digit was used.
  Picture(100, 100);
  console.Type("2");
  StartGraphics();
  ASSERT_TRUE(GraphicsScreenOpen());
  EXPECT_FALSE(SixteenColourScreen());
  EXPECT_EQ(ScreenMaxX(), 639);
  EXPECT_EQ(ScreenMaxY(), 479);
  // The first screen has to go before the second driver is tried, or the checks below could be met
  // by a screen still open. The second one is closed by the fixture's destructor.
  CloseGraphicsScreen();

  CurrentSettings.ScreenMode = kScreenSvga16;
  console.Type("1");
  StartGraphics();
  ASSERT_TRUE(GraphicsScreenOpen());
  EXPECT_TRUE(SixteenColourScreen());
  // The limits are the last pixel positions, one less than the size: mode 1 of SVGA16 is 640x200.
  EXPECT_EQ(ScreenMaxX(), 639);
  EXPECT_EQ(ScreenMaxY(), 199);
  EXPECT_EQ(CurrentSettings.VideoMode, 1);
}

TEST_F(ModesTest, StartGraphicsInTextModes) {
  // The text serves both halves: NeedDrv must leave it alone and DiskVid must then clear it, so
  // the order of the two matters.
  WriteText("left on the screen");
  CurrentSettings.ScreenMode = kScreenNeedDrv;
  StartGraphics();
  EXPECT_FALSE(GraphicsScreenOpen());
  EXPECT_EQ(Row(1), "left on the screen");

  CurrentSettings.ScreenMode = kScreenDiskVid;
  StartGraphics();
  EXPECT_FALSE(GraphicsScreenOpen());
  EXPECT_EQ(Screen(), "");
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(console.Waits(), 0);  // no menu, no key
}

TEST_F(ModesTest, MissingDriverFileOpensNoScreenAfterTheMenu) {
  // The relative name refers to the driver copy the fixture made.
  std::filesystem::remove("SVGA256.BGI");
  console.Type("0");
  StartGraphics();
  EXPECT_EQ(CurrentSettings.VideoMode, 0);
  // The used-up key shows that the menu ran and took its answer before the missing driver was
  // noticed.
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_FALSE(GraphicsScreenOpen());
  EXPECT_EQ(presenter.Opens(), 0);
}

}  // namespace

// A caller that knows the video mode: the menu's own proposal, or a mode given, opens the screen
// without a word or a key; asked, the menu decides as before.
TEST_F(ModesTest, AnsweredVideoModesOpenTheScreenWithoutTheMenu) {
  struct Case {
    const char* driver;
    VideoModeAnswer answer;
    int mode;
    int width;
  };
  // For 600x450 both drivers propose 640x480, which is mode 2 of SVGA256 and mode 3 of SVGA16. The
  // number beside Proposal is not used: it is 0 in both cases, yet modes 2 and 3 are expected.
  const Case cases[] = {
      {"SVGA256", {VideoModeAnswer::Kind::Proposal, 0}, 2, 640},
      {"SVGA256", {VideoModeAnswer::Kind::Mode, 0}, 0, 320},
      {"SVGA256", {VideoModeAnswer::Kind::Mode, 6}, 6, 1280},
      {"SVGA16", {VideoModeAnswer::Kind::Proposal, 0}, 3, 640},
      {"SVGA16", {VideoModeAnswer::Kind::Mode, 1}, 1, 640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.driver) + " " + std::to_string(c.mode));
    Picture(600, 450);
    CurrentSettings.ScreenMode = c.driver;
    // Starts each case with an empty screen, so any text found afterwards was written by
    // StartGraphics.
    ClearTextScreen();
    StartGraphics(c.answer);
    EXPECT_EQ(CurrentSettings.VideoMode, c.mode);
    ASSERT_TRUE(GraphicsScreenOpen());
    EXPECT_EQ(ScreenMaxX() + 1, c.width);
    CloseGraphicsScreen();
    EXPECT_EQ(Screen(), "") << "the menu was shown";
  }
  // The proposal is what Enter takes in the menu.
  Picture(600, 450);
  // Called without an answer, StartGraphics asks again; Enter must give the same mode 2 as the
  // Proposal answer did for this picture.
  CurrentSettings.ScreenMode = kScreenSvga256;
  console.Type("\r");
  StartGraphics();
  EXPECT_EQ(CurrentSettings.VideoMode, 2);
  CloseGraphicsScreen();
  EXPECT_EQ(console.KeysLeft(), 0u);
}
