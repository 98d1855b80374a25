#pragma once
// Saving a TOML problem the engineer wrote: the document is edited where it
// stands, so that only the values that changed change. Its units, its
// traffic count, its comments, the order of its keys and its blank lines
// stay as they were; a key the problem now needs and the text does not give
// is added at the end of its table (a table it lacks at the end of the
// text), and a key the problem no longer has is taken out with its line.
#include <optional>
#include <string>

#include "app/core/traffic_counts.h"
#include "tolvan/engine.h"

namespace tolvan::app {

// The text of the TOML problem `text` edited to hold `after`: each value
// that reads to another stored value than `after` holds is replaced by
// `after`'s value in the document's own units, written as `toml_of` writes
// it; every other byte stays. Where the text works ESAL0 out from a traffic
// count, `count` is the count `after` follows: its parts that differ are
// edited, and ESAL0 is left to follow them; without a count given, an ESAL0
// that changed replaces the count (its lines kept as comments). Where the
// text gives axle traffic, ESAL0 settles on it as the text is read: the
// groups stay and ESAL0 is not written. Throws
// std::runtime_error when the text does not read as a problem.
std::string edited_toml(const std::string& text, const engine::Problem& after,
                        const std::optional<TrafficCount>& count = std::nullopt);

}  // namespace tolvan::app
