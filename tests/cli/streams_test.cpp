// Standard input and output ("-"), pipes and process substitutions: read once into a temporary
// file, written whole; the same pictures as from and to named files, and nothing left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_fixture.h"

namespace fs = std::filesystem;

namespace {

class StreamsTest : public CliTest {
 protected:
  StreamsTest() { fs::create_directory("tmp"); }
  // vorlax ARGS through bash (for <(...)), with TMPDIR a folder of the test's own.
  CliOutcome Run(const std::string& arguments) {
    CliOutcome outcome;
    outcome.code =
        ShellStatus("TMPDIR=tmp bash -c " + Quoted(Quoted(VORLAX_BINARY) + " " + arguments) +
                    " > cli.out 2> cli.err");
    outcome.out = ReadTextFile("cli.out");
    outcome.err = ReadTextFile("cli.err");
    return outcome;
  }
  bool TemporaryFolderEmpty() { return fs::is_empty("tmp"); }
};

TEST_F(StreamsTest, StandardInputAndOutputGiveWhatNamedFilesGive) {
  struct Case {
    const char* named;     // arguments with files
    const char* streamed;  // the same through streams, the picture on standard output
  };
  const Case cases[] = {
      {"hide TORUS.BMP PT1.BMP named.png", "hide - PT1.BMP - < TORUS.BMP"},
      {"hide TORUS.BMP PT1.BMP named.png", "hide TORUS.BMP - - < PT1.BMP"},
      {"hide TORUS.BMP PT1.BMP named.bmp --algorithm SYMM",
       "hide - PT1.BMP - --format bmp --algorithm SYMM < TORUS.BMP"},
      {"hide TORUS.BMP PT1.BMP named.png --algorithm LTR-EC",
       "hide <(cat TORUS.BMP) <(cat PT1.BMP) - --algorithm LTR-EC"},
      {"shape sphere named.png --seed 4", "shape sphere - --seed 4"},
      {"pattern named.bmp --seed 4", "pattern - --format bmp --seed 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.streamed);
    const CliOutcome named = Run(c.named);
    ASSERT_EQ(named.code, 0) << named.err;
    const std::string file = fs::exists("named.png") ? "named.png" : "named.bmp";
    const CliOutcome streamed = Run(c.streamed);
    ASSERT_EQ(streamed.code, 0) << streamed.err;
    EXPECT_EQ(streamed.err, "");
    const std::vector<std::uint8_t> expected = ReadFileBytes(file);
    EXPECT_EQ(std::vector<std::uint8_t>(streamed.out.begin(), streamed.out.end()), expected);
    fs::remove(file);
    EXPECT_TRUE(TemporaryFolderEmpty());
    EXPECT_FALSE(HasTemporaryFiles());
  }
  // A process substitution as a named output's input.
  ASSERT_EQ(Run("hide /dev/stdin PT1.BMP piped.bmp --algorithm SYMM < TORUS.BMP").code, 0);
  ASSERT_EQ(Run("hide TORUS.BMP PT1.BMP direct.bmp --algorithm SYMM").code, 0);
  EXPECT_EQ(ReadFileBytes("piped.bmp"), ReadFileBytes("direct.bmp"));
}

TEST_F(StreamsTest, StandardInputIsNamedAsSuchAndTakenOnce) {
  const CliOutcome info = Run("info - < PT1.BMP");
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_NE(info.out.find("standard input"), std::string::npos) << info.out;
  EXPECT_EQ(info.out.find("tmp/"), std::string::npos) << info.out;
  const CliOutcome twice = Run("hide - - out.png < TORUS.BMP");
  EXPECT_EQ(twice.code, 2);
  EXPECT_NE(twice.err.find("standard input (-) can be only one of the inputs"), std::string::npos);
  // A short input names standard input, never the temporary copy.
  const CliOutcome broken = Run("hide - PT1.BMP out.png < <(head -c 100 TORUS.BMP)");
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("standard input"), std::string::npos) << broken.err;
  EXPECT_EQ(broken.err.find("tmp/"), std::string::npos) << broken.err;
  EXPECT_TRUE(TemporaryFolderEmpty());
  EXPECT_FALSE(fs::exists("out.png"));
}

}  // namespace
