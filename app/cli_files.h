#pragma once
// The command line's files: inputs checked before any work, outputs made whole in a temporary
// file beside them and renamed into place, temporary files that go however the command ends.
#include <string>
#include <string_view>

enum class PictureKind { Bmp, Png };

// The output's kind by its extension (.bmp or .png, either case); any other is a usage error.
PictureKind OutputPictureKind(const std::string& output);

// The file can be opened for reading (and is no folder); the failure names it and says why.
void RequireReadableFile(const std::string& name);
// The output is not this input (by device and inode, however the names are spelt), and is no
// folder, so that the run cannot replace what it reads.
void RequireOtherThan(const std::string& output, const std::string& input, std::string_view role);
// The output is no folder, and no file that the user could not write (which would be replaced).
void RequireOutputPlace(const std::string& output);

// A name that the program's files take as the named file: "NUL" alone would be its null device.
std::string ProgramFileName(const std::string& name);

// A new empty file beside `output` (".NAME.vorlax-XXXXXX" in the output's folder, NAME cut short
// where it would be too long), with the permissions of the file it replaces or those a new file
// gets; removed when the object goes, unless it was moved into place. What cannot be removed is
// emptied and named on standard error.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& output);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const std::string& Path() const { return path_; }
  // The whole file, on the disk, takes the output's name.
  void MoveInto(const std::string& output);

 private:
  std::string output_;
  std::string path_;
  bool moved_ = false;
};

// Moves a whole file (synced to the disk first) to the output's name.
void MoveIntoPlace(const std::string& from, const std::string& output);
