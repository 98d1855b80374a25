#include "app/operations/input_names.h"

#include <algorithm>
#include <cctype>

#include <toml++/toml.h>

#include "app/operations/axle_loads.h"
#include "app/operations/toml_problem.h"
#include "app/operations/traffic_counts.h"

namespace tolvan::app {

namespace {

std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return l;
}

// The key as a name without its table: "moduli[3]", "layer[2].thspec".
std::string bare_name_of(const TomlKey& k) {
  if (k.table == "layer") return "layer[" + std::to_string(k.index) + "]." + k.key;
  if (k.index > 0) return k.key + "[" + std::to_string(k.index) + "]";
  return k.key;
}

// The key as a name. A key that is another input's name in another case
// ("growth", the code of GROWTH's growth) goes with its table.
std::string name_of(const TomlKey& k) {
  const std::string bare = bare_name_of(k);
  if (const engine::NamedInput* other = engine::find_input(bare); other && other->name != k.input)
    return k.table + "." + bare;
  return bare;
}

// A name as the key table writes it: lower case, "[k]" for "(k)",
// "layer[k]." for "layerk." or "layer.k.".
std::string key_form(std::string_view name) {
  std::string n = lower(name);
  for (char& c : n) {
    if (c == '(') c = '[';
    if (c == ')') c = ']';
  }
  if (n.size() > 6 && n.rfind("layer", 0) == 0 && n[5] != '[') {
    std::size_t i = 5;
    if (n[i] == '.') ++i;
    std::size_t j = i;
    while (j < n.size() && std::isdigit(static_cast<unsigned char>(n[j]))) ++j;
    if (j > i && j < n.size() && n[j] == '.') return "layer[" + n.substr(i, j - i) + "]" + n.substr(j);
  }
  return n;
}

std::size_t edits(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diag = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The input's key in the readable format, from its row of the schema: the
// table, the key and, for one of a list or a layer's, its place.
TomlKey key_of(const engine::NamedInput& input) {
  const std::string_view full = input.key;
  const std::size_t dot = full.find('.');
  TomlKey k{std::string(full.substr(0, dot)), std::string(full.substr(dot + 1)), std::string(input.name), 0};
  const std::size_t open = input.name.find('(');
  if (input.kind != engine::Kind::Code && open != std::string_view::npos)
    k.index = std::stoi(std::string(input.name.substr(open + 1)));
  return k;
}

// The keys of every input that has one, in the order of the records.
std::vector<TomlKey> input_keys() {
  std::vector<TomlKey> keys;
  for (const engine::NamedInput& n : engine::named_inputs())
    if (!n.key.empty()) keys.push_back(key_of(n));
  return keys;
}

}  // namespace

std::string toml_name_of(const engine::NamedInput& input) { return input.key.empty() ? "" : name_of(key_of(input)); }

const engine::NamedInput* input_of_name(std::string_view name) {
  if (const engine::NamedInput* n = engine::find_input(name)) return n;
  const std::string want = key_form(name);
  const std::vector<TomlKey> keys = input_keys();
  for (const TomlKey& k : keys) {
    if (name_of(k) == want || (k.table != "layer" && k.table + "." + bare_name_of(k) == want))
      return engine::find_input(k.input);
  }
  // A named input with its table in front: "design.reliab".
  for (const TomlKey& k : keys)
    if (k.table != "layer" && want.rfind(k.table + ".", 0) == 0)
      if (const engine::NamedInput* n = engine::find_input(want.substr(k.table.size() + 1));
          n && toml_name_of(*n).find('.') == std::string::npos)
        return n;
  return nullptr;
}

std::vector<std::string> closest_names(std::string_view name, std::span<const std::string> known, std::size_t most) {
  const std::string n = lower(name);
  // Near enough: about one edit in three characters, at least two.
  const std::size_t limit = std::max<std::size_t>(2, n.size() / 3);
  std::vector<std::pair<std::size_t, std::string>> near;
  for (const std::string& k : known) {
    const std::size_t d = edits(n, lower(k));
    if (d <= limit && d < std::max(n.size(), k.size())) near.emplace_back(d, k);
  }
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> out;
  for (const auto& candidate : near) {
    const std::string& k = candidate.second;
    if (out.size() == most) break;
    // One spelling of a name: the first known (the TOML key before the
    // named input it is the same as in another case).
    if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return lower(o) == lower(k); }))
      out.push_back(k);
  }
  return out;
}

std::string did_you_mean(std::string_view name, std::span<const std::string> known) {
  const std::vector<std::string> near = closest_names(name, known);
  if (near.empty()) return "";
  std::string s = " (did you mean ";
  for (std::size_t i = 0; i < near.size(); ++i) {
    if (i > 0) s += i + 1 == near.size() ? " or " : ", ";
    s += "`" + near[i] + "`";
  }
  return s + "?)";
}

std::vector<std::string> known_input_names() {
  std::vector<std::string> names;
  for (const TomlKey& k : input_keys()) names.push_back(name_of(k));
  for (const engine::NamedInput& n : engine::named_inputs()) names.emplace_back(n.name);
  return names;
}

std::string code_letters(const engine::NamedInput& input) {
  const engine::CodeLetter& c = input.code;
  if (input.kind != engine::Kind::Code || c.letter == 0) return "";
  return "\"" + std::string(1, c.letter) + "\": " + std::string(c.meaning) + "; anything else: " + std::string(c.otherwise);
}

std::string shapes_of(const engine::NamedInput& input) {
  std::string s;
  const auto add = [&](unsigned bit, const char* name) {
    if (input.applies & bit) s += (s.empty() ? "" : ", ") + std::string(name);
  };
  add(engine::kAnalysis, "analysis");
  add(engine::kFlexible, "flexible");
  add(engine::kRigid, "rigid");
  if ((input.applies & engine::kOverlay) == engine::kOverlay) return s + " (with an overlay)";
  if (input.applies & engine::kFlexibleOverlay) return s + " (with a flexible overlay)";
  if (input.applies & engine::kRigidOverlay) return s + " (with a rigid overlay)";
  return s;
}

std::optional<engine::Shape> shape_named(std::string_view name) {
  engine::Shape s;
  const std::string n = lower(name);
  if (n == "analysis") return s;
  s.pavement = n.rfind("rigid", 0) == 0 ? engine::Pavement::Rigid : engine::Pavement::Flexible;
  const std::string base = s.pavement == engine::Pavement::Rigid ? "rigid" : "flexible";
  if (n == base) return s;
  if (n == base + "-overlay") {  // the shapes of `tolvan new`
    s.overlay = s.pavement == engine::Pavement::Rigid ? engine::OverlayKind::Rigid : engine::OverlayKind::Flexible;
    return s;
  }
  for (const char* o : {"+flexible-overlay", "+flexible-overlays", "+rigid-overlay"}) {
    if (n != base + o) continue;
    s.overlay = std::string_view(o).find("rigid") != std::string_view::npos ? engine::OverlayKind::Rigid
                                                                            : engine::OverlayKind::Flexible;
    s.second_overlay = std::string_view(o) == "+flexible-overlays";
    return s;
  }
  return std::nullopt;
}

std::string unknown_key_message(const std::string& table, const std::string& key) {
  const std::string own = table.rfind("layer", 0) == 0 ? "layer" : table;
  std::vector<std::string> elsewhere, here;
  for (const TomlKey& k : toml_keys()) {
    if (k.key == key && k.table != own &&
        std::find(elsewhere.begin(), elsewhere.end(), k.table) == elsewhere.end())
      elsewhere.push_back(k.table);
    if (k.table == own && std::find(here.begin(), here.end(), k.key) == here.end()) here.push_back(k.key);
  }
  if (own == "traffic") {
    for (const char* k : kCountKeys) {
      if (key == k) return "is part of a traffic count, which starts with aadt (given in place of esal0)";
      here.emplace_back(k);
    }
    for (const char* k : kAxleKeys) {
      if (key == k) return "goes with axle groups (axles) given in place of esal0";
      here.emplace_back(k);
    }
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
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error&) {
    return std::nullopt;
  }
  const auto line = [](const toml::node& n) { return static_cast<int>(n.source().begin.line); };
  if (input == "ESAL0") {
    for (const char* k : {"axles", "classes"})
      if (const toml::node* a = doc.at_path(std::string("traffic.") + k).node())
        return TomlPlace{line(*a), std::string("[traffic] ") + k + " (ESAL0 settled on the axle loads)"};
    if (const toml::node* a = doc.at_path("traffic.aadt").node())
      return TomlPlace{line(*a), "[traffic] aadt (ESAL0 from the traffic count)"};
  }
  if (const engine::NamedInput* named = engine::find_input(input); named && !named->key.empty()) {
    const TomlKey k = key_of(*named);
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
