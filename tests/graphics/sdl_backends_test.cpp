// The desktop modules' window and tone where no display and no sound card exist, as on a build
// machine, and how the program tells whether a sound card may be there at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/desktop_module.h"
#include "platform/backends/tone.h"
#include "tests/support/whole_program.h"

namespace {

// Sets (or, with nullptr, removes) an environment variable for the lifetime of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    if (previous_) {
      setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

TEST(DesktopWindow, OffscreenDriverCountsAsNoDisplay) {
#if !VORLAX_WINDOW
  GTEST_SKIP() << "a build without the window";
#endif
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  const std::unique_ptr<WindowThread> window = OpenDesktopWindow(nullptr);
  ASSERT_NE(window, nullptr) << "a driver the user names is tried";
  EXPECT_FALSE(window->WindowCameUp());
}

// An X11 display that is named but not there: neither Xlib nor SDL brings a window up.
TEST(DesktopWindow, UnreachableDisplayIsNoWindow) {
#if !VORLAX_WINDOW
  GTEST_SKIP() << "a build without the window";
#endif
  ScopedEnvironment driver("SDL_VIDEODRIVER", nullptr);
  ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnvironment x11("DISPLAY", "/nonexistent/socket:0");
  const std::unique_ptr<WindowThread> window = OpenDesktopWindow(nullptr);
  ASSERT_NE(window, nullptr) << "a display that is named is tried";
  EXPECT_FALSE(window->WindowCameUp());
}

TEST(DesktopWindow, NoDisplayNamedIsNoWindow) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", nullptr);
  ScopedEnvironment x11("DISPLAY", nullptr);
  ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
  EXPECT_EQ(OpenDesktopWindow(nullptr), nullptr);
}

TEST(SdlTone, AudioDriverThatWritesAFileCountsAsNoSoundCard) {
  TempFolder folder;
  ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  EXPECT_FALSE(PlayTone(1000, 100));
  EXPECT_FALSE(PlayTone(1000, 100));  // and stays so, without trying again
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

// The file system of a machine, made in a folder: its devices and sound servers' sockets are
// empty files, the user's runtime folder is "runtime".
TEST(SoundCard, FoundWhereADeviceOrAServerOrANamedDriverIs) {
  const std::string user = "run/user/" + std::to_string(getuid());
  const struct {
    const char* audioDriver;  // SDL_AUDIODRIVER
    const char* pulseServer;  // PULSE_SERVER
    bool runtimeNamed;        // XDG_RUNTIME_DIR names "runtime"
    std::vector<std::string> files;
    bool mayExist;
  } cases[] = {
      {nullptr, nullptr, true, {}, false},
      // Capture devices, the control and the timer play nothing.
      {nullptr, nullptr, true, {"dev/snd/controlC0", "dev/snd/pcmC0D0c", "dev/snd/timer"}, false},
      {nullptr, nullptr, true, {"dev/snd/controlC0", "dev/snd/pcmC0D3p"}, true},
      {nullptr, nullptr, true, {"dev/dsp"}, true},
      {nullptr, nullptr, true, {"runtime/pulse/native"}, true},
      {nullptr, nullptr, true, {"runtime/pipewire-0"}, true},
      {nullptr, nullptr, false, {user + "/pulse/native"}, true},
      {nullptr, nullptr, true, {user + "/pulse/native"}, false},  // another folder was named
      {nullptr, nullptr, true, {"run/pulse/native"}, true},       // a server for the whole system
      {nullptr, "tcp:sound.example", true, {}, true},
      {"alsa", nullptr, true, {}, true},  // a driver the user names is always tried
      {"dummy", nullptr, true, {"dev/snd/pcmC0D0p"}, false},
      {"disk", nullptr, true, {"runtime/pulse/native"}, false},
  };
  for (const auto& c : cases) {
    TempFolder root;
    for (const std::string& file : c.files) {
      std::filesystem::create_directories((root.Path() / file).parent_path());
      WriteTextFile(root.Path() / file, "");
    }
    const std::string runtime = (root.Path() / "runtime").string();
    ScopedEnvironment driver("SDL_AUDIODRIVER", c.audioDriver);
    ScopedEnvironment server("PULSE_SERVER", c.pulseServer);
    ScopedEnvironment folder("XDG_RUNTIME_DIR", c.runtimeNamed ? runtime.c_str() : nullptr);
    EXPECT_EQ(SoundCardMayExist(root.Path()), c.mayExist)
        << (c.audioDriver ? c.audioDriver : "-") << " " << (c.pulseServer ? c.pulseServer : "-")
        << " " << (c.files.empty() ? "" : c.files.front());
  }
}

TEST(SessionBus, FoundWhereItsAddressIsNamedOrItsSocketIsInTheRuntimeFolder) {
  const std::string user = "run/user/" + std::to_string(getuid());
  const struct {
    const char* address;  // DBUS_SESSION_BUS_ADDRESS
    bool runtimeNamed;    // XDG_RUNTIME_DIR names "runtime"
    std::string file;     // empty: none
    bool mayExist;
  } cases[] = {
      {nullptr, true, "", false},
      {"", true, "", false},
      {"unix:path=/run/user/1000/bus", true, "", true},
      {nullptr, true, "runtime/bus", true},
      {nullptr, false, user + "/bus", true},
      {nullptr, true, user + "/bus", false},  // another folder was named
      {nullptr, true, "runtime/pulse/native", false},
  };
  for (const auto& c : cases) {
    TempFolder root;
    if (!c.file.empty()) {
      std::filesystem::create_directories((root.Path() / c.file).parent_path());
      WriteTextFile(root.Path() / c.file, "");
    }
    const std::string runtime = (root.Path() / "runtime").string();
    ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", c.address);
    ScopedEnvironment folder("XDG_RUNTIME_DIR", c.runtimeNamed ? runtime.c_str() : nullptr);
    EXPECT_EQ(SessionBusMayExist(root.Path()), c.mayExist)
        << (c.address ? c.address : "-") << " " << c.file;
  }
}

}  // namespace
