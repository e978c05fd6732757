#include "shell/main_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "bitmap/file_report.h"
#include "display/file_display.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "display/palette_controls.h"
#include "engine/hide.h"
#include "generators/generators.h"
#include "platform/directory.h"
#include "shell/console.h"
#include "shell/effect_dialogs.h"
#include "shell/file_dialogs.h"
#include "shell/refusal.h"
#include "shell/refusal_screen.h"
#include "shell/settings.h"

namespace {

constexpr int kRightColumn = 42;
constexpr std::uint64_t kEnoughKBytes = 800;

void StartRightColumn() {
  MoveCursor(kRightColumn, ConsoleScreen().cursorRow);
}

void WriteNameFlagged(std::string_view label, std::string_view name) {
  WriteText(label);
  WriteHighlighted(name);
  if (name == "NUL") WriteHighlighted("-->Need to Generate/Change");
}

void DrawSettings() {
  const Settings& s = CurrentSettings;
  WriteText("CURRENT SETTINGS");
  StartRightColumn();
  WriteText("Screen Mode: ");
  WriteHighlighted(s.ScreenMode);
  WriteLineEnd();

  WriteNameFlagged("Input: ", s.InputName);
  StartRightColumn();
  WriteText("Z-Scale Multiplier: ");
  SetTextColour(kYellow);
  WriteReal(s.ZScale, 4, 3);
  SetTextColour(kWhite);
  WriteLineEnd();

  WriteNameFlagged("Pattern: ", s.PatternName);
  StartRightColumn();
  WriteText("Repeat Scale: ");
  WriteHighlighted(std::to_string(s.RepeatScale));
  WriteLineEnd();

  WriteText("Output: ");
  WriteHighlighted(s.OutputName);
  StartRightColumn();
  WriteText("Symmetry/Algo: ");
  WriteHighlighted(s.Algorithm);
  WriteLineEnd();

  WriteNameFlagged("Color Map: ", s.ColorMapName);
  StartRightColumn();
  WriteText("View Style: ");
  WriteHighlighted(s.ViewStyle);
  WriteLineEnd();
}

void DrawMenu() {
  SetTextColour(kWhite);
  ClearTextScreen();
  WriteTitle();
  WriteLine(std::string(76, '-'));
  WriteText("**(");
  SetTextColour(kLightCyan);
  WriteText("H");
  SetTextColour(kWhite);
  WriteLine(")ide Input with Current Pattern/Display on Screen/Create Hidden Output**");
  WriteLine();
  WriteLine("FILE OPTIONS                             HIDDEN EFFECT OPTIONS");
  WriteLine("(C)hange File Settings                   (Z)-Scale Multiplier");
  WriteLine("(D)isplay File on Screen                 (R)epeat Scale");
  WriteLine("(I)nfo about File                        (S)ymmetry/Algorithm");
  WriteLine("(G)enerate Standard Files                (V)iew Style");
  WriteLine("(Q)uit Program                           Screen (M)ode");
  WriteLine();
  WriteLine("   *When an Image has finished being generated (at the beep)*");
  WriteLine("    (0..8) For Randomized Palette-# indicates degree of randomness");
  WriteLine("    (M) For Color Map Palette     (O) For Original File Palette");
  WriteLine("    (P) Palette Map Display--(U)p (D)own (Q)uit");
  WriteLine();
  DrawSettings();
  WriteFreeSpaceLine(FreeSpaceBytes());
  WriteLine("See the file VORLAX.DOC for more information");
}

// The heading of a command that asks for the kind of file first.
char AskFileKind(std::string_view heading) {
  ClearTextScreen();
  WriteLine(heading);
  WriteLine();
  return SelectFileKind();
}

void ChangeFileSetting() {
  switch (AskFileKind("Change File Setting:")) {
    case 'I':
      AskInputName();
      break;
    case 'P':
      AskPatternName();
      break;
    case 'O':
      AskOutputName();
      break;
    default:
      AskColorMapName();
      break;
  }
}

// Names are handed over as copies: an operation may change the settings while it runs.
// Without a screen to show on, the palette keys would wait unseen behind the menu text that is
// still standing: such a display is refused with its reason. DiskVid shows its sketch instead.
void DisplayPicture(const std::string& name) {
  RequireGraphicsDriver();
  const BmpHeaders shown = ShowBmpFile(name);
  if (!DiskVideo()) RequireOpenGraphicsScreen();
  PaletteControls(ColouredPictureOf(shown.info), PaletteEnd::Closes);
  CloseGraphicsScreen();
}

// The grid has no text form: in DiskVid, as without a driver, nothing would show at all.
void DisplayColorMap() {
  RequireGraphicsDriver();
  if (DiskVideo()) {
    RefuseOperation(
        "The colour map grid needs the graphics screen: choose SVGA256 or SVGA16 with (M)");
  }
  StartGraphics();
  RequireOpenGraphicsScreen();
  ShowColorMapGrid();
}

void DisplayFile() {
  switch (AskFileKind("Display File On-Screen:")) {
    case 'I':
      DisplayPicture(CurrentSettings.InputName.str());
      break;
    case 'P':
      DisplayPicture(CurrentSettings.PatternName.str());
      break;
    case 'O':
      if (CurrentSettings.OutputMade) {
        DisplayPicture(CurrentSettings.OutputName.str());
      } else {
        ShowOutputNotCreated();
      }
      break;
    default:
      DisplayColorMap();
      break;
  }
}

void ReportFile() {
  switch (AskFileKind("Information about File:")) {
    case 'I':
      ReportBmpFile(std::string(CurrentSettings.InputName));
      break;
    case 'P':
      ReportBmpFile(std::string(CurrentSettings.PatternName));
      break;
    case 'O':
      if (CurrentSettings.OutputMade) {
        ReportBmpFile(std::string(CurrentSettings.OutputName));
      } else {
        ShowOutputNotCreated();
      }
      break;
    default:
      ListColorMap();
      break;
  }
}

void HideInput() {
  // The hide works on copies of the names; in DiskVid its own copy of the output becomes "NUL".
  const std::string input(CurrentSettings.InputName);
  const std::string pattern(CurrentSettings.PatternName);
  const std::string output(CurrentSettings.OutputName);
  CreateHiddenOutput(input, pattern, output);
}

void GenerateFile() {
  switch (AskFileKind("Generate Standard Files:")) {
    case 'I':
      SaveShapeAsInput();
      break;
    case 'P':
      MakeRandomDotPattern();
      break;
    case 'O':
      HideInput();
      break;
    default:
      MakeRandomColorMap();
      break;
  }
}

void RunCommand(int key) {
  switch (UpperKey(key)) {
    case 'C':
      ChangeFileSetting();
      break;
    case 'D':
      DisplayFile();
      break;
    case 'I':
      ReportFile();
      break;
    case 'G':
      GenerateFile();
      break;
    case 'H':
      HideInput();
      break;
    case 'Z':
      AskZScale();
      break;
    case 'R':
      AskRepeatScale();
      break;
    case 'S':
      AskAlgorithm();
      break;
    case 'V':
      AskViewStyle();
      break;
    case 'M':
      AskScreenMode();
      break;
    case 'Q':
      CurrentSettings.QuitRequested = true;
      break;
    default:
      break;
  }
}

}  // namespace

void WriteFreeSpaceLine(std::optional<std::uint64_t> freeBytes) {
  const std::uint64_t kBytes = freeBytes.value_or(0) / 1024;
  // Today's drives hold more KBytes than this row has room for: more than six digits would push
  // the verdict past column 80, and the wrap would scroll the whole menu off its rows. Larger
  // amounts are shown in a larger unit; the verdict always judges the KBytes.
  constexpr std::uint64_t kMostShown = 999999;
  constexpr std::array<std::string_view, 5> kUnits = {" KBytes ", " MBytes ", " GBytes ",
                                                      " TBytes ", " PBytes "};
  std::uint64_t shown = kBytes;
  std::size_t unit = 0;
  while (shown > kMostShown && unit + 1 < kUnits.size()) {
    shown /= 1024;
    ++unit;
  }
  WriteText("Free Disk Space: ");
  WriteHighlighted(std::to_string(shown));
  WriteText(kUnits.at(unit));
  if (kBytes < kEnoughKBytes) {
    WriteHighlighted("-- You may need more space");
  } else {
    WriteText("-- Sufficient for creating up to 1024x768 images");
  }
  WriteLineEnd();
}

void RunMainMenu() {
  DrawMenu();
  const int key = ReadWholeKey();
  if (key == kKeyCtrlC || key == kKeyEsc) {
    CurrentSettings.QuitRequested = true;
    return;
  }
  if (key == kExtendedPrefix) return;  // an extended key is no command
  try {
    RunCommand(key);
  } catch (const OperationRefused& refusal) {
    ReportRefusal(refusal);
  }
}

char SelectFileKind() {
  WriteLine("Select a file:");
  WriteLine("--------------");
  WriteLine("(I)nput");
  WriteLine("(P)attern");
  WriteLine("(O)utput");
  WriteLine("(C)olor Map");
  for (;;) {
    const int key = ReadUpperKey();  // an extended key (the down arrow's code is "P") is none
    if (key == 'I' || key == 'P' || key == 'O' || key == 'C') return static_cast<char>(key);
  }
}

void ShowOutputNotCreated() {
  ClearTextScreen();
  WriteLine("Hidden Output File Has Not Been Created Yet!!");
  WriteLine("If you wish to view an already made Hidden.BMP");
  WriteLine("Use the (C)hange (I)nput file command");
  ReadWholeKey();
}
