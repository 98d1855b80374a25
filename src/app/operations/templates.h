#pragma once
// The template problems of `tolvan new`: one problem of each shape, the
// example problems compiled in from examples/ by the build.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/engine.h"

namespace tolvan::app {

// "flexible", "rigid", "flexible-overlay", "rigid-overlay", "analysis".
std::vector<std::string> template_shapes();
// The template of the shape in fixed columns, or nullopt for no such shape.
std::optional<std::string_view> template_text(std::string_view shape);
// The comment that heads a template.
std::string_view template_header();
// The template as `tolvan new` writes it: a commented .toml problem.
std::string template_toml(std::string_view shape);
// The problem that the .toml template reads as, named SHAPE.toml. Throws
// std::runtime_error naming the shapes for no such shape.
engine::Problem template_problem(std::string_view shape);

}  // namespace tolvan::app
