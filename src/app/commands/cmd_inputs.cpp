// tolvan inputs: every input of the input data file with its names (the
// named input and its key in the readable format), its unit in customary
// and SI terms, meaning, record and columns, the shapes it belongs to, a
// typical range and, for codes, what each letter means; --json the one
// description of core/input_description.h.
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

#include "app/commands/commands.h"
#include "app/files/inputs.h"
#include "app/files/output.h"
#include "app/core/input_description.h"
#include "app/core/input_names.h"
#include "app/core/json_text.h"
#include "app/core/number.h"
#include "app/operations/measured.h"
#include "app/core/si_units.h"

namespace tolvan::app {

namespace {

// The parser fills these fields through the references bound in add_inputs, and list_inputs reads
// them when the command runs. An empty shape means no filter: every named input is listed, with
// its section in place of a record number.
struct InputsOptions {
  std::string shape;
  bool json = false;
};

// The record number is worked out for one shape, so without a shape the text falls back on the
// section's name. In a filtered list, list_inputs has already dropped inputs whose record_of is 0,
// so "record 0" never appears.
std::string record_text(const engine::NamedInput& n, const std::optional<engine::Shape>& shape) {
  if (shape) return "record " + std::to_string(engine::record_of(n, *shape));
  return section_of(n);
}

// The end column is inclusive, hence the minus 1: first column 11 and width 5 give "11-15", while
// width 1 gives just "11".
std::string columns_text(const engine::NamedInput& n) {
  return n.width == 1 ? std::to_string(n.first_column)
                      : std::to_string(n.first_column) + "-" + std::to_string(n.first_column + n.width - 1);
}

// Two zeros stand for no typical range. A range with one end at zero, such as 0 to 50, still
// counts as one.
bool has_range(const engine::NamedInput& n) { return n.typical_low != 0 || n.typical_high != 0; }

// Builds one entry: a line of names and units, a line with the meaning, a line of facts and, for a
// code, its letters. Parts an input lacks are left out, so an entry has no empty brackets or
// dangling labels.
std::string text_of(const engine::NamedInput& n, const std::optional<engine::Shape>& shape) {
  std::string s(n.name);
  const std::string key = toml_name_of(n);
  if (!key.empty()) s += "  (TOML: " + key + ")";
  if (!n.unit.empty()) {
    s += "  " + std::string(n.unit);
    // The SI unit is added only where it differs from the customary one, so a unit shared by both
    // systems is printed once.
    if (unit_in(n.unit, Units::SI) != n.unit) s += ", SI " + std::string(unit_in(n.unit, Units::SI));
  }
  s += "\n  " + std::string(n.meaning) + "\n  " + kind_name(n.kind) + "; " + record_text(n, shape) + (n.width == 1 ? ", column " : ", columns ") +
       columns_text(n) + "; " + shapes_of(n);
  if (has_range(n)) s += "; typical " + number_text(n.typical_low) + " to " + number_text(n.typical_high);
  if (n.kind == engine::Kind::Code) {
    s += "\n  " + code_letters(n);
    const engine::CodeLetter& c = n.code;
    std::string words;
    // Either word may be empty and is then skipped. The comma depends on what words already holds,
    // so a code with only an otherwise_word starts without one.
    for (const auto& [word, letter] : {std::pair{c.word, c.letter}, std::pair{c.otherwise_word, c.otherwise_letter}})
      if (!word.empty()) words += (words.empty() ? "" : ", ") + ("\"" + std::string(word) + "\" (\"" + letter + "\")");
    if (!words.empty()) s += "\n  in the readable format: " + words;
  }
  return s + "\n";
}

// The shape is resolved before any text is built, so an unknown name throws with nothing written.
Exit list_inputs(const InputsOptions& o) {
  std::optional<engine::Shape> shape;
  if (!o.shape.empty()) {
    shape = shape_named(o.shape);
    if (!shape)
      throw std::runtime_error("--shape " + o.shape +
                               ": not a shape (flexible, rigid, flexible-overlay, rigid-overlay, analysis, or a name "
                               "such as rigid+flexible-overlay)");
  }
  std::string text;
  if (o.json) {
    text = json_text(input_descriptions(shape), 2) + "\n";
  } else {
    // record_of gives 0 for an input the shape does not use, and that is the whole filter here;
    // the JSON branch hands the shape to input_descriptions instead.
    for (const engine::NamedInput& n : engine::named_inputs())
      if (!shape || engine::record_of(n, *shape) != 0) text += text_of(n, shape);
  }
  // The tables the readable format's measured forms and class of road read.
  if (!o.json) text += "\n" + guide_tables();
  write_result(InputFiles({}), "-", text, "the list of inputs");
  return Exit::Ok;
}

}  // namespace

// The options live in a shared_ptr because CLI11 keeps references to the fields until it parses,
// after this function has returned; the callback's copy of the pointer keeps them alive until the
// command has run.
void add_inputs(CLI::App& app, ExitStatus& status) {
  auto opts = std::make_shared<InputsOptions>();
  auto* cmd = app.add_subcommand("inputs", "List every input: both its names, units, meaning, record and columns");
  cmd->add_option("--shape", opts->shape,
                  "Only the inputs of one shape (flexible, rigid, flexible-overlay, rigid-overlay, analysis, or "
                  "e.g. rigid+flexible-overlay), with their record numbers");
  cmd->add_flag("--json", opts->json, "A JSON array, one object an input");
  cmd->footer(
      "Every command that takes an input's name (--vary, --dist, new --set), the server and Python take every "
      "name an input has, in either case: the named input (GROWTH, RMOD(3), THSPEC(1)), its TOML key "
      "(growth_rate, moduli[3], layer[1].thspec), the key with its table (traffic.growth_rate) and, of a TOML "
      "problem that gives a traffic count, its parts (aadt, truck_percent, truck_factor, days_per_year).\n"
      "--json writes the description of each input that the server's /api/inputs and Python's named_inputs() "
      "give too.\n"
      "After the list: the design guide's tables behind the TOML problem's design.functional_class and setting, "
      "layer.drainage (in place of dcoef; rigid.drainage and overlay.drainage for cd and cdov) and roadbed.cbr (in "
      "place of moduli).\n"
      "The list goes to standard output.\n" +
      exit_statuses({{Exit::Ok, "listed"}, {Exit::Failure, "a usage error (or standard output that cannot be written)"}}));
  on_run(cmd, status, [opts] { return list_inputs(*opts); });
}

}  // namespace tolvan::app
