#include "engine/hide.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bitmap/bmp.h"
#include "bitmap/picture_headers.h"
#include "bitmap/picture_writer.h"
#include "bitmap/row_reader.h"
#include "bitmap/row_source.h"
#include "display/file_display.h"
#include "display/graphics.h"
#include "display/modes.h"
#include "display/palette.h"
#include "display/palette_controls.h"
#include "engine/row_workshop.h"
#include "engine/rows.h"
#include "platform/files.h"
#include "shell/console.h"
#include "shell/refusal.h"
#include "shell/settings.h"

namespace {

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
  const HideRequest* request = nullptr;
  BinaryFile inputFile;
  BinaryFile patternFile;
  std::unique_ptr<RowSource> inputRows;
  std::unique_ptr<RowSource> patternRows;
  BmpHeaders outputHeaders;
};

// The picture's rows: those handed over in memory, or its file's, whose headers are then read.
std::unique_ptr<RowSource> RowsOf(const MemoryPicture* handed, BinaryFile& file,
                                  const std::string& name, BmpHeaders& headers,
                                  std::vector<PictureSource>& toRead) {
  if (handed != nullptr) {
    headers = handed->headers;
    return std::make_unique<MemoryRows>(*handed);
  }
  file.OpenRead(name);
  toRead.push_back(PictureSource{file, name, headers});
  return std::make_unique<FileRows>(file, headers);
}

// Everything that could make the run fail on its files is found here, before the screen opens
// and before the output is created.
void CheckRun(HideRun& run) {
  RequireGraphicsDriver();
  // Creating the output would empty the very file that is about to be read.
  RequireOtherFile(run.output, run.input, "input");
  RequireOtherFile(run.output, run.pattern, "pattern");
  std::vector<PictureSource> toRead;
  run.inputRows = RowsOf(run.request->input, run.inputFile, run.input, InputHeaders, toRead);
  run.patternRows =
      RowsOf(run.request->pattern, run.patternFile, run.pattern, PatternHeaders, toRead);
  ReadPictureHeaders(toRead, PictureUse::Hide);
  RequireUsableRepeatScale();
  run.outputHeaders = OutputHeaders(InputHeaders);
  RequireFileSize(run.outputHeaders, run.input);
}

// The input on the screen, which reads its headers (the same as checked) and its palette again;
// the run draws over it.
void ShowInput(const HideRun& run) {
  if (run.diskVid) return;
  const VideoModeAnswer& videoMode = run.request->answers.videoMode;
  if (run.request->input != nullptr) {
    ShowPicture(*run.request->input, videoMode);
  } else {
    ShowBmpFile(run.input, videoMode);
  }
  // A run that nobody could see or recolour would still wait for the palette keys.
  RequireOpenGraphicsScreen();
}

void SetUpRun(HideRun& run, RowSink& output, const Palette& grey) {
  output.Create(run.output, run.outputHeaders, grey);
  InputHeaders.file.bfSize = output.Headers().file.bfSize;
  run.patternRows->ReadPalette();
  run.inputRows->Rewind();
  run.patternRows->Rewind();
  const int width = InputHeaders.info.biWidth;
  CurrentRow = RowGeometry{width, width / 2, CurrentSettings.RepeatScale / 2,
                           InputHeaders.info.biHeight - 1};
}

// A row where the screen holds it: nowhere without a screen or below its edge, and no wider.
void DrawRow(int row, std::span<const std::uint8_t> pixels) {
  if (!GraphicsScreenOpen() || row < 0 || row > ScreenMaxY()) return;
  const auto drawn = std::min(pixels.size(), static_cast<std::size_t>(ScreenMaxX() + 1));
  WritePixelRow(0, row, pixels.first(drawn));
}

// The caption lies over the rows of the picture's top fifth.
bool CaptionOver(int row, bool diskVid) {
  return !diskVid && CurrentSettings.CaptionStamped && 5LL * row > 4LL * InputHeaders.info.biHeight;
}

// One row's delivery, in order on this thread however it was made: its progress marked, the row
// finished, drawn, stamped with the caption, written, the stop key polled, and the caller told.
void DeliverRow(const HideRun& run, RowSink& output, const RowOut& out) {
  const int width = InputHeaders.info.biWidth;
  CurrentRow.row = out.row;
  MarkProgress(out.row, run.diskVid);
  out.finish();
  if (!run.diskVid) DrawRow(out.row, out.bytes.first(static_cast<std::size_t>(width)));
  if (CaptionOver(out.row, run.diskVid)) {
    out.restore();
    StampCaption(out.row, width);
    output.WriteRow(RowBuffer, width);
  } else if (width < 3) {
    // The padding of a row narrower than 3 reaches past its pixels, into what the reads left in
    // RowBuffer there.
    out.restore();
    output.WriteRow(RowBuffer, width);
  } else {
    output.WriteRow(out.bytes, width);
  }
  PollStopKey();
  const int height = InputHeaders.info.biHeight;
  if (run.request->rowsMade) run.request->rowsMade(height - out.row, height);
}

// Bottom row first, until the top row or the stop key, one row at a time, made in RowBuffer
// itself (which leaves nothing to restore).
void MakeRowsInTurn(HideRun& run, RowSink& output) {
  RowOut out{0, RowBuffer, ComputeHiddenRow, [] {}};
  for (int row = InputHeaders.info.biHeight - 1; row >= 0 && !CurrentSettings.StopRequested;
       --row) {
    CurrentRow.row = row;
    run.patternRows->NextPatternRow();
    MakePatternRow();
    run.inputRows->NextRow();
    MakeDepthRow();
    out.row = row;
    DeliverRow(run, output, out);
  }
}

RowSources SourcesOf(HideRun& run) {
  return RowSources{*run.inputRows, InputHeaders, *run.patternRows, PatternHeaders};
}

bool RowsSideBySide(HideRun& run) {
  return CanMakeRowsSideBySide(SourcesOf(run));
}

void MakeRows(HideRun& run, RowSink& output) {
  if (!RowsSideBySide(run)) {
    MakeRowsInTurn(run, output);
    return;
  }
  MakeRowsSideBySide(SourcesOf(run), CurrentRow, [&](const RowOut& out) {
    DeliverRow(run, output, out);
    return !CurrentSettings.StopRequested;
  });
}

// The grey ramp, then the colours the user chooses, then the file's palette and the close.
void FinishRun(HideRun& run, RowSink& output) {
  if (run.inputFile.IsOpen()) run.inputFile.Close();
  if (run.patternFile.IsOpen()) run.patternFile.Close();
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
    ColourPicture(ColouredPictureOf(output.Headers().info), run.request->answers.colours);
  }
  output.Finish();
  if (!run.diskVid) CloseGraphicsScreen();
  CurrentSettings.OutputMade = true;
}

}  // namespace

void CreateHiddenOutput(std::string_view inputName, std::string_view patternName,
                        std::string_view outputName, const HideRequest& request) {
  HideRun run;
  run.request = &request;
  run.input = std::string(inputName);
  run.pattern = std::string(patternName);
  run.diskVid = DiskVideo();
  run.output = run.diskVid ? std::string("NUL") : std::string(outputName);

  CheckRun(run);
  // The threads start, and take the rows' memory, while the input is shown.
  if (RowsSideBySide(run)) StartRowThreads();
  ShowInput(run);
  // Until the palette keys run, a file that ends early gets the grey ramp the finish would give.
  const Palette grey = GreyRamp();
  PictureWriter file;
  RowSink& output = request.sink != nullptr ? *request.sink : file;
  SetUpRun(run, output, grey);
  MakeRows(run, output);
  FinishRun(run, output);
}
