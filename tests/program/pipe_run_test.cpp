// The real binary with its keys piped in: what a script sees.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "tests/support/whole_program.h"

namespace {

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

Outcome RunBinary(const std::string& keys) {
  WriteTextFile("keys.in", keys);
  const std::string command =
      std::string("'") + VORLAX_BINARY + "' < keys.in > screen.out 2> error.out";
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadTextFile("screen.out");
  outcome.err = ReadTextFile("error.out");
  return outcome;
}

TEST(PipedRun, QuitPrintsTheMenuAndTheLastWordsAndEndsWithZero) {
  TempFolder folder;
  CopyDriverFiles();
  const Outcome run = RunBinary("q");
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("(Q)uit Program"), std::string::npos);
  EXPECT_NE(run.out.find("Back in the System..."), std::string::npos);
  // Each screen is 25 lines and a form feed line; the last one holds the last words.
  const std::size_t lastScreen = run.out.rfind("\f\n", run.out.size() - 3);
  EXPECT_NE(run.out.substr(lastScreen).find("Back in the System..."), std::string::npos);
  EXPECT_EQ(run.out.substr(run.out.size() - 2), "\f\n");
  EXPECT_EQ(run.err, "");
}

TEST(PipedRun, TheEndOfTheKeysEndsAsCtrlBreak) {
  TempFolder folder;
  CopyDriverFiles();
  const Outcome run = RunBinary("");
  EXPECT_EQ(run.code, 255);
  EXPECT_NE(run.out.find("^C"), std::string::npos);
}

TEST(PipedRun, ARunTimeErrorNamesItsNumberAndFileOnStandardError) {
  TempFolder folder;
  CopyDriverFiles();
  // An empty folder: the input is "NUL", so showing it meets an empty file at once.
  const Outcome run = RunBinary("mddi");
  EXPECT_EQ(run.code, 100);
  EXPECT_NE(run.err.find("100"), std::string::npos);
  EXPECT_NE(run.err.find("NUL"), std::string::npos);
}

}  // namespace
