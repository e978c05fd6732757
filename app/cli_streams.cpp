/*
 * Lets the rest of the program treat standard streams and pipes as files. InputFile copies an
 * input that can be read only once into a temporary file and records the copy's path beside the
 * user's name for it. On the way out, TemporaryBaseFor says where to build the output and Deliver
 * moves it into place or copies it to standard output. WithShownNames uses the recorded pairs to
 * put the user's names back into messages.
 */
#include "app/cli_streams.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "app/cli_console.h"
#include "platform/signals.h"

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;

// The temporary copies alive, with the names they stand for.
std::vector<std::pair<std::string, std::string>>& Copies() {
  // Pairs are added and never removed, so a message made after a copy is deleted can still be
  // translated.
  static std::vector<std::pair<std::string, std::string>> copies;
  return copies;
}

}  // namespace

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? folder : "/tmp";
}

namespace {

bool WriteAll(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    // write may take only part of the data, so the loop goes on from the first byte not yet
    // written; an interrupted call wrote nothing and is repeated.
    const ssize_t put = ::write(fd, data, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    count -= static_cast<std::size_t>(put);
  }
  return true;
}

// Every byte of `from` into `to`, polling the stop signals between blocks.
void CopyAll(int from, int to, const std::string& shown, const std::string& copy) {
  std::vector<char> block(kBlock);
  for (;;) {
    if (EndSignalArrived()) FailCommand("interrupted", InterruptedStatus());
    const ssize_t got = ::read(from, block.data(), block.size());
    // An interrupted read goes back through the stop check above, so a signal arriving while a
    // pipe is silent can end the run.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) FailCommand("cannot read " + shown + ": " + std::strerror(errno));
    if (got == 0) return;
    if (!WriteAll(to, block.data(), static_cast<std::size_t>(got))) {
      FailCommand("cannot copy " + shown + " into the temporary file " + copy + ": " +
                  std::strerror(errno));
    }
  }
}

}  // namespace

void NoteShownName(const std::string& path, const std::string& shown) {
  Copies().emplace_back(path, shown);
}

bool IsStandardStream(const std::string& name) {
  return name == "-";
}

std::string ShownInputName(const std::string& name) {
  return IsStandardStream(name) ? "standard input" : name;
}

InputFile::InputFile(const std::string& name) : path_(name) {
  const bool standard = IsStandardStream(name);
  struct stat info {};
  // Standard input is copied even when it is redirected from a regular file; a named input is
  // copied only if it gets past this test and the next.
  if (!standard && (::stat(name.c_str(), &info) != 0 || S_ISREG(info.st_mode) ||
                    S_ISDIR(info.st_mode) || S_ISBLK(info.st_mode))) {
    return;  // read where it is (its failures are the readers' to report)
  }
  // rfind from position 0 matches only a prefix. /dev/null returns here, while a terminal opened
  // as /dev/stdin goes on to be copied.
  if (!standard && S_ISCHR(info.st_mode) && name.rfind("/dev/fd/", 0) != 0 &&
      name != "/dev/stdin") {
    return;  // a device such as /dev/zero or /dev/null: as the readers take it
  }
  const int from = standard ? STDIN_FILENO : ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) FailCommand(name + ": cannot open: " + std::strerror(errno));
  std::string pattern = TemporaryFolder() + "/vorlax-input-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  const int to = mkstemp(buffer.data());
  if (to < 0) {
    // Saved first, because close may overwrite errno before the message is built.
    const int error = errno;
    if (!standard) ::close(from);
    FailCommand("cannot copy " + ShownInputName(name) + " into a temporary file in " +
                TemporaryFolder() + ": " + std::strerror(error));
  }
  path_ = buffer.data();
  copied_ = true;
  Copies().emplace_back(path_, ShownInputName(name));
  try {
    CopyAll(from, to, ShownInputName(name), path_);
  } catch (...) {
    ::close(to);
    // Standard input was not opened here, so it is not closed here either.
    if (!standard) ::close(from);
    throw;
  }
  // Some file systems report a failed write only at close, so the copy counts as whole only after
  // this succeeds.
  if (::close(to) != 0) {
    FailCommand("cannot copy " + ShownInputName(name) + " into the temporary file " + path_ + ": " +
                std::strerror(errno));
  }
  if (!standard) ::close(from);
}

// The copy's name stays known, for the messages given once the copy is gone.
InputFile::~InputFile() {
  if (copied_) ::unlink(path_.c_str());
}

void RequireOneStandardInput(const std::string& first, const std::string& second) {
  // The first copy would read the stream to its end and leave nothing for the second.
  if (IsStandardStream(first) && IsStandardStream(second)) {
    FailCommand("standard input (-) can be only one of the inputs", 2);
  }
}

bool CopyToStandardOutput(const std::string& path) {
  const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return false;
  // A reader that went away is a failed write, reported, not an end that leaves files behind.
  signal(SIGPIPE, SIG_IGN);
  std::vector<char> block(kBlock);
  bool written = true;
  for (;;) {
    const ssize_t got = ::read(from, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Only end of file (0) counts as success; a read error gives false, as a failed open does
      // above.
      written = got == 0;
      break;
    }
    if (!WriteAll(STDOUT_FILENO, block.data(), static_cast<std::size_t>(got))) {
      written = false;
      break;
    }
  }
  // Deliver builds its message from errno, which close could change.
  const int error = errno;
  ::close(from);
  errno = error;
  return written;
}

PictureKind OutputKind(const std::string& output, const std::optional<PictureKind>& format) {
  if (format) return *format;
  if (IsStandardStream(output)) return PictureKind::Png;
  return OutputPictureKind(output);
}

std::string TemporaryBaseFor(const std::string& output) {
  // A temporary file beside the output shares its file system, which a rename needs; standard
  // output is copied to, so any folder will do.
  return IsStandardStream(output) ? TemporaryFolder() + "/standard-output" : output;
}

void Deliver(TemporaryFile& made, const std::string& output) {
  if (!IsStandardStream(output)) {
    made.MoveInto(output);
    return;
  }
  // The last stop check: the copy that follows does not poll, and bytes sent to standard output
  // cannot be taken back.
  if (EndSignalArrived()) FailCommand("interrupted", InterruptedStatus());
  if (!CopyToStandardOutput(made.Path())) {
    FailCommand("cannot write to standard output: " + std::string(std::strerror(errno)));
  }
}

std::string WithShownNames(std::string message) {
  for (const auto& [path, shown] : Copies()) {
    // The search resumes after the inserted name, so a shown name that itself contains the path is
    // not replaced again without end.
    for (std::size_t at = message.find(path); at != std::string::npos;
         at = message.find(path, at + shown.size())) {
      message.replace(at, path.size(), shown);
    }
  }
  return message;
}
