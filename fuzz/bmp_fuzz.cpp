// Arbitrary bytes as a BMP file, read the way the program reads its pictures: the headers and
// their checks, then row after row with ReadRow. The program's own ways out (a run-time
// error for a failed read or seek, a refused picture, the end after an unusable compression) are
// expected outcomes; anything else (a sanitizer report, another exception, a hang) is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bitmap/bmp.h"
#include "bitmap/picture_headers.h"
#include "bitmap/row_reader.h"
#include "fuzz/fuzz_input.h"
#include "platform/console_backend.h"
#include "platform/exit.h"
#include "platform/files.h"
#include "shell/console.h"
#include "shell/records.h"
#include "shell/refusal.h"

namespace {

// Calls of ReadRow in one pass. Each call costs at most the bytes of the file, so a pass is
// bounded whatever biHeight says.
constexpr int kMaxRowsPerPass = 512;

// For whatever writes on the text screen; nothing is shown and no key is read.
class SilentConsole : public ConsoleBackend {
 public:
  int WaitKey(const TextScreen&, int) override { return 27; }
  int PollKey(const TextScreen&) override { return kKeyNone; }
  void Idle(const TextScreen&) override {}
  void Refresh(const TextScreen&) override {}
  void Sound(int, int) override {}
  void Finish(const TextScreen&) override {}
};

SilentConsole console;
// Opens the input and reads its headers as `use` does, with its checks.
void OpenPicture(BinaryFile& file, BmpHeaders& headers, const char* name, PictureUse use) {
  file.OpenRead(fuzz_input::name);
  ReadPictureHeaders({file, name, headers}, use);
}

// The file display: refuse what cannot be read, then rows from the bottom until the file ends or
// the picture's top is reached.
void ReadLikeTheDisplay() {
  BinaryFile file;
  OpenPicture(file, InputHeaders, "FUZZ.BMP", PictureUse::Display);
  file.Seek(InputHeaders.file.bfOffBits);
  const BITMAPINFOHEADER info = InputHeaders.info;
  std::int64_t y = static_cast<std::int64_t>(info.biHeight) - 1;
  for (int calls = 0; calls < kMaxRowsPerPass && !file.AtEnd() && y >= 0; ++calls, --y) {
    ReadRow(file, info);
  }
}

// The hide's input: biHeight rows with no test of the end, so a run-length file that ends early
// has the pair left in RlePair decoded again at every further call.
void ReadLikeTheHideInput() {
  BinaryFile file;
  OpenPicture(file, InputHeaders, "FUZZ.BMP", PictureUse::Hide);
  file.Seek(InputHeaders.file.bfOffBits);
  std::int64_t y = static_cast<std::int64_t>(InputHeaders.info.biHeight) - 1;
  for (int calls = 0; calls < kMaxRowsPerPass && y >= 0; ++calls, --y) {
    ReadRow(file, InputHeaders.info);
  }
}

// The hide's pattern: a fixed number of rows, the file seeked back to its first row whenever it
// has run out, so the rows repeat from the bottom one.
void ReadLikeThePattern() {
  BinaryFile file;
  OpenPicture(file, PatternHeaders, "PTFUZZ.BMP", PictureUse::Hide);
  file.Seek(PatternHeaders.file.bfOffBits);
  for (int calls = 0; calls < kMaxRowsPerPass; ++calls) {
    if (file.AtEnd()) file.Seek(PatternHeaders.file.bfOffBits);
    ReadRow(file, PatternHeaders.info);
  }
}

// The reader on its own with a picture that the width check refused: it must still keep rows of
// any width inside RowBuffer and the file in step.
void ReadWithoutTheWidthCheck() {
  BinaryFile file;
  BmpHeaders headers;
  OpenPicture(file, headers, "FUZZ.BMP", PictureUse::Describe);
  ReadFilePalette(file, PaletteEntryCount(headers.info.biBitCount));
  file.Seek(headers.file.bfOffBits);
  for (int calls = 0; calls < kMaxRowsPerPass && !file.AtEnd(); ++calls) {
    ReadRow(file, headers.info);
  }
}

// True when the pass was refused.
template <typename Pass>
bool Run(Pass pass) {
  try {
    pass();
  } catch (const ProgramExit&) {
  } catch (const OperationRefused&) {
    return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_input::Prepare("bmp_fuzz");
  InstallConsole(&console);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_input::Write(data, size);
  // The reader's records as at the program's start, so that each input alone decides the run.
  ResetProgramRecords();
  const bool refused = Run(ReadLikeTheDisplay);
  Run(ReadLikeTheHideInput);
  Run(ReadLikeThePattern);
  if (refused) Run(ReadWithoutTheWidthCheck);
  return 0;
}
