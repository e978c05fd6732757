/*
 * Works out a folder from texts of the environment, then makes it and moves the process into it.
 * ProcessFolderEnvironment gathers the texts, ChooseProgramFolder turns them into a path without
 * touching the disk, and EnterProgramFolder creates that path, copies samples in and changes the
 * current directory. A candidate counts only where it starts with a slash.
 */
#include "platform/program_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/directory.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFolderName = "VORLAX";

// An unset variable and an empty one read the same, so callers need only one test.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// XDG_PICTURES_DIR="$HOME/Pictures" as the user-dirs file writes it: a path of its own or one
// below $HOME, in double quotes. Empty where the file names none, or only $HOME (which the file
// writes for a folder switched off).
std::string UserDirsPictures(std::string_view text, const std::string& home) {
  std::istringstream lines{std::string(text)};
  std::string found;
  for (std::string line; std::getline(lines, line);) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=";
    if (line.compare(start, kKey.size(), kKey) != 0) continue;
    std::string value = line.substr(start + kKey.size());
    // For a value of blanks alone the search gives npos, and npos + 1 wraps to 0: everything is
    // erased and the size test below skips the line.
    value.erase(value.find_last_not_of(" \t\r") + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.starts_with("$HOME")) {
      // With home /home/u, "$HOME/Pictures" leaves "/Pictures" and gives /home/u/Pictures.
      // "$HOME/" leaves only a slash and is skipped, so an earlier setting stays in force.
      const std::string rest = value.substr(5);
      if (rest.find_first_not_of('/') == std::string::npos || home.empty()) continue;
      value = home + rest;
    }
    found = value;  // the last setting wins, as where the shell reads the file
  }
  return found;
}

bool Absolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

// The sample as installed in share/vorlax, or beside the program in a build tree's samples/.
std::optional<fs::path> SampleSource(std::string_view name) {
  if (const std::optional<std::string> installed = InstalledDataFile(name)) return *installed;
  std::error_code error;
  // The link names the running binary, so samples/ is found whatever the current folder is.
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const fs::path built = program.parent_path() / "samples" / std::string(name);
  if (fs::is_regular_file(built, error)) return built;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> ChooseProgramFolder(const FolderEnvironment& environment) {
  if (Absolute(environment.pictures)) return fs::path(environment.pictures) / kFolderName;
  if (const std::string listed = UserDirsPictures(environment.userDirs, environment.home);
      Absolute(listed)) {
    return fs::path(listed) / kFolderName;
  }
  if (Absolute(environment.home)) return fs::path(environment.home) / "Pictures" / kFolderName;
  return std::nullopt;
}

FolderEnvironment ProcessFolderEnvironment() {
  FolderEnvironment environment{Variable("XDG_PICTURES_DIR"), "", Variable("HOME")};
  std::string config = Variable("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME counts as unset. Without an absolute home either, config stays
  // empty and no file is read.
  if (!Absolute(config)) config = Absolute(environment.home) ? environment.home + "/.config" : "";
  if (!config.empty()) {
    std::ifstream file(fs::path(config) / "user-dirs.dirs");
    std::ostringstream text;
    text << file.rdbuf();
    environment.userDirs = text.str();
  }
  return environment;
}

std::string EnterProgramFolder(const fs::path& folder) {
  std::error_code error;
  // True only when the folder was made now: in a folder that was there already, deleted samples do
  // not come back. False with no error means it existed.
  if (fs::create_directories(folder, error)) {
    for (const std::string_view name : kSampleFiles) {
      if (const std::optional<fs::path> source = SampleSource(name)) {
        fs::copy_file(*source, folder / std::string(name), error);
      }
    }
  } else if (error) {
    return "cannot make " + folder.string() + ": " + error.message();
  }
  if (chdir(folder.c_str()) != 0) {
    return "cannot work in " + folder.string() + ": " +
           std::error_code(errno, std::generic_category()).message();
  }
  return "";
}
