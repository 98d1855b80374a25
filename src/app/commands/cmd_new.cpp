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
#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

struct Template {
  std::string_view shape;
  std::string_view fixed;  // the problem in fixed columns
};

// One problem of each shape: the example problems, compiled in from
// examples/ by the build.
constexpr Template kTemplates[] = {
#include "app/templates.inc"
};

struct NewOptions {
  std::string shape;
  std::string output;
  bool force = false;
};

const char* const kHeader =
    "# A template problem: it runs as it stands (tolvan run FILE.toml). Change the values to yours;\n"
    "# `tolvan convert FILE.toml` writes the input data file that TOLVAN1A reads.\n";

int make_new(const NewOptions& o) {
  const Template* t = nullptr;
  for (const Template& x : kTemplates)
    if (x.shape == o.shape) t = &x;
  if (!t) throw std::logic_error("no template " + o.shape);
  const engine::Problem p = engine::Problem::read(std::string(t->fixed), o.shape + ".DAT");
  const std::string text = kHeader + toml_of(p);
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
  std::vector<std::string> shapes;
  for (const Template& t : kTemplates) shapes.emplace_back(t.shape);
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
