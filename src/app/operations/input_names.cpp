#include "app/operations/input_names.h"

#include <algorithm>

#include <toml++/toml.h>

#include "app/core/toml_bounds.h"
#include "app/operations/toml_problem.h"
#include "app/core/traffic_counts.h"

namespace tolvan::app {

namespace {

// The key as a name without its table: "moduli[3]".
std::string bare_name_of(const KeyOfInput& k) {
  if (k.index > 0) return k.key + "[" + std::to_string(k.index) + "]";
  return k.key;
}

}  // namespace

std::string unknown_key_message(const std::string& table, const std::string& key) {
  const std::string own = table.rfind("layer", 0) == 0 ? "layer" : table;
  std::vector<std::string> elsewhere, here;
  for (const TomlKey& k : toml_keys()) {
    if (k.key == key && k.table != own &&
        std::find(elsewhere.begin(), elsewhere.end(), k.table) == elsewhere.end())
      elsewhere.push_back(k.table);
    if (k.table == own && std::find(here.begin(), here.end(), k.key) == here.end()) here.push_back(k.key);
  }
  if (own == "traffic")
    for (const char* k : kCountKeys) {
      if (key == k) return "is part of a traffic count, which starts with aadt (given in place of esal0)";
      here.emplace_back(k);
    }
  const auto table_text = [](const std::string& t) { return t == "layer" ? std::string("[[layer]]") : "[" + t + "]"; };
  if (!elsewhere.empty()) {
    std::string m = "belongs to the table " + table_text(elsewhere[0]);
    for (std::size_t i = 1; i < elsewhere.size(); ++i) m += " or " + table_text(elsewhere[i]);
    return m + ", not [" + table + "]";
  }
  return "unknown key" + did_you_mean(key, here) + " (tolvan inputs lists every key)";
}

std::string unknown_table_message(const std::string& name) {
  const std::vector<std::string> tables = {"problem", "roadway", "roadbed", "design", "traffic",
                                           "layer",   "rigid",   "overlay", "costs"};
  std::string m = "unknown key";
  const std::string near = did_you_mean(name, tables);
  if (!near.empty()) return m + near;
  // A key at the top level that belongs inside a table.
  for (const TomlKey& k : toml_keys())
    if (k.key == name)
      return "belongs inside the table " + (k.table == "layer" ? std::string("[[layer]]") : "[" + k.table + "]");
  return m + " (the tables are [problem], [roadway], [roadbed], [design], [traffic], [[layer]], [rigid], [overlay] and "
             "[costs])";
}

std::optional<TomlPlace> place_in_toml(const std::string& text, std::string_view input) {
  if (toml_beyond_bounds(text)) return std::nullopt;
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const auto line = [](const toml::node& n) { return static_cast<int>(n.source().begin.line); };
  if (input == "ESAL0")
    if (const toml::node* a = doc.at_path("traffic.aadt").node())
      return TomlPlace{line(*a), "[traffic] aadt (ESAL0 from the traffic count)"};
  if (const engine::NamedInput* named = engine::find_input(input); named && !named->key.empty()) {
    const KeyOfInput k = toml_key_of(*named);
    if (k.table == "layer") {
      const toml::array* layers = doc["layer"].as_array();
      if (!layers || static_cast<std::size_t>(k.index) > layers->size()) return std::nullopt;
      const toml::table* t = layers->get(static_cast<std::size_t>(k.index - 1))->as_table();
      const toml::node* n = t ? t->get(k.key) : nullptr;
      if (!n) return std::nullopt;
      return TomlPlace{line(*n), "[layer " + std::to_string(k.index) + "] " + k.key};
    }
    // Without its key, CODE(1) and CODE(2) may stand for the word of pavement.
    if (const toml::node* n = doc.at_path(k.table + "." + k.key).node()) {
      if (k.index > 0) {
        const toml::array* a = n->as_array();
        if (!a || static_cast<std::size_t>(k.index) > a->size())
          return TomlPlace{line(*n), "[" + k.table + "] " + k.key};
        n = a->get(static_cast<std::size_t>(k.index - 1));
      }
      return TomlPlace{line(*n), "[" + k.table + "] " + bare_name_of(k)};
    }
  }
  if (input == "CODE(1)" || input == "CODE(2)")
    if (const toml::node* n = doc.at_path("problem.pavement").node()) return TomlPlace{line(*n), "[problem] pavement"};
  return std::nullopt;
}

}  // namespace tolvan::app
