// Arbitrary bytes as the program's files, fed to whole operations as the main menu runs them: the
// file report, the colour map loaded and listed, the file display, and the hide in a graphics mode
// and in DiskVid. The program's own ways out (a run-time error, a refusal, the end after an
// unusable compression, Ctrl-Break) are expected outcomes; anything else (a sanitizer report,
// another exception, a hang) is a fault.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitmap/bmp.h"
#include "bitmap/color_map.h"
#include "bitmap/file_report.h"
#include "bitmap/row_reader.h"
#include "display/file_display.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/palette_controls.h"
#include "engine/algorithms.h"
#include "engine/hide.h"
#include "fuzz/operations_input.h"
#include "platform/backends/headless_presenter.h"
#include "platform/console_backend.h"
#include "platform/exit.h"
#include "shell/console.h"
#include "shell/file_dialogs.h"
#include "shell/random.h"
#include "shell/records.h"
#include "shell/refusal.h"
#include "shell/refusal_screen.h"
#include "shell/settings.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInputName = "TORUS.BMP";
constexpr std::string_view kPatternName = "PT1.BMP";
constexpr std::string_view kOutputName = "HIDDEN.BMP";
constexpr std::string_view kColorMapName = "VOR1.MAP";

// Key reads and polls one operation may make before the user gives up with Ctrl-Break. A run
// polls once per row, so this bounds the rows of a picture whose header claims many; the bytes
// of the files bound everything else.
constexpr int kKeyReadsPerOperation = 1500;

// The keyboard of one operation: scripted keys for its key waits, then 'x' (no command anywhere,
// any key where any key will do); nothing typed during its long loops but the stop key at a
// chosen poll, and U and Q for the palette map display, which only polls.
class FuzzConsole : public ConsoleBackend {
 public:
  void Start(const std::vector<int>& waitKeys, int stopAtPoll) {
    waitKeys_.assign(waitKeys.begin(), waitKeys.end());
    typedAhead_.clear();
    stopAtPoll_ = stopAtPoll;
    polls_ = 0;
    reads_ = 0;
  }

  int WaitKey(const TextScreen&, int) override {
    if (GaveUp()) return kKeyBreak;
    int key = 'x';
    if (!waitKeys_.empty()) {
      key = waitKeys_.front();
      waitKeys_.pop_front();
    }
    if (key == 'P') typedAhead_ = {'U', 'Q'};
    return key;
  }
  int PollKey(const TextScreen&) override {
    if (GaveUp()) return kKeyBreak;
    if (!typedAhead_.empty()) {
      const int key = typedAhead_.front();
      typedAhead_.pop_front();
      return key;
    }
    return ++polls_ == stopAtPoll_ ? 27 : kKeyNone;
  }
  void Idle(const TextScreen&) override {}
  void Refresh(const TextScreen&) override {}
  void Sound(int, int) override {}
  bool BreakPending() override { return reads_ > kKeyReadsPerOperation; }
  void Finish(const TextScreen&) override {}

 private:
  bool GaveUp() { return ++reads_ > kKeyReadsPerOperation; }

  std::deque<int> waitKeys_;
  std::deque<int> typedAhead_;
  int stopAtPoll_ = 0;
  int polls_ = 0;
  int reads_ = 0;
};

FuzzConsole console;
HeadlessPresenter presenter;
fs::path folder;

// The records as a fresh start of the program finds them, with the settings that start-up and
// the dialogs would leave.
void StartSession() {
  ResetProgramRecords();
  SeedRandom(12345);
  CurrentSettings.ScreenMode = kScreenSvga256;
  CurrentSettings.InputName = kInputName;
  CurrentSettings.PatternName = kPatternName;
  CurrentSettings.OutputName = kOutputName;
  CurrentSettings.ColorMapName = kColorMapName;
  CurrentSettings.ZScale = 1.0;
  CurrentSettings.Algorithm = kStartAlgorithm.name;
  CurrentSettings.ViewStyle = "NORMAL";
}

// With VORLAX_FUZZ_VERBOSE set, each operation's outcome goes to standard error: for a look at
// what an input reaches, and at a crash's reproducer.
const bool verbose = std::getenv("VORLAX_FUZZ_VERBOSE") != nullptr;

void Tell(std::string_view operation, std::string_view outcome, std::string_view detail = {}) {
  if (!verbose) return;
  std::fprintf(stderr, "%.*s: %.*s%s%.*s\n", static_cast<int>(operation.size()), operation.data(),
               static_cast<int>(outcome.size()), outcome.data(), detail.empty() ? "" : ": ",
               static_cast<int>(detail.size()), detail.data());
}

// One operation as the main menu runs it: a refusal is shown and waits for a key; a way out of the
// program ends the session, and the next operation starts a fresh one.
template <typename Operation>
void Run(std::string_view name, const std::vector<int>& waitKeys, int stopAtPoll,
         Operation operation) {
  console.Start(waitKeys, stopAtPoll);
  bool ended = false;
  try {
    try {
      operation();
      Tell(name, "returned");
    } catch (const OperationRefused& refusal) {
      Tell(name, "refused", refusal.reason);
      ReportRefusal(refusal);
    }
  } catch (const ProgramExit& exit) {
    Tell(name, "ended " + std::to_string(exit.code), exit.message);
    ended = true;
  }
  if (GraphicsScreenOpen()) CloseGraphicsScreen();
  if (ended) StartSession();
}

void WriteFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  std::ofstream out(std::string(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    std::perror("operations_fuzz: writing a file");
    std::abort();
  }
}

int VideoKey(std::uint8_t option) {
  const int choice = option % 8;
  return choice < 7 ? '0' + choice : '\r';
}

int PaletteKey(std::uint8_t option) {
  return kPaletteKeys[option % kPaletteKeys.size()];
}

// The effect settings a user could have typed: the dialogs keep Z-scale within 0 .. 2 and the
// repeat scale within 30 .. the pattern's width (the width winning).
void ChooseEffects(const OperationsInput& in) {
  const auto& options = in.options;
  CurrentSettings.Algorithm = kAlgorithms[options[kOptionAlgorithm] % kAlgorithms.size()].name;
  CurrentSettings.ViewStyle = (options[kOptionFlags] & 1) != 0 ? "INVERT" : "NORMAL";
  CurrentSettings.ZScale = std::min<int>(options[kOptionZScale], 200) / 100.0;
  if ((options[kOptionFlags] & 2) != 0) {
    auto typed =
        static_cast<std::int16_t>(options[kOptionRepeatLow] | options[kOptionRepeatHigh] << 8);
    if (typed < 30) typed = 30;
    if (typed > CurrentSettings.PatternWidth) typed = CurrentSettings.PatternWidth;
    CurrentSettings.RepeatScale = typed;
  }
}

std::string_view GraphicsMode(const OperationsInput& in) {
  return (in.options[kOptionFlags] & 0x0C) == 0x0C ? kScreenSvga16 : kScreenSvga256;
}

// libFuzzer writes its corpus and artifacts relative to where it was started; the program works in
// a folder of its own, so every path libFuzzer is given is made absolute first.
void MakePathArgumentsAbsolute(int* argc, char*** argv) {
  static std::vector<std::string> rewritten;
  rewritten.reserve(static_cast<std::size_t>(*argc));
  for (int i = 1; i < *argc; ++i) {
    const std::string argument = (*argv)[i];
    std::string made;
    if (!argument.empty() && argument[0] != '-') {
      if (fs::path(argument).is_relative()) made = fs::absolute(argument).string();
    } else {
      for (const std::string_view flag :
           {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir="}) {
        if (argument.starts_with(flag)) {
          const std::string value = argument.substr(flag.size());
          if (!value.empty() && fs::path(value).is_relative()) {
            made = std::string(flag) + fs::absolute(value).string();
          }
        }
      }
    }
    if (made.empty()) continue;
    rewritten.push_back(made);
    (*argv)[i] = rewritten.back().data();
  }
}

void RemoveFolder() {
  std::error_code ignored;
  fs::current_path(fs::temp_directory_path(), ignored);
  fs::remove_all(folder, ignored);
}

// The program's files, and the driver files it looks for, in a folder of this process that is the
// current directory. Entered at the first input, not at start: the parent of fork mode runs no
// input and starts its workers by the name it was started with, relative to where it was.
void EnterOwnFolder() {
  folder = fs::temp_directory_path() / ("vorlax-operations-fuzz-" + std::to_string(getpid()));
  fs::create_directories(folder);
  for (const char* name : {"SVGA256.BGI", "SVGA16.BGI"}) {
    fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / name, folder / name,
                  fs::copy_options::overwrite_existing);
  }
  fs::current_path(folder);
  std::atexit(RemoveFolder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  MakePathArgumentsAbsolute(argc, argv);
  InstallConsole(&console);
  InstallPresenter(&presenter);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (folder.empty()) EnterOwnFolder();
  const OperationsInput in = SplitOperationsInput({data, size});
  const auto& options = in.options;
  WriteFile(kInputName, in.picture);
  WriteFile(kPatternName, in.pattern);
  WriteFile(kColorMapName, in.colorMap);
  std::error_code ignored;
  fs::remove(kOutputName, ignored);  // a long hide may have left a large one

  StartSession();
  const int videoKey = VideoKey(options[kOptionVideoKey]);

  Run("report", {}, 0, [] { ReportBmpFile(kInputName); });
  Run("load colour map", {}, 0, [] { LoadColorMap(); });
  Run("list colour map", {}, 0, [] { ListColorMap(); });
  Run("display", {videoKey, PaletteKey(options[kOptionShowPalette])}, options[kOptionShowStop], [] {
    const BmpHeaders shown = ShowBmpFile(kInputName);
    PaletteControls(ColouredPictureOf(shown.info));
  });
  Run("colour map grid", {videoKey}, 0, [] {
    StartGraphics();
    ShowColorMapGrid();
  });

  // Each run as after start-up or the pattern dialog, which read the pattern's width, and the
  // effect dialogs.
  const std::vector<int> hideKeys = {videoKey, PaletteKey(options[kOptionHidePalette1]),
                                     PaletteKey(options[kOptionHidePalette2]),
                                     PaletteKey(options[kOptionHidePalette3])};
  for (const std::string_view mode : {GraphicsMode(in), kScreenDiskVid}) {
    Run("pattern width", {}, 0, [] { LoadPatternWidth(); });
    ChooseEffects(in);
    CurrentSettings.ScreenMode = mode;
    const std::string pattern(CurrentSettings.PatternName);
    Run(std::string("hide in ") + std::string(mode),
        mode == kScreenDiskVid ? std::vector<int>{} : hideKeys, options[kOptionHideStop],
        [&pattern] { CreateHiddenOutput(kInputName, pattern, kOutputName); });
  }
  return 0;
}
