/*
 * Lets the user pick a screen mode and a video mode, then opens the graphics screen with them.
 * Both choices live in CurrentSettings: the screen mode selects one of two constant tables, and
 * that table steers the menu, the proposal and the driver to open. The proposal rests on the
 * picture size in InputHeaders and on the detected adapter, so the headers must be filled in
 * first. Of the two Require checks, the driver check belongs before StartGraphics and the
 * open-screen check after it.
 */
#include "display/modes.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "bitmap/bmp.h"
#include "display/graphics.h"
#include "shell/console.h"
#include "shell/refusal.h"
#include "shell/settings.h"

namespace {

// One driver's table. A mode number is at once the index into menuLines, the digit the user types
// and the number handed to OpenGraphicsScreen, so the lines have to stay in mode order.
struct ModeChoice {
  std::array<std::string_view, kVideoModeCount> menuLines;
  std::array<int, kVideoModeCount> proposalOrder;  // largest first: the last mode that fits wins
  bool sixteenColours;
  std::string_view driver;
};

// Mode 5, 640x350, is smaller than modes 1 to 4, so the proposal order is not simply descending: 5
// comes just before 0.
constexpr ModeChoice kModes256{
    {"(0)   320x200x256 Standard VGA", "(1)   640x400x256 SuperVGA/VESA",
     "(2)   640x480x256 SuperVGA/VESA", "(3)   800x600x256 SuperVGA/VESA",
     "(4)  1024x768x256 SuperVGA/VESA", "(5)   640x350x256 SuperVGA/VESA",
     "(6) 1280x1024x256 SuperVGA/VESA"},
    {6, 4, 3, 2, 1, 5, 0},
    false,
    kScreenSvga256};

constexpr ModeChoice kModes16{
    {"(0)   320x200x16 Standard EGA/VGA", "(1)   640x200x16 Standard EGA/VGA",
     "(2)   640x350x16 Standard EGA/VGA", "(3)   640x480x16 Standard VGA",
     "(4)   800x600x16 SuperVGA/VESA", "(5)  1024x768x16 SuperVGA/VESA",
     "(6) 1280x1024x16 SuperVGA/VESA"},
    {6, 5, 4, 3, 2, 1, 0},
    true,
    kScreenSvga16};

// The loop does not stop at the first fit; each later, smaller fit replaces it. By the menu's
// sizes, a 640x360 picture under kModes256 fits 6, 4, 3, 2 and 1 but neither 5 (350 lines) nor 0,
// so 1 remains. A picture too large for every mode leaves 0.
int ProposeMode(const ModeChoice& choice) {
  const std::int32_t width = InputHeaders.info.biWidth;
  const std::int32_t height = InputHeaders.info.biHeight;
  int proposal = 0;
  for (const int mode : choice.proposalOrder) {
    const VideoModeInfo& info = ModeInfo(choice.sixteenColours, mode);
    if (width <= info.width && height <= info.height) proposal = mode;
  }
  return proposal;
}

bool AdapterSuits(const ModeChoice& choice, int adapter) {
  return adapter == 2 || adapter == 9 || (adapter == 3 && choice.sixteenColours);
}

// Gives its OK to exactly the adapters AdapterSuits accepts, so the two have to change together;
// otherwise the verdict and the proposed mode would disagree.
void WriteAdapterVerdict(const ModeChoice& choice, int adapter) {
  switch (adapter) {
    case 2:
      WriteLine(" MCGA  --  OK");
      return;
    case 9:
      WriteLine(" VGA  --  OK");
      return;
    case 3:
      if (choice.sixteenColours) {
        WriteLine(" EGA  --  OK");
        return;
      }
      break;
    default:
      break;
  }
  WriteLine(" Detected Video Hardware may not be compatible with SVGA Driver");
  WriteLine("You may want to <Control-Break> now!  Continue at your own risk!");
}

// The mode the menu proposes: the smallest that holds the current picture, or 0 where the
// adapter may not suit the driver.
int ProposedMode(const ModeChoice& choice, int adapter) {
  return AdapterSuits(choice, adapter) ? ProposeMode(choice) : 0;
}

// 2 to the power of the bit count. Header bit counts beyond any real picture would overflow,
// so those are shown as a power.
void WriteColourCount(int bitCount) {
  // 1LL << 62 is the largest power of two a signed 64-bit value holds; a count of 24 is written
  // out as 16777216.
  constexpr int kLargestExactPower = 62;
  if (bitCount <= kLargestExactPower) {
    WriteNumber(1LL << bitCount);
  } else {
    WriteText("2^");
    WriteNumber(bitCount);
  }
}

int AskVideoMode(const ModeChoice& choice) {
  ClearTextScreen();
  const int adapter = DetectAdapter();
  WriteText("Detected Driver: ");
  WriteNumber(adapter);

  // The proposal is stored before the menu appears, because the default shown below is read back
  // from the setting and a key that is no mode digit leaves it in place.
  CurrentSettings.VideoMode = static_cast<std::int16_t>(ProposedMode(choice, adapter));
  WriteAdapterVerdict(choice, adapter);

  WriteLineEnd();
  WriteText("Using the ");
  WriteText(CurrentSettings.ScreenMode);
  WriteLine(" Driver");
  WriteLine("Mode Selected will be Size for Generated files");
  WriteText("Current Picture Size: ");
  WriteNumber(InputHeaders.info.biWidth);
  WriteText("x");
  WriteNumber(InputHeaders.info.biHeight);
  WriteText("x");
  WriteColourCount(InputHeaders.info.biBitCount);
  WriteLineEnd();
  WriteLine("Select Video Mode:");
  for (const std::string_view line : choice.menuLines) WriteLine(line);
  WriteText("Default is (");
  WriteNumber(CurrentSettings.VideoMode);
  WriteText(")>");

  const int key = ReadUpperKey();
  if (key >= '0' && key < '0' + kVideoModeCount) {
    CurrentSettings.VideoMode = static_cast<std::int16_t>(key - '0');
  }
  return CurrentSettings.VideoMode;
}

void ChooseVideoMode(const ModeChoice& choice, const VideoModeAnswer& answer) {
  switch (answer.kind) {
    case VideoModeAnswer::Kind::Ask:
      AskVideoMode(choice);
      return;
    case VideoModeAnswer::Kind::Proposal:
      // The value the menu would offer as its default, taken without asking.
      CurrentSettings.VideoMode = static_cast<std::int16_t>(ProposedMode(choice, DetectAdapter()));
      return;
    case VideoModeAnswer::Kind::Mode:
      CurrentSettings.VideoMode = static_cast<std::int16_t>(answer.mode);
      return;
  }
}

}  // namespace

void AskScreenMode() {
  ClearTextScreen();
  WriteLine("These drivers \"should\" run EGA/VGA/SVGA/VESA capable video devices");
  WriteLine("If SVGA is not working, try turning on the VESA standard");
  WriteLine("Do not try to exceed the color-resolution limits of your device");
  WriteLine();
  WriteText("Current Screen Mode: ");
  WriteLine(CurrentSettings.ScreenMode);
  WriteLine();
  WriteLine("(1) SVGA16    Graphics");
  WriteLine("(2) SVGA256   Graphics");
  WriteLine("(D)isk Video  Text Mode");
  WriteLine();
  WriteText("Select Screen Mode (Default is SVGA256): ");

  switch (ReadUpperKey()) {
    case '1':
      CurrentSettings.ScreenMode = kScreenSvga16;
      break;
    case 'D':
      CurrentSettings.ScreenMode = kScreenDiskVid;
      break;
    // Also taken for '2', which has no case of its own.
    default:
      CurrentSettings.ScreenMode = kScreenSvga256;
      break;
  }
}

int AskVideoMode256() {
  return AskVideoMode(kModes256);
}

int AskVideoMode16() {
  return AskVideoMode(kModes16);
}

void StartGraphics(const VideoModeAnswer& answer) {
  const std::string_view mode = CurrentSettings.ScreenMode;
  if (mode == kModes256.driver) {
    // The video mode has to be settled first, since the next line opens the screen with it.
    ChooseVideoMode(kModes256, answer);
    OpenGraphicsScreen(kModes256.driver, CurrentSettings.VideoMode);
  } else if (mode == kModes16.driver) {
    ChooseVideoMode(kModes16, answer);
    OpenGraphicsScreen(kModes16.driver, CurrentSettings.VideoMode);
  } else if (mode == kScreenDiskVid) {
    ClearTextScreen();
  }
  // NeedDrv: a driver file was missing at start, so no screen is opened.
}

void RequireGraphicsDriver() {
  if (CurrentSettings.ScreenMode == kScreenNeedDrv) {
    RefuseOperation("No graphics driver (a .BGI file was missing at start): choose Screen (M)ode");
  }
}

void RequireOpenGraphicsScreen() {
  // StartGraphics returns no result, so a failed opening shows only in the screen's state.
  if (!GraphicsScreenOpen()) {
    RefuseOperation("The graphics screen could not be opened: is " +
                    CurrentSettings.ScreenMode.str() + ".BGI here?");
  }
}
