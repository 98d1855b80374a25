/*
 * Turns a kind number into words, an operating system error into a RunFailure, and a RunFailure
 * into console text. The exception's own message and the console lines both take their wording
 * from kind_name.
 */
#include "records/failure.h"

#include <cerrno>

#include "records/render.h"

namespace tolvan::rec {

const char* kind_name(int kind) {
  static const char* const names[] = {
      "",           "Hard data",      "Device name",    "Operation",     "File system",
      "Device offline", "Lost file",  "File name",      "Device full",   "Unknown device",
      "File not found", "Protected file", "File in use", "File not open", "Data format",
      "Line too long",  "Locking",    "List directed",  "Blocking"};
  // The kind indexes the table directly, with entry 0 as a placeholder, so the names must stay in
  // the order of FailKind.
  return (kind >= 1 && kind <= 18) ? names[kind] : "Unknown";
}

RunFailure::RunFailure(int k, int c, std::string f, std::string w)
    : std::runtime_error(std::string(kind_name(k)) + " error in file " + f),
      kind(k),
      code(c),
      file(std::move(f)),
      where(std::move(w)) {}

RunFailure system_failure(int err, const std::string& file, const std::string& where) {
  // An error number that no case names stays a file system failure, and the code still carries it:
  // ENOENT, 2 on Linux, gives 1032, which equals kCodeNotFound.
  int kind = kFileSystem;
  switch (err) {
    case ENOENT:
    case ENOTDIR: kind = kFileNotFound; break;
    case EACCES:
    case EPERM:
    case EROFS: kind = kProtectedFile; break;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: kind = kDeviceFull; break;
    case EBUSY:
    case ETXTBSY: kind = kFileInUse; break;
    case ENAMETOOLONG:
    case EILSEQ:
    case ELOOP: kind = kFileName; break;
    case ENXIO:
    case ENODEV: kind = kUnknownDevice; break;
    case EIO: kind = kHardData; break;
    default: break;
  }
  return RunFailure(kind, kCodeSystemBase + err, file, where);
}

std::string failure_lines(const RunFailure& f) {
  std::string s = "\r\n? Error: ";
  s += kind_name(f.kind);
  s += " error in file ";
  s += f.file;
  s += "\r\n  Error Code";
  put_I(s, f.code, 5);
  if (f.kind != 0) {
    s += ", Status ";
    static const char hex[] = "0123456789ABCDEF";
    // Four hexadecimal digits, highest first: kind 10 prints as 000A.
    for (int shift = 12; shift >= 0; shift -= 4) s += hex[(f.kind >> shift) & 0xF];
  }
  s += "\r\n  Stopped while ";
  s += f.where.empty() ? std::string("running") : f.where;
  s += "\r\n";
  return s;
}

}  // namespace tolvan::rec
