/*
 * Checks how a colour map, a text file of red, green and blue numbers, is read into OutputPalette
 * and onto the screen. Each test writes text to TEST.MAP in a fresh folder, runs LoadColorMap or
 * ListColorMap, and compares the palette with expected colours. The fixture first fills the
 * palette with a marker colour, so an entry the reader left alone can be told from one it wrote.
 * Tests of screen colours must open the graphics screen before they load, and compare what the
 * presenter shows before and after.
 */
#include "bitmap/color_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/file_report.h"
#include "platform/exit.h"
#include "tests/bitmap/direct_call.h"

namespace {

// Its reserved byte is 4 while a loaded entry has 0 there, so no loaded entry can equal it, not
// even one read from the line "3 2 1".
constexpr RGBQUAD kOld{1, 2, 3, 4};  // blue, green, red, reserved

// Takes red first, as a line of the file does, while RGBQUAD stores blue first: Colour(10, 20, 30)
// is {30, 20, 10, 0}. The 0 makes each comparison check the reserved byte as well.
RGBQUAD Colour(int red, int green, int blue) {
  return {static_cast<std::uint8_t>(blue), static_cast<std::uint8_t>(green),
          static_cast<std::uint8_t>(red), 0};
}

class ColorMapTest : public DirectCallTest {
 protected:
  // The base constructor has already run ResetProgramRecords, so the marker colour and the file
  // name set here stay in place.
  ColorMapTest() {
    OutputPalette.fill(kOld);
    CurrentSettings.ColorMapName = "TEST.MAP";
  }
  // Leaves the palette as it was, so a test that loads more than once must fill it with kOld in
  // between.
  void Load(std::string_view text) {
    WriteTextFile("TEST.MAP", text);
    LoadColorMap();
  }
  void OpenScreen() {
    CopyDriverFiles();
    OpenGraphicsScreen(kScreenSvga256, 0);
    ASSERT_TRUE(GraphicsScreenOpen());
  }
  // The colour the screen shows for the 6-bit components, through a spare index.
  PresenterColour Dac(int red, int green, int blue) {
    // Going through the same index and the same read-back lets a test state 6-bit components
    // without knowing how the presenter scales them. Index 255 is overwritten, so its earlier
    // screen colour is lost.
    SetDacColour(255, red, green, blue);
    return ScreenColour(255);
  }
};

TEST_F(ColorMapTest, EachLineSetsOneEntryAndItsScreenColour) {
  OpenScreen();
  // Taken before the load, because the file has three lines and index 3 must keep this colour.
  const PresenterColour before3 = ScreenColour(3);
  Load("10 20 30\r\n255 0 0\r\n7 128 254\r\n");
  EXPECT_EQ(OutputPalette.at(0), Colour(10, 20, 30));
  EXPECT_EQ(OutputPalette.at(1), Colour(255, 0, 0));
  EXPECT_EQ(OutputPalette.at(2), Colour(7, 128, 254));
  EXPECT_EQ(OutputPalette.at(3), kOld);
  EXPECT_EQ(OutputPalette.at(255), kOld);
  const PresenterColour shown0 = ScreenColour(0), shown1 = ScreenColour(1);
  const PresenterColour shown2 = ScreenColour(2), shown3 = ScreenColour(3);
  // The screen takes 6 bits per component, so each 8-bit number is divided by 4 and the remainder
  // dropped: 10, 20, 30 become 2, 5, 7, and 7, 128, 254 become 1, 32, 63.
  EXPECT_EQ(shown0, Dac(2, 5, 7));
  EXPECT_EQ(shown1, Dac(63, 0, 0));
  EXPECT_EQ(shown2, Dac(1, 32, 63));
  EXPECT_EQ(shown3, before3);
}

TEST_F(ColorMapTest, OnlyTheTwoHundredFiftySixColourModeGetsScreenColours) {
  OpenScreen();
  for (const std::string_view mode : {kScreenSvga16, kScreenDiskVid, kScreenNeedDrv}) {
    // The 256-colour screen stays open and just the setting changes, so the load has to go by the
    // setting.
    CurrentSettings.ScreenMode = mode;
    // Index 0 starts black, so that the white of the file would be noticed if it reached the
    // screen.
    SetDacColour(0, 0, 0, 0);
    const PresenterColour before = ScreenColour(0);
    OutputPalette.fill(kOld);
    Load("255 255 255\r\n");
    EXPECT_EQ(OutputPalette.at(0), Colour(255, 255, 255)) << mode;
    EXPECT_EQ(ScreenColour(0), before) << mode;
  }
}

TEST_F(ColorMapTest, AtMostTwoHundredFiftySixLinesAreRead) {
  std::string text;
  for (int k = 0; k < 300; ++k) {
    text += std::to_string(k % 256) + " " + std::to_string(255 - k % 256) + " " +
            std::to_string(k < 256 ? 17 : 99) + "\r\n";
  }
  Load(text);
  for (int k = 0; k < 256; ++k) {
    ASSERT_EQ(OutputPalette.at(k), Colour(k, 255 - k, 17)) << "entry " << k;
  }
}

TEST_F(ColorMapTest, EndOfDataCases) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<RGBQUAD> entries;  // the entries set, from 0; the next one must be unchanged
  };
  // A number missing at the end of a line is taken from the next one, and what follows the third
  // number is dropped: "1", "2", "3 4 5" give one entry 1, 2, 3. Ctrl-Z ends the data; before a
  // line's first number it yields no entry, later in the line the missing numbers become 0. The
  // literal is split after \x1A because the 7 would otherwise be taken as a further hex digit.
  const std::vector<Case> cases = {
      {"numbers spread over lines",
       "1\r\n2\r\n3 4 5\r\n6 7 8\r\n",
       {Colour(1, 2, 3), Colour(6, 7, 8)}},
      {"text after the third number",
       "1 2 3 and more 9\r\n4 5 6\r\n",
       {Colour(1, 2, 3), Colour(4, 5, 6)}},
      {"Ctrl-Z at a line start",
       "1 2 3\r\n4 5 6\r\n\x1A"
       "7 8 9\r\n",
       {Colour(1, 2, 3), Colour(4, 5, 6)}},
      {"Ctrl-Z cuts a line short", "1 2 3\r\n4 5\x1A 6\r\n", {Colour(1, 2, 3), Colour(4, 5, 0)}},
      {"Ctrl-Z inside the blanks", "1 2 3\r\n4 5 \x1A 6\r\n", {Colour(1, 2, 3), Colour(4, 5, 0)}},
      {"trailing empty line", "1 2 3\r\n\r\n", {Colour(1, 2, 3), Colour(0, 0, 0)}},
      {"no line end at the end", "1 2 3\r\n4 5 6", {Colour(1, 2, 3), Colour(4, 5, 6)}},
      {"a number cut off", "1 2 3\r\n4", {Colour(1, 2, 3), Colour(4, 0, 0)}},
      {"lone LF and CR line ends",
       "1 2 3\n4 5 6\r7 8 9\r\n",
       {Colour(1, 2, 3), Colour(4, 5, 6), Colour(7, 8, 9)}},
      {"tabs as separators", "1\t2\t3\r\n", {Colour(1, 2, 3)}},
      {"empty file", "", {}},
  };
  for (const Case& c : cases) {
    OutputPalette.fill(kOld);
    Load(c.text);
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
      EXPECT_EQ(OutputPalette.at(k), c.entries[k]) << c.name << ", entry " << k;
    }
    // For the empty file this is entry 0, so nothing at all may have been written.
    EXPECT_EQ(OutputPalette.at(c.entries.size()), kOld) << c.name;
  }
}

// Outside the format: numbers are brought into 0..255; a character that cannot start a number
// reads as 0 and is passed over, so the reader always moves on and stays on its lines.
TEST_F(ColorMapTest, OutOfRangeAndNonNumericInputIsClampedAndNeverStallsTheReader) {
  struct Line {
    const char* text;
    RGBQUAD entry;
  };
  // "12abc 7 8" gives 12, then 0 for a and 0 for b, and the 7 and 8 are dropped with the rest of
  // the line. In "--3 4 5" the first minus reads as 0, -3 is raised to 0 and 4 is the third
  // number.
  const std::vector<Line> lines = {
      {"300 -5 255", Colour(255, 0, 255)}, {"+7 99999999999999999999 1", Colour(7, 255, 1)},
      {"x y z", Colour(0, 0, 0)},          {"12abc 7 8", Colour(12, 0, 0)},
      {"- 5 6", Colour(0, 5, 6)},          {"--3 4 5", Colour(0, 0, 4)},
      {"1 2 3", Colour(1, 2, 3)},
  };
  std::string text;
  for (const Line& line : lines) text += std::string(line.text) + "\r\n";
  Load(text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    EXPECT_EQ(OutputPalette.at(k), lines[k].entry) << '"' << lines[k].text << '"';
  }
  // Seven lines make exactly seven entries: nothing left over from an odd line becomes an entry of
  // its own.
  EXPECT_EQ(OutputPalette.at(lines.size()), kOld);
}

TEST_F(ColorMapTest, BinaryGarbageNeverWritesPastThePalette) {
  std::string text;
  // 37 is odd, so each run of 256 bytes holds every byte value once, among them NUL, the line ends
  // and Ctrl-Z.
  for (int i = 0; i < 20000; ++i) text.push_back(static_cast<char>((i * 37) % 256));
  Load(text);  // it ends, and the sanitizers see no access outside the palette
  // The marker has 4 here, so 0 shows that the entry was written.
  EXPECT_EQ(OutputPalette.at(0).rgbReserved, 0);
}

TEST_F(ColorMapTest, NulChangesNothingAndAMissingFileIsRunTimeError2) {
  // Lower case here and upper case in the listing's test: the name counts in either.
  CurrentSettings.ColorMapName = "nul";
  LoadColorMap();
  for (const RGBQUAD& entry : OutputPalette) ASSERT_EQ(entry, kOld);

  CurrentSettings.ColorMapName = "NONE.MAP";
  try {
    LoadColorMap();
    FAIL() << "a missing colour map was read";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 2);
  }
}

TEST_F(ColorMapTest, WrittenPaletteLoadsBackExactly) {
  Palette written{};
  std::string text;
  for (int k = 0; k < 256; ++k) {
    // The three components follow different patterns, so swapped components or shifted entries
    // would not compare equal.
    written.at(k) = Colour(k, (k * 7) % 256, 255 - k);
    text += std::to_string(k) + " " + std::to_string((k * 7) % 256) + " " +
            std::to_string(255 - k) + "\r\n";
  }
  Load(text);
  EXPECT_EQ(OutputPalette, written);
}

// --- The listing ---------------------------------------------------------------------------

TEST_F(ColorMapTest, ListingContinuesBelowTheScreenAndSetsNoScreenColour) {
  // The screen is open in the 256-colour mode, where a plain load would change index 0, so an
  // unchanged colour is the listing's own doing.
  OpenScreen();
  const PresenterColour before = ScreenColour(0);
  WriteLine("Select a file:");
  std::string text;
  for (int k = 0; k < 10; ++k)
    text += std::to_string(k * 20) + " 0 " + std::to_string(255 - k) + "\r\n";
  WriteTextFile("TEST.MAP", text);
  // The key is queued beforehand, since the listing waits for one; afterwards one wait and no key
  // left show that it took exactly this one.
  console.Type("x");
  ListColorMap();
  EXPECT_EQ(console.Waits(), 1);
  EXPECT_EQ(console.KeysLeft(), 0u);
  EXPECT_EQ(Row(1), "Select a file:");
  // The heading written earlier keeps row 1, so entry k stands in row k + 2: entry 9, with red 9 *
  // 20 = 180 and blue 255 - 9 = 246, is in row 11.
  EXPECT_EQ(Row(2), "Col:0 R:0 G:0 B:255");
  EXPECT_EQ(Row(11), "Col:9 R:180 G:0 B:246");
  EXPECT_EQ(Row(12), "");
  EXPECT_EQ(OutputPalette.at(9), Colour(180, 0, 246));
  EXPECT_EQ(OutputPalette.at(10), kOld);
  EXPECT_EQ(ScreenColour(0), before);
}

TEST_F(ColorMapTest, ListingOfNulListsNothingAndWaitsForAKey) {
  CurrentSettings.ColorMapName = "NUL";
  console.Type("x");
  ListColorMap();
  EXPECT_EQ(console.Waits(), 1);
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(OutputPalette.at(0), kOld);
}

}  // namespace
