/*
 * Runs the four dialogs that change the hidden effect's settings. Each clears the screen, shows
 * the value held in CurrentSettings and writes the answer straight back there, so nothing is
 * returned to the menu. Typed numbers are asked for until one can be read and are then clamped
 * into range; the two choice dialogs take a single key and fall back to a default.
 */
#include "shell/effect_dialogs.h"

#include <cstdint>
#include <limits>
#include <string>

#include "engine/algorithms.h"
#include "shell/console.h"
#include "shell/settings.h"

namespace {

void StartDialog() {
  SetTextColour(kWhite);
  ClearTextScreen();
}

// Text that is no number asks again on a new line; the setting keeps its value meanwhile.
double AskReal(const std::string& prompt) {
  for (;;) {
    WriteText(prompt);
    if (const auto value = ReadRealNumber()) return *value;
  }
}

// The limits go to ReadWholeNumber, so the cast below cannot lose anything. An answer such as
// 40000 does not fit and is asked for again, while -5 fits and is left for the caller to clamp.
std::int16_t AskWhole16(const std::string& prompt) {
  for (;;) {
    WriteText(prompt);
    if (const auto value = ReadWholeNumber(std::numeric_limits<std::int16_t>::min(),
                                           std::numeric_limits<std::int16_t>::max())) {
      return static_cast<std::int16_t>(*value);
    }
  }
}

}  // namespace

void AskZScale() {
  StartDialog();
  WriteLine("The Z-Scale Multiplier controls the apparent depth or 3D-ness of the picture");
  WriteLine("It is used to enhance the quality of the hidden image");
  WriteLine("Too much depth distorts the screen, too little makes images hard to see");
  WriteLine();
  WriteLine("A setting of 2 gives maximum allowable depth");
  WriteLine("  1 is the original depth of the file");
  WriteLine("  0 makes everything flat");
  WriteLine();
  WriteText("Current Z-Scale Setting: ");
  WriteReal(CurrentSettings.ZScale, 4, 3);
  WriteLineEnd();
  WriteLine();
  double value = AskReal("Set Z-Scale (0..2): ");
  // "-0" and other answers at or below 0 become a plain 0, so no "-0.000" is ever shown.
  if (value <= 0.0) value = 0.0;
  // Too large an answer is cut without a message: 2.5 is stored as 2.
  if (value > 2.0) value = 2.0;
  CurrentSettings.ZScale = value;
}

void AskRepeatScale() {
  StartDialog();
  WriteLine("The Repeat Scale Factor controls the apparent distance of the picture");
  WriteLine("A large setting gives maximum distance, small brings it closer");
  WriteLine();
  WriteText("Current Repeat Scale Setting: ");
  WriteNumber(CurrentSettings.RepeatScale);
  WriteLineEnd();
  WriteLine();
  std::int16_t value =
      AskWhole16("Set Repeat Scale (30.." + std::to_string(CurrentSettings.PatternWidth) + "): ");
  // The pattern's width is the bound that wins, also for patterns narrower than 30 pixels.
  if (value < 30) value = 30;
  // This test must come after the one for 30. With a pattern 20 pixels wide, an answer of 5 is
  // first raised to 30 and then cut to 20; in the other order it would end at 30, wider than the
  // pattern.
  if (value > CurrentSettings.PatternWidth) value = CurrentSettings.PatternWidth;
  CurrentSettings.RepeatScale = value;
}

void AskAlgorithm() {
  StartDialog();
  WriteText("Current Symmetry/Algorithm Setting: ");
  WriteLine(CurrentSettings.Algorithm);
  WriteLine();
  WriteLine("Possible Algorithms:");
  WriteLine("(L)eft-To-Right             (1) LTR  w/ Error Correct");
  WriteLine("(S)ymmetric                 (2) SYMM w/ Error Correct");
  WriteLine("(R)ight-To-Left             (3) RTL  w/ Error Correct");
  WriteLine();
  WriteLine("                                LTR e(X)perimental");
  WriteLine();
  WriteLine("*Error Correcting Modes Work Only Sometimes*");
  WriteLine("        Input and Pattern Dependent");
  WriteLine();
  WriteText("Set New Algorithm (Default is LTR): ");
  // L, and every key that names no algorithm, gives LTR.
  CurrentSettings.Algorithm = AlgorithmOfDialogKey(ReadUpperKey()).name;
}

void AskViewStyle() {
  StartDialog();
  WriteText("Current Hidden View Style Setting: ");
  WriteLine(CurrentSettings.ViewStyle);
  WriteLine();
  WriteLine("(N)ormal");
  WriteLine("(I)nverted");
  WriteLine();
  WriteText("Set New Hidden View Style (Default is Normal): ");
  // There is no key that keeps the current style: Esc, Enter or an extended key, which arrives as
  // 0, all set NORMAL, even when INVERT was in force.
  CurrentSettings.ViewStyle = (ReadUpperKey() == 'I') ? "INVERT" : "NORMAL";
}
