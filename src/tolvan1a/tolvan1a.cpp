// TOLVAN1A: the program's entry, its command line, its signals and its
// standard streams around the run in the current directory.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include "run/file_run.h"
#include "tolvan1a/command_line.h"

namespace {

// The only word --help or -h prints the usage text, --version the version;
// both end with 0 and touch no file.
int TOLVAN1A(int argc, char** argv) {
  if (const auto reply = tolvan::command_line_reply(argc, argv)) {
    std::fwrite(reply->data(), 1, reply->size(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  // A write beyond the file-size limit fails like one on a full device,
  // instead of ending the process without a word.
  ::signal(SIGXFSZ, SIG_IGN);
  // Likewise a console that is a pipe nobody reads any more: the design goes
  // on, and standard error says that the console could not be written.
  ::signal(SIGPIPE, SIG_IGN);
  // A standard stream that is closed gets a placeholder, so that no run
  // file takes its number: the console text would go into that file.
  bool open[3] = {true, true, true};
  for (int fd = 0; fd < 3; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      open[fd] = false;
      ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
  }
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tolvan::run_program(tail, open[1] ? stdout : nullptr, stdin, open[2] ? stderr : nullptr);
}

}  // namespace

int main(int argc, char** argv) { return TOLVAN1A(argc, argv); }
