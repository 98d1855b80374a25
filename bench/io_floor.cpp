// The I/O floor of a run: what any program that writes TOLVAN1A's files for
// one problem must do at the least. It writes the start line on the console,
// reads the name file and the input data file it names, removes and creates
// the report, the summary and the trace, writes into each the bytes that
// TOLVAN1A writes for the problem (built in, from the problem's expected
// files), and writes the stop line: the same system calls that the output
// needs, without any design. The whole-process benchmark times TOLVAN1A
// against it on the same problem.
#include <fcntl.h>
#include <unistd.h>

#include "io_floor_bytes.h"  // kReport, kSummary, kTrace, kConsoleStart, kConsoleStop

namespace {

bool write_all(int fd, const unsigned char* p, unsigned long n) {
  while (n > 0) {
    const long w = ::write(fd, p, n);
    if (w <= 0) return false;
    p += w;
    n -= static_cast<unsigned long>(w);
  }
  return true;
}

// Reads the file into buf (at most size bytes); its length, or -1.
long read_file(const char* name, char* buf, unsigned long size) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const long n = ::read(fd, buf, size);
  ::close(fd);
  return n;
}

bool make(const char* name, const unsigned char* bytes, unsigned long n) {
  ::unlink(name);
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const bool ok = write_all(fd, bytes, n);
  return ::close(fd) == 0 && ok;
}

}  // namespace

int main() {
  if (!write_all(1, kConsoleStart, sizeof kConsoleStart)) return 1;
  char name[4096];
  const long n = read_file("TOLVAN1N.DAT", name, sizeof name - 1);
  if (n <= 0) return 1;
  long end = 0;
  while (end < n && end < 40 && name[end] != '\r' && name[end] != '\n') ++end;
  while (end > 0 && name[end - 1] == ' ') --end;
  name[end] = '\0';
  static char input[65536];
  if (read_file(name, input, sizeof input) <= 0) return 1;
  if (!make("TOLVAN1P.DAT", kReport, sizeof kReport) || !make("TOLVAN1S.DAT", kSummary, sizeof kSummary) ||
      !make("TOLVAN1X.DAT", kTrace, sizeof kTrace))
    return 1;
  return write_all(1, kConsoleStop, sizeof kConsoleStop) ? 0 : 1;
}
