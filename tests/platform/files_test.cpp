#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/exit.h"
#include "tests/support/whole_program.h"

namespace {

// Runs `action` and gives the run-time error it ended with (code -1 when it did not end).
template <typename Action>
ProgramExit EndingOf(Action action) {
  try {
    action();
  } catch (const ProgramExit& exit) {
    return exit;
  }
  return ProgramExit{-1, ""};
}

TEST(BinaryFile, WritesReadsAndSeeksWithTheByteItWasGiven) {
  TempFolder folder;
  BinaryFile out;
  out.Create("DATA.BIN");
  const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
  out.Write(bytes, sizeof bytes);
  out.Seek(1);
  const std::uint8_t patch = 9;
  out.Write(&patch, 1);
  out.Close();

  BinaryFile in;
  in.OpenRead("DATA.BIN");
  EXPECT_EQ(in.Size(), 5);
  std::uint8_t back[5] = {};
  in.Read(back, 5);
  EXPECT_EQ(back[1], 9);
  EXPECT_EQ(back[4], 5);
  EXPECT_TRUE(in.AtEnd());
  in.Seek(3);
  EXPECT_FALSE(in.AtEnd());
  EXPECT_EQ(in.ReadByte(), 4);
  in.Close();
}

TEST(BinaryFile, NulInAnyCaseIsTheNullDevice) {
  TempFolder folder;
  for (const char* name : {"NUL", "nul", "Nul"}) {
    BinaryFile out;
    out.Create(name);
    const std::uint8_t byte = 7;
    out.Write(&byte, 1);
    out.Seek(54);
    out.Close();
    BinaryFile in;
    in.OpenRead(name);
    EXPECT_TRUE(in.AtEnd()) << name;
    const ProgramExit exit = EndingOf([&] { in.ReadByte(); });
    EXPECT_EQ(exit.code, kDosReadError) << name;
  }
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::current_path()));
}

TEST(BinaryFile, FailuresEndWithTheirDosNumberNamingTheFile) {
  TempFolder folder;
  std::filesystem::create_directory("SUB");
  WriteFileBytes("SHORT.BMP", {1, 2, 3});
  WriteFileBytes("LOCKED.BMP", {1});
  chmod("LOCKED.BMP", 0);
  const bool root = geteuid() == 0;  // root reads any file, so access denied cannot be shown then

  struct Case {
    const char* what;
    int code;
    std::function<void()> action;
  };
  const std::vector<Case> cases = {
      {"missing file", kDosFileNotFound,
       [] {
         BinaryFile f;
         f.OpenRead("MISSING.BMP");
       }},
      {"missing folder", kDosPathNotFound,
       [] {
         BinaryFile f;
         f.OpenRead("NOPE/X.BMP");
       }},
      {"short read", kDosReadError,
       [] {
         BinaryFile f;
         f.OpenRead("SHORT.BMP");
         std::uint8_t buffer[14];
         f.Read(buffer, sizeof buffer);
       }},
      {"directory", kDosAccessDenied,
       [] {
         BinaryFile f;
         f.OpenRead("SUB");
       }},
      {"create in directory", kDosAccessDenied,
       [] {
         BinaryFile f;
         f.Create("SUB");
       }},
      {"not open", kDosFileNotOpen,
       [] {
         BinaryFile f;
         f.ReadByte();
       }},
      {"close twice", kDosFileNotOpen,
       [] {
         BinaryFile f;
         f.Create("A.BIN");
         f.Close();
         f.Close();
       }},
  };
  for (const Case& c : cases) {
    const ProgramExit exit = EndingOf(c.action);
    EXPECT_EQ(exit.code, c.code) << c.what;
    EXPECT_NE(exit.message.find(std::to_string(c.code)), std::string::npos) << exit.message;
  }
  if (!root) {
    const ProgramExit exit = EndingOf([] {
      BinaryFile f;
      f.OpenRead("LOCKED.BMP");
    });
    EXPECT_EQ(exit.code, kDosAccessDenied);
    EXPECT_NE(exit.message.find("LOCKED.BMP"), std::string::npos);
  }
}

// The bytes reach the system later than the call that wrote them; the failure is still told as
// the write it is, whichever operation handed them over.
TEST(BinaryFile, AFullDiskIsAWriteErrorWhereverTheBytesLeave) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* what;
    std::function<void(BinaryFile&)> after;
  };
  const Case cases[] = {
      {"a block larger than the buffer", [](BinaryFile&) {}},
      {"the close", [](BinaryFile& f) { f.Close(); }},
      {"a flush", [](BinaryFile& f) { f.Flush(); }},
      {"a seek and a write elsewhere",
       [](BinaryFile& f) {
         f.Seek(0);
         f.Write("x", 1);
       }},
  };
  for (const Case& c : cases) {
    const bool large = std::string(c.what).find("larger") != std::string::npos;
    const ProgramExit exit = EndingOf([&] {
      BinaryFile f;
      f.Create("/dev/full");
      std::vector<std::uint8_t> block(large ? BinaryFile::kBufferSize + 1 : 100, 1);
      f.Write(block.data(), block.size());
      c.after(f);
    });
    EXPECT_EQ(exit.code, kDosWriteError) << c.what;
    EXPECT_EQ(exit.message, "Runtime error 101: cannot write /dev/full") << c.what;
  }
}

// A regular file's full buffers are written beside the program: a limit on the file's size stands
// in for a disk that fills up. The failure is told at the next hand-over or flush, the file keeps
// what the system took, and the bytes written after the failure are never added behind it.
TEST(BinaryFile, ARegularFileThatFillsUpKeepsWhatTheSystemTook) {
  TempFolder folder;
  const std::size_t buffer = BinaryFile::kBufferSize;
  const std::size_t limit = buffer + buffer / 2;  // the second buffer goes halfway
  struct Case {
    const char* what;
    std::size_t written;  // bytes handed to Write, in blocks of 4096
    bool flush;
  };
  const Case cases[] = {
      {"the next hand-over", 4 * buffer, false},
      {"a flush", 2 * buffer + 4096, true},
      {"the close", 2 * buffer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("FULL.BIN");
    // In a child: the limit and the ignored signal are the process's own.
    EXPECT_EXIT(
        {
          struct rlimit size {};
          size.rlim_cur = size.rlim_max = limit;
          signal(SIGXFSZ, SIG_IGN);
          if (setrlimit(RLIMIT_FSIZE, &size) != 0) std::_Exit(3);
          BinaryFile f;
          const ProgramExit exit = EndingOf([&] {
            f.CreateOver("FULL.BIN");
            const std::vector<std::uint8_t> block(4096, 7);
            for (std::size_t done = 0; done < c.written; done += block.size()) {
              f.Write(block.data(), block.size());
            }
            if (c.flush) f.Flush();
            f.Close();
          });
          const bool told = exit.code == kDosWriteError &&
                            exit.message == "Runtime error 101: cannot write FULL.BIN";
          std::_Exit(told && f.StoredSize() == static_cast<std::int64_t>(limit) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(std::filesystem::file_size("FULL.BIN"), limit);
    EXPECT_EQ(ReadFileBytes("FULL.BIN"), std::vector<std::uint8_t>(limit, 7));
  }
}

TEST(BinaryFile, ReadAtTakesBytesAnywhereAndLeavesThePositionAlone) {
  TempFolder folder;
  std::vector<std::uint8_t> bytes(3 * BinaryFile::kBufferSize / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  WriteFileBytes("DATA.BIN", bytes);

  BinaryFile in;
  in.OpenRead("DATA.BIN");
  EXPECT_TRUE(in.IsRegular());
  in.Seek(10);
  EXPECT_EQ(in.ReadByte(), bytes[10]);
  const std::size_t far = bytes.size() - 5;
  std::uint8_t back[5] = {};
  in.ReadAt(static_cast<std::int64_t>(far), back, 5);
  EXPECT_TRUE(std::equal(back, back + 5, bytes.begin() + static_cast<std::ptrdiff_t>(far)));
  EXPECT_EQ(in.Position(), 11);
  EXPECT_EQ(in.ReadByte(), bytes[11]);  // the buffer read before is still the file's

  // Past the end, or on a file that cannot be read from, as a read does.
  const struct {
    const char* what;
    std::function<void()> action;
  } failures[] = {
      {"past the end", [&] { in.ReadAt(static_cast<std::int64_t>(far), back, 6); }},
      {"before the start", [&] { in.ReadAt(-1, back, 1); }},
  };
  for (const auto& failure : failures) {
    const ProgramExit exit = EndingOf(failure.action);
    EXPECT_EQ(exit.code, kDosReadError) << failure.what;
    EXPECT_EQ(exit.message, "Runtime error 100: cannot read DATA.BIN") << failure.what;
  }
  BinaryFile out;
  out.Create("OUT.BIN");
  EXPECT_EQ(EndingOf([&] { out.ReadAt(0, back, 1); }).code, kDosReadError);
  BinaryFile nul;
  nul.OpenRead("NUL");
  EXPECT_FALSE(nul.IsRegular());
  EXPECT_EQ(EndingOf([&] { nul.ReadAt(0, back, 1); }).code, kDosReadError);
}

// Reads and writes across the buffer's edges give the file's own bytes, wherever the seeks go.
TEST(BinaryFile, BufferedBytesAreTheFilesWhereverTheSeeksGo) {
  TempFolder folder;
  const std::size_t size = BinaryFile::kBufferSize * 2 + 123;
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  {
    BinaryFile out;
    out.Create("BIG.BIN");
    for (std::size_t at = 0; at < size; at += 1000) {
      out.Write(bytes.data() + at, std::min<std::size_t>(1000, size - at));
    }
    // Headers written last, over bytes that have long left the buffer.
    out.Seek(2);
    const std::uint8_t patch[] = {0xAA, 0xBB};
    out.Write(patch, 2);
    bytes[2] = 0xAA;
    bytes[3] = 0xBB;
    EXPECT_EQ(out.Size(), static_cast<std::int64_t>(size));
    out.Close();
  }
  EXPECT_EQ(ReadFileBytes("BIG.BIN"), bytes);

  BinaryFile in;
  in.OpenRead("BIG.BIN");
  const std::int64_t starts[] = {5, 0, static_cast<std::int64_t>(BinaryFile::kBufferSize) - 3,
                                 static_cast<std::int64_t>(size) - 10};
  for (const std::int64_t start : starts) {
    in.Seek(start);
    std::vector<std::uint8_t> got(10);
    in.Read(got.data(), got.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + start)) << start;
    EXPECT_EQ(in.Position(), start + 10);
  }
  // Through the whole file in uneven pieces, after a seek: the reads grow from a small first one
  // to the whole buffer, and each piece is the file's wherever a read ends.
  in.Seek(1);
  std::vector<std::uint8_t> whole(size - 1);
  for (std::size_t at = 0; at < whole.size(); at += 777) {
    in.Read(whole.data() + at, std::min<std::size_t>(777, whole.size() - at));
  }
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), bytes.begin() + 1));
  EXPECT_TRUE(in.AtEnd());
  const ProgramExit past = EndingOf([&] { in.ReadByte(); });
  EXPECT_EQ(past.code, kDosReadError);
}

TEST(BinaryFile, AWriteBeyondTheEndLeavesZerosBetween) {
  TempFolder folder;
  BinaryFile out;
  out.Create("GAP.BIN");
  out.Write("ab", 2);
  out.Seek(6);
  out.Write("c", 1);
  EXPECT_EQ(out.StoredSize(), 2);  // the write elsewhere sent the first bytes, not its own
  out.Flush();
  EXPECT_EQ(out.StoredSize(), 7);
  out.Close();
  EXPECT_EQ(ReadFileBytes("GAP.BIN"), (std::vector<std::uint8_t>{'a', 'b', 0, 0, 0, 0, 'c'}));
}

// A file written over keeps no byte of the older one, longer or shorter, however it is closed.
TEST(BinaryFile, AFileWrittenOverHoldsExactlyTheNewBytes) {
  TempFolder folder;
  for (const std::size_t older : {0UL, 3UL, 5000UL}) {
    for (const bool closed : {true, false}) {
      WriteFileBytes("OVER.BIN", std::vector<std::uint8_t>(older, 0xEE));
      {
        BinaryFile out;
        out.CreateOver("OVER.BIN");
        out.Write("abcd", 4);
        out.Seek(1);
        out.Write("X", 1);
        if (closed) out.Close();
      }
      EXPECT_EQ(ReadFileBytes("OVER.BIN"), (std::vector<std::uint8_t>{'a', 'X', 'c', 'd'}))
          << older << (closed ? " closed" : " left open");
    }
  }
  BinaryFile device;
  device.CreateOver("/dev/null");  // nothing to cut: no error
  device.Write("x", 1);
  device.Close();
}

TEST(BinaryFile, WhatWasWrittenStaysWhenTheProgramEndsOnAnError) {
  TempFolder folder;
  EndingOf([] {
    BinaryFile out;
    out.Create("KEPT.BIN");
    const std::uint8_t bytes[] = {1, 2, 3};
    out.Write(bytes, 3);
    BinaryFile in;
    in.OpenRead("MISSING");
  });
  EXPECT_EQ(ReadFileBytes("KEPT.BIN"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(SameFile, TellsTheSameFileUnderAnySpelling) {
  TempFolder folder;
  WriteFileBytes("IN.BMP", {1});
  WriteFileBytes("OTHER.BMP", {1});
  std::filesystem::create_hard_link("IN.BMP", "ALIAS.BMP");
  EXPECT_TRUE(SameFile("IN.BMP", "./IN.BMP"));
  EXPECT_TRUE(SameFile("IN.BMP", "ALIAS.BMP"));
  EXPECT_FALSE(SameFile("IN.BMP", "OTHER.BMP"));
  EXPECT_FALSE(SameFile("IN.BMP", "MISSING.BMP"));
  EXPECT_FALSE(SameFile("NUL", "nul"));
}

TEST(DosWildcardMatch, MatchesAsADosLookupDoes) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.BMP", "TORUS.BMP", true},     {"*.BMP", "torus.bmp", true},
      {"*.BMP", "TORUS.MAP", false},    {"PT*.BMP", "PT1.BMP", true},
      {"PT*.BMP", "pt.bmp", true},      {"PT*.BMP", "XPT1.BMP", false},
      {"PT?.BMP", "PT1.BMP", true},     {"PT?.BMP", "PT12.BMP", false},
      {"TORUS.BMP", "Torus.Bmp", true}, {"*", "ANY", true},
      {"*.*", "README", false},         {"A*B*C", "AXXBYYC", true},
      {"A*B*C", "AXXBYY", false},       {"", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosWildcardMatch(c.mask, c.name), c.matches) << c.mask << " ~ " << c.name;
  }
}

TEST(MatchingEntries, ListsEveryKindButNamesTooLongToHold) {
  TempFolder folder;
  WriteFileBytes("TORUS.BMP", {0});
  WriteFileBytes(".HIDDEN.BMP", {0});
  WriteFileBytes("averyverylongname.bmp", {0});  // 21 characters: no DOS name field holds it
  std::filesystem::create_directory("DIR.BMP");
  WriteFileBytes("PT1.MAP", {0});
  std::vector<std::string> names = MatchingEntries("*.BMP");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".HIDDEN.BMP", "DIR.BMP", "TORUS.BMP"}));
  EXPECT_TRUE(MatchingEntries("NOTHING*").empty());
}

TEST(FreeSpaceBytes, ReadsTheCurrentDrive) {
  const auto free = FreeSpaceBytes();
  ASSERT_TRUE(free.has_value());
}

}  // namespace
