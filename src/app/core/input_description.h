#pragma once
// One description of an input, from its row of the input schema: the object
// `tolvan inputs --json`, the server's GET /api/inputs and Python's
// named_inputs() all give, key for key.
//
//   name         "GROWTH", the named input
//   names        every name it answers to: ["GROWTH", "growth_rate", "traffic.growth_rate"]
//   toml_key     its key in the readable format, as a name ("growth_rate"; "" for none)
//   kind         "real", "integer", "code" or "text"
//   section      its record in the file ("traffic record 10")
//   group        the heading the server's form shows it under ("traffic")
//   record       with a shape only: its record number in a problem of that shape
//   columns      [first, last]; width, decimals (the d of an Fw.d field)
//   unit         customary ("psi"; "" for none); si_unit ("MPa"), si_factor (SI = customary x factor)
//   meaning      one line
//   typical      a typical range [low, high] in the customary unit, typical_si in SI; null for none
//   shapes       the names of the shapes it is part of ("flexible", "rigid+flexible-overlay", ...)
//   applies      the same in words ("flexible, rigid (with an overlay)")
//   codes        for a code: [{"letter", "word", "meaning", "otherwise"}], the letter that means
//                something and the character the readable format writes for anything else
//                (otherwise: true); null for an input that is no code
//   code_meanings for a code: "\"S\": simple growth; anything else: compound growth"; null otherwise
//   count        for ESAL0: the parts of a traffic count it may be worked out from, each
//                {"name", "unit", "meaning"}; null otherwise
#include <optional>

#include <nlohmann/json.hpp>

#include "tolvan/engine.h"

namespace tolvan::app {

nlohmann::json input_description(const engine::NamedInput& input, const std::optional<engine::Shape>& shape = {});
// Every input (of the shape, when one is given), in the order of the records.
nlohmann::json input_descriptions(const std::optional<engine::Shape>& shape = {});

// The heading of an input's record on the server's form ("layer 2").
std::string group_of(const engine::NamedInput& input);
// An input's record in the file, as `tolvan inputs` names it ("traffic
// record 10", "layer records 11-15 (layer 2)").
std::string section_of(const engine::NamedInput& input);
// "real", "integer", "code" or "text".
const char* kind_name(engine::Kind kind);

}  // namespace tolvan::app
