// The real binary with a real desktop window: a private X server (Xvfb) gives the display, tmux
// gives the terminal, the test types keys into the terminal and reads the window back from
// screenshots of the whole X screen.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "display/text_font.h"
#include "platform/backends/text_frame.h"
#include "platform/pixel_layout.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/shell_commands.h"
#include "tests/support/virtual_display.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kDeadline = std::chrono::seconds(20);
constexpr int kDesktopWidth = kVirtualDesktopWidth, kDesktopHeight = kVirtualDesktopHeight;

bool WaitFor(const std::function<bool()>& condition) {
  const auto deadline = Clock::now() + kDeadline;
  while (Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// A tmux server of the test's own; it is killed, with whatever runs in it, when the object goes.
class TmuxServer {
 public:
  explicit TmuxServer(fs::path socket) : socket_(std::move(socket)) {}
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;
  ~TmuxServer() { Run("kill-server"); }

  int Run(const std::string& arguments) const {
    return std::system(
        ("tmux -S " + Quoted(socket_.string()) + " " + arguments + " >/dev/null 2>&1").c_str());
  }
  std::string Pane() const {
    return Output("tmux -S " + Quoted(socket_.string()) + " capture-pane -p -t vorlax 2>/dev/null");
  }
  void Type(const std::string& text) const { Run("send-keys -t vorlax -l " + Quoted(text)); }
  void Press(const std::string& key) const { Run("send-keys -t vorlax " + Quoted(key)); }
  bool WaitForText(const std::string& text) const {
    return WaitFor([&] { return Pane().find(text) != std::string::npos; });
  }

 private:
  fs::path socket_;
};

struct Rgb {
  int red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

std::string Text(const Rgb& c) {
  // Appended piece by piece: GCC 12 warns falsely about "(" + std::string at -O3.
  std::string text = "(";
  text += std::to_string(c.red) + "," + std::to_string(c.green) + ",";
  text += std::to_string(c.blue) + ")";
  return text;
}

// The whole X screen as ImageMagick's "import" saves it, in PPM.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::optional<Screenshot> ReadPpm(const std::string& bytes) {
  std::size_t at = 0;
  auto word = [&]() {
    std::string w;
    while (at < bytes.size()) {
      const char c = bytes[at];
      if (c == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        if (!w.empty()) break;
        ++at;
      } else {
        w += c;
        ++at;
      }
    }
    return w;
  };
  if (word() != "P6") return std::nullopt;
  Screenshot shot;
  shot.width = std::atoi(word().c_str());
  shot.height = std::atoi(word().c_str());
  const int maximum = std::atoi(word().c_str());
  ++at;  // the one white-space character before the samples
  const int sampleBytes = maximum > 255 ? 2 : 1;
  const std::size_t count = static_cast<std::size_t>(shot.width) * shot.height;
  if (shot.width <= 0 || shot.height <= 0 || maximum <= 0 ||
      bytes.size() < at + count * 3 * sampleBytes) {
    return std::nullopt;
  }
  auto sample = [&]() {
    int value = static_cast<unsigned char>(bytes[at++]);
    if (sampleBytes == 2) value = value * 256 + static_cast<unsigned char>(bytes[at++]);
    return (value * 255 + maximum / 2) / maximum;
  };
  shot.pixels.resize(count);
  for (Rgb& p : shot.pixels) {
    p.red = sample();
    p.green = sample();
    p.blue = sample();
  }
  return shot;
}

// The picture: two rows of four blocks, each block one palette index, filling a 320 x 200
// screen. Each index has a colour in the screen's start palette and another in the file's own.
constexpr int kPictureWidth = 320, kPictureHeight = 200;
constexpr int kColumns = 4, kRows = 2;
constexpr int kBlockWidth = kPictureWidth / kColumns, kBlockHeight = kPictureHeight / kRows;

struct Block {
  std::uint8_t index;
  Rgb startColour;  // the screen's start palette, 6-bit values widened to 8 bits
  Rgb fileColour;   // in the BMP's palette; components that survive the 6-bit screen unchanged
};

constexpr std::array<Block, kColumns* kRows> kBlocks = {{
    // top row, left to right
    {1, {0, 0, 170}, {255, 0, 0}},
    {2, {0, 170, 0}, {0, 0, 255}},
    {4, {170, 0, 0}, {0, 255, 0}},
    {6, {170, 85, 0}, {255, 255, 0}},  // brown
    // bottom row
    {14, {255, 255, 85}, {255, 0, 255}},
    {9, {85, 85, 255}, {0, 255, 255}},
    {32, {0, 0, 255}, {255, 255, 255}},  // the first colour past the grey ramp
    {40, {255, 0, 0}, {85, 170, 255}},
}};

BmpSpec BlockPicture() {
  BmpSpec bmp;
  bmp.width = kPictureWidth;
  bmp.height = kPictureHeight;
  bmp.bitCount = 8;
  bmp.palette.resize(256);
  for (const Block& b : kBlocks) {
    bmp.palette[b.index] = RGBQUAD{static_cast<std::uint8_t>(b.fileColour.blue),
                                   static_cast<std::uint8_t>(b.fileColour.green),
                                   static_cast<std::uint8_t>(b.fileColour.red), 0};
  }
  for (int y = 0; y < kPictureHeight; ++y) {
    std::vector<std::uint8_t> row(kPictureWidth);
    for (int x = 0; x < kPictureWidth; ++x) {
      row[x] = kBlocks[(y / kBlockHeight) * kColumns + x / kBlockWidth].index;
    }
    bmp.rows.push_back(row);
  }
  return bmp;
}

struct Area {
  int left = 0, top = 0, width = 0, height = 0;
};

// Where the window is: the smallest rectangle around everything that is not the black desktop.
std::optional<Area> WindowArea(const Screenshot& shot) {
  int left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.At(x, y) == Rgb{}) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return std::nullopt;
  return Area{left, top, right - left + 1, bottom - top + 1};
}

// What is wrong with the picture in the area of the shot (by default the window found on the black
// desktop), or an empty text when it shows the picture whole in the given colours, every picture
// pixel a square of whole screen pixels.
std::string WindowFault(const Screenshot& shot, Rgb Block::*colour,
                        std::optional<Area> area = std::nullopt) {
  if (!area) area = WindowArea(shot);
  if (!area) return "no window on the screen";
  const int scale = area->width / kPictureWidth;
  if (area->width != scale * kPictureWidth || area->height != scale * kPictureHeight) {
    return "window area " + std::to_string(area->width) + "x" + std::to_string(area->height) +
           " is no whole multiple of the picture";
  }
  // Enlarged, since the desktop has room for it.
  if (scale < 2) return "window not enlarged: scale " + std::to_string(scale);
  for (int k = 0; k < kColumns * kRows; ++k) {
    const Block& b = kBlocks[k];
    const int x0 = area->left + (k % kColumns) * kBlockWidth * scale;
    const int y0 = area->top + (k / kColumns) * kBlockHeight * scale;
    const int x1 = x0 + kBlockWidth * scale - 1, y1 = y0 + kBlockHeight * scale - 1;
    // The corners lie on the block edges, where any smoothing between blocks would show.
    const std::array<std::pair<int, int>, 5> points = {
        {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}, {(x0 + x1) / 2, (y0 + y1) / 2}}};
    for (const auto& [x, y] : points) {
      if (shot.At(x, y) != b.*colour) {
        return "block of index " + std::to_string(b.index) + " at (" + std::to_string(x) + "," +
               std::to_string(y) + ") shows " + Text(shot.At(x, y)) + ", not " + Text(b.*colour);
      }
    }
  }
  return "";
}

// A program of the test's own on the display (a window manager); it goes when the object goes.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::vector<std::string>& words, const std::string& display,
                    const fs::path& log) {
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (auto& w : copy) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = {"DISPLAY=" + display};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("DISPLAY=", 0) != 0) environment.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~BackgroundProgram() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  bool Started() const { return pid_ > 0; }

 private:
  pid_t pid_ = 0;
};

// What is wrong with the picture in the area, every pixel of it compared: each block's colour
// within tolerance in every component (a terminal may show colours a little off).
std::string PictureFault(const Screenshot& shot, const Area& area, Rgb Block::*colour,
                         int tolerance) {
  const int scale = area.width / kPictureWidth;
  if (scale < 1 || area.width != scale * kPictureWidth || area.height != scale * kPictureHeight) {
    return "picture area " + std::to_string(area.width) + "x" + std::to_string(area.height) +
           " is no whole multiple of the picture";
  }
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x) {
      const Block& b = kBlocks[(y / scale / kBlockHeight) * kColumns + x / scale / kBlockWidth];
      const Rgb want = b.*colour, seen = shot.At(area.left + x, area.top + y);
      if (std::abs(seen.red - want.red) > tolerance ||
          std::abs(seen.green - want.green) > tolerance ||
          std::abs(seen.blue - want.blue) > tolerance) {
        return "pixel (" + std::to_string(x) + "," + std::to_string(y) + ") of the picture shows " +
               Text(seen) + ", not " + Text(want);
      }
    }
  }
  return "";
}

// How two shots of a terminal's text screen differ, or an empty text when they show the same.
// Other programs change the free disk space that the main menu shows: the pixels of one text line
// may differ, no more.
std::string ScreenDifference(const Screenshot& before, const Screenshot& after) {
  constexpr int kLineHeight = 24;  // a terminal's cell at most, in these tests
  if (before.width != after.width || before.height != after.height) return "another size";
  int top = after.height, bottom = -1;
  for (int y = 0; y < after.height; ++y) {
    for (int x = 0; x < after.width; ++x) {
      if (before.At(x, y) == after.At(x, y)) continue;
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (bottom < 0 || bottom - top < kLineHeight) return "";
  return "pixels differ from row " + std::to_string(top) + " to row " + std::to_string(bottom);
}

class XvfbWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "tmux", "import"}) {
      if (!HasCommand(tool)) {
        GTEST_SKIP() << tool << " is not installed (packages xvfb, tmux, imagemagick)";
      }
    }
    char name[] = "/tmp/vorlax-xvfb-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    work_ = root_ / "work";
    fs::create_directory(work_);
    const std::string failure = display_.Start(root_ / "xvfb.log", DisplayOptions());
    ASSERT_EQ(failure, "");
    tmux_.emplace(root_ / "tmux.sock");
  }

  // More of Xvfb's words for the test's display.
  virtual std::vector<std::string> DisplayOptions() const { return {}; }

  // The program's folder made ready (the drivers, TORUS.BMP) and the shell command that runs it in
  // a terminal of the display, with no display of its own; its exit code lands beside its folder.
  std::string ProgramInATerminal() const {
    for (const char* driver : {"SVGA256.BGI", "SVGA16.BGI"}) {
      fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / driver, work_ / driver);
    }
    WriteBmp(work_ / "TORUS.BMP", BlockPicture());
    std::string program = "cd " + Quoted(work_.string()) +
                          " && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "
                          "ASAN_OPTIONS=detect_leaks=0 \"";
    program += VORLAX_BINARY;
    program += "\"; echo EXIT=$? > ../exit.txt";
    return program;
  }

  void TearDown() override {
    tmux_.reset();
    if (!root_.empty()) fs::remove_all(root_);
  }

  // The program as the terminal's only command, on the private display; its exit code lands
  // beside its folder. environment: more of env's words (-u NAME first, then NAME=VALUE), quoted.
  void StartProgram(const std::string& environment = "") {
    std::string program = "\"";
    program += VORLAX_BINARY;
    program += "\"; echo EXIT=$? > ../exit.txt";
    // The X and D-Bus libraries that SDL loads keep a few allocations to the end, and some of
    // them are unloaded by then: a sanitizer build would report those as leaks of the program
    // and end with exit code 1. The program's own leaks are checked by the in-process tests.
    const std::string command =
        "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + environment + " DISPLAY=" + display_.Name() +
        " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 /bin/sh -c " + Quoted(program);
    ASSERT_EQ(tmux_->Run("-f /dev/null new-session -d -x 100 -y 30 -s vorlax -c " +
                         Quoted(work_.string()) + " " + Quoted(command)),
              0);
  }

  std::optional<Screenshot> Shoot() const {
    const fs::path file = root_ / "shot.ppm";
    fs::remove(file);
    const std::string command = "import -display " + display_.Name() +
                                " -window root -silent ppm:" + Quoted(file.string()) +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    return ReadPpm(FileText(file));
  }

  // Polls screenshots until the window shows the picture in the given colours.
  std::string WaitForPicture(Rgb Block::*colour) const {
    std::string fault = "no screenshot";
    WaitFor([&] {
      const std::optional<Screenshot> shot = Shoot();
      fault = shot ? WindowFault(*shot, colour) : "no screenshot";
      return fault.empty();
    });
    return fault;
  }

  // The exit code the shell saw, or -1 when the program did not end in time.
  int ExitCode() const {
    std::string text;
    WaitFor([&] { return (text = FileText(root_ / "exit.txt")).find('\n') != std::string::npos; });
    return text.rfind("EXIT=", 0) == 0 ? std::atoi(text.c_str() + 5) : -1;
  }

  // An X tool's output on the private display.
  std::string X(const std::string& command) const {
    return Output("DISPLAY=" + display_.Name() + " " + command + " 2>/dev/null");
  }
  // The program's window: its id, title and place on the screen (the part it draws in).
  std::string WindowId() const {
    const std::string ids = X("xdotool search --class vorlax");
    return ids.substr(0, ids.find('\n'));
  }
  std::string Title(const std::string& id) const {
    std::string title = X("xdotool getwindowname " + id);
    if (!title.empty() && title.back() == '\n') title.pop_back();
    return title;
  }
  std::optional<Area> Geometry(const std::string& id) const {
    std::istringstream lines(X("xwininfo -id " + id));
    Area area;
    int found = 0;
    for (std::string line; std::getline(lines, line);) {
      const auto value = [&](const char* label, int& into) {
        const std::size_t at = line.find(label);
        if (at == std::string::npos) return;
        into = std::atoi(line.c_str() + at + std::string(label).size());
        ++found;
      };
      value("Absolute upper-left X:", area.left);
      value("Absolute upper-left Y:", area.top);
      value("Width:", area.width);
      value("Height:", area.height);
    }
    if (found != 4) return std::nullopt;
    return area;
  }
  // Polls until the window has the size (at any place when left is negative) and shows the
  // picture in the start colours in the picture area (the window's, by default), with nothing
  // but black around it in the window.
  std::string WaitForWindow(const std::string& id, const Area& expected,
                            std::optional<Area> picture = std::nullopt) const {
    std::string fault = "no window";
    WaitFor([&] {
      const std::optional<Area> area = Geometry(id);
      if (!area || area->width != expected.width || area->height != expected.height ||
          (expected.left >= 0 && (area->left != expected.left || area->top != expected.top))) {
        fault = area ? "window at " + std::to_string(area->left) + "," + std::to_string(area->top) +
                           " of " + std::to_string(area->width) + "x" + std::to_string(area->height)
                     : "no window";
        return false;
      }
      const std::optional<Screenshot> shot = Shoot();
      fault =
          shot ? WindowFault(*shot, &Block::startColour, picture.value_or(*area)) : "no screenshot";
      return fault.empty();
    });
    return fault;
  }

  fs::path root_, work_;
  VirtualDisplay display_;
  std::optional<TmuxServer> tmux_;
};

// The two libraries that draw the program's window on an X11 display: Xlib where the user names
// none of SDL's video drivers, SDL where one is named. Each window test runs with both, and with
// Xlib on a display without shared memory too, as one reached over the network is.
struct WindowLibrary {
  const char* name;
  const char* environment;   // more words for env
  const char* loaded;        // in the program's memory while its window is shown
  const char* absent;        // not in it
  bool sharedMemory = true;  // the display has the MIT-SHM extension
};
void PrintTo(const WindowLibrary& library, std::ostream* out) {
  *out << library.name;
}
constexpr WindowLibrary kWindowLibraries[] = {
    {"Xlib", "", "vorlax-x11.so", "libSDL2"},
    {"XlibWithoutSharedMemory", "", "vorlax-x11.so", "libSDL2", false},
    {"SDL", "SDL_VIDEODRIVER=x11", "libSDL2", "vorlax-x11.so"},
};

class XvfbDesktopWindowTest : public XvfbWindowTest,
                              public ::testing::WithParamInterface<WindowLibrary> {
 protected:
  void SetUp() override {
#ifndef VORLAX_X11_MODULE_FILE
    if (std::string(GetParam().loaded) == "vorlax-x11.so") {
      GTEST_SKIP() << "a build without the X11 window";
    }
#endif
    XvfbWindowTest::SetUp();
  }
  std::vector<std::string> DisplayOptions() const override {
    if (GetParam().sharedMemory) return {};
    return {"-extension", "MIT-SHM"};
  }
  void StartProgram(const std::string& environment = "") {
    XvfbWindowTest::StartProgram(environment + " " + GetParam().environment);
  }

  // What is wrong with the libraries that the process of the window has loaded, or an empty text.
  std::string LibraryFault(const std::string& id) const {
    const int pid = std::atoi(X("xdotool getwindowpid " + id).c_str());
    if (pid <= 0) return "the window names no process";
    const std::string maps = FileText("/proc/" + std::to_string(pid) + "/maps");
    if (maps.find(GetParam().loaded) == std::string::npos) {
      return std::string(GetParam().loaded) + " is not loaded";
    }
    if (maps.find(GetParam().absent) != std::string::npos) {
      return std::string(GetParam().absent) + " is loaded";
    }
    return "";
  }
};

INSTANTIATE_TEST_SUITE_P(Libraries, XvfbDesktopWindowTest, ::testing::ValuesIn(kWindowLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

// A build without the window shows the picture in the terminal only.
#if VORLAX_WINDOW
#define SKIP_WITHOUT_THE_WINDOW()
#else
#define SKIP_WITHOUT_THE_WINDOW() GTEST_SKIP() << "a build without the window"
#endif

TEST_P(XvfbDesktopWindowTest, TheShownPictureFillsTheWindowInWholePixelsAndTakesThePaletteKeys) {
  SKIP_WITHOUT_THE_WINDOW();
  for (const char* driver : {"SVGA256.BGI", "SVGA16.BGI"}) {
    fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / driver, work_ / driver);
  }
  WriteBmp(work_ / "TORUS.BMP", BlockPicture());  // the input the program starts with

  StartProgram();
  ASSERT_TRUE(tmux_->WaitForText("(Q)uit Program")) << tmux_->Pane();
  tmux_->Type("d");
  tmux_->Type("i");
  ASSERT_TRUE(tmux_->WaitForText("Select Video Mode:")) << tmux_->Pane();
  tmux_->Press("Enter");  // the proposal: 320 x 200, which the picture fills

  // Shown first in the screen's start colours, while the palette keys wait.
  EXPECT_EQ(WaitForPicture(&Block::startColour), "") << tmux_->Pane();

  // The file's own colours, with O typed in the window where xdotool can (there is no window
  // manager here: the window is given the keyboard's focus directly).
  std::string id;
  if (HasCommand("xdotool") && WaitFor([&] { return !(id = WindowId()).empty(); })) {
    EXPECT_EQ(LibraryFault(id), "");
    X("xdotool windowfocus --sync " + id + " key o");
  } else {
    tmux_->Type("o");
  }
  EXPECT_EQ(WaitForPicture(&Block::fileColour), "") << tmux_->Pane();

  tmux_->Type("x");  // no palette key: the graphics screen closes, and the window with it
  EXPECT_TRUE(WaitFor([&] {
    const std::optional<Screenshot> shot = Shoot();
    return shot && !WindowArea(*shot);
  })) << "the window stays after the palette keys";
  ASSERT_TRUE(tmux_->WaitForText("(Q)uit Program")) << tmux_->Pane();
  tmux_->Type("q");
  EXPECT_EQ(ExitCode(), 0) << tmux_->Pane();
}

// Where the desktop has no message bus, as under this display, showing a picture launches none:
// SDL asks for the bus, and the bus library would fork the program to run dbus-launch (one of
// the test's own, on the PATH, that leaves a mark).
TEST_P(XvfbDesktopWindowTest, NoMessageBusIsLaunchedWhereTheDesktopHasNone) {
  SKIP_WITHOUT_THE_WINDOW();
  for (const char* driver : {"SVGA256.BGI", "SVGA16.BGI"}) {
    fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / driver, work_ / driver);
  }
  WriteBmp(work_ / "TORUS.BMP", BlockPicture());
  const fs::path tools = root_ / "bin", launcher = tools / "dbus-launch";
  fs::create_directories(tools);
  fs::create_directories(root_ / "runtime");
  std::ofstream(launcher) << "#!/bin/sh\ntouch \"$0.ran\"\nexit 1\n";
  fs::permissions(launcher, fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  StartProgram(
      "-u DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR=" + Quoted((root_ / "runtime").string()) +
      " PATH=" + Quoted(tools.string() + ":" + (path ? path : "/usr/bin:/bin")));
  ASSERT_TRUE(tmux_->WaitForText("(Q)uit Program")) << tmux_->Pane();
  tmux_->Type("d");
  tmux_->Type("i");
  ASSERT_TRUE(tmux_->WaitForText("Select Video Mode:")) << tmux_->Pane();
  tmux_->Press("Enter");
  EXPECT_EQ(WaitForPicture(&Block::startColour), "") << tmux_->Pane();
  tmux_->Type("x");
  ASSERT_TRUE(tmux_->WaitForText("(Q)uit Program")) << tmux_->Pane();
  tmux_->Type("q");
  EXPECT_EQ(ExitCode(), 0) << tmux_->Pane();
  EXPECT_FALSE(fs::exists(tools / "dbus-launch.ran")) << "dbus-launch was run";
}

// With a window manager, as on a desktop: the title names the program and what the keys do while
// they wait, F11 or Alt+Enter puts the picture on the whole screen, scaled by the largest whole
// factor and centred, and back, and the close button closes the picture.
TEST_P(XvfbDesktopWindowTest, TheTitleTellsTheKeysAndF11OrAltEnterTogglesFullScreenInWholePixels) {
  SKIP_WITHOUT_THE_WINDOW();
  for (const char* tool : {"openbox", "xdotool", "xwininfo"}) {
    if (!HasCommand(tool))
      GTEST_SKIP() << tool << " is not installed (openbox, xdotool, x11-utils)";
  }
  const BackgroundProgram windowManager({"openbox", "--sm-disable"}, display_.Name(),
                                        root_ / "openbox.log");
  ASSERT_TRUE(windowManager.Started());
  // A window mapped while the window manager still starts may never be shown: the manager
  // names its own window on the root window once it manages windows.
  ASSERT_TRUE(WaitFor([&] {
    return X("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
  })) << FileText(root_ / "openbox.log");
  for (const char* driver : {"SVGA256.BGI", "SVGA16.BGI"}) {
    fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / driver, work_ / driver);
  }
  WriteBmp(work_ / "TORUS.BMP", BlockPicture());

  StartProgram();
  ASSERT_TRUE(tmux_->WaitForText("(Q)uit Program")) << tmux_->Pane();
  tmux_->Type("d");
  tmux_->Type("i");
  ASSERT_TRUE(tmux_->WaitForText("Select Video Mode:")) << tmux_->Pane();
  tmux_->Press("Enter");  // 320 x 200: twice as large fits 90% of the 1024 x 768 desktop

  std::string id;
  ASSERT_TRUE(WaitFor([&] { return !(id = WindowId()).empty(); })) << "no window";
  const Area windowed{-1, -1, 2 * kPictureWidth, 2 * kPictureHeight};
  ASSERT_EQ(WaitForWindow(id, windowed), "");
  // Three times as large fills the screen best; the rest of it is black.
  const Area screen{0, 0, kDesktopWidth, kDesktopHeight};
  const Area centred{(kDesktopWidth - 3 * kPictureWidth) / 2,
                     (kDesktopHeight - 3 * kPictureHeight) / 2, 3 * kPictureWidth,
                     3 * kPictureHeight};
  for (const char* key : {"F11", "alt+Return"}) {
    SCOPED_TRACE(key);
    X("xdotool windowactivate --sync " + id + " key " + key);
    EXPECT_EQ(WaitForWindow(id, screen, centred), "");
    const std::optional<Screenshot> shot = Shoot();
    ASSERT_TRUE(shot);
    const std::optional<Area> drawn = WindowArea(*shot);
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->left, centred.left);
    EXPECT_EQ(drawn->top, centred.top);
    EXPECT_EQ(drawn->width, centred.width);
    X("xdotool windowactivate --sync " + id + " key " + key);
    EXPECT_EQ(WaitForWindow(id, windowed), "");
  }

  // The map display (P) draws over the picture: the titles come last.
  const std::string keys = "0..8 random \u00B7 M map \u00B7 O file \u00B7 P map display \u00B7 ";
  const struct {
    const char* typed;
    std::string title;
  } titles[] = {
      {"", "VORLAX \u2014 " + keys + "any other key closes"},  // D saves no file
      {"p", "VORLAX \u2014 U up \u00B7 D down \u00B7 Q back"},
      {"q", "VORLAX \u2014 " + keys + "any other key closes"},
  };
  for (const auto& t : titles) {
    tmux_->Type(t.typed);
    EXPECT_TRUE(WaitFor([&] { return Title(id) == t.title; })) << t.typed << ": " << Title(id);
  }

  // The window's close button (the window manager's Alt+F4 asks the same) acts as Esc, which is
  // no palette key: the graphics screen closes.
  X("xdotool windowactivate --sync " + id + " key alt+F4");
  ASSERT_TRUE(tmux_->WaitForText("(Q)uit Program")) << tmux_->Pane();
  tmux_->Type("q");
  EXPECT_EQ(ExitCode(), 0) << tmux_->Pane();
}

// The real binary in a terminal emulator on the private display, itself without a display, so
// that the picture goes into the terminal: in sixel in xterm (its sixel support and 256 colour
// registers switched on), in the kitty graphics protocol in kitty where kitty runs here. Keys are
// typed into the terminal's window through the X server.
TEST_F(XvfbWindowTest, TerminalsShowThePictureInTheirOwnPixelsAndTheTextScreenComesBack) {
  if (!HasCommand("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  const std::string program = ProgramInATerminal();
  const struct {
    const char* terminal;
    const char* windowClass;
    std::vector<std::string> words;
    int tolerance;  // sixel colours are whole percents; kitty's are the bytes sent
  } terminals[] = {
      {"xterm",
       "xterm",
       {"xterm", "-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-bg", "black", "-fg",
        "white", "-geometry", "120x40+0+0", "-e", "sh", "-c", program},
       2},
      {"kitty",
       "kitty",
       {"kitty",
        "--config",
        "NONE",
        "-o",
        "background=black",
        "-o",
        "foreground=white",
        "-o",
        "cursor_blink_interval=0",
        "-o",
        "enable_audio_bell=no",
        "-o",
        "initial_window_width=800",
        "-o",
        "initial_window_height=600",
        "-o",
        "remember_window_size=no",
        "sh",
        "-c",
        program},
       0},
  };
  for (const auto& t : terminals) {
    SCOPED_TRACE(t.terminal);
    if (!HasCommand(t.terminal)) {
      std::printf("skipped %s: not installed\n", t.terminal);
      continue;
    }
    fs::remove(root_ / "exit.txt");
    const BackgroundProgram terminal(t.words, display_.Name(), root_ / "terminal.log");
    ASSERT_TRUE(terminal.Started());
    // The terminal's window as it stands on the screen (a terminal may make others meanwhile).
    std::string id;
    const auto findWindow = [&] {
      const std::string ids =
          X(std::string("xdotool search --onlyvisible --class ") + t.windowClass);
      return !(id = ids.substr(0, ids.find('\n'))).empty();
    };
    if (!WaitFor(findWindow)) {
      // kitty needs OpenGL, which a machine may lack even on a virtual display.
      std::printf("skipped %s: its window did not come\n%s\n", t.terminal,
                  FileText(root_ / "terminal.log").c_str());
      continue;
    }
    // Keys go where the keyboard's focus is; with no window manager it falls back to the window
    // under the pointer when a window goes, so the pointer waits in the terminal too.
    const auto type = [&](const std::string& keys) {
      X("xdotool mousemove --window " + id + " 20 20 windowfocus --sync " + id +
        " type --delay 30 " + Quoted(keys));
    };
    // The main menu, once the screen stands still: what must come back after the picture. (The
    // window has the keyboard first: a terminal draws its cursor hollow without it.)
    std::optional<Screenshot> menu;
    ASSERT_TRUE(WaitFor([&] {
      if (!findWindow()) return false;
      X("xdotool mousemove --window " + id + " 20 20 windowfocus --sync " + id);
      std::optional<Screenshot> before = Shoot();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      menu = Shoot();
      // The menu's 25 rows, not the cursor of a terminal that shows nothing yet.
      const std::optional<Area> text = menu ? WindowArea(*menu) : std::nullopt;
      return before && text && text->height > kDesktopHeight / 3 && before->pixels == menu->pixels;
    }));

    const std::string title = Title(id);
    type("di");
    X("xdotool windowfocus --sync " + id + " key Return");  // 320 x 200, the proposed mode
    // The terminal's title says what the window's would, and is put back afterwards.
    const std::string keys = "0..8 random \u00B7 M map \u00B7 O file \u00B7 P map display \u00B7 ";
    EXPECT_TRUE(WaitFor([&] {
      return Title(id) == "VORLAX \u2014 " + keys + "any other key closes";
    })) << Title(id);
    for (Rgb Block::*colour : {&Block::startColour, &Block::fileColour}) {
      std::string fault = "no screenshot";
      EXPECT_TRUE(WaitFor([&] {
        const std::optional<Screenshot> shot = Shoot();
        const std::optional<Area> area = shot ? WindowArea(*shot) : std::nullopt;
        fault = !area ? "nothing on the screen" : PictureFault(*shot, *area, colour, t.tolerance);
        return fault.empty();
      })) << fault;
      type("o");  // the file's own colours
    }
    type("x");  // (after O, a second O) and no palette key: the picture closes
    std::string difference;
    EXPECT_TRUE(WaitFor([&] {
      const std::optional<Screenshot> shot = Shoot();
      difference = shot ? ScreenDifference(*menu, *shot) : "no screenshot";
      return difference.empty();
    })) << "the text screen did not come back as it was: "
        << difference;
    EXPECT_EQ(Title(id), title);
    type("q");
    EXPECT_EQ(ExitCode(), 0);
  }
}

// xterm in its built-in colours (black on white) shows no sixel picture larger than its limit, 1000
// x 1000 pixels: a screen of 1024 x 768 would leave the terminal white. Its cells here hold the
// screen whole (171 x 62 cells of 6 x 13 pixels, no border; the display shows the top 768 rows),
// so only the limit it tells keeps the picture shown; around it the terminal is black.
TEST_F(XvfbWindowTest, XtermShowsAScreenLargerThanItsSixelLimitOnBlack) {
  if (!HasCommand("xdotool") || !HasCommand("xterm")) {
    GTEST_SKIP() << "xterm or xdotool is not installed";
  }
  const std::string program = ProgramInATerminal();
  const BackgroundProgram terminal(
      {"xterm", "-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256", "-fn", "6x13", "-b", "0",
       "-bg", "white", "-fg", "black", "-geometry", "171x62+0+0", "-e", "sh", "-c", program},
      display_.Name(), root_ / "terminal.log");
  ASSERT_TRUE(terminal.Started());
  std::string id;
  ASSERT_TRUE(WaitFor([&] {
    const std::string ids = X("xdotool search --onlyvisible --class xterm");
    return !(id = ids.substr(0, ids.find('\n'))).empty();
  })) << FileText(root_ / "terminal.log");
  const auto type = [&](const std::string& keys) {
    X("xdotool mousemove --window " + id + " 20 20 windowfocus --sync " + id + " type --delay 30 " +
      Quoted(keys));
  };
  const Rgb black{};
  // The terminal white until the text screens clear it black.
  ASSERT_TRUE(WaitFor([&] {
    const std::optional<Screenshot> shot = Shoot();
    return shot && shot->At(700, 400) == black;
  }));
  type("di4");  // mode 4: 1024 x 768
  // Within 1000 x 793 pixels (61 rows: a sixel picture keeps off the last): 1000 x 750, from
  // (13, 21). The BMP's first block lies in the screen's top left corner, shrunk a little.
  std::string fault = "no screenshot";
  EXPECT_TRUE(WaitFor([&] {
    const std::optional<Screenshot> shot = Shoot();
    if (!shot) return false;
    const Rgb block = shot->At(13 + 30, 21 + 30), want = kBlocks[0].startColour;
    fault = "the first block shows " + Text(block) + ", not " + Text(want);
    if (std::abs(block.red - want.red) > 2 || std::abs(block.green - want.green) > 2 ||
        std::abs(block.blue - want.blue) > 2) {
      return false;
    }
    for (const auto& [x, y] : {std::pair{5, 400}, {1018, 400}, {500, 10}, {6, 10}}) {
      fault = "outside the picture (" + std::to_string(x) + "," + std::to_string(y) + ") shows " +
              Text(shot->At(x, y));
      if (shot->At(x, y) != black) return false;
    }
    return true;
  })) << fault;
  type("x");
  type("q");
  EXPECT_EQ(ExitCode(), 0);
}

// The text screen read back from a shot of the window: each cell the glyph of the program's font
// whose pixels it shows in one text colour over another, or '?' where none is.
struct ReadCell {
  char character = '?';
  int foreground = -1, background = -1;
};
using ReadScreen = std::vector<std::vector<ReadCell>>;  // 25 rows of 80

std::optional<ReadScreen> ReadTextScreen(const Screenshot& shot, const Area& window) {
  const PixelLayout layout =
      CentreInWholePixels(kTextFrameWidth, kTextFrameHeight, window.width, window.height);
  std::map<std::tuple<int, int, int>, int> colourIndex;
  for (int i = 0; i < 16; ++i) {
    const PresenterColour c = TextColours()[i];
    colourIndex[{c.red, c.green, c.blue}] = i;
  }
  const auto colourAt = [&](int column, int row, int x, int line) {
    const Rgb p = shot.At(window.left + layout.left + ((column * kCellWidth) + x) * layout.scale,
                          window.top + layout.top + ((row * kCellHeight) + line) * layout.scale);
    const auto found = colourIndex.find({p.red, p.green, p.blue});
    return found == colourIndex.end() ? -1 : found->second;
  };
  if (window.left + layout.left + kTextFrameWidth * layout.scale > shot.width ||
      window.top + layout.top + kTextFrameHeight * layout.scale > shot.height) {
    return std::nullopt;
  }
  ReadScreen screen(TextScreen::kRows, std::vector<ReadCell>(TextScreen::kColumns));
  for (int row = 0; row < TextScreen::kRows; ++row) {
    for (int column = 0; column < TextScreen::kColumns; ++column) {
      // The cursor's two lines at the foot of a cell are left out where the whole cell reads as
      // no glyph.
      for (const int lines : {kCellHeight, kCellHeight - 2}) {
        ReadCell& cell = screen[row][column];
        for (int code = 32; code < 127 && cell.character == '?'; ++code) {
          const TextGlyph& glyph = TextModeFont()[code];
          int foreground = -1, background = -1;
          bool fits = true;
          for (int line = 0; line < lines && fits; ++line) {
            for (int x = 0; x < kCellWidth && fits; ++x) {
              const int colour = colourAt(column, row, x, line);
              int& wanted = (glyph[line] & (0x80 >> x)) != 0 ? foreground : background;
              if (colour < 0 || (wanted >= 0 && wanted != colour)) fits = false;
              wanted = colour;
            }
          }
          if (fits) cell = {static_cast<char>(code), foreground, background};
        }
        if (cell.character != '?') break;
      }
    }
  }
  return screen;
}

std::string RowText(const ReadScreen& screen, int row) {
  std::string text;
  for (const ReadCell& cell : screen.at(row)) text += cell.character;
  return text;
}

// Where the screen shows `text`, as (row, column) from 0; nothing where it does not.
std::optional<std::pair<int, int>> Find(const ReadScreen& screen, const std::string& text) {
  for (int row = 0; row < static_cast<int>(screen.size()); ++row) {
    const std::size_t at = RowText(screen, row).find(text);
    if (at != std::string::npos) return std::pair{row, static_cast<int>(at)};
  }
  return std::nullopt;
}

// The installed program started as a desktop's launcher starts it: a session of its own,
// standard input /dev/null, its output into a file, a display named, a window manager there,
// HOME and XDG_PICTURES_DIR in the test's folder. id_: its window.
class XvfbLauncherTest : public XvfbDesktopWindowTest {
 protected:
  void SetUp() override {
    XvfbDesktopWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    SKIP_WITHOUT_THE_WINDOW();
    for (const char* tool : {"openbox", "xdotool", "xwininfo", "setsid", "cmake"}) {
      if (!HasCommand(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    windowManager_.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, display_.Name(),
                           root_ / "openbox.log");
    ASSERT_TRUE(windowManager_->Started());
    ASSERT_TRUE(WaitFor([&] {
      return X("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos;
    })) << FileText(root_ / "openbox.log");
    // Installed, so that it finds its driver files and samples in share/vorlax.
    const fs::path stage = root_ / "stage";
    ASSERT_EQ(std::system(("cmake --install " + Quoted(fs::path(VORLAX_BINARY).parent_path()) +
                           " --prefix " + Quoted(stage.string()) + " >/dev/null 2>&1")
                              .c_str()),
              0);
    home_ = root_ / "home";
    pictures_ = root_ / "pictures";
    fs::create_directories(home_);
    const std::string command =
        "cd / && env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display_.Name() +
        " HOME=" + Quoted(home_.string()) + " XDG_PICTURES_DIR=" + Quoted(pictures_.string()) +
        " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " + GetParam().environment +
        " setsid -w " + Quoted((stage / "bin" / "vorlax").string()) + " </dev/null >" +
        Quoted((root_ / "vorlax.log").string()) + " 2>&1; echo EXIT=$? > " +
        Quoted((root_ / "exit.txt").string());
    ASSERT_EQ(std::system(("(" + command + ") >/dev/null 2>&1 &").c_str()), 0);
    ASSERT_TRUE(WaitFor([&] { return !(id_ = WindowId()).empty(); }))
        << FileText(root_ / "vorlax.log");
    EXPECT_EQ(LibraryFault(id_), "");
  }
  void TearDown() override {
    windowManager_.reset();
    XvfbDesktopWindowTest::TearDown();
  }

  // The text screen as the window shows it, once it shows the text `wanted`.
  std::optional<ReadScreen> ReadWindowScreen(const std::string& wanted) const {
    std::optional<ReadScreen> screen;
    WaitFor([&] {
      const std::optional<Area> area = Geometry(id_);
      const std::optional<Screenshot> shot = Shoot();
      screen = area && shot ? ReadTextScreen(*shot, *area) : std::nullopt;
      return screen && Find(*screen, wanted);
    });
    return screen;
  }

  fs::path home_, pictures_;  // in the test's folder, once it is made
  std::optional<BackgroundProgram> windowManager_;
  std::string id_;
};

INSTANTIATE_TEST_SUITE_P(Libraries, XvfbLauncherTest, ::testing::ValuesIn(kWindowLibraries),
                         [](const auto& info) { return std::string(info.param.name); });

// The menu in the window, drawn in the program's font and colours, the keys typed there, the
// picture of H in the same window of the same size, the menu back there, Q ending it, the files
// in the program's folder.
TEST_P(XvfbLauncherTest, TheWholeProgramRunsInOneWindowInAFolderOfItsOwn) {
  const std::string& id = id_;
  const fs::path& pictures = pictures_;
  const auto readScreen = [this](const std::string& wanted) { return ReadWindowScreen(wanted); };
  std::optional<ReadScreen> menu = readScreen("(Q)uit Program");
  ASSERT_TRUE(menu && Find(*menu, "(Q)uit Program")) << FileText(root_ / "vorlax.log");
  const auto [valueRow, valueColumn] = Find(*menu, "Z-Scale Multiplier: 1.000").value();
  const ReadCell value = (*menu)[valueRow][valueColumn + 20];
  EXPECT_EQ(value.character, '1');
  EXPECT_EQ(value.foreground, 14);  // the settings' values in yellow on black
  EXPECT_EQ(value.background, 0);
  EXPECT_EQ(Title(id), "VORLAX");
  const std::optional<Area> textWindow = Geometry(id);
  ASSERT_TRUE(textWindow);
  EXPECT_EQ(textWindow->width % kTextFrameWidth, 0);

  const auto type = [&](const std::string& keys) {
    X("xdotool windowactivate --sync " + id + " type --delay 30 " + Quoted(keys));
  };
  const auto press = [&](const std::string& key) {
    X("xdotool windowactivate --sync " + id + " key " + key);
  };
  // F11 puts the text screen on the whole screen in whole pixels, and back.
  press("F11");
  EXPECT_TRUE(WaitFor([&] {
    const std::optional<Area> area = Geometry(id);
    return area && area->width == kDesktopWidth && area->height == kDesktopHeight;
  })) << "no full screen";
  const std::optional<ReadScreen> fullScreen = readScreen("(Q)uit Program");
  EXPECT_TRUE(fullScreen && Find(*fullScreen, "(Q)uit Program"));
  press("F11");
  EXPECT_TRUE(WaitFor([&] {
    const std::optional<Area> area = Geometry(id);
    return area && area->width == textWindow->width && area->height == textWindow->height;
  })) << "not back from full screen";

  type("z1.5");
  press("Return");
  menu = readScreen("Z-Scale Multiplier: 1.500");
  ASSERT_TRUE(menu && Find(*menu, "Z-Scale Multiplier: 1.500"));

  // H: the picture in the same window, with the palette keys waiting.
  type("h");
  ASSERT_TRUE(readScreen("Select Video Mode:")) << "no video mode dialog";
  press("Return");  // 640 x 480, the proposal
  const std::string keys = "0..8 random \u00B7 M map \u00B7 O file \u00B7 P map display \u00B7 ";
  EXPECT_TRUE(WaitFor([&] { return Title(id) == "VORLAX \u2014 " + keys + "any other key saves"; }))
      << Title(id);
  EXPECT_EQ(WindowId(), id);
  const std::optional<Area> pictureWindow = Geometry(id);
  ASSERT_TRUE(pictureWindow);
  // The usual picture opens in the window as the text screen had it: the window does not jump.
  EXPECT_EQ(pictureWindow->width, textWindow->width);
  EXPECT_EQ(pictureWindow->height, textWindow->height);
  std::optional<Screenshot> before = Shoot();
  ASSERT_TRUE(before);
  type("3");  // a random palette: the window's colours change
  EXPECT_TRUE(WaitFor([&] {
    const std::optional<Screenshot> shot = Shoot();
    return shot && shot->pixels != before->pixels;
  })) << "the palette key changed nothing";
  type("x");  // no palette key: the output is saved and the menu comes back, in the same window
  menu = readScreen("(Q)uit Program");
  ASSERT_TRUE(menu && Find(*menu, "Z-Scale Multiplier: 1.500"));
  EXPECT_EQ(WindowId(), id);
  const std::optional<Area> backWindow = Geometry(id);
  ASSERT_TRUE(backWindow);
  EXPECT_EQ(backWindow->width, pictureWindow->width);  // one size for the text and the picture
  EXPECT_EQ(backWindow->height, pictureWindow->height);

  type("q");
  EXPECT_EQ(ExitCode(), 0) << FileText(root_ / "vorlax.log");
  const fs::path folder = pictures / "VORLAX";
  for (const char* file : {"HIDDEN.BMP", "TORUS.BMP", "PT1.BMP", "VOR1.MAP"}) {
    EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
  }
}

// The window's close button (the window manager's Alt+F4 asks the same) acts as Esc: at the menu
// the program ends, with exit code 0.
TEST_P(XvfbLauncherTest, TheCloseButtonAtTheMenuQuits) {
  ASSERT_TRUE(ReadWindowScreen("(Q)uit Program")) << FileText(root_ / "vorlax.log");
  // On a loaded machine the window manager may not yet take the first press as the window's: the
  // close is asked again, a few times at most, until the program has ended.
  for (int attempt = 0; attempt < 5 && !fs::exists(root_ / "exit.txt"); ++attempt) {
    X("xdotool windowactivate --sync " + id_ + " key alt+F4");
    const auto until = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < until && !fs::exists(root_ / "exit.txt")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  EXPECT_EQ(ExitCode(), 0) << FileText(root_ / "vorlax.log");
}

}  // namespace

namespace {

// Keys piped in keep the pipe console where a display can be reached: from a pipe and from a
// file, the transcript on standard output and no window, whatever DISPLAY says.
TEST_F(XvfbWindowTest, PipedKeysKeepThePipeConsoleWithADisplaySet) {
  if (!HasCommand("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  for (const char* driver : {"SVGA256.BGI", "SVGA16.BGI"}) {
    fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / driver, work_ / driver);
  }
  std::ofstream(work_ / "keys") << "q";
  const std::string folder = "cd " + Quoted(work_.string()) + " && ";
  const std::string program = "env -u WAYLAND_DISPLAY DISPLAY=" + display_.Name() +
                              " SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 " +
                              Quoted(VORLAX_BINARY);
  for (const std::string& input :
       {folder + "printf q | " + program, folder + program + " < keys"}) {
    SCOPED_TRACE(input);
    const std::string transcript = Output("(" + input + "; echo EXIT=$?) 2>&1");
    EXPECT_NE(transcript.find("(Q)uit Program"), std::string::npos) << transcript;
    EXPECT_NE(transcript.find("Back in the System..."), std::string::npos) << transcript;
    EXPECT_TRUE(transcript.ends_with("\f\nEXIT=0\n")) << transcript;
    EXPECT_EQ(WindowId(), "") << "a window was opened";
  }
}

// Asked for a window where none can be opened: said on standard error, exit code 1.
TEST(WindowOption, WithoutADisplayTheWindowIsRefused) {
  const std::string outcome =
      Output("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0 " +
             Quoted(VORLAX_BINARY) + " --window </dev/null 2>&1; echo EXIT=$?");
  EXPECT_NE(outcome.find("no desktop window"), std::string::npos) << outcome;
  EXPECT_NE(outcome.find("EXIT=1"), std::string::npos) << outcome;
}

}  // namespace
