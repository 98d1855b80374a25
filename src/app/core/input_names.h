#pragma once
// Every name an input answers to, in every door (the commands' options,
// the server's requests, Python): the named input of the engine (GROWTH,
// RMOD(3), THSPEC(1)), its key in the readable format (growth_rate,
// moduli[3], layer[1].thspec), that key with its table (traffic.growth_rate,
// roadbed.moduli[3]) and, for ESAL0 worked out from a traffic count, the
// parts of the count (aadt, truck_percent, truck_factor, days_per_year).
// Any case; "moduli(3)" and "layer2.thspec" read too. An unknown name is
// answered with the closest known ones.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/traffic_counts.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// Where the readable format keeps an input: its table ("layer" for a
// [[layer]] entry), its key and, for one of a list or of a layer, its place
// from 1 (0 otherwise).
struct KeyOfInput {
  std::string table;
  std::string key;
  int index = 0;
};
KeyOfInput toml_key_of(const engine::NamedInput& input);

// The key of the input in the readable format, as a name: "growth_rate",
// "moduli[3]", "layer[2].thspec", "analysis_code"; "" when it has none.
std::string toml_name_of(const engine::NamedInput& input);

// Every name of the input, each once (case aside), the named input first:
// {"GROWTH", "growth_rate", "traffic.growth_rate"}, {"THSPEC(2)",
// "layer[2].thspec"}.
std::vector<std::string> names_of(const engine::NamedInput& input);

// The input of a name: any of names_of's (any case; "moduli(3)",
// "layer2.thspec" and "design.reliab" read too); nullptr when it is none.
const engine::NamedInput* input_of_name(std::string_view name);

// What a name stands for: an input, or a part of the traffic count that
// ESAL0 is worked out from ("aadt" or "traffic.aadt": `input` is ESAL0,
// `count_key` the part).
struct NamedTarget {
  const engine::NamedInput* input = nullptr;
  std::string_view count_key;  // "aadt", ...; empty for an input itself
  bool is_count() const { return !count_key.empty(); }
};
std::optional<NamedTarget> target_of_name(std::string_view name);

// "there is no input named relib (did you mean `reliab`?) (tolvan inputs
// lists them)".
std::string unknown_input_message(std::string_view name);
// The target of a name; engine::InputError with unknown_input_message when
// it is none.
NamedTarget target_named(std::string_view name);

// Why a part of a traffic count cannot be read or set in a problem that
// gives ESAL0 itself.
std::string no_count_message(std::string_view count_key);

// The value of an input by any of its names: a part of the traffic count
// from `count`. Throws engine::InputError for an unknown name, a count part
// without a count, and an input not part of the problem.
double value_by_name(const engine::Problem& p, const std::optional<TrafficCount>& count, std::string_view name);

// A change by any name, as engine::Problem::set_all takes it (the named
// input's own name). A part of the traffic count changes `count` (a copy
// the caller keeps once the change is made) and gives ESAL0 worked out from
// it. Throws engine::InputError for an unknown name, a count part without a
// count or a count that is out of range.
engine::Problem::Change change_by_name(std::optional<TrafficCount>& count, std::string_view name, double value);
engine::Problem::Change text_change_by_name(std::string_view name, std::string text);

// The fewest edits (characters put in, taken out or changed) that make one
// text the other.
std::size_t edit_distance(std::string_view a, std::string_view b);

// The known names closest to `name` (fewest edits, any case), at most
// `most`, none when nothing is near.
std::vector<std::string> closest_names(std::string_view name, std::span<const std::string> known, std::size_t most = 3);
// " (did you mean `reliab`?)", " (did you mean `reliab` or `RELIAB`?)", or "".
std::string did_you_mean(std::string_view name, std::span<const std::string> known);
// Every name an input answers to: the TOML keys, the named inputs and the
// parts of a traffic count.
std::vector<std::string> known_input_names();

// The meanings of a code input's letters, "" for an input that is no code:
// "\"A\": analysis only; anything else: a design".
std::string code_letters(const engine::NamedInput& input);

// The shapes an input belongs to: "analysis, flexible, rigid".
std::string shapes_of(const engine::NamedInput& input);

// Every shape a problem can have, in the order `tolvan inputs` and the
// server list them.
std::vector<engine::Shape> all_shapes();

// The shape of a name: those of `tolvan new` (flexible, rigid,
// flexible-overlay, rigid-overlay, analysis) or of Shape::name
// ("rigid+flexible-overlay"); nullopt for any other.
std::optional<engine::Shape> shape_named(std::string_view name);

}  // namespace tolvan::app
