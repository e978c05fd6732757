#include "shell/file_dialogs.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "bitmap/bmp.h"
#include "bitmap/picture_headers.h"
#include "platform/directory.h"
#include "shell/console.h"
#include "shell/refusal.h"
#include "shell/settings.h"

namespace {

constexpr int kNameField = 14;
constexpr int kGapAfterName = 6;

struct NameDialog {
  std::string_view mask;
  std::string_view currentLabel;
  std::string_view prompt;
  std::string_view defaultName;
};

// The typed line replaces the name whole; an empty answer gives the dialog's default.
void ReadName(FileName& name, std::string_view defaultName) {
  name = ReadLine(FileName::kMaxLength);
  if (name.empty()) name = defaultName;
}

// The dialogs for files that are read: the typed name is looked up at once.
void AskNameToRead(const NameDialog& dialog, FileName& name) {
  SetTextColour(kWhite);
  ListFiles(dialog.mask);
  WriteText(dialog.currentLabel);
  WriteText(name);
  WriteLineEnd();
  WriteText(dialog.prompt);
  ReadName(name, dialog.defaultName);
  FindFileOrNul(name);
}

bool FitsSixteenBits(std::int32_t value) {
  return value >= std::numeric_limits<std::int16_t>::min() &&
         value <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

void ListFiles(std::string_view mask) {
  ClearTextScreen();
  WriteLine("File(s) Available:");
  // No line ends between names: the console's wrap at column 80 puts four names on a row.
  for (const std::string& name : MatchingEntries(mask)) {
    WriteField(name, kNameField);
    WriteField("", kGapAfterName);
  }
  WriteLineEnd();
  WriteLine("Be sure to type the entire filename (e.g. VORLAX.BMP)");
  WriteLine("Standard files can be made with the (G)enerate feature in Main Menu");
  WriteLine();
}

void AskInputName() {
  AskNameToRead(
      {"*.BMP", "Current Input: ", "Input BMP Filename (Default is VORLAX.BMP): ", "VORLAX.BMP"},
      CurrentSettings.InputName);
}

void AskPatternName() {
  AskNameToRead({"PT*.BMP", "Current Pattern: ",
                 "Input Pattern Filename (Default is PTVORLAX.BMP): ", "PTVORLAX.BMP"},
                CurrentSettings.PatternName);
  if (CurrentSettings.PatternName == "NUL") return;
  const std::string name(CurrentSettings.PatternName);
  if (!LoadPatternWidth()) {
    RefuseOperation("Pattern " + name + ": width " + std::to_string(PatternHeaders.info.biWidth) +
                    " lies outside -32768..32767");
  }
}

bool LoadPatternWidth() {
  BinaryFile file;
  file.OpenRead(CurrentSettings.PatternName);
  ReadPictureHeaders({file, CurrentSettings.PatternName, PatternHeaders}, PictureUse::Describe);
  file.Close();
  const std::int32_t width = PatternHeaders.info.biWidth;
  if (!FitsSixteenBits(width)) {
    // Such a width cannot be held as a repeat scale; the pattern is dropped rather than wrapped.
    CurrentSettings.PatternName = "NUL";
    return false;
  }
  CurrentSettings.PatternWidth = static_cast<std::int16_t>(width);
  CurrentSettings.RepeatScale = static_cast<std::int16_t>(width);
  return true;
}

void AskOutputName() {
  SetTextColour(kWhite);
  ClearTextScreen();
  WriteLine("Filename NUL cancels Output File Creation -- Screen still Visible");
  WriteText("Current Output: ");
  WriteText(CurrentSettings.OutputName);
  WriteLineEnd();
  WriteText("Output Filename (Default is HIDDEN.BMP): ");
  // Not looked up: the file need not exist yet.
  ReadName(CurrentSettings.OutputName, "HIDDEN.BMP");
}

void AskColorMapName() {
  AskNameToRead({"*.MAP", "Current Color Map: ", "Color Map Filename (Default is VORLAX.MAP): ",
                 "VORLAX.MAP"},
                CurrentSettings.ColorMapName);
}
