#include "shell/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "display/graphics.h"
#include "shell/records.h"
#include "tests/shell/shell_fixture.h"

namespace {

namespace fs = std::filesystem;

class FindFileOrNulTest : public ShellTest {};

TEST_F(FindFileOrNulTest, GivesTheFirstMatchAsTheDirectoryHoldsItOrNul) {
  for (const char* file : {"TORUS.BMP", "pt1.bmp", "Mixed.Map", "AVERYLONGNAME.BMP", ".HIDE.BMP"}) {
    WriteTextFile(file, "");
  }
  fs::create_directory("SUBDIR");
  WriteTextFile("SUBDIR/INNER.BMP", "");
  const struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"TORUS.BMP", "TORUS.BMP"},
      {"torus.bmp", "TORUS.BMP"},
      {"PT1.BMP", "pt1.bmp"},
      {"MIXED.MAP", "Mixed.Map"},
      {"T*.BMP", "TORUS.BMP"},
      {"?ORUS.B?P", "TORUS.BMP"},
      {"*.MAP", "Mixed.Map"},
      {"MISSING.BMP", "NUL"},
      {"TORUS", "NUL"},
      {"", "NUL"},
      {"NUL", "NUL"},
      {"SUB*", "SUBDIR"},  // entries of any kind
      {".HIDE.BMP", ".HIDE.BMP"},
      // A name longer than 12 characters cannot be held: it is never found, whole or cut.
      {"AVERYLONGNAM", "NUL"},
      {"AVERY*", "NUL"},
      // A folder part finds nothing rather than a file of that name in the current folder.
      {"SUBDIR/INNER.BMP", "NUL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileName name(c.name);
    FindFileOrNul(name);
    EXPECT_EQ(name.str(), c.expected);
  }
}

class PollStopKeyTest : public ShellTest {
 protected:
  PollStopKeyTest() {
    InstallConsole(&console);
    InstallPresenter(nullptr);
    ResetProgramRecords();
  }
};

TEST_F(PollStopKeyTest, EscOrQStopsAnyOtherKeyIsTakenAndNothingWaits) {
  const struct {
    std::vector<int> keys;
    bool stops;
    std::size_t keysLeft;
  } cases[] = {
      {{}, false, 0},
      {{'q'}, true, 0},
      {{'Q'}, true, 0},
      {{27}, true, 0},
      {{'x'}, false, 0},
      {{13}, false, 0},
      {{'x', 'q'}, false, 1},  // one key per call
      // PgDn's second code is the code of "Q": the extended key is dropped whole instead.
      {{kKeyExtended + kKeyPageDown}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.size());
    console = ScriptedConsole{};
    ResetConsole();
    CurrentSettings.StopRequested = false;
    for (int key : c.keys) console.TypeKey(key);

    PollStopKey();

    EXPECT_EQ(CurrentSettings.StopRequested, c.stops);
    EXPECT_EQ(console.KeysLeft(), c.keysLeft);
    EXPECT_EQ(console.Waits(), 0);
    if (c.keysLeft == 0) {
      EXPECT_FALSE(KeyPressed()) << "a second code was left behind";
    }
  }
}

}  // namespace
