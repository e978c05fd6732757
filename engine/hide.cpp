#include "engine/hide.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "bitmap/bmp.h"
#include "bitmap/picture_checks.h"
#include "bitmap/picture_writer.h"
#include "bitmap/row_reader.h"
#include "display/file_display.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/palette_controls.h"
#include "engine/row_pool.h"
#include "engine/rows.h"
#include "platform/files.h"
#include "platform/large_block.h"
#include "shell/console.h"
#include "shell/refusal.h"
#include "shell/settings.h"

namespace {

void RequireUsablePicture(const BITMAPINFOHEADER& info, const std::string& name) {
  RequireBottomUp(info, name);
  // Found now, before the output is created: a compression met at the first row would leave an
  // emptied output behind.
  if (info.biCompression != kBiRgb && info.biCompression != kBiRle8) {
    RefuseOperation("Unable to use this compressed file: " + name + " (compression " +
                    std::to_string(info.biCompression) +
                    "); uncompressed and RLE8 pictures can be used");
  }
  // Uncompressed rows exist for 1, 4 and 8 bits only: with any other count no row would be read
  // and every output row would repeat what the buffer last held.
  const bool rowsReadable = info.biCompression != kBiRgb || info.biBitCount == 1 ||
                            info.biBitCount == 4 || info.biBitCount == 8;
  if (info.biBitCount > 8 || !rowsReadable) {
    RefuseOperation(name + " has " + std::to_string(info.biBitCount) +
                    " bits per pixel: pictures of 1, 4 or 8 bits can be used");
  }
  RequireReadableWidth(info, name);
  if (info.biWidth <= 0) {
    RefuseOperation(name + " is " + std::to_string(info.biWidth) +
                    " pixels wide: pictures must be 1 to " + std::to_string(kMaxWidth) +
                    " pixels wide");
  }
}

void RequireUsableRepeatScale() {
  const int repeat = CurrentSettings.RepeatScale;
  if (repeat < 1 || repeat > kMaxWidth) {
    RefuseOperation("Repeat scale " + std::to_string(repeat) + " cannot be used: it must be 1 to " +
                    std::to_string(kMaxWidth));
  }
}

void RequireOtherFile(const std::string& output, const std::string& other, const char* role) {
  if (SameFile(output, other)) {
    RefuseOperation("Output " + output + " is the " + role + " file " + other +
                    ": change the output name");
  }
}

// The output's headers: the input's, as an 8-bit uncompressed file with all 256 palette entries
// at 54, so that the pattern's values in its pixels all have colours. The rows start at the
// input's bfOffBits, or past the palette when that offset would put the palette over them. The
// sizes are the writer's; once RequireFileSize has passed, they fit 32 bits.
BmpHeaders OutputHeaders(const BmpHeaders& input) {
  BmpHeaders output = input;
  output.file.bfOffBits = std::max(input.file.bfOffBits, kStandardRowsOffset);
  output.info.biSize = kInfoHeaderSize;
  output.info.biBitCount = 8;
  output.info.biCompression = kBiRgb;
  // A count of the input's own colours would make readers take only those of the 256 written.
  if (output.info.biClrUsed != 0) output.info.biClrUsed = kPaletteEntries;
  return output;
}

// The file as written, padding included, must stay within what a BMP's 32-bit sizes describe.
void RequireFileSize(const BmpHeaders& output, const std::string& name) {
  const std::int64_t size =
      PaddedRowBytes(output.info.biWidth) * output.info.biHeight + output.file.bfOffBits;
  if (size > std::numeric_limits<std::int32_t>::max()) {
    RefuseOperation(name + " is too large: " + std::to_string(output.info.biWidth) + " x " +
                    std::to_string(output.info.biHeight) + " pixels exceed a BMP file's size");
  }
}

Palette GreyRamp() {
  Palette grey{};
  for (int i = 0; i < kPaletteEntries; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    grey.at(static_cast<std::size_t>(i)) = RGBQUAD{level, level, level, 0};
  }
  return grey;
}

// The next pattern row into RowBuffer. The pattern starts again at its bottom row when it runs
// out. An RLE8 pattern that closes its last row with end-of-line and then ends with end-of-bitmap
// has one code left after that row; a read that meets only such codes stores nothing, and the
// row would take the input's row as its pattern, so the pattern is read again from its start.
void ReadPatternRow(BinaryFile& pattern) {
  const std::int32_t start = PatternHeaders.file.bfOffBits;
  if (pattern.AtEnd()) pattern.Seek(start);
  const std::int64_t before = pattern.Position();
  ReadRow(pattern, PatternHeaders.info);
  if (PatternHeaders.info.biCompression != kBiRle8 || !pattern.AtEnd()) return;

  const std::int64_t consumed = pattern.Position() - before;
  if (consumed < 2 || consumed > 4 || consumed % 2 != 0) return;
  // Such a read consumed one or two codes; it stored nothing when each was end-of-line or
  // end-of-bitmap.
  std::array<std::uint8_t, 4> codes{};
  pattern.Seek(before);
  pattern.Read(codes.data(), static_cast<std::size_t>(consumed));
  for (std::int64_t at = 0; at < consumed; at += 2) {
    if (codes.at(static_cast<std::size_t>(at)) != 0 ||
        codes.at(static_cast<std::size_t>(at + 1)) > 1) {
      return;
    }
  }
  pattern.Seek(start);
  ReadRow(pattern, PatternHeaders.info);
}

void MarkProgress(int row, bool diskVid) {
  if (diskVid) {
    MoveCursor(1, 25);
    WriteNumber(row);
    WriteLineEnd();
  } else {
    WritePixel(row / 4, 0, row % 256);
  }
}

// One run's names and files, from its checks to its finish.
struct HideRun {
  std::string input;
  std::string pattern;
  std::string output;
  bool diskVid = false;
  BinaryFile inputFile;
  BinaryFile patternFile;
  BmpHeaders outputHeaders;
};

// Everything that could make the run fail on its files is found here, before the screen opens
// and before the output is created.
void CheckRun(HideRun& run) {
  RequireGraphicsDriver();
  // Creating the output would empty the very file that is about to be read.
  RequireOtherFile(run.output, run.input, "input");
  RequireOtherFile(run.output, run.pattern, "pattern");
  run.inputFile.OpenRead(run.input);
  run.patternFile.OpenRead(run.pattern);
  ReadFileHeader(run.inputFile, InputHeaders.file);
  ReadFileHeader(run.patternFile, PatternHeaders.file);
  RequireWindowsInfoHeader(run.inputFile, run.input);
  ReadInfoHeader(run.inputFile, InputHeaders.info);
  RequireWindowsInfoHeader(run.patternFile, run.pattern);
  ReadInfoHeader(run.patternFile, PatternHeaders.info);
  RequireUsablePicture(InputHeaders.info, run.input);
  RequireUsablePicture(PatternHeaders.info, run.pattern);
  RequireUsableRepeatScale();
  run.outputHeaders = OutputHeaders(InputHeaders);
  RequireFileSize(run.outputHeaders, run.input);
}

// The input on the screen (which also reads its headers and palette again); the run draws over it.
void ShowInput(const HideRun& run) {
  if (run.diskVid) return;
  const BmpHeaders checked = InputHeaders;
  ShowBmpFile(run.input);
  InputHeaders = checked;
  // A run that nobody could see or recolour would still wait for the palette keys.
  RequireOpenGraphicsScreen();
}

void SetUpRun(HideRun& run, PictureWriter& output, const Palette& grey) {
  output.Create(run.output, run.outputHeaders, grey);
  InputHeaders.file.bfSize = output.Headers().file.bfSize;
  ReadPaletteOf(run.patternFile, PatternHeaders.info);
  run.inputFile.Seek(InputHeaders.file.bfOffBits);
  run.patternFile.Seek(PatternHeaders.file.bfOffBits);
  const int width = InputHeaders.info.biWidth;
  CurrentRow = RowGeometry{width, width / 2, CurrentSettings.RepeatScale / 2,
                           InputHeaders.info.biHeight - 1};
}

// Bottom row first, until the top row or the stop key, one row at a time.
void MakeRowsInTurn(HideRun& run, PictureWriter& output) {
  const int width = InputHeaders.info.biWidth;
  const int height = InputHeaders.info.biHeight;
  for (int row = height - 1; row >= 0 && !CurrentSettings.StopRequested; --row) {
    CurrentRow.row = row;
    ReadPatternRow(run.patternFile);
    MakePatternRow();
    ReadRow(run.inputFile, InputHeaders.info);
    MakeDepthRow();
    MarkProgress(row, run.diskVid);
    ComputeHiddenRow();
    if (!run.diskVid && CurrentSettings.CaptionStamped && 5LL * row > 4LL * height) {
      StampCaption(row, width);
    }
    output.WriteRow(RowBuffer, width);
    PollStopKey();
  }
}

// Rows are independent of each other when the reads of a row store every position that its
// pattern row and depth row are made from: uncompressed rows, and a repeat no wider than the
// pattern. Otherwise a row takes stale positions of RowBuffer from the row before (a short
// run-length row, a repeat wider than the pattern), and the rows are made one at a time.
bool RowsIndependent() {
  return InputHeaders.info.biCompression == kBiRgb && PatternHeaders.info.biCompression == kBiRgb &&
         CurrentSettings.RepeatScale <= PatternHeaders.info.biWidth;
}

// One row made side by side: what it is made from, and what it becomes. The bytes are left
// uninitialised: only the positions the reads store and the row's pixels are ever read. They lie
// in a large block that nothing touches before the rows, or the threads taking the memory, do.
struct RowBytes {
  std::array<std::uint8_t, kRowBufferSize> pattern;  // the pattern row as read
  std::array<std::uint8_t, kRowBufferSize> read;     // the input row as read
  std::array<std::uint8_t, kRowBufferSize> made;
};

struct RowJob {
  int row = 0;
  std::int64_t inputOffset = 0;  // where the input row's bytes begin
  RowBytes* bytes = nullptr;
  std::size_t patternStored = 0;  // positions 0 .. n - 1 of each that the reads stored
  std::size_t readStored = 0;
  std::exception_ptr failedRead;  // reading the input row failed: nothing was made
  std::exception_ptr fault;       // making the row failed
};

// A thread's own working rows.
struct WorkRows {
  EngineRow pattern;
  EngineRow depth;
};

constexpr int kRowsPerBatch = 256;

// A batch of rows: their pattern rows read, then read and made by the pool, then marked, drawn
// and written.
struct RowBatch {
  std::span<RowJob> jobs;  // kRowsPerBatch of them
  int count = 0;
  std::exception_ptr failedRead;  // reading the pattern row after the batch's last row failed
};

// What rows made side by side work with, kept from one run to the next, so that a session's later
// runs start their threads and take their megabytes of rows only once.
struct RowWorkshop {
  explicit RowWorkshop(int threads)
      : pool(threads), work(static_cast<std::size_t>(pool.Threads()), nullptr) {
    constexpr auto kBatch = static_cast<std::size_t>(kRowsPerBatch);
    for (std::size_t i = 0; i < jobs.size(); ++i) jobs[i].bytes = &bytes[i];
    for (std::size_t i = 0; i < batches.size(); ++i) {
      batches[i].jobs = std::span(jobs).subspan(i * kBatch, kBatch);
    }
  }
  ~RowWorkshop() { pool.Wait(); }  // no thread still at work on what goes
  RowWorkshop(const RowWorkshop&) = delete;
  RowWorkshop& operator=(const RowWorkshop&) = delete;
  // Not zeroed: a run's first rows would otherwise wait for megabytes of zeros.
  LargeArray<RowBytes> bytes{2 * static_cast<std::size_t>(kRowsPerBatch)};
  std::vector<RowJob> jobs{bytes.size()};
  std::array<RowBatch, 2> batches;
  RowPool pool;
  // Thread `thread`'s working rows, made when it first needs them: the threads zero their own
  // memory side by side. Only that thread calls it. The memory is the workshop's: a thread that
  // takes none from the heap needs no heap of its own, which the C library would map for each
  // thread, all while the program starts beside them.
  WorkRows& RowsOf(int thread) {
    WorkRows*& rows = work.at(static_cast<std::size_t>(thread));
    if (!rows) {
      std::byte* place = workRows.Data() + static_cast<std::size_t>(thread) * sizeof(WorkRows);
      rows = std::construct_at(reinterpret_cast<WorkRows*>(place));
    }
    return *rows;
  }
  static_assert(std::is_trivially_destructible_v<WorkRows>, "left as they are when the block goes");
  LargeBlock workRows{static_cast<std::size_t>(pool.Threads()) * sizeof(WorkRows)};
  std::vector<WorkRows*> work;          // one for each thread of the pool, none made yet
  std::function<void(int, int)> touch;  // StartRowThreads' work, while the pool may still do it
};

RowWorkshop& Workshop(int threads) {
  static std::unique_ptr<RowWorkshop> kept;
  if (!kept || kept->pool.Threads() != threads) {
    kept.reset();
    kept = std::make_unique<RowWorkshop>(threads);
  }
  return *kept;
}

// The same rows as MakeRowsInTurn, spread over the cores: each thread of the pool reads its rows
// of the input where they lie in the file and makes them, while this thread reads the pattern's
// rows in turn and writes the rows made; each row is marked, drawn, stamped, written and followed
// by the stop key's poll, in order on this thread. RowBuffer is as it would be wherever it is
// read (the caption's rows) and when the run ends. A failed read ends the run after the rows read
// before it, as it would one row at a time.
void MakeRowsSideBySide(HideRun& run, PictureWriter& output, int threads) {
  const int width = InputHeaders.info.biWidth;
  const int height = InputHeaders.info.biHeight;
  const auto repeat = static_cast<std::size_t>(CurrentSettings.RepeatScale);
  const std::int64_t inputRowBytes = UncompressedRowBytes(InputHeaders.info);
  PrepareDepthTable();
  const RowGeometry geometry = CurrentRow;
  RowWorkshop& workshop = Workshop(threads);
  std::array<RowBatch, 2>& batches = workshop.batches;
  RowPool& pool = workshop.pool;
  pool.Wait();  // the rows' memory may still be being taken
  RowBatch* making = nullptr;
  const std::function<void(int, int)> make = [&](int item, int thread) {
    RowJob& job = making->jobs[static_cast<std::size_t>(item)];
    job.failedRead = nullptr;
    job.fault = nullptr;
    try {
      job.readStored =
          ReadUncompressedRowAt(run.inputFile, job.inputOffset, InputHeaders.info, job.bytes->read);
    } catch (...) {
      job.failedRead = std::current_exception();
      return;
    }
    try {
      WorkRows& rows = workshop.RowsOf(thread);
      RowGeometry own = geometry;
      own.row = job.row;
      MakePatternRowFrom(std::span(job.bytes->pattern).first(repeat), rows.pattern, width);
      MakeDepthRowFrom(std::span(job.bytes->read).first(job.readStored), rows.depth, width);
      ComputeRow(rows.pattern, rows.depth, own, job.bytes->made);
    } catch (...) {
      job.fault = std::current_exception();
    }
  };
  // Whatever ends the run, no row is being made when the batches go.
  struct Settle {
    RowPool& pool;
    ~Settle() { pool.Wait(); }
  } settle{pool};

  int nextRow = height - 1;  // the next row to read
  std::int64_t nextOffset = run.inputFile.Position();
  const auto read = [&](RowBatch& batch) {
    batch.count = 0;
    batch.failedRead = nullptr;
    try {
      for (; batch.count < kRowsPerBatch && nextRow >= 0; ++batch.count, --nextRow) {
        RowJob& job = batch.jobs[static_cast<std::size_t>(batch.count)];
        job.row = nextRow;
        // Uncompressed rows: each read stores the same positions, so they go straight into the
        // row's own buffers.
        if (run.patternFile.AtEnd()) run.patternFile.Seek(PatternHeaders.file.bfOffBits);
        job.patternStored =
            ReadUncompressedRowInto(run.patternFile, PatternHeaders.info, job.bytes->pattern);
        job.inputOffset = nextOffset;
        nextOffset += inputRowBytes;
      }
    } catch (...) {
      batch.failedRead = std::current_exception();
      nextRow = -1;
    }
  };
  // RowBuffer as the row left it, made one at a time: the positions the reads store, then the
  // row made; the positions no read stores keep what they held before the run.
  const auto restore = [&](const RowJob& job) {
    std::copy_n(job.bytes->pattern.begin(), job.patternStored, RowBuffer.begin());
    std::copy_n(job.bytes->read.begin(), job.readStored, RowBuffer.begin());
    std::copy_n(job.bytes->made.begin(), width, RowBuffer.begin());
  };

  read(batches[0]);
  making = &batches[0];
  pool.Start(batches[0].count, make);
  for (std::size_t turn = 0;; ++turn) {
    RowBatch& current = batches[turn % 2];
    RowBatch& next = batches[(turn + 1) % 2];
    next.count = 0;
    if (!current.failedRead) read(next);
    pool.Wait();
    making = &next;
    pool.Start(next.count, make);

    for (int item = 0; item < current.count; ++item) {
      const RowJob& job = current.jobs[static_cast<std::size_t>(item)];
      // One at a time, the run would end here, before the row is marked.
      if (job.failedRead) std::rethrow_exception(job.failedRead);
      CurrentRow.row = job.row;
      MarkProgress(job.row, run.diskVid);
      if (job.fault) std::rethrow_exception(job.fault);
      if (!run.diskVid && GraphicsScreenOpen() && job.row <= ScreenMaxY()) {
        const int drawn = std::min(width, ScreenMaxX() + 1);
        WritePixelRow(0, job.row,
                      std::span(job.bytes->made).first(static_cast<std::size_t>(drawn)));
      }
      if (!run.diskVid && CurrentSettings.CaptionStamped && 5LL * job.row > 4LL * height) {
        restore(job);
        StampCaption(job.row, width);
        output.WriteRow(RowBuffer, width);
      } else if (width < 3) {
        // The padding of a row narrower than 3 reaches past its pixels, into what the reads
        // left in RowBuffer there.
        restore(job);
        output.WriteRow(RowBuffer, width);
      } else {
        output.WriteRow(job.bytes->made, width);
      }
      PollStopKey();
      if (CurrentSettings.StopRequested || item == current.count - 1) restore(job);
      if (CurrentSettings.StopRequested) return;
    }
    if (current.failedRead) std::rethrow_exception(current.failedRead);
    if (next.count == 0) return;
  }
}

int rowThreads = 0;  // 0: as many as the machine has

int RowThreads() {
  if (rowThreads > 0) return rowThreads;
  return static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 16U));
}

}  // namespace

void StartRowThreads() {
  if (rowThreads < 0) return;
  RowWorkshop& workshop = Workshop(RowThreads());
  if (workshop.touch) {
    // The memory is taken (or being taken): only threads that ended while idle start again.
    workshop.pool.StartEnded();
    return;
  }
  workshop.touch = [&workshop](int item, int thread) {
    workshop.RowsOf(thread);
    RowBytes& bytes = workshop.bytes[static_cast<std::size_t>(item)];
    bytes.pattern.fill(0);
    bytes.read.fill(0);
    bytes.made.fill(0);
  };
  // The program goes on meanwhile; the first rows wait for what is left.
  workshop.pool.Start(static_cast<int>(workshop.jobs.size()), workshop.touch);
}

namespace {

// Rows side by side are read where they lie in the file, which only a regular file allows.
bool RowsSideBySide(const HideRun& run) {
  return rowThreads >= 0 && RowsIndependent() && run.inputFile.IsRegular();
}

void MakeRows(HideRun& run, PictureWriter& output) {
  if (RowsSideBySide(run)) {
    MakeRowsSideBySide(run, output, RowThreads());
  } else {
    MakeRowsInTurn(run, output);
  }
}

// The grey ramp, then the colours the user chooses, then the file's palette and the close.
void FinishRun(HideRun& run, PictureWriter& output) {
  run.inputFile.Close();
  run.patternFile.Close();
  CurrentSettings.StopRequested = false;
  for (int i = 0; i < 256; ++i) {
    const auto level = static_cast<std::uint8_t>(i);
    SetOutputPaletteEntry(i, level, level, level);
  }
  output.UsePalette(OutputPalette);
  output.Flush();  // the rows are in the file while the user chooses colours
  if (!run.diskVid) {
    DrawFocusDots();
    // The picture being coloured is the 8-bit output: the file's own palette (key O) gives it
    // all 256 entries, whatever the depth of the input.
    const std::uint16_t inputBits = InputHeaders.info.biBitCount;
    InputHeaders.info.biBitCount = 8;
    PaletteControls();
    InputHeaders.info.biBitCount = inputBits;
  }
  output.Finish();
  if (!run.diskVid) CloseGraphicsScreen();
  CurrentSettings.OutputMade = true;
}

}  // namespace

void SetRowThreads(int threads) {
  rowThreads = threads;
}

void CreateHiddenOutput(std::string_view inputName, std::string_view patternName,
                        std::string_view outputName) {
  HideRun run;
  run.input = std::string(inputName);
  run.pattern = std::string(patternName);
  run.diskVid = CurrentSettings.ScreenMode == "DiskVid";
  run.output = run.diskVid ? std::string("NUL") : std::string(outputName);

  CheckRun(run);
  // The threads start, and take the rows' memory, while the input is shown.
  if (RowsSideBySide(run)) StartRowThreads();
  ShowInput(run);
  // Until the palette keys run, a file that ends early gets the grey ramp the finish would give.
  const Palette grey = GreyRamp();
  PictureWriter output;
  SetUpRun(run, output, grey);
  MakeRows(run, output);
  FinishRun(run, output);
}
