// The real binary with its keys coming through a pipe that the test holds open, ended in the
// middle of its work: by a terminating signal, by the end of its keys (Ctrl-Break for a script),
// or by a failed write. The picture file it leaves is a picture of the rows it made, in the
// colours chosen so far, for every reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hide.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/early_end.h"
#include "tests/support/whole_program.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The program in the current folder, standard input a pipe whose other end the test writes to
// and can close; standard output and error go to screen.out and error.out.
class PipedProgram {
 public:
  // A limit on the size of the files the program writes, for a disk that fills up.
  explicit PipedProgram(std::optional<rlim_t> fileSizeLimit = std::nullopt) {
    int keys[2];
    if (pipe2(keys, O_CLOEXEC) != 0) return;
    std::vector<std::string> settings;
    for (char** e = environ; *e != nullptr; ++e) settings.emplace_back(*e);
    settings.emplace_back("SDL_AUDIODRIVER=dummy");  // the beeps look for no sound card
    std::vector<char*> environment;
    for (std::string& s : settings) environment.push_back(s.data());
    environment.push_back(nullptr);
    std::string binary = VORLAX_BINARY;
    char* argv[] = {binary.data(), nullptr};

    pid_ = fork();
    if (pid_ == 0) {
      // Only calls that are safe between fork and exec in a program with threads.
      dup2(keys[0], STDIN_FILENO);
      const int out = open("screen.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open("error.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (fileSizeLimit) {
        // Past the limit a write fails with EFBIG, as on a full disk, instead of a signal.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*fileSizeLimit, *fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      execve(argv[0], argv, environment.data());
      _exit(127);
    }
    close(keys[0]);
    keys_ = keys[1];
    if (pid_ < 0) CloseKeys();
  }
  ~PipedProgram() {
    CloseKeys();
    if (pid_ > 0 && !code_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  PipedProgram(const PipedProgram&) = delete;
  PipedProgram& operator=(const PipedProgram&) = delete;

  bool Started() const { return pid_ > 0; }
  void Type(std::string_view keys) const {
    if (keys_ < 0 || keys.empty()) return;
    EXPECT_EQ(write(keys_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  void CloseKeys() {
    if (keys_ >= 0) close(keys_);
    keys_ = -1;
  }
  void Signal(int number) const { ASSERT_EQ(kill(pid_, number), 0); }

  // Blocked in a read of its keys, with every key typed so far taken.
  bool WaitingForKey() const {
    int unread = 0;
    if (keys_ < 0 || ioctl(keys_, FIONREAD, &unread) != 0 || unread != 0) return false;
    return WaitsIn().find("pipe") != std::string::npos;
  }
  // Where the kernel has the program sleeping ("anon_pipe_read" and the like in a read).
  std::string WaitsIn() const { return ReadTextFile("/proc/" + std::to_string(pid_) + "/wchan"); }

  // The exit code (1000 + the signal's number when a signal killed it), or -1 when the program
  // did not end in time; it is killed then.
  int ExitCode() {
    if (code_) return *code_;
    int status = 0;
    const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) return -1;
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return *code_;
  }

 private:
  pid_t pid_ = -1;
  int keys_ = -1;
  std::optional<int> code_;
};

constexpr std::uint8_t kPatternValue = 7;
const std::vector<std::uint8_t> kHidePixels = {kPatternValue, kCaptionColour};

// One way to end the program: a signal, or 0 for the end of its keys.
struct Ending {
  int signal;
  const char* name;
};
constexpr Ending kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
constexpr Ending kEndOfKeys = {0, "the end of the keys"};

void End(PipedProgram& run, const Ending& ending) {
  if (ending.signal == 0) {
    run.CloseKeys();
  } else {
    run.Signal(ending.signal);
  }
}

class PipedEarlyEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PilPresent()) GTEST_SKIP() << "python3-pil is not installed";
    signal(SIGPIPE, SIG_IGN);  // keys typed to a program that has ended
    CopyDriverFiles();
    // A flat depth picture: every row of the hidden picture is the pattern's value, with the
    // caption's pixels in the rows of its lower fifth.
    BmpSpec pattern = UniformRows8(40, 16, std::vector<std::uint8_t>(40, kPatternValue));
    const Palette own = FourLevelPalette();
    pattern.palette.assign(own.begin(), own.end());
    WriteBmp("PT1.BMP", pattern);
  }

  // The program has done its rows and waits at the palette keys.
  static void ExpectEveryRowAtTheWait(PipedProgram& run, const fs::path& file, int width,
                                      int height, const std::vector<std::uint8_t>& pixels) {
    ASSERT_TRUE(WaitUntil([&] { return run.WaitingForKey(); }))
        << "never waited for a key; it waits in \"" << run.WaitsIn() << "\"; "
        << ReadTextFile("error.out");
    EXPECT_EQ(PictureFault(file, width, height, std::nullopt, pixels), "")
        << "read while the palette keys wait";
  }

  TempFolder folder;
};

TEST_F(PipedEarlyEndTest, ASignalAmongTheRowsLeavesThePictureOfTheRowsMade) {
  // Wide and tall, so that the rows take long enough for a signal to come among them; the width
  // has padding, which both sizes must count.
  constexpr int kWidth = 4095, kHeight = 4000;
  WriteBmp("TORUS.BMP", UniformRows8(kWidth, kHeight, {}));
  for (const Ending& ending : kSignals) {
    SCOPED_TRACE(ending.name);
    fs::remove("HIDDEN.BMP");
    PipedProgram run;
    ASSERT_TRUE(run.Started());
    run.Type("h0");
    // Past its headers and palette: the first rows are on the disk.
    ASSERT_TRUE(WaitUntil([] {
      std::error_code none;
      return fs::file_size("HIDDEN.BMP", none) > 1078 && !none;
    })) << ReadTextFile("error.out");
    ASSERT_NO_FATAL_FAILURE(End(run, ending));
    EXPECT_EQ(run.ExitCode(), 255);
    EXPECT_NE(ReadTextFile("screen.out").find("^C"), std::string::npos);

    EXPECT_EQ(PartPictureFault("HIDDEN.BMP", kWidth, kHeight, kHidePixels), "");
  }
}

TEST_F(PipedEarlyEndTest, AnEndAtThePaletteKeysLeavesEveryRowInTheColoursChosen) {
  constexpr int kWidth = 301, kHeight = 180;
  WriteBmp("TORUS.BMP", UniformRows8(kWidth, kHeight, {}));
  struct Keys {
    const char* keys;
    Palette palette;
  };
  // No palette key yet: the grey ramp; O: the file's own palette, the pattern's.
  const Keys paletteKeys[] = {{"", GreyRamp()}, {"o", FourLevelPalette()}};
  std::vector<Ending> endings(std::begin(kSignals), std::end(kSignals));
  endings.push_back(kEndOfKeys);
  for (const Ending& ending : endings) {
    for (const Keys& keys : paletteKeys) {
      SCOPED_TRACE(std::string(ending.name) + " after \"" + keys.keys + "\"");
      fs::remove("HIDDEN.BMP");
      PipedProgram run;
      ASSERT_TRUE(run.Started());
      run.Type("h0");
      ASSERT_NO_FATAL_FAILURE(
          ExpectEveryRowAtTheWait(run, "HIDDEN.BMP", kWidth, kHeight, kHidePixels));
      run.Type(keys.keys);
      ASSERT_TRUE(WaitUntil([&] { return run.WaitingForKey(); }));
      ASSERT_NO_FATAL_FAILURE(End(run, ending));
      EXPECT_EQ(run.ExitCode(), 255);
      EXPECT_NE(ReadTextFile("screen.out").find("^C"), std::string::npos);
      EXPECT_EQ(PictureFault("HIDDEN.BMP", kWidth, kHeight, keys.palette, kHidePixels), "");
    }
  }
}

TEST_F(PipedEarlyEndTest, AGeneratedFileEndedAtThePaletteKeysHasEveryRowAndTheColoursChosen) {
  // Shown first, so that its palette is the file's own palette that O takes afterwards.
  BmpSpec source = UniformRows8(16, 8, std::vector<std::uint8_t>(16, 3));
  const Palette own = FourLevelPalette();
  source.palette.assign(own.begin(), own.end());
  WriteBmp("TORUS.BMP", source);
  const struct {
    const char* keys;  // after the display: the generator in video mode 0 (320 x 200)
    const char* file;
    int width, height;
    Ending ending;
  } cases[] = {
      {"gi0T", "VORLAX.BMP", 320, 200, kSignals[0]},  // the shape of the test boxes
      {"gi0T", "VORLAX.BMP", 320, 200, kEndOfKeys},
      {"gp0", "PTVORLAX.BMP", 100, 100, kSignals[1]},
      {"gp0", "PTVORLAX.BMP", 100, 100, kSignals[2]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + ", " + c.ending.name);
    fs::remove(c.file);
    PipedProgram run;
    ASSERT_TRUE(run.Started());
    run.Type(std::string("di0x") + c.keys);
    ASSERT_NO_FATAL_FAILURE(ExpectEveryRowAtTheWait(run, c.file, c.width, c.height, {}));
    run.Type("o");
    ASSERT_TRUE(WaitUntil([&] { return run.WaitingForKey(); }));
    ASSERT_NO_FATAL_FAILURE(End(run, c.ending));
    EXPECT_EQ(run.ExitCode(), 255);
    EXPECT_EQ(PictureFault(c.file, c.width, c.height, own), "");
  }
}

TEST_F(PipedEarlyEndTest, AFailedWriteAmongTheRowsEndsWithItsNumberAndThePictureTheDiskTook) {
  constexpr int kWidth = 4095, kHeight = 1000;
  WriteBmp("TORUS.BMP", UniformRows8(kWidth, kHeight, {}));
  constexpr rlim_t kLimit = 1 << 20;
  PipedProgram run(kLimit);
  ASSERT_TRUE(run.Started());
  run.Type("h0");
  EXPECT_EQ(run.ExitCode(), 101);
  EXPECT_NE(ReadTextFile("error.out").find("101"), std::string::npos);
  // The whole rows that fit below the limit, after the headers and the palette.
  constexpr int kRowsTaken = (kLimit - 1078) / 4096;
  EXPECT_EQ(PictureFault("HIDDEN.BMP", kWidth, kRowsTaken, GreyRamp(), kHidePixels), "");
}

}  // namespace
