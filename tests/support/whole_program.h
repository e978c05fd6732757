#pragma once
// Runs the real program in-process in a fresh temporary folder, with scripted keys and the
// headless presenter, and reads back the screen, the framebuffer and the files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backends/headless_presenter.h"
#include "platform/exit.h"
#include "tests/support/scripted_console.h"

// A temporary folder that is the current directory for the lifetime of the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

void WriteFileBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path);
void WriteTextFile(const std::filesystem::path& path, std::string_view text);
std::string ReadTextFile(const std::filesystem::path& path);

// Copies the shipped driver files "SVGA256.BGI" and "SVGA16.BGI" into the current folder.
void CopyDriverFiles();

class WholeProgramTest : public ::testing::Test {
 protected:
  WholeProgramTest();
  // Queues the keys and runs the whole program to its end.
  ProgramExit Run(std::string_view keys);
  ProgramExit RunQueued();         // runs with the keys queued already (console.Type / TypeKey)
  std::string Row(int row) const;  // a row of the text screen as the program left it
  std::string Screen() const;

  TempFolder folder;
  ScriptedConsole console;
  HeadlessPresenter presenter;
};
