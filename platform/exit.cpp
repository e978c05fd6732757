/*
 * Ends the program by throwing a ProgramExit, and turns a failed system call's errno into the DOS
 * number that RunTimeError reports and uses as the exit code.
 */
#include "platform/exit.h"

#include <cerrno>
#include <string>

void EndProgram(int code, std::string message) {
  throw ProgramExit{code, std::move(message)};
}

void EndProgramWithLine(int code, std::string line) {
  throw ProgramExit{code, {}, std::move(line)};
}

void RunTimeError(int number, std::string_view what, std::string_view file) {
  std::string message = "Runtime error " + std::to_string(number) + ": cannot " +
                        std::string(what) + " " + std::string(file);
  // Number 2, "open" and "A.DAT" give code 2 and "Runtime error 2: cannot open A.DAT".
  throw ProgramExit{number, std::move(message)};
}

int DosErrorNumber(int err, int fallback) {
  switch (err) {
    case ENOENT:
      return kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
      return kDosAccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDosWriteError;
    default:
      // EIO, for one, lands here, so the caller's operation decides: 100 for a read, 101 for a
      // write.
      return fallback;
  }
}
