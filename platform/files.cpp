#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/exit.h"

namespace {

// DOS tells a missing folder (3) from a missing file (2).
int OpenErrorNumber(int err, const std::string& name, int fallback) {
  if (err == ENOENT) {
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
      struct stat info {};
      if (stat(name.substr(0, slash).c_str(), &info) != 0) return kDosPathNotFound;
    }
  }
  return DosErrorNumber(err, fallback);
}

// A regular file, as opposed to a device or a pipe: its bytes can be read anywhere, and it has an
// end to cut.
bool IsRegularFile(int fd) {
  struct stat info {};
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

// For writing, without waiting: a pipe that nobody reads fails at once (ENXIO) rather than
// holding the program in its open before anything is shown. Writes then block as usual.
int OpenForWriting(const std::string& name, int flags) {
  const int fd = ::open(name.c_str(), flags | O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd >= 0) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) static_cast<void>(::fcntl(fd, F_SETFL, status & ~O_NONBLOCK));
  }
  return fd;
}

}  // namespace

bool IsNulName(std::string_view name) {
  if (name.size() != 3) return false;
  return std::toupper(static_cast<unsigned char>(name[0])) == 'N' &&
         std::toupper(static_cast<unsigned char>(name[1])) == 'U' &&
         std::toupper(static_cast<unsigned char>(name[2])) == 'L';
}

BinaryFile::~BinaryFile() {
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    // Leaving already: the bytes that could not be written are lost either way.
  }
  Abandon();
}

void BinaryFile::Abandon() {
  behind_.reset();  // the block under way is written before the file is cut and closed
  if (cutAtClose_) static_cast<void>(::ftruncate(fd_, static_cast<off_t>(CutSize())));
  ::close(fd_);
  fd_ = -1;
}

void BinaryFile::Reset(std::string_view name, bool writing, std::string_view shownAs) {
  if (open_) Close();
  name_ = std::string(name);
  shown_ = std::string(shownAs.empty() ? name : shownAs);
  position_ = 0;
  size_ = 0;
  writing_ = writing;
  nul_ = IsNulName(name);
  bufferStart_ = 0;
  buffered_ = 0;
  kernelPosition_ = 0;
  stored_ = 0;
  end_ = -1;
  cutAtClose_ = false;
  regular_ = false;
}

void BinaryFile::OpenRead(std::string_view name) {
  Reset(name, false, {});
  if (!nul_) {
    fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RunTimeError(OpenErrorNumber(errno, name_, kDosFileNotFound), "open", shown_);
    struct stat info {};
    if (fstat(fd_, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd_);
      fd_ = -1;
      RunTimeError(kDosAccessDenied, "open", shown_);
    }
    size_ = info.st_size;
    stored_ = size_;
    regular_ = S_ISREG(info.st_mode);
  }
  open_ = true;
}

void BinaryFile::Create(std::string_view name, std::string_view shownAs) {
  Reset(name, true, shownAs);
  if (!nul_) {
    fd_ = OpenForWriting(name_, O_TRUNC);
    if (fd_ < 0) RunTimeError(OpenErrorNumber(errno, name_, kDosAccessDenied), "create", shown_);
    regular_ = IsRegularFile(fd_);
  }
  open_ = true;
}

void BinaryFile::CreateOver(std::string_view name, std::string_view shownAs) {
  Reset(name, true, shownAs);
  if (!nul_) {
    fd_ = OpenForWriting(name_, 0);
    if (fd_ < 0) RunTimeError(OpenErrorNumber(errno, name_, kDosAccessDenied), "create", shown_);
    // Only a regular file has an end to cut; a device or a pipe is written as it comes.
    regular_ = IsRegularFile(fd_);
    cutAtClose_ = regular_;
  }
  open_ = true;
}

void BinaryFile::RequireOpen(std::string_view what) const {
  if (!open_) RunTimeError(kDosFileNotOpen, what, shown_);
}

// The system's file position follows ours only where a transfer needs it, so a file that cannot
// seek (a pipe) still takes sequential reads and writes.
void BinaryFile::MoveTo(std::int64_t offset) {
  if (kernelPosition_ == offset) return;
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    RunTimeError(DosErrorNumber(errno, writing_ ? kDosWriteError : kDosReadError), "seek", shown_);
  }
  kernelPosition_ = offset;
}

// A file that fits the buffer is read whole. A larger one is read a little at first, as a reader
// that wants its headers takes no more, then twice as much at each fill that goes on where the
// last one ended: a megabyte read into fresh pages for a few header bytes costs a millisecond.
void BinaryFile::Fill() {
  std::size_t capacity = static_cast<std::size_t>(std::clamp<std::int64_t>(size_, 1, kBufferSize));
  if (buffer_.size() < capacity) buffer_.resize(capacity);  // pages taken only as reads store
  if (size_ > static_cast<std::int64_t>(kBufferSize)) {
    const bool onward =
        buffered_ > 0 && position_ == bufferStart_ + static_cast<std::int64_t>(buffered_);
    fillSize_ = onward ? std::min(2 * fillSize_, kBufferSize) : kFirstFill;
    capacity = fillSize_;
  }
  buffered_ = 0;
  bufferStart_ = position_;
  MoveTo(position_);
  for (;;) {
    const ssize_t got = ::read(fd_, buffer_.data(), capacity);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) kernelPosition_ = -1;
    if (got < 0) RunTimeError(DosErrorNumber(errno, kDosReadError), "read", shown_);
    buffered_ = static_cast<std::size_t>(got);
    kernelPosition_ += got;
    return;
  }
}

void BinaryFile::Read(void* data, std::size_t count) {
  RequireOpen("read");
  if (count == 0) return;
  if (nul_ || writing_) RunTimeError(kDosReadError, "read", shown_);
  auto* target = static_cast<std::uint8_t*>(data);
  while (count > 0) {
    const std::int64_t end = bufferStart_ + static_cast<std::int64_t>(buffered_);
    if (position_ < bufferStart_ || position_ >= end) {
      Fill();
      if (buffered_ == 0) RunTimeError(kDosReadError, "read", shown_);
      continue;
    }
    const auto offset = static_cast<std::size_t>(position_ - bufferStart_);
    const std::size_t part = std::min(count, buffered_ - offset);
    std::memcpy(target, buffer_.data() + offset, part);
    target += part;
    count -= part;
    position_ += static_cast<std::int64_t>(part);
  }
}

void BinaryFile::ReadAt(std::int64_t offset, void* data, std::size_t count) const {
  RequireOpen("read");
  if (count == 0) return;
  if (nul_ || writing_ || offset < 0) RunTimeError(kDosReadError, "read", shown_);
  auto* target = static_cast<std::uint8_t*>(data);
  while (count > 0) {
    const ssize_t got = ::pread(fd_, target, count, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) RunTimeError(DosErrorNumber(errno, kDosReadError), "read", shown_);
    if (got == 0) RunTimeError(kDosReadError, "read", shown_);
    target += got;
    count -= static_cast<std::size_t>(got);
    offset += got;
  }
}

std::uint8_t BinaryFile::ReadByte() {
  std::uint8_t byte = 0;
  Read(&byte, 1);
  return byte;
}

void BinaryFile::Write(const void* data, std::size_t count) {
  RequireOpen("write");
  if (count == 0 || nul_) return;
  if (!writing_) RunTimeError(kDosAccessDenied, "write", shown_);
  // The buffer holds one run of bytes: a write elsewhere sends what it holds first.
  if (buffered_ > 0 && position_ != bufferStart_ + static_cast<std::int64_t>(buffered_)) Flush();
  if (buffered_ == 0) bufferStart_ = position_;
  if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
  const auto* source = static_cast<const std::uint8_t*>(data);
  while (count > 0) {
    const std::size_t part = std::min(count, kBufferSize - buffered_);
    std::memcpy(buffer_.data() + buffered_, source, part);
    buffered_ += part;
    source += part;
    count -= part;
    position_ += static_cast<std::int64_t>(part);
    size_ = std::max(size_, position_);
    if (buffered_ == kBufferSize) HandOver();
  }
}

void BinaryFile::WriteFailed(int error) const {
  RunTimeError(error > 0 ? DosErrorNumber(error, kDosWriteError) : kDosWriteError, "write", shown_);
}

void BinaryFile::HandOver() {
  if (!regular_) {
    Flush();
    return;
  }
  if (!behind_) behind_ = std::make_unique<BackgroundWriter>(fd_);
  const std::size_t count = buffered_;
  const std::int64_t start = bufferStart_;
  buffered_ = 0;
  bufferStart_ = position_;
  const BackgroundWriter::Outcome before = behind_->Hand(buffer_, count, start);
  stored_ = std::max(stored_, before.end);
  if (buffer_.size() < kBufferSize) buffer_.resize(kBufferSize);
  // The block before failed: this one was not started, and its bytes go as a failed write's do.
  if (before.error != 0) WriteFailed(before.error);
}

void BinaryFile::Settle() {
  if (!behind_) return;
  const BackgroundWriter::Outcome last = behind_->Wait();
  stored_ = std::max(stored_, last.end);
  if (last.error == 0) return;
  // After a failed write the program ends: what is buffered goes with the bytes that failed.
  buffered_ = 0;
  bufferStart_ = position_;
  WriteFailed(last.error);
}

void BinaryFile::Flush() {
  if (!writing_ || fd_ < 0) return;
  Settle();
  if (buffered_ == 0) return;
  // The bytes leave the buffer whatever happens: after a failed write the program ends, and a
  // second try at the same bytes would fail the same way.
  const std::size_t count = buffered_;
  const std::int64_t start = bufferStart_;
  buffered_ = 0;
  bufferStart_ = position_;
  MoveTo(start);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd_, buffer_.data() + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) kernelPosition_ = -1;  // unknown after a failed write
    if (put < 0) WriteFailed(errno);
    if (put == 0) WriteFailed(-1);
    done += static_cast<std::size_t>(put);
    kernelPosition_ += put;
    stored_ = std::max(stored_, kernelPosition_);
  }
}

void BinaryFile::Seek(std::int64_t offset) {
  RequireOpen("seek");
  if (nul_) return;
  if (offset < 0) {
    RunTimeError(DosErrorNumber(EINVAL, writing_ ? kDosWriteError : kDosReadError), "seek", shown_);
  }
  position_ = offset;
}

bool BinaryFile::AtEnd() const {
  RequireOpen("test the end of");
  return nul_ || position_ >= size_;
}

void BinaryFile::EndAt(std::int64_t end) {
  RequireOpen("end");
  if (!writing_ || !regular_) return;
  Flush();
  if (end >= stored_) return;
  end_ = std::max<std::int64_t>(end, 0);
  cutAtClose_ = true;
}

std::int64_t BinaryFile::CutSize() const {
  return end_ >= 0 ? std::min(stored_, end_) : stored_;
}

void BinaryFile::Close() {
  RequireOpen("close");
  open_ = false;
  if (fd_ < 0) return;
  try {
    Flush();
  } catch (...) {
    Abandon();
    throw;
  }
  behind_.reset();
  const int fd = fd_;
  fd_ = -1;
  // An older, longer file's bytes behind the new end go.
  if (cutAtClose_ && ::ftruncate(fd, static_cast<off_t>(CutSize())) != 0) {
    const int err = errno;
    ::close(fd);
    WriteFailed(err);
  }
  if (::close(fd) != 0) {
    RunTimeError(DosErrorNumber(errno, writing_ ? kDosWriteError : kDosReadError), "close", shown_);
  }
}

bool SameFile(std::string_view a, std::string_view b) {
  struct stat first {};
  struct stat second {};
  if (IsNulName(a) || IsNulName(b)) return false;
  if (stat(std::string(a).c_str(), &first) != 0) return false;
  if (stat(std::string(b).c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}
