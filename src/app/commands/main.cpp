// tolvan: the companion command of TOLVAN1A. It runs many problems at once,
// checks an input before it is trusted, converts problems to and from a
// readable format, sweeps uncertain inputs and draws the results.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "app/commands/commands.h"
#include "app/core/visible.h"
#include "tolvan/engine.h"

namespace {

// Standard input, output and error, when one is closed, are /dev/null: else
// the first file opened would take its number and receive what is meant for
// the console. Standard output is opened for reading only, so that whatever
// is written to it fails and the exit status says so (it may carry a table).
void open_closed_standard_files() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int got = ::open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
      if (got >= 0 && got != fd) {
        ::dup2(got, fd);
        ::close(got);
      }
    }
}

}  // namespace

int main(int argc, char** argv) {
  open_closed_standard_files();
  // Beyond a file-size limit a write fails (EFBIG) and is reported, rather
  // than the signal ending the program with files half written.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{"tolvan: run, check, convert and write pavement design problems of TOLVAN1A; sweep, optimise and draw "
               "them", "tolvan"};
  app.set_version_flag("--version", std::string("tolvan ") + std::string(tolvan::engine::version()));
  app.require_subcommand(1);
  using tolvan::app::code_of;
  using tolvan::app::Exit;
  app.footer(tolvan::app::exit_statuses(
                 {{Exit::Ok, "all well"},
                  {Exit::Failure, "a usage or file error"},
                  {Exit::ProblemFailed, "some problem had a read or design failure (check: " +
                                            std::to_string(code_of(Exit::Flagged)) + " warnings only)"},
                  {Exit::ProgramFault, "a fault of the program itself (please report it with the input)"},
                  {Exit::Interrupted, "stopped by Ctrl-C (run, sweep, optimise, report, serve)"}}) +
             " Messages go to standard error. See README.md.");
  tolvan::app::ExitStatus status;
  tolvan::app::add_run(app, status);
  tolvan::app::add_check(app, status);
  tolvan::app::add_convert(app, status);
  tolvan::app::add_new(app, status);
  tolvan::app::add_sweep(app, status);
  tolvan::app::add_optimise(app, status);
  tolvan::app::add_report(app, status);
  tolvan::app::add_draw(app, status);
  tolvan::app::add_inputs(app, status);
  tolvan::app::add_network(app, status);
#ifdef TOLVAN_SERVE
  tolvan::app::add_serve(app, status);
#endif
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    // Help or the version that could not be written (a full device) is a failure too.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      const int err = errno;
      tolvan::app::say_error("tolvan", std::string("standard output: cannot be written (") + std::strerror(err) + ")");
      return code_of(Exit::Failure);
    }
    return code_of(rc == 0 ? Exit::Ok : Exit::Failure);
  } catch (...) {
    const tolvan::app::Failure f = tolvan::app::failure_of(std::current_exception());
    tolvan::app::say_error("tolvan", f.message);
    return code_of(tolvan::app::exit_of(f.kind));
  }
  // What standard output could not take is a failure, whatever the command.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    const int e = errno;
    tolvan::app::say_error("tolvan", std::string("standard output: cannot be written (") + std::strerror(e) + ")");
    if (status.code == Exit::Ok || status.code == Exit::Flagged) return code_of(Exit::Failure);
  }
  return code_of(status.code);
}
