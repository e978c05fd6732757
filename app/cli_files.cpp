#include "app/cli_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/cli_console.h"
#include "platform/files.h"
#include "platform/signals.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string SystemWords(int error) {
  return std::strerror(error);
}

constexpr std::string_view kTemporaryMark = ".vorlax-XXXXXX";
constexpr std::size_t kLongestName = NAME_MAX;

// "folder/.name.vorlax-XXXXXX": hidden beside the output, on the output's file system (so the
// rename is atomic), and unique however many runs share the folder. A name too long for that
// keeps as much of its start as fits, cut between characters.
std::string TemporaryTemplate(const std::string& output) {
  const fs::path path(output);
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string kept = path.filename().string();
  const std::size_t room = kLongestName - 1 - kTemporaryMark.size();
  if (kept.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(kept[cut]) & 0xC0) == 0x80) --cut;
    kept.resize(cut);
  }
  std::string name(1, '.');  // appended: GCC 12 warns falsely about "." + std::string
  name += kept;
  name += kTemporaryMark;
  return (folder / name).string();
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// A file the new one replaces passes on its permissions, and its group where the user may give
// the file that group; anything else, a symbolic link among them (the link itself is replaced,
// never the file it points to), leaves the mode a new file gets.
void TakeModeOf(int fd, const std::string& output) {
  struct stat old {};
  if (::lstat(output.c_str(), &old) != 0 || !S_ISREG(old.st_mode)) {
    fchmod(fd, NewFileMode());
    return;
  }
  static_cast<void>(fchown(fd, static_cast<uid_t>(-1), old.st_gid));  // the group, if allowed
  fchmod(fd, old.st_mode & 0777);
}

}  // namespace

PictureKind OutputPictureKind(const std::string& output) {
  const std::string extension = Lower(fs::path(output).extension().string());
  if (extension == ".png") return PictureKind::Png;
  if (extension == ".bmp") return PictureKind::Bmp;
  FailCommand(output + ": the output must be named .png or .bmp (the name chooses the format)", 2);
}

void RequireReadableFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) FailCommand(name + ": cannot open: " + SystemWords(errno));
  struct stat info {};
  const bool folder = fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
  ::close(fd);
  if (folder) FailCommand(name + ": cannot open: it is a folder");
}

void RequireOtherThan(const std::string& output, const std::string& input, std::string_view role) {
  if (SameFile(output, input)) {
    FailCommand(output + ": the output is the " + std::string(role) + " " + input +
                ", which it would replace; choose another output name");
  }
}

void RequireOutputPlace(const std::string& output) {
  std::error_code error;
  if (fs::is_directory(output, error)) FailCommand(output + ": cannot write: it is a folder");
  // The rename could replace a file that the user may not write; a read-only file says no. A
  // symbolic link is replaced whatever it points to.
  struct stat old {};
  if (::lstat(output.c_str(), &old) == 0 && S_ISREG(old.st_mode) &&
      ::faccessat(AT_FDCWD, output.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM)) {
    FailCommand(output + ": cannot replace it: it is read-only (permission denied)");
  }
}

std::string ProgramFileName(const std::string& name) {
  return IsNulName(name) ? "./" + name : name;
}

TemporaryFile::TemporaryFile(const std::string& output) : output_(output) {
  std::string name = TemporaryTemplate(output);
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  const int fd = mkstemp(buffer.data());
  if (fd < 0) {
    FailCommand(output + ": cannot create a temporary file beside it: " + SystemWords(errno));
  }
  // mkstemp makes the file private; the output gets the old file's mode or a new file's.
  TakeModeOf(fd, output);
  ::close(fd);
  path_ = buffer.data();
}

TemporaryFile::~TemporaryFile() {
  if (moved_ || ::unlink(path_.c_str()) == 0 || errno == ENOENT) return;
  // A folder made read-only during the run keeps the file: emptied, so that it costs nothing,
  // and named, so that the user can find it.
  const int error = errno;
  static_cast<void>(::truncate(path_.c_str(), 0));
  std::fprintf(stderr, "vorlax: %s: the temporary file %s could not be removed: %s\n",
               output_.c_str(), path_.c_str(), SystemWords(error).c_str());
}

void TemporaryFile::MoveInto(const std::string& output) {
  MoveIntoPlace(path_, output);
  moved_ = true;
}

void MoveIntoPlace(const std::string& from, const std::string& output) {
  // A run told to end after its last console operation still leaves nothing behind.
  if (EndSignalArrived()) {
    FailCommand("interrupted; " + output + " was not written", InterruptedStatus());
  }
  // On the disk before it has the output's name, so that a crash leaves the old file or the new
  // one, never a part of the new one.
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    const int error = errno;
    if (fd >= 0) ::close(fd);
    FailCommand(output + ": cannot write: " + SystemWords(error));
  }
  ::close(fd);
  if (std::rename(from.c_str(), output.c_str()) != 0) {
    FailCommand(output + ": cannot write: " + SystemWords(errno));
  }
}
