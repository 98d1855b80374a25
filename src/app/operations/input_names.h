#pragma once
// The names of inputs in a TOML problem: what is wrong with a key no table
// reads, and where the text gives an input. The names every door takes are
// those of app/core/input_names.h.
#include <optional>
#include <string>
#include <string_view>

#include "app/core/input_names.h"
#include "tolvan/engine.h"

namespace tolvan::app {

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
