// tolvan new: not built yet.
#include <cstdio>

#include "app/commands.h"

namespace tolvan::app {

void add_new(CLI::App& app, Status& status) {
  auto* cmd = app.add_subcommand("new", "(not built yet)");
  cmd->callback([&status] {
    std::fprintf(stderr, "tolvan new: not built yet\n");
    status.code = 1;
  });
}

}  // namespace tolvan::app
