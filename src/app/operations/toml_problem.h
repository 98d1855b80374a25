#pragma once
// The readable problem format: a .toml file with one table per part of the
// problem, keys named after the inputs, codes as words where that reads
// better. Converting a fixed-column file to TOML and back gives a file that
// TOLVAN1A runs to the same output files.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/si_units.h"
#include "app/operations/axle_traffic.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// A number as a TOML problem gives it and the input it goes to: its value
// in the columns' customary units (a value given in SI converted, before
// the columns round it) and as written, with its unit ("724 MPa").
struct TypedNumber {
  std::string input;  // "RMOD(1)"
  double customary = 0;
  std::string written;
};

// The problem a .toml file describes, as an input data file in the
// fixed-column format. Throws std::runtime_error naming the file, the line
// and the key of what is wrong.
engine::Problem problem_from_toml(const std::filesystem::path& path);
// The same for the text of a .toml file; `file` names it in the messages.
// With `typed`, every real the text gives is added to it as typed (values
// worked out, such as an ESAL0 from a traffic count, are not).
engine::Problem problem_from_toml_text(const std::string& text, const std::string& file,
                                       std::vector<TypedNumber>* typed = nullptr);

// The bytes of a file a problem names beside itself (`axles = "axles.csv"`);
// throws std::runtime_error naming it when it cannot be read.
using ReadBeside = std::function<std::string(const std::string& name)>;
// The files beside a problem file, in its folder.
ReadBeside beside_file(const std::filesystem::path& problem);

// A TOML problem with its axle traffic, when [traffic] gives axle groups
// (or vehicle classes) in place of esal0: its ESAL0 settled with the design
// (axle_traffic.h). Without `beside` a CSV file of groups is refused.
struct TomlProblem {
  engine::Problem problem;
  std::optional<AxleLoads> axles;
};
TomlProblem read_toml_problem(const std::string& text, const std::string& file, const ReadBeside& beside = {},
                              std::vector<TypedNumber>* typed = nullptr);

// The TOML text of a problem, each key with its unit and meaning in a
// comment; in SI units (`units = "SI"`) each value converted from the
// customary units of its columns.
std::string toml_of(const engine::Problem& problem, Units units = Units::Customary);

// A key of the readable format: its table ("layer" for a [[layer]] entry),
// the key and the named input it holds ("" for a word of the format alone);
// `index` is k of the input's NAME(k) for an array or a layer, else 0.
struct TomlKey {
  std::string table;
  std::string key;
  std::string input;
  int index = 0;
};
// Every key of every table, the code keys included.
std::vector<TomlKey> toml_keys();

}  // namespace tolvan::app
