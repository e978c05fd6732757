#include "platform/files.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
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

}  // namespace

bool IsNulName(std::string_view name) {
  if (name.size() != 3) return false;
  return std::toupper(static_cast<unsigned char>(name[0])) == 'N' &&
         std::toupper(static_cast<unsigned char>(name[1])) == 'U' &&
         std::toupper(static_cast<unsigned char>(name[2])) == 'L';
}

BinaryFile::~BinaryFile() {
  if (file_ != nullptr) std::fclose(file_);
}

void BinaryFile::OpenRead(std::string_view name) {
  if (open_) Close();
  name_ = std::string(name);
  position_ = 0;
  size_ = 0;
  writing_ = false;
  nul_ = IsNulName(name);
  if (!nul_) {
    file_ = std::fopen(name_.c_str(), "rb");
    if (file_ == nullptr) RunTimeError(OpenErrorNumber(errno, name_, kDosFileNotFound), "open", name_);
    struct stat info {};
    if (fstat(fileno(file_), &info) != 0 || S_ISDIR(info.st_mode)) {
      std::fclose(file_);
      file_ = nullptr;
      RunTimeError(kDosAccessDenied, "open", name_);
    }
    size_ = info.st_size;
  }
  open_ = true;
}

void BinaryFile::Create(std::string_view name) {
  if (open_) Close();
  name_ = std::string(name);
  position_ = 0;
  size_ = 0;
  writing_ = true;
  nul_ = IsNulName(name);
  if (!nul_) {
    file_ = std::fopen(name_.c_str(), "wb");
    if (file_ == nullptr) RunTimeError(OpenErrorNumber(errno, name_, kDosAccessDenied), "create", name_);
  }
  open_ = true;
}

void BinaryFile::RequireOpen(std::string_view what) const {
  if (!open_) RunTimeError(kDosFileNotOpen, what, name_);
}

void BinaryFile::Read(void* data, std::size_t count) {
  RequireOpen("read");
  if (count == 0) return;
  if (nul_ || writing_) RunTimeError(kDosReadError, "read", name_);
  const std::size_t got = std::fread(data, 1, count, file_);
  position_ += static_cast<std::int64_t>(got);
  if (got != count) RunTimeError(kDosReadError, "read", name_);
}

std::uint8_t BinaryFile::ReadByte() {
  std::uint8_t byte = 0;
  Read(&byte, 1);
  return byte;
}

void BinaryFile::Write(const void* data, std::size_t count) {
  RequireOpen("write");
  if (count == 0 || nul_) return;
  if (!writing_) RunTimeError(kDosAccessDenied, "write", name_);
  const std::size_t put = std::fwrite(data, 1, count, file_);
  if (put != count) RunTimeError(DosErrorNumber(errno, kDosWriteError), "write", name_);
  position_ += static_cast<std::int64_t>(put);
  size_ = std::max(size_, position_);
}

void BinaryFile::Seek(std::int64_t offset) {
  RequireOpen("seek");
  if (nul_) return;
  if (offset < 0 || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
    RunTimeError(DosErrorNumber(errno, kDosReadError), "seek", name_);
  }
  position_ = offset;
}

bool BinaryFile::AtEnd() const {
  RequireOpen("test the end of");
  return nul_ || position_ >= size_;
}

void BinaryFile::Close() {
  RequireOpen("close");
  open_ = false;
  if (file_ != nullptr) {
    std::FILE* file = file_;
    file_ = nullptr;
    if (std::fclose(file) != 0) {
      RunTimeError(DosErrorNumber(errno, writing_ ? kDosWriteError : kDosReadError), "close",
                   name_);
    }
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
