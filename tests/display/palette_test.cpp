/*
 * Checks the ways the output palette is filled: one entry set directly, the file palette copied by
 * bit count, and a random walk of colours. The fixture seeds the generator and its Open records
 * the colours a new screen starts with, so a test can tell which screen colours a palette call
 * changed. Randomisation tests draw the expected values first, seed the generator again, run the
 * real call and compare both the palette and the next draw. The cases cover a 256-colour screen, a
 * 16-colour screen and no open screen.
 */
#include "display/palette.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <string>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "platform/backends/headless_presenter.h"
#include "shell/console.h"
#include "shell/random.h"
#include "shell/settings.h"
#include "tests/display/display_fixture.h"
#include "tests/support/scripted_console.h"
#include "tests/support/whole_program.h"

namespace {

constexpr std::uint64_t kSeed = 20240611;

class PaletteTest : public DisplayFixture<> {
 protected:
  PaletteTest() { SeedRandom(kSeed); }

  void Open(std::string_view driver) {
    CurrentSettings.ScreenMode = driver;
    OpenGraphicsScreen(driver, 0);
    ASSERT_TRUE(GraphicsScreenOpen());
    // Must run before the palette is touched, because ShowsDefault compares against this snapshot.
    for (int k = 0; k < 256; ++k) defaults[k] = ScreenColour(k);
  }
  // The screen's 8-bit colour is the 6-bit colour it was given, scaled up.
  static bool ShowsSixBits(int index, const RGBQUAD& entry) {
    const PresenterColour shown = ScreenColour(index);
    // Dropping the low two bits compares only the six that the screen was given: an entry value of
    // 37 gives 9, and so does a shown value from 36 to 39.
    return shown.red >> 2 == entry.rgbRed >> 2 && shown.green >> 2 == entry.rgbGreen >> 2 &&
           shown.blue >> 2 == entry.rgbBlue >> 2;
  }
  bool ShowsDefault(int index) const { return ScreenColour(index) == defaults.at(index); }
  static void FillFilePalette() {
    for (int k = 0; k < 256; ++k) {
      // RGBQUAD lists blue, green, red, reserved. The non-zero reserved byte reveals a copy that
      // fails to clear it.
      FilePalette.at(k) = RGBQUAD{static_cast<std::uint8_t>(255 - k), static_cast<std::uint8_t>(k),
                                  static_cast<std::uint8_t>((k * 37) % 256), 99};
    }
  }

  std::array<PresenterColour, 256> defaults{};
};

// The palette a degree-n randomisation gives from the generator as it stands, drawn the way the
// program must draw: three start values, then one component choice and one step per entry.
struct ExpectedWalk {
  Palette palette{};
  // Building this advances the shared generator, so a test has to seed again before running the
  // call it compares with.
  explicit ExpectedWalk(int n) {
    std::array<int, 3> rgb{Random(255), Random(255), Random(255)};
    for (int k = 0; k < 256; ++k) {
      const int which = Random(3);
      // The step n - Random(2 * n) runs from -(n - 1) to n. Adding 256 keeps the sum from going
      // negative before the modulo; with n = 8, a component of 250 and a draw of 0, 258 becomes 2.
      rgb.at(which) = (rgb.at(which) + 256 + n - Random(2 * n)) % 256;
      palette.at(k) = RGBQUAD{static_cast<std::uint8_t>(rgb[2]), static_cast<std::uint8_t>(rgb[1]),
                              static_cast<std::uint8_t>(rgb[0]), 0};
    }
  }
};

TEST_F(PaletteTest, OutputPaletteEntryKeepsTheReservedByteZero) {
  OutputPalette.fill(RGBQUAD{9, 9, 9, 9});
  SetOutputPaletteEntry(7, 10, 20, 30);
  EXPECT_EQ(OutputPalette.at(7), (RGBQUAD{30, 20, 10, 0}));
  EXPECT_EQ(OutputPalette.at(6), (RGBQUAD{9, 9, 9, 9}));
  EXPECT_EQ(OutputPalette.at(8), (RGBQUAD{9, 9, 9, 9}));
}

TEST_F(PaletteTest, OriginalPaletteCoversTheEntriesOfThePicturesBitCount) {
  struct Case {
    int bitCount;
    int entries;
  };
  // A 24-bit picture has no palette, so its case expects every entry and screen colour to stay as
  // it was.
  for (const Case& c : {Case{1, 2}, Case{4, 16}, Case{8, 256}, Case{24, 0}}) {
    // Opened anew for each case, so the colours loaded by the previous one don't count as
    // defaults.
    Open(kScreenSvga256);
    FillFilePalette();
    OutputPalette.fill(RGBQUAD{1, 1, 1, 1});
    BITMAPINFOHEADER info;
    info.biBitCount = static_cast<std::uint16_t>(c.bitCount);
    SetOriginalPalette(ColouredPictureOf(info));
    for (int k = 0; k < 256; ++k) {
      if (k < c.entries) {
        RGBQUAD expected = FilePalette.at(k);
        expected.rgbReserved = 0;
        EXPECT_EQ(OutputPalette.at(k), expected) << c.bitCount << " bits, entry " << k;
        EXPECT_TRUE(ShowsSixBits(k, FilePalette.at(k))) << c.bitCount << " bits, entry " << k;
      } else {
        EXPECT_EQ(OutputPalette.at(k), (RGBQUAD{1, 1, 1, 1})) << c.bitCount << " bits, " << k;
        EXPECT_TRUE(ShowsDefault(k)) << c.bitCount << " bits, entry " << k;
      }
    }
    CloseGraphicsScreen();
  }
}

TEST_F(PaletteTest, OriginalPaletteOnTheSixteenColourScreenChangesTheFileColoursOnly) {
  Open(kScreenSvga16);
  FillFilePalette();
  SetOriginalPalette(ColouredPicture{16});
  for (int k = 0; k < 16; ++k) {
    EXPECT_EQ(OutputPalette.at(k).rgbRed, FilePalette.at(k).rgbRed);
    // The entries reach OutputPalette, yet the sixteen colours on this screen stay as they were at
    // opening.
    EXPECT_TRUE(ShowsDefault(k)) << k;
  }
}

TEST_F(PaletteTest, SourcesWithoutAScreenChangeOnlyTheOutputPalette) {
  for (const std::string_view mode :
       {kScreenDiskVid, kScreenSvga256, kScreenSvga16}) {  // nothing open in any of them
    // Naming a screen mode in the settings is not enough to open a screen; the palette calls must
    // leave it closed.
    CurrentSettings.ScreenMode = mode;
    FillFilePalette();
    SetOriginalPalette(ColouredPicture{kPaletteEntries});
    EXPECT_EQ(OutputPalette.at(200).rgbGreen, 200) << mode;
    RandomisePalette(16);
    EXPECT_FALSE(GraphicsScreenOpen());
    EXPECT_EQ(presenter.Opens(), 0);
  }
}

TEST_F(PaletteTest, JitterStepsLieWithinTheDegreeAndWrap) {
  for (const int n : {1, 2, 4, 100, 256}) {
    std::set<int> steps;
    for (int draw = 0; draw < 4000; ++draw) {
      std::uint8_t component = 250;
      JitterComponent(n, component);
      // With degree 4, a component that went from 250 to 247 gives 253, which is above 4 and so
      // becomes -3, the lowest step allowed.
      int step = (component - 250 + 256) % 256;  // the step mod 256, then as n - 255 .. n
      if (step > n) step -= 256;
      steps.insert(step);
    }
    EXPECT_GE(*steps.begin(), -(n - 1)) << "degree " << n;
    EXPECT_LE(*steps.rbegin(), n) << "degree " << n;
    // There are 2n possible steps, 8 for degree 4. At degree 256 steps that differ by 256 look the
    // same in a byte, so the count would not hold there.
    if (n <= 4) {
      EXPECT_EQ(steps.size(), static_cast<std::size_t>(2 * n)) << "every step occurs";
    }
  }
  // Degree 1 steps by 0 or 1, so the loop repeats until the component rises, which must wrap it
  // from 255 to 0.
  std::uint8_t top = 255;
  while (top == 255) JitterComponent(1, top);
  EXPECT_EQ(top, 0);
}

TEST_F(PaletteTest, RandomisedPaletteFollowsTheDrawOrder) {
  Open(kScreenSvga256);
  ExpectedWalk expected(8);
  // Taken right after the predicted walk, this draw matches the later one if RandomisePalette used
  // up the same number of draws.
  const int nextExpected = Random(1000);
  SeedRandom(kSeed);
  RandomisePalette(8);
  EXPECT_EQ(OutputPalette, expected.palette);
  for (int k = 0; k < 256; ++k) EXPECT_TRUE(ShowsSixBits(k, OutputPalette.at(k))) << k;
  EXPECT_EQ(Random(1000), nextExpected) << "no draw more, no draw less";
}

TEST_F(PaletteTest, RandomisedPaletteIsAWalkOfOneComponentPerEntry) {
  for (int key = 0; key <= 8; ++key) {
    const int n = 1 << key;
    OutputPalette.fill(RGBQUAD{5, 5, 5, 77});
    RandomisePalette(n);
    for (int k = 0; k < 256; ++k) {
      ASSERT_EQ(OutputPalette.at(k).rgbReserved, 0);
      if (k == 0) continue;
      const RGBQUAD& a = OutputPalette.at(k - 1);
      const RGBQUAD& b = OutputPalette.at(k);
      const int differences[] = {b.rgbRed - a.rgbRed, b.rgbGreen - a.rgbGreen,
                                 b.rgbBlue - a.rgbBlue};
      int changed = 0;
      for (int d : differences) {
        if (d == 0) continue;
        ++changed;
        // A rise from 252 to 2 has a difference of -250, which becomes 6. Falls land at the top of
        // the range: -7 becomes 249, the lowest value accepted for degree 8.
        const int step = (d + 256) % 256;  // the step, taken mod 256, as 0..255
        const bool inRange = step <= n || step >= 256 - (n - 1);
        EXPECT_TRUE(inRange) << "degree " << n << ", entry " << k << ", step " << d;
      }
      // A step may be zero, so neighbouring entries can also be equal.
      EXPECT_LE(changed, 1) << "degree " << n << ", entry " << k;
    }
  }
}

TEST_F(PaletteTest, SlowestDegreeClimbsByZeroOrOne) {
  RandomisePalette(1);
  int climbs = 0;
  for (int k = 1; k < 256; ++k) {
    const RGBQUAD& a = OutputPalette.at(k - 1);
    const RGBQUAD& b = OutputPalette.at(k);
    // Taking each difference mod 256 counts a wrap from 255 to 0 as a climb of one.
    const int total = (b.rgbRed - a.rgbRed + 256) % 256 + (b.rgbGreen - a.rgbGreen + 256) % 256 +
                      (b.rgbBlue - a.rgbBlue + 256) % 256;
    EXPECT_LE(total, 1) << k;
    climbs += total;
  }
  EXPECT_GT(climbs, 60);  // about half of the 255 steps rise
}

TEST_F(PaletteTest, SixteenColourScreenGetsSixteenRandomPaletteValues) {
  Open(kScreenSvga16);
  ExpectedWalk expected(32);
  std::array<int, 16> values{};
  // These sixteen draws come after the whole walk; drawing them earlier would shift every
  // predicted entry.
  for (int& value : values) value = Random(128);
  const int nextExpected = Random(1000);

  SeedRandom(kSeed);
  RandomisePalette(32);
  EXPECT_EQ(OutputPalette, expected.palette);
  EXPECT_EQ(Random(1000), nextExpected);
  std::array<PresenterColour, 16> shown{};
  // Read before the screen is closed, since the comparison below uses a newly opened one.
  for (int e = 0; e < 16; ++e) shown[e] = ScreenColour(e);

  // The same values put on a fresh screen by hand give the same colours.
  CloseGraphicsScreen();
  OpenGraphicsScreen(kScreenSvga16, 0);
  for (int e = 0; e < 16; ++e) SetPalette16(e, values[e]);
  for (int e = 0; e < 16; ++e) {
    EXPECT_EQ(ScreenColour(e).red, shown[e].red) << e;
    EXPECT_EQ(ScreenColour(e).green, shown[e].green) << e;
    EXPECT_EQ(ScreenColour(e).blue, shown[e].blue) << e;
  }
}

TEST_F(PaletteTest, DiskVideoRandomisationDrawsNoScreenValues) {
  CurrentSettings.ScreenMode = kScreenDiskVid;
  ExpectedWalk expected(2);
  // Drawn straight after the walk, without the sixteen values of the 16-colour case, so extra
  // draws in this mode would show up as a mismatch.
  const int nextExpected = Random(1000);
  SeedRandom(kSeed);
  RandomisePalette(2);
  EXPECT_EQ(OutputPalette, expected.palette);
  EXPECT_EQ(Random(1000), nextExpected);
}

}  // namespace
