/*
 * Explains keys that a TOML problem does not read and finds where its text gives an input.
 * unknown_key_message first checks whether the key is known to another table or to the traffic
 * count and axle groups, and only then asks closest_keys for near spellings. closest_keys measures
 * edit distance against the key names and against names built from the meanings of their inputs.
 * place_in_toml parses the text again by itself and turns an input's name into a line number and a
 * label, so it needs no state from an earlier read.
 */
#include "app/operations/input_names.h"

#include <algorithm>

#include <toml++/toml.h>

#include "app/core/input_names.h"
#include "app/core/number.h"

#include "app/core/toml_bounds.h"
#include "app/operations/axle_loads.h"
#include "app/operations/toml_problem.h"
#include "app/core/traffic_counts.h"

namespace tolvan::app {

namespace {

// The key as a name without its table: "moduli[3]".
std::string bare_name_of(const KeyOfInput& k) {
  // An index counts from 1, and 0 marks a key that holds a single value, so "[0]" is never
  // written.
  if (k.index > 0) return k.key + "[" + std::to_string(k.index) + "]";
  return k.key;
}

}  // namespace

namespace {

// A key as typed, for comparison: lower case, its words joined by "_".
std::string key_words(std::string_view key) {
  // Case and separators then cost no edits: "Lane-Width" and "lane width" both compare as
  // "lane_width".
  std::string k = lowered(key);
  for (char& c : k)
    if (c == '-' || c == ' ' || c == '.') c = '_';
  return k;
}

// The names a meaning gives its key: each word of it that says something,
// each two of them in their order, and all of them, joined by "_" ("desired
// level of reliability": reliability, desired_level, desired_reliability,
// level_reliability, desired_level_reliability, ...; "minimum flexible
// overlay thickness": minimum_thickness among them). What stands in
// parentheses ("(0: designed)") is left out.
std::vector<std::string> meaning_names(std::string_view meaning) {
  // These words carry no meaning of their own and would otherwise fill the pairs with names such
  // as "of_reliability".
  static constexpr std::string_view kSmall[] = {"a",  "an",  "the", "of",   "in",  "on",  "one", "to",  "for",
                                                "and", "or", "by",  "its",  "is",  "no",  "not", "each", "such"};
  std::vector<std::string> words;
  std::string w;
  int depth = 0;
  // Closes the word gathered so far. It also runs on every separator, so an empty word is common
  // and simply dropped, as are small words and bare numbers.
  const auto end_word = [&] {
    const bool small = std::find(std::begin(kSmall), std::end(kSmall), w) != std::end(kSmall);
    const bool digits = !w.empty() && std::all_of(w.begin(), w.end(), [](char c) { return std::isdigit(c) != 0; });
    if (!w.empty() && !small && !digits) words.push_back(w);
    w.clear();
  };
  for (char c : meaning) {
    if (c == '(') ++depth;
    // The floor of 0 keeps a stray ")" from making the depth negative, which would hide the rest
    // of the meaning.
    if (c == ')') depth = std::max(0, depth - 1);
    if (depth == 0 && std::isalnum(static_cast<unsigned char>(c))) {
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      end_word();
    }
  }
  // The last word has no separator after it, so it is closed here.
  end_word();
  std::vector<std::string> names;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // A word under four letters matches too many typed keys to stand alone, but it still takes
    // part in the pairs below.
    if (words[i].size() >= 4) names.push_back(words[i]);
    for (std::size_t j = i + 1; j < words.size(); ++j) names.push_back(words[i] + "_" + words[j]);
  }
  // With two words the pair already is the whole name.
  if (words.size() > 2) {
    std::string all;
    for (const std::string& x : words) all += (all.empty() ? "" : "_") + x;
    names.push_back(all);
  }
  return names;
}

}  // namespace

std::vector<std::string> closest_keys(const std::string& table, const std::string& key) {
  // Messages write "layer 2" while the key list has one table "layer" for all of them, so the
  // number is dropped before comparing.
  const std::string own = table.rfind("layer", 0) == 0 ? "layer" : table;
  const std::string typed = key_words(key);
  // Near enough: about one edit in three characters, at least two.
  const std::size_t limit = std::max<std::size_t>(2, typed.size() / 3);
  struct Near {
    std::size_t edits;
    std::string key;
  };
  std::vector<Near> near;
  const auto consider = [&](const std::string& k, std::string_view meaning) {
    std::size_t d = edit_distance(typed, key_words(k));
    // A distance as long as the longer name means nothing was shared. Without this, "ab" would
    // count as near "xy", since 2 edits are within the floor of 2. The key can still qualify by
    // its meaning below.
    if (d >= std::max(typed.size(), k.size())) d = limit + 1;
    for (const std::string& m : meaning_names(meaning)) d = std::min(d, edit_distance(typed, m));
    if (d > limit) return;
    // A key can come up more than once, so it is kept a single time with its smallest distance.
    const auto at = std::find_if(near.begin(), near.end(), [&](const Near& x) { return x.key == k; });
    if (at == near.end()) near.push_back({d, k});
    else at->edits = std::min(at->edits, d);
  };
  for (const TomlKey& k : toml_keys()) {
    if (k.table != own) continue;
    // A key without an input, or with one the engine does not find, is compared by its name alone.
    const engine::NamedInput* n = k.input.empty() ? nullptr : engine::find_input(k.input);
    consider(k.key, n ? n->meaning : std::string_view());
  }
  // The count and axle keys come from lists of their own and have no meaning to compare with, so
  // only their spelling counts.
  if (own == "traffic") {
    for (const char* k : kCountKeys) consider(k, "");
    for (const char* k : kAxleKeys) consider(k, "");
  }
  // Stable, so that keys equally near keep the order in which they were considered.
  std::stable_sort(near.begin(), near.end(), [](const Near& a, const Near& b) { return a.edits < b.edits; });
  // The closest, and those no more than one edit further.
  std::vector<std::string> out;
  // With distances 1, 2 and 3 only the first two are offered, as 3 is more than one beyond the
  // best. A key that differs from the typed one only in case is not suggested.
  for (const Near& n : near)
    if (out.size() < 3 && n.edits <= near.front().edits + 1 && lowered(n.key) != lowered(key)) out.push_back(n.key);
  return out;
}

std::string unknown_key_message(const std::string& table, const std::string& key) {
  const std::string own = table.rfind("layer", 0) == 0 ? "layer" : table;
  std::vector<std::string> elsewhere;
  for (const TomlKey& k : toml_keys())
    if (k.key == key && k.table != own &&
        std::find(elsewhere.begin(), elsewhere.end(), k.table) == elsewhere.end())
      elsewhere.push_back(k.table);
  // Tested ahead of the other tables, so in [traffic] the reason for a count or axle key wins over
  // "belongs to the table".
  if (own == "traffic") {
    for (const char* k : kCountKeys)
      if (key == k) return "is part of a traffic count, which starts with aadt (given in place of esal0)";
    for (const char* k : kAxleKeys)
      if (key == k) return "goes with axle groups (axles) given in place of esal0";
  }
  const auto table_text = [](const std::string& t) { return t == "layer" ? std::string("[[layer]]") : "[" + t + "]"; };
  if (!elsewhere.empty()) {
    std::string m = "belongs to the table " + table_text(elsewhere[0]);
    for (std::size_t i = 1; i < elsewhere.size(); ++i) m += " or " + table_text(elsewhere[i]);
    return m + ", not [" + table + "]";
  }
  // Three keys give " (did you mean `a`, `b` or `c`?)": the first opens the bracket, the last
  // takes "or", those between take a comma. With no near key the text stays empty and no bracket
  // is closed.
  std::string near;
  const std::vector<std::string> keys = closest_keys(table, key);
  for (std::size_t i = 0; i < keys.size(); ++i)
    near += (i == 0 ? " (did you mean `" : i + 1 == keys.size() ? " or `" : ", `") + keys[i] + "`";
  if (!near.empty()) near += "?)";
  return "unknown key" + near + " (tolvan inputs lists every key)";
}

std::string unknown_table_message(const std::string& name) {
  const std::vector<std::string> tables = {"problem", "roadway", "roadbed", "design", "traffic",
                                           "layer",   "rigid",   "overlay", "costs"};
  std::string m = "unknown key";
  // A misspelt table name is tried first; an exact key name is looked up only when no table is
  // near.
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
  const std::optional<toml::table> parsed = toml_within_bounds(text);
  if (!parsed) return std::nullopt;
  const toml::table& doc = *parsed;
  const auto line = [](const toml::node& n) { return static_cast<int>(n.source().begin.line); };
  // ESAL0 may be worked out instead of typed, so its sources are looked up before its own key: the
  // axle loads first, then the count. When none is present the search goes on below.
  if (input == "ESAL0") {
    for (const char* k : {"axles", "classes"})
      if (const toml::node* a = doc.at_path(std::string("traffic.") + k).node())
        return TomlPlace{line(*a), std::string("[traffic] ") + k + " (ESAL0 settled on the axle loads)"};
    if (const toml::node* a = doc.at_path("traffic.aadt").node())
      return TomlPlace{line(*a), "[traffic] aadt (ESAL0 from the traffic count)"};
  }
  if (const engine::NamedInput* named = engine::find_input(input); named && !named->key.empty()) {
    const KeyOfInput k = toml_key_of(*named);
    if (k.table == "layer") {
      const toml::array* layers = doc["layer"].as_array();
      // Layers count from 1 and the array from 0, so layer 2 is element 1; a layer beyond the
      // array has no place in the text.
      if (!layers || static_cast<std::size_t>(k.index) > layers->size()) return std::nullopt;
      const toml::table* t = layers->get(static_cast<std::size_t>(k.index - 1))->as_table();
      const toml::node* n = t ? t->get(k.key) : nullptr;
      if (!n) return std::nullopt;
      return TomlPlace{line(*n), "[layer " + std::to_string(k.index) + "] " + k.key};
    }
    // Without its key, CODE(1) and CODE(2) may stand for the word of pavement.
    if (const toml::node* n = doc.at_path(k.table + "." + k.key).node()) {
      // A key that should hold a list may hold a single value or a list too short. The key's own
      // line is then given, without an index. Past this check the element exists, so the new n is
      // not null.
      if (k.index > 0) {
        const toml::array* a = n->as_array();
        if (!a || static_cast<std::size_t>(k.index) > a->size())
          return TomlPlace{line(*n), "[" + k.table + "] " + k.key};
        n = a->get(static_cast<std::size_t>(k.index - 1));
      }
      return TomlPlace{line(*n), "[" + k.table + "] " + bare_name_of(k)};
    }
  }
  // Reached only when the input's own key gave no place.
  if (input == "CODE(1)" || input == "CODE(2)")
    if (const toml::node* n = doc.at_path("problem.pavement").node()) return TomlPlace{line(*n), "[problem] pavement"};
  return std::nullopt;
}

}  // namespace tolvan::app
