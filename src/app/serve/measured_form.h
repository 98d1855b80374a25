#pragma once
// The form's measured inputs: the class of road and its setting, a layer's
// (or a rigid pavement's) quality of drainage and time near saturation,
// the roadbed's CBR. They are no columns of the problem but keys of its
// TOML text, which the readable format works the columns out from; so the
// form's change of one is an edit of the text where it stands (the key's
// value replaced, a key added at the end of its table, a key taken out
// with its line), and the problem is read again from the text.
#include <nlohmann/json.hpp>
#include <string>

#include "app/core/si_units.h"
#include "tolvan/engine.h"

namespace tolvan::app::serve {

// The TOML text `text` (a problem as `problem` reads) with one measured
// change of /api/edit's "measured" made, in the text's units:
//   {"key": "functional_class", "value": "collector"} (null: taken out),
//   {"key": "setting", "value": "urban"} (null: taken out),
//   {"key": "drainage", "input": "DCOEF(2)" | "CD" | "CDOV",
//    "quality": "good" (null: taken out), "saturated_percent": 3 (optional)},
//   {"key": "cbr", "value": 5 or [5, 6] (null: taken out)}.
// A drainage with its percent works the coefficient out (the coefficient's
// key goes); with the quality alone the coefficient stays as given and is
// held against the quality's range. CBR works the moduli out (the moduli's
// key goes). A measured form taken out leaves the value it gave as a plain
// value of its own key. Throws std::runtime_error saying what is wrong;
// the caller reads the text again, which says what does not read.
std::string with_measured_change(const std::string& text, const nlohmann::json& change,
                                 const engine::Problem& problem);

// What the form shows of a problem's measured inputs, for /api/edit's answer
// ("measured"): the class of road and its ranges, each drainage coefficient
// of the problem with its quality and percent, the CBR, and for each input
// worked out from a measured form what it comes from ("derived": input name
// -> a sentence). `toml` is the problem's text (null: the problem has none,
// and nothing is derived).
nlohmann::json measured_json(const engine::Problem& problem, const std::string* toml, Units units);

}  // namespace tolvan::app::serve
