// tolvan optimise: not built yet.
#include <cstdio>

#include "app/commands.h"

namespace tolvan::app {

void add_optimise(CLI::App& app, Status& status) {
  auto* cmd = app.add_subcommand("optimise", "(not built yet)");
  cmd->callback([&status] {
    std::fprintf(stderr, "tolvan optimise: not built yet\n");
    status.code = 1;
  });
}

}  // namespace tolvan::app
