// The bitmap operations reached through the main menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap/row_reader.h"
#include "tests/bitmap/direct_call.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/whole_program.h"

namespace {

// Drives the whole program from scripted keys. The wait hook stores the text screen each time the
// program asks for a key, so a page that is later overwritten can still be searched after Run
// returns.
class BitmapProgramTest : public WholeProgramTest {
 protected:
  BitmapProgramTest() {
    CopyDriverFiles();
    console.OnWait([this] { screens.push_back(Screen()); });
  }
  bool SomeScreenShows(const std::string& text) const {
    for (const std::string& screen : screens) {
      if (screen.find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::vector<std::string> screens;  // the text screen at every key wait
};

TEST_F(BitmapProgramTest, InfoOnTheInputReportsItAndReturnsToTheMenu) {
  WriteBmp("TORUS.BMP", Picture(8, 4, 4));
  // The first two keys choose the report on the input, the two blanks answer its two waits, and q
  // leaves from the menu.
  const ProgramExit exit = Run("ii  q");
  EXPECT_EQ(exit.code, 0);
  EXPECT_TRUE(SomeScreenShows("Information about File: TORUS.BMP 8x4x16\n"));
  EXPECT_TRUE(SomeScreenShows("Size Of Color Info: 64\n"));
  EXPECT_TRUE(SomeScreenShows("Col: 15 R:  0 G:  0 B:  0"));
  EXPECT_EQ(console.KeysLeft(), 0u);
}

TEST_F(BitmapProgramTest, InfoOnTheColourMapListsItBelowTheFileSelection) {
  WriteTextFile("VOR1.MAP", "1 2 3\r\n40 50 60\r\n");
  const ProgramExit exit = Run("ic q");
  EXPECT_EQ(exit.code, 0);
  // Stops the test before screens[2] is indexed; the listing is expected on the third key wait.
  ASSERT_GE(screens.size(), 3u);
  const std::string& listing = screens[2];
  // Searching backwards from position 0 can match only at the start of the text, so this is a
  // prefix test.
  EXPECT_EQ(listing.rfind("Information about File:", 0), 0u) << listing;
  EXPECT_NE(listing.find("(C)olor Map"), std::string::npos) << listing;
  EXPECT_NE(listing.find("Col:0 R:1 G:2 B:3\nCol:1 R:40 G:50 B:60"), std::string::npos) << listing;
}

TEST_F(BitmapProgramTest, DisplayingAnRle4FileEndsTheProgramWithCode1) {
  WriteBmp("TORUS.BMP", Picture(8, 4, 4, 2));
  const ProgramExit exit = Run("di\r");
  EXPECT_EQ(exit.code, 1);
  EXPECT_FALSE(presenter.IsOpen());
  // On a line of its own, not behind the video mode prompt that the screen was left at.
  EXPECT_NE(Screen().find("\nUnable to use this compressed file"), std::string::npos) << Screen();
}

TEST_F(BitmapProgramTest, DisplayingAPictureWiderThanTheBufferIsRefusedBeforeAnyScreenOpens) {
  WriteBmp("TORUS.BMP", Picture(kMaxWidth + 1, 2, 8));
  const ProgramExit exit = Run("di q");
  EXPECT_EQ(exit.code, 0);
  // The width is one pixel over the limit. The refusal returns to the menu, so q still ends the
  // run with code 0.
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_TRUE(SomeScreenShows("TORUS.BMP is wider than 4096 pixels"));
}

}  // namespace
