// tolvan convert: not built yet.
#include <cstdio>

#include "app/commands.h"

namespace tolvan::app {

void add_convert(CLI::App& app, Status& status) {
  auto* cmd = app.add_subcommand("convert", "(not built yet)");
  cmd->callback([&status] {
    std::fprintf(stderr, "tolvan convert: not built yet\n");
    status.code = 1;
  });
}

}  // namespace tolvan::app
