// The real binary in a real terminal: tmux gives it a pane of 100 x 30, the test types keys and
// reads the pane back. Each test has its own tmux server, so nothing else is disturbed.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/bmp_builder.h"
#include "tests/support/shell_commands.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kDeadline = std::chrono::seconds(20);

bool HasTmux() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

// A shell in a tmux pane; the program runs in the pane's empty folder "work".
class TerminalRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasTmux()) GTEST_SKIP() << "tmux is not installed";
    char name[] = "/tmp/vorlax-tmux-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    work_ = root_ / "work";
    fs::create_directory(work_);
    socket_ = (root_ / "tmux.sock").string();
    // No desktop and no sound card: the picture goes into the terminal, a beep is the bell.
    const std::string shell =
        "env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy PS1='$ ' ENV= /bin/sh";
    started_ = Tmux("-f /dev/null new-session -d -x 100 -y 30 -s vorlax -c " +
                    Quoted(work_.string()) + " " + Quoted(shell)) == 0;
    if (!started_) GTEST_SKIP() << "tmux cannot open a terminal here";
    ASSERT_TRUE(WaitFor([&] { return Pane().find('$') != std::string::npos; }));
  }

  void TearDown() override {
    if (started_) Tmux("kill-server");
    if (!root_.empty()) fs::remove_all(root_);
  }

  int Tmux(const std::string& arguments) const {
    return std::system(
        ("tmux -S " + Quoted(socket_) + " " + arguments + " >/dev/null 2>&1").c_str());
  }
  std::string Pane(bool escapes = false) const {
    return Output("tmux -S " + Quoted(socket_) + " capture-pane -p " + (escapes ? "-e " : "") +
                  "-t vorlax 2>/dev/null");
  }
  void Type(const std::string& text) const { Tmux("send-keys -t vorlax -l " + Quoted(text)); }
  void Press(const std::string& key) const { Tmux("send-keys -t vorlax " + Quoted(key)); }
  // The pane's modes that a program may change: the alternate screen, the cursor shown, the
  // cursor keys' and the keypad's modes.
  std::string PaneModes() const {
    return Output("tmux -S " + Quoted(socket_) + " display-message -p -t vorlax " +
                  Quoted("#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}") +
                  " 2>/dev/null");
  }
  // The shell's terminal modes as stty saves them (its -g form), run in the pane.
  std::string SavedModes() const {
    fs::remove(root_ / "stty.txt");
    Type("stty -g > ../stty.tmp && mv ../stty.tmp ../stty.txt");
    Press("Enter");
    std::string modes;
    WaitFor([&] { return !(modes = FileText(root_ / "stty.txt")).empty(); });
    return modes;
  }
  void Resize(int columns, int rows) const {
    Tmux("resize-window -t vorlax -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }

  static bool WaitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
  }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&] { return Pane().find(text) != std::string::npos; });
  }

  // Starts the program from the shell, with variables set as environment ("NAME=value ...");
  // its process id and exit code land beside the folder.
  void StartProgram(const std::string& environment = "") const {
    fs::remove(root_ / "exit.txt");
    fs::remove(root_ / "pid.txt");
    Type("sh -c 'echo $$ > ../pid.txt; exec env " + environment + " \"" +
         std::string(VORLAX_BINARY) + "\"'; echo EXIT=$? > ../exit.txt");
    Press("Enter");
  }
  // Answers the two driver-file messages of an empty folder and waits for the main menu.
  void ReachMainMenu() const {
    ASSERT_TRUE(WaitForText("VORLAX requires the file SVGA256.BGI to operate in 256 color mode"))
        << Pane();
    Type("x");
    ASSERT_TRUE(WaitForText("VORLAX requires the file SVGA16.BGI to operate in 16 color mode"))
        << Pane();
    Type("x");
    ASSERT_TRUE(WaitForText("(Q)uit Program")) << Pane();
  }
  int ProgramId() const {
    int id = 0;
    WaitFor([&] { return (id = std::atoi(FileText(root_ / "pid.txt").c_str())) > 0; });
    return id;
  }
  // The exit code the shell saw, or -1 when the program did not end in time.
  int ExitCode() const {
    std::string text;
    WaitFor([&] { return (text = FileText(root_ / "exit.txt")).find('\n') != std::string::npos; });
    return text.rfind("EXIT=", 0) == 0 ? std::atoi(text.c_str() + 5) : -1;
  }
  // The terminal is back in its normal modes: a line typed into the shell runs, and stty agrees.
  void ExpectTerminalRestored() const {
    Type("stty -a > ../stty.txt; echo h''i");
    Press("Enter");
    EXPECT_TRUE(WaitFor([&] {
      std::string pane = "\n";  // appended: GCC 12 warns falsely about "\n" + std::string
      pane += Pane();
      return pane.find("\nhi\n") != std::string::npos;
    })) << Pane();
    std::istringstream modes(FileText(root_ / "stty.txt"));
    std::vector<std::string> words{std::istream_iterator<std::string>(modes), {}};
    for (const char* mode : {"icanon", "echo", "isig", "icrnl", "opost"}) {
      EXPECT_NE(std::find(words.begin(), words.end(), mode), words.end()) << mode;
    }
  }

  // Shows TORUS.BMP (D, I, the proposed mode) and checks the picture and the menu after it.
  void ShowsTheInputInHalfBlocks(const std::string& environment) const;

  fs::path root_, work_;
  std::string socket_;
  bool started_ = false;
};

TEST_F(TerminalRunTest, QuitLeavesTheLastWordsInTheTerminalAndRestoresIt) {
  StartProgram();
  ReachMainMenu();
  Type("q");
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_NE(Pane().find("Back in the System..."), std::string::npos) << Pane();
  ExpectTerminalRestored();
}

TEST_F(TerminalRunTest, QuitAndBreakKeysAtTheMainMenu) {
  const struct {
    const char* key;
    int code;
    const char* lastWords;
  } cases[] = {
      {"C-c", 0, "Back in the System..."},  // Ctrl-C is key 3, which quits
      {"Escape", 0, "Back in the System..."},
      {"C-\\", 255, "^C"},  // Ctrl-\ is Ctrl-Break
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Type("clear");
    Press("Enter");
    StartProgram();
    ReachMainMenu();
    Press(c.key);
    EXPECT_EQ(ExitCode(), c.code);
    EXPECT_NE(Pane().find(c.lastWords), std::string::npos) << Pane();
  }
  ExpectTerminalRestored();
}

TEST_F(TerminalRunTest, TerminatingSignalsEndTheProgramAsCtrlBreakDoes) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    Type("clear");
    Press("Enter");
    StartProgram();
    ReachMainMenu();
    const int id = ProgramId();
    ASSERT_GT(id, 0);
    ASSERT_EQ(kill(id, signal), 0);
    EXPECT_EQ(ExitCode(), 255);
    EXPECT_NE(Pane().find("^C"), std::string::npos) << Pane();
  }
  ExpectTerminalRestored();
}

// A crash skips every way out that gives the terminal back: the program gives it back from the
// signal's handler, and still dies of the signal, as the shell sees.
TEST_F(TerminalRunTest, ACrashGivesTheTerminalBackAndTheShellSeesTheSignal) {
  Type("ulimit -c 0");  // no core files in the folder
  Press("Enter");
  const std::string shellModes = SavedModes();
  ASSERT_FALSE(shellModes.empty());
  const std::string paneModes = PaneModes();
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    SCOPED_TRACE(signal);
    Type("clear");
    Press("Enter");
    // The address sanitizer would take the faults and end with its own report and exit code.
    StartProgram("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
    ReachMainMenu();
    EXPECT_NE(PaneModes(), paneModes);  // the program has the terminal in modes of its own
    const int id = ProgramId();
    ASSERT_GT(id, 0);
    ASSERT_EQ(kill(id, signal), 0);
    EXPECT_EQ(ExitCode(), 128 + signal);
    EXPECT_EQ(PaneModes(), paneModes);
    EXPECT_EQ(SavedModes(), shellModes);
  }
  ExpectTerminalRestored();
}

TEST_F(TerminalRunTest, ARunTimeErrorIsReportedInTheRestoredTerminal) {
  StartProgram();
  ReachMainMenu();
  // Text mode, then show the input: it is "NUL" in an empty folder, so its header cannot be read.
  Type("mddi");
  EXPECT_EQ(ExitCode(), 100);
  EXPECT_TRUE(WaitForText("Runtime error 100")) << Pane();
  EXPECT_NE(Pane().find("NUL"), std::string::npos);
  ExpectTerminalRestored();
}

TEST_F(TerminalRunTest, ASmallTerminalShowsANoticeUntilItIsLargeEnough) {
  StartProgram();
  ReachMainMenu();
  Resize(60, 20);
  EXPECT_TRUE(WaitForText("Please make the terminal at least 80x25")) << Pane();
  Resize(100, 30);
  EXPECT_TRUE(WaitFor([&] {
    const std::string pane = Pane();
    return pane.find("(Q)uit Program") != std::string::npos &&
           pane.find("Please make") == std::string::npos;
  })) << Pane();
  Type("q");
  EXPECT_EQ(ExitCode(), 0);
}

TEST_F(TerminalRunTest, APictureIsDrawnInHalfBlocksAndTheMenuComesBackWhole) {
  fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / "SVGA256.BGI", work_ / "SVGA256.BGI");
  fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / "SVGA16.BGI", work_ / "SVGA16.BGI");
  // Stripes of two colours, so that the picture shows more than one colour.
  std::vector<std::uint8_t> row(64);
  for (std::size_t x = 0; x < row.size(); ++x) row[x] = x < 32 ? 40 : 200;
  WriteBmp(work_ / "TORUS.BMP", UniformRows8(64, 40, row));

  // No display named; and a display named that no server answers (one left behind in a
  // terminal multiplexer): its window is tried and given up, and the terminal shows the picture.
  // (The D-Bus library that SDL starts keeps an allocation to the end, which a sanitizer build
  // would report as the program's leak and end with exit code 1.)
  for (const char* environment : {"", "DISPLAY=:4242 ASAN_OPTIONS=detect_leaks=0"}) {
    SCOPED_TRACE(environment);
    ShowsTheInputInHalfBlocks(environment);
  }
}

void TerminalRunTest::ShowsTheInputInHalfBlocks(const std::string& environment) const {
  Type("clear");
  Press("Enter");
  StartProgram(environment);
  ASSERT_TRUE(WaitForText("(Q)uit Program")) << Pane();
  Type("d");
  Type("i");
  ASSERT_TRUE(WaitForText("Select Video Mode:")) << Pane();
  Press("Enter");  // the proposed mode
  constexpr const char* kHalfBlock = "\xE2\x96\x80";
  ASSERT_TRUE(WaitFor([&] {
    const std::string pane = Pane();
    return std::count(pane.begin(), pane.end(), '\n') >= 25 &&
           pane.find(std::string(kHalfBlock) + kHalfBlock + kHalfBlock) != std::string::npos &&
           pane.find("(Q)uit") == std::string::npos;
  })) << Pane();
  const std::string coloured = Pane(true);
  EXPECT_NE(coloured.find("38;2;"), std::string::npos);
  EXPECT_NE(coloured.find("48;2;"), std::string::npos);

  Type("x");  // no palette key: the picture closes
  ASSERT_TRUE(WaitForText("(Q)uit Program")) << Pane();
  EXPECT_TRUE(WaitFor([&] { return Pane().find(kHalfBlock) == std::string::npos; })) << Pane();
  Type("q");
  EXPECT_EQ(ExitCode(), 0);
}

}  // namespace
