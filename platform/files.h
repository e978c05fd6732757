#pragma once
// Binary files with a record size of one byte, as the program's readers and writers use them.
// Every failure ends the program with a run-time error. The name "NUL", in any case, is the null
// device wherever a file is opened: reading gives end of file at once, writing discards.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

bool IsNulName(std::string_view name);

class BinaryFile {
 public:
  BinaryFile() = default;
  ~BinaryFile();  // closes a file still open, without reporting (the program is already leaving)
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  void OpenRead(std::string_view name);
  void Create(std::string_view name);  // for writing; an existing file is emptied

  void Read(void* data, std::size_t count);  // exactly count bytes, else run-time error 100
  std::uint8_t ReadByte();
  void Write(const void* data, std::size_t count);
  void Seek(std::int64_t offset);
  bool AtEnd() const;  // position at or beyond the end (always true for NUL)
  std::int64_t Position() const { return position_; }
  std::int64_t Size() const { return size_; }
  void Close();

  bool IsOpen() const { return open_; }
  bool IsNul() const { return nul_; }
  const std::string& Name() const { return name_; }

 private:
  void RequireOpen(std::string_view what) const;
  std::FILE* file_ = nullptr;
  std::string name_;
  bool open_ = false;
  bool nul_ = false;
  bool writing_ = false;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
};

// True when both names exist and are the same file (device and inode), whatever their spelling.
bool SameFile(std::string_view a, std::string_view b);
