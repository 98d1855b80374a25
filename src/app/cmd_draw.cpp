// tolvan draw: not built yet.
#include <cstdio>

#include "app/commands.h"

namespace tolvan::app {

void add_draw(CLI::App& app, Status& status) {
  auto* cmd = app.add_subcommand("draw", "(not built yet)");
  cmd->callback([&status] {
    std::fprintf(stderr, "tolvan draw: not built yet\n");
    status.code = 1;
  });
}

}  // namespace tolvan::app
