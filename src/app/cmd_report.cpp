// tolvan report: not built yet.
#include <cstdio>

#include "app/commands.h"

namespace tolvan::app {

void add_report(CLI::App& app, Status& status) {
  auto* cmd = app.add_subcommand("report", "(not built yet)");
  cmd->callback([&status] {
    std::fprintf(stderr, "tolvan report: not built yet\n");
    status.code = 1;
  });
}

}  // namespace tolvan::app
