// tolvan new: a commented template problem of one shape, in the readable
// format, that runs as it stands: edit its values and run it.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/commands/commands.h"
#include "app/files/output.h"
#include "app/core/visible.h"
#include "app/operations/grid.h"
#include "app/operations/input_names.h"
#include "app/operations/load.h"
#include "app/operations/toml_edit.h"
#include "app/operations/measured.h"
#include "app/operations/templates.h"
#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace {

namespace fs = std::filesystem;

// One set of options serves two jobs: writing a new template, and changing values in a file that
// exists. make_new picks between them from output, force and set.
struct NewOptions {
  std::string shape;
  std::string output;
  bool force = false;
  std::string units = "customary";
  std::vector<std::string> set;  // NAME=VALUE, NAME either name of an input
};

// The values of --set written in: NAME is the named input or its TOML key
// (GROWTH or growth_rate); VALUE is in the problem's units, or followed by a
// unit of its own (lanew=12ft, e=3100MPa).
void set_values(engine::Problem& p, const std::vector<std::string>& set, Units units) {
  for (const std::string& s : set) {
    // Only the first equals sign splits the text, and its absence is caught before substr uses the
    // position. Spaces around either half are trimmed, so "GROWTH = 3" reads like "GROWTH=3".
    const std::size_t eq = s.find('=');
    if (eq == std::string::npos) throw std::runtime_error("--set " + s + ": give NAME=VALUE");
    const std::string name = trim(s.substr(0, eq)), text = trim(s.substr(eq + 1));
    const std::optional<NamedTarget> t = target_of_name(name);
    if (!t) throw std::runtime_error("--set " + s + ": " + unknown_input_message(name));
    // A name may stand for a part of a traffic count instead of an input. Those are turned away
    // here, before t->input is used below.
    if (t->is_count()) throw std::runtime_error("--set " + s + ": " + no_count_message(t->count_key));
    const engine::NamedInput* n = t->input;
    // Only real and integer inputs can be set this way, since the text is next read as a number
    // with an optional unit.
    if (n->kind != engine::Kind::Real && n->kind != engine::Kind::Integer)
      throw std::runtime_error("--set " + s + ": " + std::string(n->name) + " is a text or code: edit it in the file");
    // typed_value reports a bad value through v.error, not an exception. What it returns is
    // customary whatever units were typed, and that is what p.set is given.
    const TypedValue v = typed_value(text, n->unit, units, n->meaning);
    if (!v.error.empty()) throw std::runtime_error("--set " + s + ": " + v.error);
    // The problem can still refuse a value that reads well; the message is passed on with the
    // --set text in front. Settings are applied in order, and a refusal may leave p partly
    // changed, which does no harm because both callers write only after set_values returns.
    try {
      p.set(n->name, v.customary);
    } catch (const engine::InputError& e) {
      throw std::runtime_error("--set " + s + ": " + e.what());
    }
  }
}

// --set on a TOML problem that is there already: its values changed where
// they stand, every other byte of the file kept.
Exit edit_existing(const NewOptions& o) {
  const Loaded l = load_problem(o.output);
  engine::Problem p = l.problem;
  // Loading can succeed for a problem that does not read, so the failure is asked for explicitly
  // before any value is set.
  if (!p.ok()) throw std::runtime_error(o.output + " does not read: " + p.read_failure()->message);
  // The file's own units apply here; --units counts only for a new template.
  set_values(p, o.set, l.units);
  // The text is read again because edited_toml changes values inside the original text, which the
  // parsed problem does not replace.
  const std::string before = read_file(o.output);
  const std::string text = edited_toml(before, p, l.count);
  write_result(InputFiles({}), o.output, text, "the problem");
  // Counts the settings given, not distinct inputs: naming the same input twice prints 2 values.
  std::printf("%s: %zu value%s set in place\n", visible(o.output).c_str(), o.set.size(), o.set.size() == 1 ? "" : "s");
  return Exit::Ok;
}

// An existing file without --force is edited when --set is given and refused otherwise. With
// --force, or when the file is not there, the template is built afresh and any --set values go
// into it.
Exit make_new(const NewOptions& o) {
  // The parser admits only names from template_shapes, so a missing text here is a mistake in the
  // program and throws logic_error, not a usage error.
  const auto fixed = template_text(o.shape);
  if (!fixed) throw std::logic_error("no template " + o.shape);
  if (o.output != "-" && fs::path(o.output).extension() != ".toml")
    throw std::runtime_error(o.output + ": a template is a .toml problem (FILE.toml)");
  std::error_code ec;
  // symlink_status does not follow a link, so even a link to nothing counts as existing and is not
  // replaced without --force. With ec passed, a lookup that fails counts as absent and does not
  // throw.
  const bool there = o.output != "-" && fs::exists(fs::symlink_status(o.output, ec));
  if (there && !o.force && !o.set.empty()) return edit_existing(o);
  if (there && !o.force)
    throw std::runtime_error(o.output + ": exists already (--force writes a new template over it; --set NAME=VALUE "
                             "changes its values in place)");
  const Units units = *units_named(o.units);
  // The built-in template is fixed-column text. It is read into a problem first, so --set acts on
  // parsed values, and is turned into TOML only at the end.
  engine::Problem p = engine::Problem::read(std::string(*fixed), o.shape + ".DAT");
  set_values(p, o.set, units);
  // The shape follows from the inputs, so a value can turn the template into another kind of
  // problem. Both pavement and overlay are compared with the untouched template, and a change is
  // refused before anything is written.
  if (p.shape().pavement != engine::Problem::read(std::string(*fixed)).shape().pavement ||
      p.shape().overlay != engine::Problem::read(std::string(*fixed)).shape().overlay)
    throw std::runtime_error("--set: the values make the template a " + p.shape().name() + " problem, not " + o.shape +
                             " (start from that shape's template)");
  const std::string text = std::string(template_header()) + with_measured_comments(toml_of(p, units));
  write_result(InputFiles({}), o.output, text, "the template");
  return Exit::Ok;
}

}  // namespace

void add_new(CLI::App& app, ExitStatus& status) {
  auto opts = std::make_shared<NewOptions>();
  auto* cmd = app.add_subcommand("new", "Write a commented template problem (.toml) of one shape that runs as it stands");
  // The same list feeds the check on SHAPE, so a shape added to the templates is accepted here
  // without another edit; the help texts list the names by hand.
  const std::vector<std::string> shapes = template_shapes();
  cmd->add_option("SHAPE", opts->shape, "flexible, rigid, flexible-overlay, rigid-overlay or analysis")
      ->required()
      ->check(CLI::IsMember(shapes));
  cmd->add_option("-o,--output", opts->output, "The template file (FILE.toml; - for standard output)")->required();
  cmd->add_flag("-f,--force", opts->force, "Write over an existing file");
  add_units_option(cmd, opts->units,
                   "The units of the template's values: customary (the default) or si");
  cmd->add_option("--set", opts->set,
                  "NAME=VALUE: a value of the template, in its --units (or of an existing FILE.toml, in its own "
                  "units; a unit may follow the value: lanew=12ft, e=3100MPa); NAME is the named input or its TOML "
                  "key (GROWTH or growth_rate; tolvan inputs lists them). Given an existing FILE.toml without "
                  "--force, the values are changed in that file where they stand and nothing else of it changes")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->footer(
      "flexible: three designed layers; rigid: a slab on a subbase; flexible-overlay: a flexible pavement with "
      "flexible overlays; rigid-overlay: a rigid pavement with a bonded rigid overlay; analysis: the life-cycle "
      "cost alone.\n" +
      exit_statuses({{Exit::Ok, "written"},
                     {Exit::Failure, "a usage or file error"}}));
  on_run(cmd, status, [opts] { return make_new(*opts); });
}

}  // namespace tolvan::app
