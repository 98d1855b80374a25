// tolvan sweep: not built yet.
#include <cstdio>

#include "app/commands.h"

namespace tolvan::app {

void add_sweep(CLI::App& app, Status& status) {
  auto* cmd = app.add_subcommand("sweep", "(not built yet)");
  cmd->callback([&status] {
    std::fprintf(stderr, "tolvan sweep: not built yet\n");
    status.code = 1;
  });
}

}  // namespace tolvan::app
