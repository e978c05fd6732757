#pragma once
// A private X server (Xvfb) for the tests that show the real binary's picture in a desktop
// window. It picks a free display number itself (-displayfd) and goes when the object goes.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The virtual screen: 24-bit, with a black desktop, so that a window is what is not black.
inline constexpr int kVirtualDesktopWidth = 1024, kVirtualDesktopHeight = 768;

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay();

  // Starts the server, its output into `log`, and waits until it accepts clients; an empty
  // text, or why it did not start. options: more of Xvfb's words (say, an extension left out).
  std::string Start(const std::filesystem::path& log, const std::vector<std::string>& options = {});
  const std::string& Name() const { return name_; }  // ":N" once started

 private:
  pid_t pid_ = 0;
  std::string name_;
};
