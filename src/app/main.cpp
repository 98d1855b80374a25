// tolvan: the companion command of TOLVAN1A. It runs many problems at once,
// checks an input before it is trusted, converts problems to and from a
// readable format, sweeps uncertain inputs and draws the results.
#include <cstdio>
#include <exception>
#include <string>

#include "app/commands.h"
#include "tolvan/engine.h"

int main(int argc, char** argv) {
  CLI::App app{"tolvan: run, check, convert and write pavement design problems of TOLVAN1A; sweep, optimise and draw "
               "them", "tolvan"};
  app.set_version_flag("--version", std::string("tolvan ") + std::string(tolvan::engine::version()));
  app.require_subcommand(1);
  app.footer("Exit status: 0 all well, 1 a usage or file error, 2 some problem had a read or design "
             "failure (check: 3 warnings only), 130 stopped by Ctrl-C (run, sweep, optimise, report). Messages go to "
             "standard error. See README.md.");
  tolvan::app::Status status;
  tolvan::app::add_run(app, status);
  tolvan::app::add_check(app, status);
  tolvan::app::add_convert(app, status);
  tolvan::app::add_new(app, status);
  tolvan::app::add_sweep(app, status);
  tolvan::app::add_optimise(app, status);
  tolvan::app::add_report(app, status);
  tolvan::app::add_draw(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int rc = app.exit(e);
    return rc == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tolvan: %s\n", e.what());
    return 1;
  }
  return status.code;
}
