// The real binary makes a hidden picture from piped keys, and another program's BMP reader opens
// it: the file is a BMP for everyone, not only for our own reader.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/engine/hide_fixture.h"

namespace {

int Shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool PilPresent() {
  return Shell("/usr/bin/python3 -c 'import PIL' 2>/dev/null") == 0;
}

// Width, height and mode of a picture as PIL reads it, or its complaint.
std::string PilSays(const std::string& name) {
  Shell(
      "/usr/bin/python3 -c 'from PIL import Image\n"
      "im = Image.open(\"" +
      name +
      "\")\n"
      "im.load()\n"
      "print(im.size[0], im.size[1], im.mode)' > pil.out 2>&1");
  return ReadTextFile("pil.out");
}

TEST(HidePipeTest, HiddenPictureOpensInPil) {
  if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
  TempFolder folder;
  CopyDriverFiles();
  WriteBmp("TORUS.BMP", Picture(101, 60, [](int x, int y) { return (x + y) % 30; }));
  WriteBmp("PT1.BMP", Picture(40, 16, [](int x, int y) { return (x * 5 + y * 9) % 256; }));
  // H, video mode 0, then the palette controls take the file's own palette and end.
  WriteTextFile("keys.in", "h0o\rq");
  ASSERT_EQ(Shell(std::string("'") + VORLAX_BINARY + "' < keys.in > screen.out 2> error.out"), 0)
      << ReadTextFile("error.out");

  EXPECT_EQ(PilSays("HIDDEN.BMP"), "101 60 P\n");
}

using HideStoppedPilTest = HideTest;

TEST_F(HideStoppedPilTest, StoppedPictureOpensWithTheRowsThatWereMade) {
  if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
  WriteInput(Picture(40, 20, [](int x, int) { return x % 9; }));
  WritePattern(Picture(20, 5, [](int x, int y) { return x + y; }));
  // The display takes a key after each of its 20 rows; the run stops at the Esc after row 3.
  ASSERT_EQ(RunWith("h0" + std::string(20, 'x') + "xx\x1b", {"\r", "q"}).code, 0);
  EXPECT_EQ(PilSays("HIDDEN.BMP"), "40 3 L\n");  // PIL reads a grey-ramp palette as grey
}

}  // namespace
