#pragma once
// The key table of the readable problem format, shared by its reader and
// its writer: every key of every table, taken from the named inputs, the
// code keys, and the numbers as the format writes them.
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/engine.h"

namespace tolvan::app::toml_format {

using engine::Kind;
using engine::NamedInput;
using engine::Shape;

// A key of the format: its table, its name and the input (an array of
// inputs NAME(1) .. NAME(count) when count > 1).
struct Entry {
  std::string table;
  std::string key;
  std::string input;
  int count;
};

inline constexpr const char* kTables[] = {"problem", "roadway", "roadbed", "design", "traffic",
                                   "layer",   "rigid",   "overlay", "costs"};
inline constexpr int kLayers = 5;

// Every key of every table, taken from the named inputs and written table
// by table in the inputs' order; the keys of each [[layer]] entry (the
// inputs NAME(k) of layer k) apart. The code keys (pavement, growth, kind,
// remaining_life) are handled on their own.
struct Keys {
  std::vector<Entry> entries;
  std::vector<Entry> layer;
};

const Keys& keys();

// The code keys and their tables.
struct CodeKey {
  const char* table;
  const char* key;
};
inline constexpr CodeKey kCodeKeys[] = {{"problem", "pavement"},   {"problem", "analysis_code"}, {"problem", "pavement_code"},
                                 {"traffic", "growth"},     {"overlay", "kind"},          {"overlay", "remaining_life"}};

// The words a code key takes, each with the character it writes, from the
// input schema: the ordinary character's word first ("compound" for ' '),
// then the letter's ("simple" for 'S'); a character with no word is left out.
struct CodeWord {
  std::string_view word;
  char letter;
};
std::vector<CodeWord> code_words(const NamedInput& n);
// The word of a code character, or "" when it has none (a character other
// than the two, kept as it stands).
std::string_view word_of(const NamedInput& n, char c);

// "NAME(k)".
std::string indexed(const std::string& name, int k);
// The named input of a name the key table holds; a logic error otherwise.
const NamedInput& input_named(const std::string& name);
// Whether the input, the entry or the table belongs to a problem of the shape.
bool part_of(const NamedInput& n, const Shape& s);
bool entry_in(const Entry& e, const Shape& s);
bool table_in(std::string_view t, const Shape& s);

// A 32-bit real in the fewest digits that read back to it (number_cell),
// always as a TOML float ("12.0").
std::string toml_real(double v);
// A value worked out (converted, multiplied), for a message: seven
// significant digits.
std::string rough(double v);

}  // namespace tolvan::app::toml_format
