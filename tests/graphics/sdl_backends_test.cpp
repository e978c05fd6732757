// The SDL backends where no display and no sound card exist, as on a build machine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/backends/sdl_window_presenter.h"
#include "platform/backends/tone.h"
#include "tests/support/whole_program.h"

// Only a build with the window has these backends.
#if VORLAX_WINDOW
namespace {

// Sets an environment variable for the lifetime of the object.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    setenv(name, value, 1);
  }
  ~ScopedEnvironment() {
    if (previous_) {
      setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

TEST(SdlWindowPresenter, OffscreenDriverCountsAsNoDisplay) {
  ScopedEnvironment driver("SDL_VIDEODRIVER", "offscreen");
  EXPECT_EQ(SdlWindowPresenter::Create(), nullptr);
}

TEST(SdlTone, AudioDriverThatWritesAFileCountsAsNoSoundCard) {
  TempFolder folder;
  ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  EXPECT_FALSE(PlayTone(1000, 100));
  EXPECT_FALSE(PlayTone(1000, 100));  // and stays so, without trying again
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
#endif
