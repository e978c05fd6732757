// How the command line's outputs take the place of what was there: the old file's mode, files the
// user may not write, links, long names, signals, a full disk, a folder gone read-only; and the
// program's own files with a pipe nobody reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "platform/files.h"
#include "tests/cli/cli_fixture.h"

namespace fs = std::filesystem;

namespace {

// The command's word of a command line: "hide" of "hide --algorithm SYMM ...".
std::string CommandOf(const std::string& arguments) {
  return arguments.substr(0, arguments.find(' '));
}

mode_t ModeOf(const std::string& name) {
  struct stat info {};
  EXPECT_EQ(::lstat(name.c_str(), &info), 0) << name;
  return info.st_mode & 07777;
}

// A depth picture large enough that a run is still making it when the test acts on the run.
void WriteLargeDepth(const std::string& name) {
  WriteBmp(name, Picture(3000, 2000, [](int x, int y) { return (x / 60 + y / 60) % 4 * 8; }));
}

// Commands that run as an ordinary user: nobody, when the tests run as root (who may write
// anything), in the folder "mine" that the user owns.
class UserOutputTest : public CliTest {
 protected:
  void SetUp() override {
    fs::create_directory("mine");
    if (::geteuid() != 0) return;
    const passwd* user = ::getpwnam("nobody");
    if (user == nullptr || ShellStatus(As() + "true 2> /dev/null") != 0) {
      GTEST_SKIP() << "cannot run commands as nobody";
    }
    // The inputs beside "mine" are read by nobody too.
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    ASSERT_EQ(::chown("mine", user->pw_uid, user->pw_gid), 0);
  }

  static std::string As() {
    return ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
  }

  // The file `name` in "mine", made by the user.
  static void MakeOwnFile(const std::string& name, const std::string& text) {
    ASSERT_EQ(ShellStatus(As() + "sh -c " + Quoted("printf %s " + Quoted(text) + " > " + name)), 0);
  }

  static CliOutcome RunAsUser(const std::string& arguments) {
    CliOutcome outcome;
    outcome.code = ShellStatus(As() + Quoted(VORLAX_BINARY) + " " + arguments +
                               " < /dev/null > cli.out 2> cli.err");
    outcome.out = ReadTextFile("cli.out");
    outcome.err = ReadTextFile("cli.err");
    return outcome;
  }
};

struct MadeOutput {
  const char* command;  // makes OUT (the output's name, put in place of %s)
  const char* output;
};

const MadeOutput kMadeOutputs[] = {
    {"hide --algorithm SYMM TORUS.BMP PT1.BMP", "OUT.BMP"},
    {"hide TORUS.BMP PT1.BMP", "OUT.PNG"},
    {"hide --algorithm SYMM TORUS.BMP PT1.BMP", "OUT.PNG"},
    {"hide TORUS.BMP PT1.BMP", "OUT.BMP"},
    {"shape sphere --size 320x200", "OUT.BMP"},
    {"pattern", "OUT.PNG"},
    {"map", "OUT.MAP"},
};

// A replaced output keeps the old file's permissions and group, not the mode a new file gets;
// a new output gets the mode any new file would.
TEST_F(CliTest, AReplacedOutputKeepsItsModeAndGroup) {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  for (const MadeOutput& made : kMadeOutputs) {
    SCOPED_TRACE(made.command);
    fs::remove(made.output);
    ASSERT_EQ(RunVorlaxCommand(std::string(made.command) + " " + made.output).code, 0);
    EXPECT_EQ(ModeOf(made.output), 0666 & ~mask);
    for (const mode_t mode : {0600, 0640, 0755}) {
      ASSERT_EQ(::chmod(made.output, mode), 0);
      const CliOutcome again = RunVorlaxCommand(std::string(made.command) + " " + made.output);
      ASSERT_EQ(again.code, 0) << again.err;
      EXPECT_EQ(ModeOf(made.output), mode);
    }
    EXPECT_FALSE(HasTemporaryFiles());
  }
  // The group, where the user may give the file that group (root may give any).
  const gid_t other = ::getegid() == 0 ? 65534 : ::getegid();
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP GROUP.BMP").code, 0);
  if (::chown("GROUP.BMP", static_cast<uid_t>(-1), other) != 0) GTEST_SKIP() << "no chown";
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP GROUP.BMP").code, 0);
  struct stat info {};
  ASSERT_EQ(::stat("GROUP.BMP", &info), 0);
  EXPECT_EQ(info.st_gid, other);
}

// A file the user may not write is refused before any work, its bytes left as they were; one
// the user may write is replaced, whatever its mode.
TEST_F(UserOutputTest, AReadOnlyOutputIsRefusedBeforeAnyWork) {
  for (const MadeOutput& made : kMadeOutputs) {
    SCOPED_TRACE(made.command);
    const std::string output = std::string("mine/") + made.output;
    fs::remove(output);
    MakeOwnFile(output, "old picture");
    ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
    const CliOutcome refused = RunAsUser(std::string(made.command) + " " + output);
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.err, "vorlax " + CommandOf(made.command) + ": " + output +
                               ": cannot replace it: it is read-only (permission denied)\n");
    EXPECT_EQ(ReadTextFile(output), "old picture");
    EXPECT_FALSE(HasTemporaryFiles("mine"));

    ASSERT_EQ(::chmod(output.c_str(), 0644), 0);
    const CliOutcome replaced = RunAsUser(std::string(made.command) + " " + output);
    EXPECT_EQ(replaced.code, 0) << replaced.err;
    EXPECT_NE(ReadTextFile(output), "old picture");
  }
}

// A symbolic link at the output's name is replaced by the picture, the file it points to left as
// it is; a second name of the old file (a hard link) keeps the old picture.
TEST_F(CliTest, LinksAtTheOutputNameKeepWhatTheyPointTo) {
  WriteTextFile("TARGET.BMP", "old picture");
  fs::create_symlink("TARGET.BMP", "LINK.BMP");
  fs::create_hard_link("TARGET.BMP", "SECOND.BMP");
  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP LINK.BMP").code, 0);
  EXPECT_FALSE(fs::is_symlink("LINK.BMP"));
  EXPECT_EQ(Bmp8("LINK.BMP").rows.size(), 150u);
  EXPECT_EQ(ReadTextFile("TARGET.BMP"), "old picture");

  ASSERT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP TARGET.BMP").code, 0);
  EXPECT_EQ(Bmp8("TARGET.BMP").rows.size(), 150u);
  EXPECT_EQ(ReadTextFile("SECOND.BMP"), "old picture");
  EXPECT_FALSE(HasTemporaryFiles());
}

// A folder made read-only while the run writes: the temporary file, which cannot go, is emptied
// and named on standard error.
TEST_F(UserOutputTest, ATemporaryFileThatCannotBeRemovedIsEmptiedAndNamed) {
  WriteLargeDepth("LARGE.BMP");
  const std::string run =
      "(" + As() + Quoted(VORLAX_BINARY) +
      " hide --algorithm SYMM LARGE.BMP PT1.BMP mine/OUT.BMP & run=$!; "
      "until ls -A mine | grep -q vorlax- || ! kill -0 $run; do :; done; kill -STOP $run; "
      "chmod 555 mine; kill -CONT $run; wait $run) > cli.out 2> cli.err";
  const int code = ShellStatus(run);
  const std::string err = ReadTextFile("cli.err");
  const std::vector<std::string> left = FolderEntries("mine");
  ASSERT_EQ(::chmod("mine", 0755), 0);
  EXPECT_EQ(code, 1) << err;
  ASSERT_EQ(left.size(), 1u) << err;
  const std::string temporary = "mine/" + left.front();
  EXPECT_EQ(left.front().rfind(".OUT.BMP.vorlax-", 0), 0u) << left.front();
  EXPECT_EQ(fs::file_size(temporary), 0u);
  EXPECT_NE(
      err.find("vorlax: mine/OUT.BMP: the temporary file " + temporary + " could not be removed: "),
      std::string::npos)
      << err;
  EXPECT_NE(err.find("mine/OUT.BMP: cannot write: "), std::string::npos) << err;
  EXPECT_EQ(LineCount(err), 2u) << err;
}

// Names as long as a file's name may be (255 bytes), whose temporary names would be longer.
TEST_F(CliTest, OutputsWithNamesOfUpTo255BytesAreMade) {
  for (const std::size_t length : {240u, 241u, 250u, 255u}) {
    for (const MadeOutput& made : kMadeOutputs) {
      const std::string extension = fs::path(made.output).extension().string();
      const std::string output = std::string(length - extension.size(), 'n') + extension;
      SCOPED_TRACE(std::string(made.command) + " " + std::to_string(length));
      const CliOutcome outcome = RunVorlaxCommand(std::string(made.command) + " " + output);
      EXPECT_EQ(outcome.code, 0) << outcome.err;
      EXPECT_TRUE(fs::is_regular_file(output));
      EXPECT_FALSE(HasTemporaryFiles());
      fs::remove(output);
    }
  }
  // A name cut short is cut between characters, not inside one.
  std::string wide;
  while (wide.size() + 2 + 4 <= 255) wide += "\xC3\xA9";  // é
  wide += ".BMP";
  EXPECT_EQ(RunVorlaxCommand("hide --algorithm SYMM TORUS.BMP PT1.BMP " + wide).code, 0);
  EXPECT_TRUE(fs::is_regular_file(wide));
  EXPECT_FALSE(HasTemporaryFiles());
}

struct EndingSignal {
  int number;
  const char* name;
};

// Every signal that ends a run leaves neither the output nor its temporary file, as Ctrl-C does;
// the status is the shells' 128 + the signal.
TEST_F(CliTest, EverySignalThatEndsARunLeavesNothing) {
  WriteLargeDepth("LARGE.BMP");
  const EndingSignal signals[] = {
      {SIGINT, "INT"}, {SIGQUIT, "QUIT"}, {SIGTERM, "TERM"}, {SIGHUP, "HUP"}, {SIGPIPE, "PIPE"}};
  for (const char* algorithm : {"SYMM", "HSR"}) {
    for (const EndingSignal& ending : signals) {
      SCOPED_TRACE(std::string(algorithm) + " " + ending.name);
      const int code =
          ShellStatus("(" + Quoted(VORLAX_BINARY) + " hide --algorithm " + algorithm +
                      " LARGE.BMP PT1.BMP OUT.BMP & run=$!; "
                      "until ls -A | grep -q vorlax- || ! kill -0 $run; do :; done; kill -" +
                      ending.name + " $run; wait $run) > cli.out 2> cli.err");
      const std::string err = ReadTextFile("cli.err");
      EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
      EXPECT_EQ(code, 128 + ending.number) << err;
      EXPECT_FALSE(fs::exists("OUT.BMP"));
      EXPECT_FALSE(HasTemporaryFiles());
    }
  }
}

struct FullDiskCase {
  const char* algorithm;
  const char* depth;
  const char* pattern;
  const char* output;
};

// A full disk's failure names the output, whatever the inputs are and however the hide reads them
// (a PNG input is decoded into memory first).
TEST_F(CliTest, AFullDiskNamesTheOutput) {
  ASSERT_EQ(RunVorlaxCommand("shape waves --size 1600x1200 WAVES.PNG").code, 0);
  ASSERT_EQ(RunVorlaxCommand("shape waves --size 1600x1200 WAVES.BMP").code, 0);
  ASSERT_EQ(RunVorlaxCommand("pattern DOTS.PNG").code, 0);
  fs::create_directory("disk");
  if (mount("tmpfs", "disk", "tmpfs", 0, "size=256k") != 0) GTEST_SKIP() << "cannot mount";
  const FullDiskCase cases[] = {
      {"SYMM", "WAVES.PNG", "DOTS.PNG", "OUT.BMP"}, {"SYMM", "WAVES.PNG", "PT1.BMP", "OUT.PNG"},
      {"SYMM", "WAVES.BMP", "DOTS.PNG", "OUT.PNG"}, {"SYMM", "WAVES.BMP", "PT1.BMP", "OUT.BMP"},
      {"HSR", "WAVES.PNG", "DOTS.PNG", "OUT.PNG"},  {"HSR", "WAVES.BMP", "PT1.BMP", "OUT.PNG"},
      {"HSR", "WAVES.PNG", "DOTS.PNG", "OUT.BMP"},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(std::string(c.algorithm) + " " + c.depth + " " + c.pattern + " " + c.output);
    const std::string output = std::string("disk/") + c.output;
    const CliOutcome outcome = RunVorlaxCommand(std::string("hide --algorithm ") + c.algorithm +
                                                " " + c.depth + " " + c.pattern + " " + output);
    EXPECT_EQ(outcome.code, 1) << outcome.err;
    EXPECT_EQ(outcome.err, "vorlax hide: cannot write " + output +
                               ": write error (the disk is full, or the file too large) "
                               "(run-time error 101)\n");
    EXPECT_TRUE(FolderEntries("disk").empty());
  }
  umount("disk");
}

// A pipe that nobody reads fails the program's create at once, as any file it cannot open does,
// rather than holding the program in its open; one with a reader is written as it comes.
TEST(ProgramOutputFiles, APipeNobodyReadsFailsItsCreateAtOnce) {
  TempFolder folder;
  ASSERT_EQ(::mkfifo("pipe", 0600), 0);
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "CreateOver" : "Create");
    BinaryFile file;
    try {
      if (over) {
        file.CreateOver("pipe");
      } else {
        file.Create("pipe");
      }
      ADD_FAILURE() << "the pipe was opened";
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.code, kDosAccessDenied);
      EXPECT_EQ(exit.message, "Runtime error 5: cannot create pipe");
    }
  }
  const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  BinaryFile file;
  file.Create("pipe");
  file.Write("bytes", 5);
  file.Close();
  char got[8] = {};
  EXPECT_EQ(::read(reader, got, sizeof got), 5);
  EXPECT_EQ(std::string(got), "bytes");
  ::close(reader);
}

}  // namespace
