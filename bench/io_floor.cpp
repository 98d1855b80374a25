// The I/O floor of a run: what any program that writes TOLVAN1A's files for
// one problem must do at the least. It writes the start line on the console,
// reads the name file and the input data file it names, removes and creates
// the report, the summary and the trace, writes into each the bytes that
// TOLVAN1A writes for the problem (built in, from the problem's expected
// files), and writes the stop line: the same system calls that the output
// needs, without any design. The whole-process benchmark times TOLVAN1A
// against it on the same problem.
//
// Built with TOLVAN_FLOOR_CHECKED (tolvan_io_floor_checked) it also makes
// the calls that keep TOLVAN1A's run safe, in TOLVAN1A's order: the two
// signals ignored, the standard streams looked at, each file read looked at
// (no FIFO, no run file over it), the folder locked, each run file looked
// at before any is replaced, the three files made before the input is read
// and closed at the end. TOLVAN1A against it is the cost of the reading,
// the design and the writing alone; it against the plain floor, that of
// the checks.
#include <fcntl.h>
#include <unistd.h>
#ifdef TOLVAN_FLOOR_CHECKED
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#endif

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

#ifndef TOLVAN_FLOOR_CHECKED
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
#else
namespace {

// Opens a file to read as TOLVAN1A does (without waiting at a FIFO) and
// looks at it; its descriptor, or -1.
int open_checked(const char* name, struct stat& st) {
  const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return fd;
}

}  // namespace

int main() {
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
  for (int fd = 0; fd < 3; ++fd)
    if (::fcntl(fd, F_GETFD) == -1) return 1;
  if (!write_all(1, kConsoleStart, sizeof kConsoleStart)) return 1;
  struct stat name_st {};
  const int name_fd = open_checked("TOLVAN1N.DAT", name_st);
  if (name_fd < 0) return 1;
  char name[4096];
  const long n = ::read(name_fd, name, static_cast<unsigned long>(name_st.st_size) + 1);
  if (n <= 0) return 1;
  long end = 0;
  while (end < n && end < 40 && name[end] != '\r' && name[end] != '\n') ++end;
  while (end > 0 && name[end - 1] == ' ') --end;
  name[end] = '\0';
  struct stat input_st {};
  const int input_fd = open_checked(name, input_st);
  if (input_fd < 0) return 1;
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0 || ::flock(folder, LOCK_EX | LOCK_NB) != 0) return 1;
  const uid_t euid = ::geteuid();
  const char* const names[3] = {"TOLVAN1P.DAT", "TOLVAN1S.DAT", "TOLVAN1X.DAT"};
  for (const char* f : names) {
    struct stat st {};
    if (::lstat(f, &st) != 0) continue;
    if ((st.st_dev == input_st.st_dev && st.st_ino == input_st.st_ino) ||
        (st.st_dev == name_st.st_dev && st.st_ino == name_st.st_ino) || S_ISDIR(st.st_mode) ||
        (euid != 0 && st.st_uid != euid))
      return 1;
  }
  int out[3];
  for (int i = 0; i < 3; ++i) {
    ::unlink(names[i]);
    out[i] = ::open(names[i], O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out[i] < 0) return 1;
  }
  static char input[65536];
  if (::read(input_fd, input, static_cast<unsigned long>(input_st.st_size) + 1) <= 0) return 1;
  bool ok = write_all(out[0], kReport, sizeof kReport) && write_all(out[1], kSummary, sizeof kSummary) &&
            write_all(out[2], kTrace, sizeof kTrace) && write_all(1, kConsoleStop, sizeof kConsoleStop);
  for (const int fd : out) ok = ::close(fd) == 0 && ok;
  ::close(name_fd);
  ::close(input_fd);
  ::close(folder);
  return ok ? 0 : 1;
}
#endif
