#pragma once
// Inputs and outputs that are no regular file. "-" names standard input or standard output. An
// input that cannot be read twice or in any order (standard input, a pipe, /dev/stdin, a
// process substitution) is copied once into a temporary file, which the readers then open as
// often as they need; an output to standard output is made in a temporary file and copied there
// when whole. Messages give the names the user wrote, not the temporary files'.
#include <optional>
#include <string>

#include "app/cli_files.h"

// $TMPDIR, else /tmp.
std::string TemporaryFolder();

// "-": standard input or output.
bool IsStandardStream(const std::string& name);
// The name a message gives a file of the command line: "standard input" for "-" as an input.
std::string ShownInputName(const std::string& name);

class InputFile {
 public:
  explicit InputFile(const std::string& name);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // The file to read: the name itself, or the temporary copy.
  const std::string& Path() const { return path_; }
  bool Copied() const { return copied_; }

 private:
  std::string path_;
  bool copied_ = false;
};

// Two inputs cannot both be standard input: a usage error.
void RequireOneStandardInput(const std::string& first, const std::string& second);

// Copies a whole file to standard output; false (with errno set) if a write failed.
bool CopyToStandardOutput(const std::string& path);

// Where the temporary file of an output is made beside: the output, or for standard output a
// name in the temporary folder.
std::string TemporaryBaseFor(const std::string& output);
// The whole made file into place: renamed to the output's name, or copied to standard output.
void Deliver(TemporaryFile& made, const std::string& output);

// The output's kind: --format where given, else the name's extension (standard output is PNG
// unless --format says BMP).
PictureKind OutputKind(const std::string& output, const std::optional<PictureKind>& format);

// Messages name the file at `path` (a temporary file of the program's) as `shown`.
void NoteShownName(const std::string& path, const std::string& shown);

// `message` with every temporary copy's path replaced by the name the user gave.
std::string WithShownNames(std::string message);
