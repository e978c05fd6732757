#pragma once
// Binary files with a record size of one byte, as the program's readers and writers use them.
// Every failure ends the program with a run-time error. The name "NUL", in any case, is the null
// device wherever a file is opened: reading gives end of file at once, writing discards.
//
// Reads and writes go through a buffer of the file's own, so a picture costs a few large system
// calls rather than one per row. A regular file's full buffers are written by a thread of the
// file's own while the next one fills. A write that fails is reported as a write, whichever
// later operation (a write, a seek, a flush, the close) hands bytes to the system or waits for
// them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/background_writer.h"

bool IsNulName(std::string_view name);

class BinaryFile {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  static constexpr std::size_t kFirstFill = std::size_t{64} << 10;  // of a file larger than that

  BinaryFile() = default;
  ~BinaryFile();  // closes a file still open, without reporting (the program is already leaving)
  BinaryFile(const BinaryFile&) = delete;
  BinaryFile& operator=(const BinaryFile&) = delete;

  void OpenRead(std::string_view name);
  // For writing; an existing file is emptied. A file made under a temporary name for another
  // (`shownAs`) gives that name in its failures.
  void Create(std::string_view name, std::string_view shownAs = {});
  // For writing a file whole, every byte of it from the start: an existing file is written over
  // and cut to what was written when it is closed, which spares the system freeing its blocks
  // first and taking them again.
  void CreateOver(std::string_view name, std::string_view shownAs = {});

  void Read(void* data, std::size_t count);  // exactly count bytes, else run-time error 100
  // The same from `offset` on, leaving the position and the buffer as they are: for threads that
  // read rows of one file side by side. Only a file opened for reading takes it.
  void ReadAt(std::int64_t offset, void* data, std::size_t count) const;
  // A regular file, whose bytes ReadAt can take in any order.
  bool IsRegular() const { return regular_; }
  std::uint8_t ReadByte();
  void Write(const void* data, std::size_t count);
  void Flush();  // what was written is in the file (every block handed over is written)
  void Seek(std::int64_t offset);
  bool AtEnd() const;  // position at or beyond the end (always true for NUL)
  std::int64_t Position() const { return position_; }
  std::int64_t Size() const { return size_; }
  // The end of what the system has taken: short of Size() by what is still buffered or being
  // written, or by what a failed write lost. Exact after a Flush.
  std::int64_t StoredSize() const { return stored_; }
  // A file being written ends at `end` when it is closed: what the system took beyond it (the
  // part of a record that a full disk took) is cut. A device or a pipe is left as written.
  void EndAt(std::int64_t end);
  void Close();

  bool IsOpen() const { return open_; }
  bool IsNul() const { return nul_; }
  const std::string& Name() const { return name_; }

 private:
  void Reset(std::string_view name, bool writing, std::string_view shownAs);
  void RequireOpen(std::string_view what) const;
  void MoveTo(std::int64_t offset);
  void Abandon();                // closes without a report, cut to what the system took
  std::int64_t CutSize() const;  // where a file cut at its close ends
  void Fill();                   // reads the bytes from position_ on into the buffer
  void HandOver();  // a full buffer to the file's writing thread (a regular file) or the system
  void Settle();    // waits for the writing thread; reports the failure of what it wrote
  // A write that failed with errno `error` (-1: the system took no byte), reported.
  [[noreturn]] void WriteFailed(int error) const;
  int fd_ = -1;
  std::string name_;
  std::string shown_;  // the name failures give
  bool open_ = false;
  bool nul_ = false;
  bool writing_ = false;
  std::int64_t position_ = 0;
  std::int64_t size_ = 0;
  // The buffered bytes are the file's bytes from bufferStart_ on: read ahead, or not yet written.
  FileBuffer buffer_;
  std::int64_t bufferStart_ = 0;
  std::size_t buffered_ = 0;
  std::size_t fillSize_ = 0;  // what the last fill of a large file asked for
  std::int64_t kernelPosition_ = 0;
  std::int64_t stored_ = 0;
  std::int64_t end_ = -1;  // where EndAt put the end; -1: none
  bool cutAtClose_ = false;
  bool regular_ = false;
  std::unique_ptr<BackgroundWriter> behind_;  // made at the first full buffer of a regular file
};

// True when both names exist and are the same file (device and inode), whatever their spelling.
bool SameFile(std::string_view a, std::string_view b);
