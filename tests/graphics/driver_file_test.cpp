/*
 * Opens graphics screens against driver files that are absent, malformed, oddly formatted or
 * swapped, and checks whether a screen results. The fixture begins each test with working driver
 * files in a temporary folder; a test then deletes or rewrites one and calls OpenGraphicsScreen.
 * The outcome is read from GraphicsScreenOpen and from the presenter's counters. Those counters
 * add up within a test, so ExpectNoScreen can only be used before the first successful opening.
 */
#include "display/driver_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/graphics/graphics_fixture.h"

namespace {

namespace fs = std::filesystem;

const std::string kHeader = "VORLAX graphics driver 1\n";
// Valid, with mode 0 alone, so a case can append one line and spoil nothing else. It is built from
// kHeader and so must stay below it.
const std::string kGood256 = kHeader + "name SVGA256\ncolours 256\nmode 0 320 200 8600\n";

// Nothing opens and nothing can be drawn.
void ExpectNoScreen(const HeadlessPresenter& presenter) {
  EXPECT_FALSE(GraphicsScreenOpen());
  // Drawing without a screen must have no effect: the 7 written here is dropped, so ReadPixel
  // gives 0.
  WritePixel(0, 0, 7);
  FillBox(0, 0, 5, 5);
  EXPECT_EQ(ReadPixel(0, 0), 0);
  EXPECT_TRUE(Framebuffer().empty());
  EXPECT_EQ(presenter.Opens(), 0);
  EXPECT_EQ(presenter.Frames(), 0);
}

TEST_F(GraphicsTest, MissingDriverFileOpensNoScreen) {
  fs::remove("SVGA256.BGI");
  OpenGraphicsScreen(kScreenSvga256, 0);
  ExpectNoScreen(presenter);
  OpenGraphicsScreen(kScreenSvga16, 0);  // the other file is still there
  EXPECT_TRUE(GraphicsScreenOpen());
}

TEST_F(GraphicsTest, MalformedDriverFilesOpenNoScreen) {
  struct Case {
    const char* what;
    std::string text;
  };
  // Cases that append to kGood256 leave the requested mode 0 intact, so they show that one bad
  // line rejects the whole file. The binary case passes its length, 3, because the leading zero
  // byte would otherwise end the string. The too long case adds only a '#' comment, which is
  // allowed in itself, leaving the size as the reason for refusal.
  const Case cases[] = {
      {"empty", ""},
      {"another header", "SVGA driver\nname SVGA256\ncolours 256\nmode 0 320 200 8600\n"},
      {"header only", kHeader},
      {"no name", kHeader + "colours 256\nmode 0 320 200 8600\n"},
      {"other driver's name", kHeader + "name SVGA16\ncolours 256\nmode 0 320 200 8600\n"},
      {"name twice", kGood256 + "name SVGA256\n"},
      {"no colours", kHeader + "name SVGA256\nmode 0 320 200 8600\n"},
      {"16 colours", kHeader + "name SVGA256\ncolours 16\nmode 0 320 200 8600\n"},
      {"colours not a number", kHeader + "name SVGA256\ncolours many\nmode 0 320 200 8600\n"},
      {"no modes", kHeader + "name SVGA256\ncolours 256\n"},
      {"another size", kHeader + "name SVGA256\ncolours 256\nmode 0 320 240 8600\n"},
      {"another aspect", kHeader + "name SVGA256\ncolours 256\nmode 0 320 200 10000\n"},
      {"mode out of range", kGood256 + "mode 7 320 200 8600\n"},
      {"negative mode", kGood256 + "mode -1 320 200 8600\n"},
      {"mode twice", kGood256 + "mode 0 320 200 8600\n"},
      {"short mode line", kGood256 + "mode 1 640 400\n"},
      {"extra words", kGood256 + "mode 1 640 400 9500 extra\n"},
      {"number with junk", kHeader + "name SVGA256\ncolours 256\nmode 0 320x 200 8600\n"},
      {"huge number", kHeader + "name SVGA256\ncolours 256\nmode 0 99999999999999 200 8600\n"},
      {"unknown keyword", kGood256 + "speed fast\n"},
      {"binary bytes", kGood256 + std::string("\x00\xff\x01", 3)},
      {"too long", kGood256 + std::string(kMaxDriverFileBytes, '#') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteTextFile("SVGA256.BGI", c.text);
    OpenGraphicsScreen(kScreenSvga256, 0);
    // The presenter is shared by all cases, so one that opens a screen makes the later ones fail
    // too; look at the first trace.
    ExpectNoScreen(presenter);
  }
}

TEST_F(GraphicsTest, DriverFileMayUseCommentsCrLfAndLowerCaseName) {
  // With the upper-case file gone, only the lower-case one can satisfy the opening.
  fs::remove("SVGA16.BGI");
  WriteTextFile("svga16.bgi", kHeader + "# a comment\r\n\r\n  name SVGA16\r\ncolours\t16\r\n" +
                                  "mode 3 640 480 10000");  // no line end at the end
  OpenGraphicsScreen(kScreenSvga16, 3);
  EXPECT_TRUE(GraphicsScreenOpen());
  // The width of 640 comes from the unterminated last line, so that line was read.
  EXPECT_EQ(ScreenMaxX(), 639);
}

TEST_F(GraphicsTest, ModeTheFileLacksOpensNoScreen) {
  WriteTextFile("SVGA256.BGI", kGood256);
  OpenGraphicsScreen(kScreenSvga256, 1);
  ExpectNoScreen(presenter);
  // The refused mode leaves nothing behind that blocks a mode the file does have.
  OpenGraphicsScreen(kScreenSvga256, 0);
  EXPECT_TRUE(GraphicsScreenOpen());
}

TEST_F(GraphicsTest, UnknownDriverNamesOpenNoScreenWhateverFilesExist) {
  for (const char* name : {"VGA256", "svga256", "SVGA256 ", "", "SVGA*"}) {
    SCOPED_TRACE(name);
    // A well-formed file exists under each name, so the refusal comes from the name itself.
    WriteTextFile(std::string(name) + ".BGI", kGood256);
    OpenGraphicsScreen(name, 0);
    EXPECT_FALSE(GraphicsScreenOpen());
  }
  EXPECT_EQ(presenter.Opens(), 0);
}

TEST_F(GraphicsTest, DriverFileIsReadAgainAtEveryOpening) {
  Open256(2);
  CloseGraphicsScreen();
  fs::remove("SVGA256.BGI");
  OpenGraphicsScreen(kScreenSvga256, 2);
  // ExpectNoScreen would fail here, since the presenter has already counted the first opening.
  EXPECT_FALSE(GraphicsScreenOpen());
  CopyDriverFiles();
  Open256(2);
}

TEST_F(GraphicsTest, DriverFileThatIsADirectoryOpensNoScreen) {
  // The file has to go first, because a directory cannot be created over it.
  fs::remove("SVGA256.BGI");
  fs::create_directory("SVGA256.BGI");
  OpenGraphicsScreen(kScreenSvga256, 0);
  ExpectNoScreen(presenter);
}

}  // namespace
