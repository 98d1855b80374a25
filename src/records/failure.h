#pragma once
// Run failures: a failed open, a missing record, an unreadable number. The
// first one ends the run; the main routine prints it on the console in four
// lines and closes the files, which keep what was written.

#include <stdexcept>
#include <string>

namespace tolvan::rec {

// Kinds of failure, by number.
enum FailKind : int {
  kHardData = 1, kDeviceName, kOperation, kFileSystem, kDeviceOffline, kLostFile,
  kFileName, kDeviceFull, kUnknownDevice, kFileNotFound, kProtectedFile, kFileInUse,
  kFileNotOpen, kDataFormat, kLineTooLong, kLocking, kListDirected, kBlocking
};

const char* kind_name(int kind);

// Error codes of the failures the run files can meet.
enum Code : int {
  kCodeNotFound = 1032,      // a file to be opened as existing does not exist
  kCodeNoDirectory = 1033,   // ... nor does its directory
  kCodeBadName = 1027,       // a file name holds a character names cannot hold
  kCodeEndOfFile = 1298,     // a read needs a record after the end of the file
  kCodeLineTooLong = 1273,   // an input line longer than 131 characters
  kCodeBadReal = 1236,       // an F field that is not a number or out of range
  kCodeBadInteger = 1274,    // an I field that is not a whole number of 32 bits
  kCodeSystemBase = 1030,    // plus the system's error number
};

struct RunFailure : std::runtime_error {
  int kind;
  int code;
  std::string file;   // the name of the unit's file
  std::string where;  // what the program was doing: "reading record 10 of unit 5"

  RunFailure(int k, int c, std::string f, std::string w = {});
};

// Kind and code of a refusal by the operating system (errno).
RunFailure system_failure(int err, const std::string& file, const std::string& where);

// The console lines of a failure, each ended by CR LF: an empty line, the
// "? Error: " line, the error-code line and the line that locates it.
std::string failure_lines(const RunFailure& f);

}  // namespace tolvan::rec
