/*
 * Serves the example problems compiled in through templates.inc, looked up by exact shape name in
 * a fixed array. template_toml lets the engine read a shape's fixed columns and has toml_of write
 * them under the common heading. template_problem then parses that same text, so its result has
 * been through the writer and the reader like a file from disk.
 */
#include "app/operations/templates.h"

#include <stdexcept>

#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace {

struct Template {
  std::string_view shape;
  std::string_view fixed;  // the problem in fixed columns
};

constexpr Template kTemplates[] = {
#include "app/templates.inc"
};

const char* const kHeader =
    "# A template problem: it runs as it stands (tolvan run FILE.toml). Change the values to yours;\n"
    "# `tolvan convert FILE.toml` writes the input data file that TOLVAN1A reads.\n";

}  // namespace

std::string_view template_header() { return kHeader; }

std::vector<std::string> template_shapes() {
  std::vector<std::string> s;
  for (const Template& t : kTemplates) s.emplace_back(t.shape);
  return s;
}

std::optional<std::string_view> template_text(std::string_view shape) {
  for (const Template& t : kTemplates)
    if (t.shape == shape) return t.fixed;
  return std::nullopt;
}

std::string template_toml(std::string_view shape) {
  const auto fixed = template_text(shape);
  if (!fixed) throw std::logic_error("no template " + std::string(shape));
  return kHeader + toml_of(engine::Problem::read(std::string(*fixed), std::string(shape) + ".DAT"));
}

engine::Problem template_problem(std::string_view shape) {
  // Checked before template_toml is called, which throws a logic_error for an unknown shape; here
  // the caller gets a runtime_error listing the shapes.
  if (!template_text(shape)) {
    std::string names;
    for (const auto& s : template_shapes()) names += (names.empty() ? "" : ", ") + s;
    throw std::runtime_error("no template of the shape \"" + std::string(shape) + "\" (the shapes: " + names + ")");
  }
  return problem_from_toml_text(template_toml(shape), std::string(shape) + ".toml");
}

}  // namespace tolvan::app
