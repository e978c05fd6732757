// Key G of the main menu in the whole program: the generated files and the settings they leave.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "bitmap/bmp.h"
#include "display/palette.h"
#include "shell/console.h"
#include "shell/settings.h"
#include "tests/generators/generator_fixture.h"
#include "tests/support/whole_program.h"

namespace {

// The keys of several commands, one string per command.
std::string Keys(std::initializer_list<std::string_view> commands) {
  std::string keys;
  for (std::string_view command : commands) keys += command;
  return keys;
}

class GenerateCommandTest : public WholeProgramTest {
 protected:
  GenerateCommandTest() {
    CopyDriverFiles();
    console.OnWait([this] {
      screens.push_back(ScreenText(ConsoleScreen()));
      if (console.KeysLeft() == 0 && nextLaterKey < laterKeys.size()) {
        console.Type(laterKeys.at(nextLaterKey++));
      }
    });
  }

  // Keys typed now are also taken by the stop-key polls between the rows of a display or a hide
  // run; `later` is handed out one entry per key wait once they are gone.
  ProgramExit RunWith(std::string_view keys, std::vector<std::string> later) {
    laterKeys = std::move(later);
    nextLaterKey = 0;
    return Run(keys);
  }

  // Was some text screen at a key wait showing this text?
  bool SomeScreenHas(std::string_view text) const {
    for (const std::string& screen : screens) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> screens;  // the text screen at every key wait
  std::vector<std::string> laterKeys;
  std::size_t nextLaterKey = 0;
};

TEST_F(GenerateCommandTest, ShapeBecomesTheInputAndFeedsAHideRun) {
  // G I: video mode 2, the pyramid, no palette key; then G P: mode 2, no palette key; then H:
  // mode 2 for the input's display, and the palette controls' ending key; then quit.
  const ProgramExit exit = RunWith(Keys({"gi2Px", "gp2x", "h2"}), {"x", "q"});
  EXPECT_EQ(exit.code, 0) << exit.message;
  EXPECT_EQ(std::filesystem::file_size("VORLAX.BMP"), 1078u + 640 * 480);
  EXPECT_EQ(std::filesystem::file_size("PTVORLAX.BMP"), 11078u);
  EXPECT_EQ(std::filesystem::file_size("HIDDEN.BMP"), 1078u + 640 * 480);
  EXPECT_EQ(CurrentSettings.InputName, "VORLAX.BMP");
  EXPECT_EQ(CurrentSettings.PatternName, "PTVORLAX.BMP");
  EXPECT_EQ(CurrentSettings.RepeatScale, 100);
  EXPECT_TRUE(CurrentSettings.OutputMade);
  EXPECT_NE(Screen().find("Input: VORLAX.BMP"), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("Pattern: PTVORLAX.BMP"), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("Repeat Scale: 100"), std::string::npos) << Screen();
}

TEST_F(GenerateCommandTest, ColourMapPaletteGoesIntoAPatternMadeWithoutPaletteKeys) {
  // G C: mode 2, the grid's key; G P: mode 0, no palette key.
  const ProgramExit exit = Run(Keys({"gc2x", "gp0x", "q"}));
  EXPECT_EQ(exit.code, 0) << exit.message;
  EXPECT_NE(Screen().find("Color Map: VORLAX.MAP"), std::string::npos) << Screen();
  const Palette map = OutputPalette;
  EXPECT_NE(map, Palette{});
  EXPECT_EQ(ReadSavedBmp("PTVORLAX.BMP").palette, map);
}

TEST_F(GenerateCommandTest, DiskVidRefusesTheShapeAndStillMakesThePatternAndTheMap) {
  // M D: DiskVid. G I is refused (one key back to the menu); G P needs only the palette keys'
  // ending key; G C needs none.
  const ProgramExit exit = Run(Keys({"md", "gi ", "gpx", "gc", "q"}));
  EXPECT_EQ(exit.code, 0) << exit.message;
  EXPECT_TRUE(SomeScreenHas("choose SVGA256 or SVGA16 with (M)"));
  EXPECT_TRUE(SomeScreenHas("Generating Pattern File PTVORLAX.BMP"));
  EXPECT_FALSE(std::filesystem::exists("VORLAX.BMP"));
  EXPECT_EQ(std::filesystem::file_size("PTVORLAX.BMP"), 11078u);
  EXPECT_TRUE(std::filesystem::exists("VORLAX.MAP"));
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_NE(Screen().find("Input: NUL"), std::string::npos) << Screen();
  EXPECT_NE(Screen().find("Pattern: PTVORLAX.BMP"), std::string::npos) << Screen();
}

TEST_F(GenerateCommandTest, MissingDriverAtStartRefusesTheShape) {
  std::filesystem::remove("SVGA16.BGI");
  // The start-up report of the missing driver waits for a key first.
  const ProgramExit exit = Run(Keys({" ", "gi ", "q"}));
  EXPECT_EQ(exit.code, 0) << exit.message;
  EXPECT_TRUE(SomeScreenHas("No graphics driver"));
  EXPECT_FALSE(std::filesystem::exists("VORLAX.BMP"));
  EXPECT_EQ(CurrentSettings.ScreenMode, "NeedDrv");
}

}  // namespace
