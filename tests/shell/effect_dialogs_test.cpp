/*
 * Drives the Z-scale, repeat scale, algorithm and view style dialogs from the main menu with typed
 * keys, then checks the stored setting and the text on screen. The screen is recorded in waits at
 * each wait for a key, so an index into waits is the number of keys taken before it: 0 is the
 * menu, 1 the dialog just opened. The table tests clear waits before each run, which leaves the
 * last case's screens for the check after the loop. Adding or moving keys shifts these indices.
 */
#include "shell/effect_dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/shell_fixture.h"

namespace {

class EffectDialogTest : public ShellTest {
 protected:
  EffectDialogTest() { PlaceDriverFiles(); }
};

TEST_F(EffectDialogTest, ZScaleDialogTextsAndAnswers) {
  // Numbers outside 0..2 are brought to the nearer end, an empty Enter asks again, and text after
  // a blank is ignored. For "-0" it is the shown text that rules out a minus sign, since a double
  // comparison takes -0.0 and 0.0 as equal.
  const struct {
    const char* typed;
    double expected;
    const char* shown;
  } cases[] = {
      {"-1\r", 0.0, "0.000"},        {"5\r", 2.0, "2.000"},       {"1.5\r", 1.5, "1.500"},
      {"0\r", 0.0, "0.000"},         {"-0\r", 0.0, "0.000"},      {"2\r", 2.0, "2.000"},
      {"  0.25 x\r", 0.25, "0.250"}, {"\r\r0.5\r", 0.5, "0.500"}, {"1e-1\r", 0.1, "0.100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    waits.clear();
    console.Type(std::string("z") + c.typed + "q");

    EXPECT_EQ(RunQueued().code, 0);

    EXPECT_DOUBLE_EQ(CurrentSettings.ZScale, c.expected);
    EXPECT_EQ(RowAtWait(waits.size() - 1, 19),
              Columns(std::string("Input: NUL") + kNeedFlag,
                      std::string("Z-Scale Multiplier: ") + c.shown));
  }
  // The last case's dialog before its first key. It shows 1.000 although the case before it set
  // 0.5, so each run starts from the default.
  EXPECT_EQ(ScreenAtWait(1),
            "The Z-Scale Multiplier controls the apparent depth or 3D-ness of the picture\n"
            "It is used to enhance the quality of the hidden image\n"
            "Too much depth distorts the screen, too little makes images hard to see\n"
            "\n"
            "A setting of 2 gives maximum allowable depth\n"
            "  1 is the original depth of the file\n"
            "  0 makes everything flat\n"
            "\n"
            "Current Z-Scale Setting: 1.000\n"
            "\n"
            "Set Z-Scale (0..2):");
}

TEST_F(EffectDialogTest, ZScaleTextThatIsNoNumberAsksAgain) {
  // -1 lies outside 0..2, so the test fails if the nineteenth wait is never reached.
  double seenMeanwhile = -1;
  console.OnWait([&] {
    waits.push_back(ConsoleScreen());
    // The wait for the first key of "0.75", after three answers that were no numbers.
    if (waits.size() == 19) seenMeanwhile = CurrentSettings.ZScale;
  });

  // The first visit stores 1.5, which the refused answers of the second must leave alone. "1e999"
  // is refused because it is too large for a double, not brought down to 2.
  EXPECT_EQ(Run("z1.5\rzabc\r1e999\r.\r0.75\rq").code, 0);

  EXPECT_DOUBLE_EQ(seenMeanwhile, 1.5);
  EXPECT_DOUBLE_EQ(CurrentSettings.ZScale, 0.75);
  const TextScreen& last = waits[waits.size() - 2];  // at the final Enter
  EXPECT_EQ(ScreenRow(last, 11), "Set Z-Scale (0..2): abc");
  EXPECT_EQ(ScreenRow(last, 12), "Set Z-Scale (0..2): 1e999");
  EXPECT_EQ(ScreenRow(last, 13), "Set Z-Scale (0..2): .");
  EXPECT_EQ(ScreenRow(last, 14), "Set Z-Scale (0..2): 0.75");
}

TEST_F(EffectDialogTest, RepeatScaleIsBroughtBetween30AndThePatternWidth) {
  // The pattern's width wins over the lower limit of 30: with a width of 20, an answer of 5 gives
  // 20, and with no pattern every answer gives 0. -32768 is the lowest number still taken as an
  // answer.
  const struct {
    int patternWidth;  // 0: no pattern
    const char* typed;
    int expected;
  } cases[] = {
      {200, "10\r", 30}, {200, "500\r", 200}, {200, "100\r", 100},     {200, "-5\r", 30},
      {200, "30\r", 30}, {200, "200\r", 200}, {0, "77\r", 0},          {0, "-32768\r", 0},
      {20, "25\r", 20},  {20, "5\r", 20},     {200, " 64 rest\r", 64},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.patternWidth) + " " + c.typed);
    // Without this, a case with no pattern would find the picture of the case before it.
    std::filesystem::remove("PT1.BMP");
    if (c.patternWidth > 0) WritePicture("PT1.BMP", c.patternWidth);
    waits.clear();
    console.Type(std::string("R") + c.typed + "q");

    EXPECT_EQ(RunQueued().code, 0);

    EXPECT_EQ(CurrentSettings.RepeatScale, c.expected);
    const std::string prompt = "Set Repeat Scale (30.." + std::to_string(c.patternWidth) + "):";
    // Before any answer the setting equals the pattern's width, or 0 with no pattern, where the
    // prompt reads "(30..0)".
    EXPECT_EQ(ScreenAtWait(1),
              "The Repeat Scale Factor controls the apparent distance of the picture\n"
              "A large setting gives maximum distance, small brings it closer\n"
              "\n"
              "Current Repeat Scale Setting: " +
                  std::to_string(c.patternWidth) + "\n\n" + prompt);
  }
}

TEST_F(EffectDialogTest, RepeatScaleOutsideSixteenBitsOrNotANumberAsksAgain) {
  WritePicture("PT1.BMP", 200);
  int seenMeanwhile = -1;
  console.OnWait([&] {
    waits.push_back(ConsoleScreen());
    // The wait for the first key of "-32769", after "40000" was refused.
    if (waits.size() == 8) seenMeanwhile = CurrentSettings.RepeatScale;
  });

  // 40000 and -32769 do not fit in sixteen bits and are refused, not brought into the range. "12x"
  // is refused too, while " 64 rest" passes in the test above because a blank ends its number.
  EXPECT_EQ(Run("r40000\r-32769\r12x\r1.5\r120\rq").code, 0);

  EXPECT_EQ(seenMeanwhile, 200);
  EXPECT_EQ(CurrentSettings.RepeatScale, 120);
  const TextScreen& last = waits[waits.size() - 2];
  EXPECT_EQ(ScreenRow(last, 6), "Set Repeat Scale (30..200): 40000");
  EXPECT_EQ(ScreenRow(last, 7), "Set Repeat Scale (30..200): -32769");
  EXPECT_EQ(ScreenRow(last, 8), "Set Repeat Scale (30..200): 12x");
  EXPECT_EQ(ScreenRow(last, 9), "Set Repeat Scale (30..200): 1.5");
  EXPECT_EQ(ScreenRow(last, 10), "Set Repeat Scale (30..200): 120");
}

TEST_F(EffectDialogTest, AlgorithmKeys) {
  // Esc, Enter and keys that name no algorithm choose LTR; they do not keep the starting SYMM.
  const struct {
    std::vector<int> keys;
    const char* expected;
  } cases[] = {
      {{'l'}, "LTR"},
      {{'S'}, "SYMM"},
      {{'r'}, "RTL"},
      {{'1'}, "LTR-EC"},
      {{'2'}, "SYMM-EC"},
      {{'3'}, "RTL-EC"},
      {{'x'}, "LTR-ECX"},
      {{'X'}, "LTR-ECX"},
      {{27}, "LTR"},
      {{13}, "LTR"},
      {{'4'}, "LTR"},
      {{kKeyExtended + kKeyUp}, "LTR"},  // and its second code, "H", is no menu command
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    waits.clear();
    console.Type("s");
    for (int key : c.keys) console.TypeKey(key);
    console.Type("q");

    EXPECT_EQ(RunQueued().code, 0);

    EXPECT_EQ(CurrentSettings.Algorithm.str(), c.expected);
    EXPECT_EQ(console.KeysLeft(), 0u);
    // The menu at "s", the dialog at its one key and the menu again at "q": the choice takes
    // effect without Enter.
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(RowAtWait(2, 21),
              Columns("Output: HIDDEN.BMP", std::string("Symmetry/Algo: ") + c.expected));
  }
  EXPECT_EQ(ScreenAtWait(1),
            "Current Symmetry/Algorithm Setting: SYMM\n"
            "\n"
            "Possible Algorithms:\n"
            "(L)eft-To-Right             (1) LTR  w/ Error Correct\n"
            "(S)ymmetric                 (2) SYMM w/ Error Correct\n"
            "(R)ight-To-Left             (3) RTL  w/ Error Correct\n"
            "\n"
            "                                LTR e(X)perimental\n"
            "\n"
            "*Error Correcting Modes Work Only Sometimes*\n"
            "        Input and Pattern Dependent\n"
            "\n"
            "Set New Algorithm (Default is LTR):");
}

TEST_F(EffectDialogTest, EscGivesLtrAlsoAfterAnotherSetting) {
  // Wait 3 is the second dialog, opened after "s2s", so it shows the SYMM-EC that Esc then
  // replaces.
  EXPECT_EQ(Run("s2s\x1bq").code, 0);
  EXPECT_EQ(CurrentSettings.Algorithm.str(), "LTR");
  EXPECT_EQ(RowAtWait(3, 1), "Current Symmetry/Algorithm Setting: SYMM-EC");
}

TEST_F(EffectDialogTest, ViewStyleKeys) {
  // In "vq" the dialog takes the q as its answer, and the q added below is the one that quits. The
  // last case starts its second visit from INVERT, which proves that Enter sets Normal and does
  // not just keep the old value.
  const struct {
    const char* keys;
    const char* expected;
  } cases[] = {
      {"vi", "INVERT"},
      {"VI", "INVERT"},
      {"vq", "NORMAL"},
      {"vn", "NORMAL"},
      {"vi"
       "v\r",
       "NORMAL"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    waits.clear();
    console.Type(std::string(c.keys) + "q");

    EXPECT_EQ(RunQueued().code, 0);

    EXPECT_EQ(CurrentSettings.ViewStyle.str(), c.expected);
    EXPECT_EQ(RowAtWait(waits.size() - 1, 22), Columns(std::string("Color Map: NUL") + kNeedFlag,
                                                       std::string("View Style: ") + c.expected));
  }
  // Wait 3 comes after "viv" and exists only in the last case, so that case has to stay last.
  EXPECT_EQ(ScreenAtWait(3),
            "Current Hidden View Style Setting: INVERT\n"
            "\n"
            "(N)ormal\n"
            "(I)nverted\n"
            "\n"
            "Set New Hidden View Style (Default is Normal):");
}

}  // namespace
