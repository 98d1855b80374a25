#pragma once
// Run failures: a failed open, a missing record, an unreadable number. The
// first one ends the run; the main routine prints it on the console in four
// lines (a fifth when there is advice on its likely cause) and closes the
// files, which keep what was written.

#include <stdexcept>
#include <string>
#include <string_view>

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

// The advice for a record whose lines end in LF alone.
inline constexpr const char* kLineFeedHint =
    "The lines of this file end in LF alone; records end with CR LF: convert the file, "
    "e.g. with unix2dos";

struct RunFailure : std::runtime_error {
  int kind;
  int code;
  std::string file;   // the name of the unit's file
  std::string where;  // what the program was doing: "reading record 10 of unit 5"
  std::string hint;   // advice on the likely cause, a last line of its own (may be empty)
  int record = 0;     // the record being read (0 when none)
  int first_column = 0;  // the field's columns (0 when none)
  int last_column = 0;

  RunFailure(int k, int c, std::string f, std::string w = {});
};

// Kind and code of a refusal by the operating system (errno).
RunFailure system_failure(int err, const std::string& file, const std::string& where);

// A name as it may be shown on a terminal: every control character as a caret
// and a letter (^J for a line feed, ^[ for an escape, ^? for code 127) and
// every byte beyond ASCII as its code in hexadecimal between angle brackets
// (<EF><BB><BF> for a UTF-8 byte-order mark).
std::string visible(std::string_view name);

// The advice for a refused file name, or nothing: a line feed inside it (the
// line that held it ends in LF alone), or a UTF-8 byte-order mark before it.
std::string name_hint(std::string_view name);

// The console lines of a failure, each ended by CR LF: an empty line, the
// "? Error: " line, the error-code line, the line that locates it and, when
// there is one, the hint. Never throws: should the lines themselves not be
// made, a shorter message stands in.
std::string failure_lines(const RunFailure& f) noexcept;

// The same first three lines, then `last` as the line that says what happened.
std::string failure_lines(const RunFailure& f, std::string_view last) noexcept;

}  // namespace tolvan::rec
