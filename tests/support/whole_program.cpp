/*
 * Moves the process into a new folder, moves bytes and text to and from files, and runs the
 * program on the fixture's console and presenter. A test writes its input files first, calls Run,
 * then reads the screen from that same console and the output from disk. The current directory
 * belongs to the whole process, so TempFolder objects must end in the reverse order of their
 * creation.
 */
#include "tests/support/whole_program.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <random>

#include "shell/console.h"
#include "shell/program.h"
#include "shell/random.h"
#include "tests/support/bmp_builder.h"

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  previous_ = fs::current_path();
  std::random_device entropy;
  for (;;) {
    path_ = fs::temp_directory_path() /
            ("vorlax-test-" + std::to_string(getpid()) + "-" + std::to_string(entropy()));
    // False means the name is already taken, so another number is drawn; other failures throw.
    if (fs::create_directory(path_)) break;
  }
  fs::current_path(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Step out before deleting; the error codes keep the destructor from throwing.
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

void WriteFileBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  WriteBytes(path, bytes);
}

std::vector<std::uint8_t> ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, just like an empty file.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteTextFile(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string ReadTextFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void CopyDriverFiles() {
  for (const char* name : {"SVGA256.BGI", "SVGA16.BGI"}) {
    fs::copy_file(fs::path(VORLAX_SOURCE_DIR) / "data" / name, fs::current_path() / name,
                  fs::copy_options::overwrite_existing);
  }
}

WholeProgramTest::WholeProgramTest() {
  SetFixedSeed(12345);
}

ProgramExit WholeProgramTest::Run(std::string_view keys) {
  console.Type(keys);
  return RunQueued();
}

ProgramExit WholeProgramTest::RunQueued() {
  return RunVorlax(console, presenter);
}

std::string WholeProgramTest::Row(int row) const {
  return ScreenRow(ConsoleScreen(), row);
}

std::string WholeProgramTest::Screen() const {
  return ScreenText(ConsoleScreen());
}
