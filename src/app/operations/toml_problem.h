#pragma once
// The readable problem format: a .toml file with one table per part of the
// problem, keys named after the inputs, codes as words where that reads
// better. Converting a fixed-column file to TOML and back gives a file that
// TOLVAN1A runs to the same output files.
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/si_units.h"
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
