#pragma once
// The hide operation: the input and the pattern made into the hidden output picture.
#include <cstdint>
#include <functional>
#include <string_view>

#include "bitmap/row_sink.h"
#include "bitmap/row_source.h"
#include "display/dialog_answers.h"

// What a hide is handed beyond the names of its files. Left as it is, the dialogs ask, the rows
// go to the BMP file of the output's name and the pictures are read from their files.
struct HideRequest {
  DialogAnswers answers;
  RowSink* sink = nullptr;  // the rows, as the picture of the output's name
  // The input's or the pattern's pixels in memory, under the name they are known by.
  const MemoryPicture* input = nullptr;
  const MemoryPicture* pattern = nullptr;
  // Told after each row is written: the rows written so far, and the rows of the picture.
  std::function<void(int made, int rows)> rowsMade;
};

void CreateHiddenOutput(std::string_view inputName, std::string_view patternName,
                        std::string_view outputName, const HideRequest& request = {});

// How many threads compute a run's rows where rows are independent of each other: 0 (the
// default) as many as the machine has, -1 none beside the files' reads (one row at a time).
// How the machine is used, chosen by a test before it runs the program, which starts with
// ResetProgramRecords: so the reset leaves it, and the test sets it back.
void SetRowThreads(int threads);
// Starts those threads now, and has them take the rows' memory while the program goes on: at the
// start of a run, while its input is shown, and at the program's start where a desktop window
// may open (once its library is at work on another thread, starting threads and taking memory
// wait on it).
void StartRowThreads();

inline constexpr std::string_view kCaptionText = "VORLAX v2.1";
inline constexpr int kCaptionColour = 100;

void DrawCaption();
int CaptionScale(int videoMode);  // text scale of the caption for a video mode number
// Draws the caption over a row already drawn and makes RowBuffer 0 .. width - 1 what the screen
// holds there: the row's own pixels, with the caption's as kCaptionColour.
void StampCaption(int row, int width);
