#pragma once
// For the tests that end the real binary in the middle of its work: the picture file it leaves,
// checked as readers outside the program see it (PIL among them), and the program run in a
// terminal of the test's own (tmux), with its process id and exit code at hand.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "tests/support/shell_commands.h"  // HasCommand, for the tools these tests need

// Polls `condition` until it holds or the deadline passes; whether it held. The deadline is
// generous: a sanitizer build on a loaded machine is slow, and nothing here times the program.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(60));

bool PilPresent();

// Entry i is (i, i, i): the palette of a picture whose colours were not chosen.
Palette GreyRamp();
// Colours that a 6-bit screen shows unchanged (components 0, 85, 170, 255), 64 different ones,
// so that a test can tell them on the screen from the grey ramp and from random palettes.
Palette FourLevelPalette();
bool IsFourLevelColour(int red, int green, int blue);

// What is wrong with a file that a run left, as an 8-bit picture of `width` pixels a row whose
// headers describe the rows it holds: `rows` of them (any count when unset), after the headers
// and all 256 palette entries. The palette, and PIL's mode with it, is checked when given, and
// every pixel is one of `allowedPixels` unless that is empty. Empty when nothing is wrong.
std::string PictureFault(const std::filesystem::path& file, int width, std::optional<int> rows,
                         const std::optional<Palette>& palette,
                         const std::vector<std::uint8_t>& allowedPixels = {});
// biHeight as the file has it now, -1 when its headers are not all there.
int HeightInFile(const std::filesystem::path& file);
// What is wrong with a file that a hide of `height` rows left when it ended among them: its
// headers must claim some of the rows but not all, and those rows must be a picture in the grey
// ramp of `allowedPixels` (as PictureFault). Empty when nothing is wrong.
std::string PartPictureFault(const std::filesystem::path& file, int width, int height,
                             const std::vector<std::uint8_t>& allowedPixels);

// The real binary as the only command of a tmux session of 100 x 30, in the folder "work" of a
// fresh temporary folder. Its process id and exit code land beside "work". The tmux server is
// the test's own: it goes, with whatever still runs in it, when the object goes.
class ProgramInTmux {
 public:
  ProgramInTmux();
  ~ProgramInTmux();
  ProgramInTmux(const ProgramInTmux&) = delete;
  ProgramInTmux& operator=(const ProgramInTmux&) = delete;

  const std::filesystem::path& Work() const { return work_; }
  // Starts the program with these environment settings ("NAME=value ...", and "-u NAME" to
  // drop one), ending a session from an earlier start first; false when tmux could not.
  bool Start(const std::string& environment);
  std::string Pane(bool escapes = false) const;
  void Type(const std::string& text) const;  // literal characters
  void Press(const std::string& key) const;  // a tmux key name: "Enter", "C-\\", ...
  bool WaitForText(const std::string& text) const;
  pid_t ProgramId() const;  // 0 when it did not start
  int ExitCode() const;     // waits for its end; -1 when it did not end
  bool Ended() const;       // without waiting

 private:
  int Tmux(const std::string& arguments) const;
  std::filesystem::path root_, work_;
  std::string socket_;
  int starts_ = 0;
  bool session_ = false;
};
