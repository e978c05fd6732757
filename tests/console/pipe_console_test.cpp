/*
 * Checks the console that takes its keys from a stream of bytes and writes a transcript of the
 * screen to another stream. Temporary files stand in for both pipes: one is filled and rewound
 * before the console reads it, the other is read back after Finish. Waiting for a key takes the
 * next byte at once, while polling yields one only after an idle round.
 */
#include "platform/backends/pipe_console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

File Keys(const std::string& bytes) {
  File file(std::tmpfile(), std::fclose);
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // The file position stands behind the bytes just written; without the rewind the console would
  // meet the end of input at once.
  std::rewind(file.get());
  return file;
}

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

TEST(PipeConsole, EveryByteIsAKeyAndTheEndOfInputIsCtrlBreak) {
  // The length is given because the bytes contain a zero, at which a plain C string would end.
  File keys = Keys(std::string("a\n\r\0H", 5));
  PipeConsole console(keys.get(), nullptr);
  TextScreen screen;
  EXPECT_EQ(console.WaitKey(screen, -1), 'a');
  EXPECT_EQ(console.WaitKey(screen, -1), 13);  // a line feed counts as Enter
  EXPECT_EQ(console.WaitKey(screen, -1), 13);
  EXPECT_EQ(console.WaitKey(screen, -1), 0);
  EXPECT_EQ(console.WaitKey(screen, -1), 'H');
  EXPECT_EQ(console.WaitKey(screen, -1), kKeyBreak);
}

TEST(PipeConsole, AKeyCheckSeesTheNextByteOnlyAfterTheProgramIdled) {
  File keys = Keys("xy");
  PipeConsole console(keys.get(), nullptr);
  TextScreen screen;
  EXPECT_EQ(console.PollKey(screen), kKeyNone);  // busy since start: nothing typed yet
  console.Idle(screen);
  EXPECT_EQ(console.PollKey(screen), 'x');
  EXPECT_EQ(console.PollKey(screen), kKeyNone);  // took a byte, not idle since
  EXPECT_EQ(console.WaitKey(screen, -1), 'y');
  // Waiting for a key does not count as idling, so even the end of input stays hidden from this
  // poll.
  EXPECT_EQ(console.PollKey(screen), kKeyNone);
  console.Idle(screen);
  EXPECT_EQ(console.PollKey(screen), kKeyBreak);  // the script is over
}

TEST(PipeConsole, TheTranscriptShowsTheScreenAtEveryWaitThatFollowsAChange) {
  File keys = Keys("ab");
  File out(std::tmpfile(), std::fclose);
  PipeConsole console(keys.get(), out.get());
  TextScreen screen;
  screen.At(1, 1).character = 'M';
  screen.At(3, 2).character = 'X';
  // Cells are written directly here, so the version must be raised by hand for the console to
  // notice the change.
  ++screen.version;
  console.WaitKey(screen, -1);
  console.WaitKey(screen, -1);  // unchanged: not written again
  screen.At(1, 25).character = 'E';
  ++screen.version;
  console.Finish(screen);

  // A page is 25 lines without trailing blanks, then a form feed line: two lines with text and 23
  // empty ones.
  std::string first = "M\n  X\n" + std::string(23, '\n') + "\f\n";
  std::string last = "M\n  X\n" + std::string(22, '\n') + "E\n\f\n";
  EXPECT_EQ(Contents(out.get()), first + last);
}

}  // namespace
