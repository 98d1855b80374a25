// tolvan serve: the design in a browser form, on the engineer's own
// machine. The server listens on 127.0.0.1 unless told otherwise, prints
// the address to open with its token, and ends its jobs and itself on
// Ctrl-C (SIGINT) or SIGTERM: both are blocked before any thread starts and
// waited for here, so no handler runs on a worker.
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/commands/commands.h"
#include "app/serve/server.h"
#include "app/core/visible.h"

extern char** environ;

namespace tolvan::app {

namespace {

struct ServeCommand {
  std::string dir = ".";
  int port = 0;
  std::string host = "127.0.0.1";
  bool open = false;
};

bool loopback(const std::string& host) { return host == "127.0.0.1" || host == "::1" || host == "localhost"; }

// Opens the address in the desktop's browser (xdg-open); nothing waits for
// it, and its absence is only said.
pid_t open_browser(const std::string& address) {
  pid_t pid = 0;
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) {
    say_error("tolvan serve", "xdg-open could not be started: open the address by hand");
    return 0;
  }
  return pid;
}

Exit run_serve(const ServeCommand& c) {
  if (c.port < 0 || c.port > 65535) throw std::runtime_error("--port: 0 to 65535");
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // A browser gone in the middle of an answer is a failed write, not the end.
  std::signal(SIGPIPE, SIG_IGN);
  // The memory of a long-lived server with a hundred threads: a block of
  // 256 KiB or more (a page of a job's rows, a chart) goes back to the
  // system when it is freed, rather than staying in the pool of the thread
  // that freed it, and the threads share a few pools (bench/serve_jobs_memory.py:
  // a peak of 250 MiB over jobs of 200,000 rows and their polls, against
  // 700 and more without).
  ::mallopt(M_MMAP_THRESHOLD, 256 << 10);
  ::mallopt(M_ARENA_MAX, 8);

  serve::ServeOptions o;
  o.dir = c.dir;
  o.host = c.host;
  o.port = c.port;
  serve::Server server(o);
  server.bind();
  if (!loopback(c.host))
    say_error("tolvan serve", ("warning: listening on " + c.host +
                               ", not the loopback address alone: whoever can reach it and learns the token can "
                               "read and write the problems of the folder").c_str());
  std::printf("%s\n", server.address().c_str());
  std::fflush(stdout);
  std::fprintf(stderr, "tolvan serve: serving %s; Ctrl-C ends it\n", visible(c.dir).c_str());

  std::atomic<bool> ended{false};
  bool listened = true;
  std::thread t([&] {
    listened = server.run();
    ended.store(true);
  });
  pid_t browser = c.open ? open_browser(server.address()) : 0;
  int signal_number = 0;
  while (!ended.load()) {
    const timespec wait{0, 200'000'000};
    const int s = ::sigtimedwait(&stop_signals, nullptr, &wait);
    if (s > 0) {
      signal_number = s;
      break;
    }
    if (browser > 0 && ::waitpid(browser, nullptr, WNOHANG) == browser) browser = 0;
  }
  server.stop();
  t.join();
  if (browser > 0) ::waitpid(browser, nullptr, WNOHANG);
  if (signal_number) {
    std::fprintf(stderr, "tolvan serve: stopped\n");
    return Exit::Interrupted;
  }
  if (!listened) throw std::runtime_error("the server stopped listening");
  return Exit::Ok;
}

}  // namespace

void add_serve(CLI::App& app, ExitStatus& status) {
  auto c = std::make_shared<ServeCommand>();
  auto* cmd = app.add_subcommand("serve", "Design in a browser form: a local web server over a folder of problems");
  cmd->add_option("DIR", c->dir, "The project folder: its problems are listed, opened and saved there")
      ->capture_default_str();
  cmd->add_option("--port", c->port, "The port (0: any free one)")->check(whole_number(65535))->capture_default_str();
  cmd->add_option("--host", c->host,
                  "The address to listen on (anything but the loopback address is warned about)")
      ->capture_default_str();
  cmd->add_flag("--open", c->open, "Open the address in the desktop's browser (xdg-open)");
  cmd->footer(
      "Prints the address to open, http://127.0.0.1:PORT/#token=TOKEN, with a new random token each start (in "
      "the address's fragment, which the browser sends to no server; the page keeps it for its tab); the JSON API "
      "(README) takes it as Authorization: Bearer TOKEN.\n" +
      exit_statuses({{Exit::Ok, "ended"},
                     {Exit::Failure, "a usage error or an address that cannot be listened on"},
                     {Exit::Interrupted, "stopped by Ctrl-C or SIGTERM"}}));
  on_run(cmd, status, [c] { return run_serve(*c); });
}

}  // namespace tolvan::app
