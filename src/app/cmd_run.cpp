// tolvan run: not built yet.
#include <cstdio>

#include "app/commands.h"

namespace tolvan::app {

void add_run(CLI::App& app, Status& status) {
  auto* cmd = app.add_subcommand("run", "(not built yet)");
  cmd->callback([&status] {
    std::fprintf(stderr, "tolvan run: not built yet\n");
    status.code = 1;
  });
}

}  // namespace tolvan::app
