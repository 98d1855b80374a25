/*
 * Turns a failure into console text. system_failure maps an errno value to a kind and a code in a
 * RunFailure, and failure_lines renders such a record later. Both overloads of failure_lines end
 * in the same path, where head builds the opening lines and passes the file name through visible.
 * name_hint only returns its advice; it is printed once a caller has stored it in the record's
 * hint field.
 */
#include "notation/failure.h"

#include <cerrno>

#include "notation/render.h"

namespace tolvan::rec {

// The table follows the order of FailKind, so a new kind needs its name at the same position.
// Entry 0 only fills the gap, since 0 yields "Unknown".
const char* kind_name(int kind) {
  static const char* const names[] = {
      "",           "Hard data",      "Device name",    "Operation",     "File system",
      "Device offline", "Lost file",  "File name",      "Device full",   "Unknown device",
      "File not found", "Protected file", "File in use", "File not open", "Data format",
      "Line too long",  "Locking",    "List directed",  "Blocking"};
  return (kind >= 1 && kind <= 18) ? names[kind] : "Unknown";
}

// The base class is initialised first, so f is still intact when the message is built and is moved
// from only afterwards.
RunFailure::RunFailure(int k, int c, std::string f, std::string w)
    : std::runtime_error(std::string(kind_name(k)) + " error in file " + f),
      kind(k),
      code(c),
      file(std::move(f)),
      where(std::move(w)) {}

RunFailure system_failure(int err, const std::string& file, const std::string& where) {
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
  // Error numbers without a case keep kFileSystem but stay distinguishable by code. ENOENT is 2 on
  // Linux, giving 1032, which equals kCodeNotFound.
  return RunFailure(kind, kCodeSystemBase + err, file, where);
}

std::string visible(std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  std::string v;
  v.reserve(name.size());
  for (const char ch : name) {
    // Where char is signed, bytes from 128 up would be negative and pass the test for control
    // characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 32) {
      v += '^';
      // A line feed is 10, and 10 + 64 = 74 is 'J'.
      v += static_cast<char>(c + 64);
    } else if (c == 127) {
      v += "^?";
    } else if (c > 127) {
      v += '<';
      v += hex[c >> 4];
      v += hex[c & 15];
      v += '>';
    } else {
      v += ch;
    }
  }
  return v;
}

std::string name_hint(std::string_view name) {
  if (name.find('\n') != std::string_view::npos)
    return "The line that held this name ends in LF alone; records end with CR LF: convert the "
           "file, e.g. with unix2dos";
  if (name.substr(0, 3) == "\xEF\xBB\xBF")
    return "The name begins with a UTF-8 byte-order mark (<EF><BB><BF>): save the file that "
           "holds it without one";
  return {};
}

namespace {

std::string head(const RunFailure& f) {
  std::string s = "\r\n? Error: ";
  s += kind_name(f.kind);
  s += " error in file ";
  s += visible(f.file);
  s += "\r\n  Error Code";
  put_I(s, f.code, 5);
  if (f.kind != 0) {
    s += ", Status ";
    static const char hex[] = "0123456789ABCDEF";
    // Four hexadecimal digits, highest first: kind 10 prints as 000A.
    for (int shift = 12; shift >= 0; shift -= 4) s += hex[(f.kind >> shift) & 0xF];
  }
  return s;
}

// What stands in for the lines when they cannot be made (no memory left):
// short enough to need none.
std::string fallback() noexcept { return "\r\n? Error\r\n"; }

}  // namespace

std::string failure_lines(const RunFailure& f, std::string_view last) noexcept {
  try {
    std::string s = head(f);
    s += "\r\n  ";
    s += last;
    s += "\r\n";
    if (!f.hint.empty()) {
      s += "  ";
      s += f.hint;
      s += "\r\n";
    }
    return s;
  } catch (...) {
    return fallback();
  }
}

std::string failure_lines(const RunFailure& f) noexcept {
  try {
    // Joining the strings can itself throw, before the other overload's try is entered; uncaught
    // here, it would terminate the program.
    return failure_lines(f, "Stopped while " + (f.where.empty() ? std::string("running") : f.where));
  } catch (...) {
    return fallback();
  }
}

}  // namespace tolvan::rec
