#pragma once
// One name for every input: the named input of the engine (GROWTH, RMOD(3),
// THSPEC(1)) and its key in the readable format (growth_rate, moduli[3],
// layer[1].thspec) are aliases wherever a command takes an input's name;
// an unknown name is answered with the closest known ones.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tolvan/engine.h"

namespace tolvan::app {

// The key of the input in the readable format, as a name: "growth_rate",
// "moduli[3]", "layer[2].thspec", "analysis_code"; "" when it has none.
std::string toml_name_of(const engine::NamedInput& input);

// The input of a name: the named input (any case) or its TOML key (any
// case; "moduli(3)", "moduli[3]", "layer[2].thspec", "layer2.thspec" and
// "design.reliab" all read); nullptr when it is neither.
const engine::NamedInput* input_of_name(std::string_view name);

// The known names closest to `name` (fewest edits, any case), at most
// `most`, none when nothing is near.
std::vector<std::string> closest_names(std::string_view name, std::span<const std::string> known, std::size_t most = 3);
// " (did you mean `reliab`?)", " (did you mean `reliab` or `RELIAB`?)", or "".
std::string did_you_mean(std::string_view name, std::span<const std::string> known);
// Every name an input answers to: the named inputs and their TOML keys.
std::vector<std::string> known_input_names();

// The meanings of a code input's letters, "" for an input that is no code:
// "\"A\": analysis only; anything else: a design".
std::string code_letters(const engine::NamedInput& input);

// The shapes an input belongs to: "analysis, flexible, rigid".
std::string shapes_of(const engine::NamedInput& input);

// The shape of a name: those of `tolvan new` (flexible, rigid,
// flexible-overlay, rigid-overlay, analysis) or of Shape::name
// ("rigid+flexible-overlay"); nullopt for any other.
std::optional<engine::Shape> shape_named(std::string_view name);

// The keys of a TOML table closest to a key typed in it, at most three: by
// their names ("relib" -> reliab) and by the words of their inputs' meanings
// ("reliability", "reliabilty" -> reliab, the desired level of reliability;
// "lane_width" -> lanew). `table` as messages write it ("design", "layer 2").
std::vector<std::string> closest_keys(const std::string& table, const std::string& key);

// What is wrong with a key of a TOML problem that no table of it reads:
// "belongs to the table [design], not [traffic]", or "unknown key (did you
// mean `reliab`?) ...". `table` as messages write it ("design", "layer 2").
std::string unknown_key_message(const std::string& table, const std::string& key);
// The same for a key at the top level, outside every table.
std::string unknown_table_message(const std::string& name);

// Where a TOML problem's text gives a named input: its line and "[design]
// reliab", "[layer 2] thspec", "[roadbed] moduli[3]" ("[traffic] aadt" for
// an ESAL0 worked out from a count); nullopt when the text does not give it.
struct TomlPlace {
  int line = 0;
  std::string where;
};
std::optional<TomlPlace> place_in_toml(const std::string& text, std::string_view input);

}  // namespace tolvan::app
