// tolvan check: not built yet.
#include <cstdio>

#include "app/commands.h"

namespace tolvan::app {

void add_check(CLI::App& app, Status& status) {
  auto* cmd = app.add_subcommand("check", "(not built yet)");
  cmd->callback([&status] {
    std::fprintf(stderr, "tolvan check: not built yet\n");
    status.code = 1;
  });
}

}  // namespace tolvan::app
