// tolvan new: a commented template problem of one shape, in the readable
// format, that runs as it stands: edit its values and run it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/commands/commands.h"
#include "app/files/output.h"
#include "app/text/visible.h"
#include "app/operations/templates.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

struct NewOptions {
  std::string shape;
  std::string output;
  bool force = false;
};

int make_new(const NewOptions& o) {
  const std::string text = template_toml(o.shape);
  if (o.output != "-" && fs::path(o.output).extension() != ".toml")
    throw std::runtime_error(o.output + ": a template is a .toml problem (FILE.toml)");
  std::error_code ec;
  if (!o.force && o.output != "-" && fs::exists(fs::symlink_status(o.output, ec)))
    throw std::runtime_error(o.output + ": exists already (--force writes over it)");
  write_result(InputFiles({}), o.output, text, "the template");
  return 0;
}

}  // namespace

void add_new(CLI::App& app, Status& status) {
  auto opts = std::make_shared<NewOptions>();
  auto* cmd = app.add_subcommand("new", "Write a commented template problem (.toml) of one shape that runs as it stands");
  const std::vector<std::string> shapes = template_shapes();
  cmd->add_option("SHAPE", opts->shape, "flexible, rigid, flexible-overlay, rigid-overlay or analysis")
      ->required()
      ->check(CLI::IsMember(shapes));
  cmd->add_option("-o,--output", opts->output, "The template file (FILE.toml; - for standard output)")->required();
  cmd->add_flag("-f,--force", opts->force, "Write over an existing file");
  cmd->footer(
      "flexible: three designed layers; rigid: a slab on a subbase; flexible-overlay: a flexible pavement with "
      "flexible overlays; rigid-overlay: a rigid pavement with a bonded rigid overlay; analysis: the life-cycle "
      "cost alone.\nExit status: 0 written, 1 a usage or file error.");
  on_run(cmd, status, [opts] { return make_new(*opts); });
}

}  // namespace tolvan::app
