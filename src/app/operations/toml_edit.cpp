#include "app/operations/toml_edit.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "app/core/number.h"
#include "app/operations/load.h"
#include "app/operations/toml_format.h"
#include "app/operations/toml_lines.h"
#include "app/operations/toml_problem.h"

namespace tolvan::app {

namespace {

// Where a value stands: the byte offsets of its text.
struct Region {
  std::size_t begin = 0, end = 0;
  std::size_t line = 0;  // 1-based, of its beginning
  std::size_t last_line = 0;
};

// A text's lines, and where a value of it stands.
class Lines : public TomlLines {
 public:
  using TomlLines::TomlLines;
  Region region(const toml::node& n) const {
    const toml::source_region& r = n.source();
    return {offset(r.begin.line, r.begin.column), offset(r.end.line, r.end.column), r.begin.line, r.end.line};
  }
  // The whole of line n (1-based) with its line end.
  std::pair<std::size_t, std::size_t> line(std::size_t n) const { return {begin(n), end(n)}; }
};

// One value of a document: its table (with the [[layer]] entry, from 1),
// key, and place in an array (from 1; 0 for a value that is none).
struct Path {
  std::string table;
  int layer = 0;
  std::string key;
  int element = 0;
  auto operator<=>(const Path&) const = default;
};

struct Leaf {
  Path path;
  const toml::node* node = nullptr;
  Region at;
};

// The values of the document's tables, in the order they stand.
std::vector<Leaf> leaves_of(const toml::table& doc, const Lines& lines) {
  std::vector<Leaf> out;
  auto add_table = [&](const std::string& name, int layer, const toml::table& t) {
    for (const auto& [k, v] : t) {
      const std::string key(k.str());
      const toml::array* a = v.as_array();
      if (a && std::all_of(a->begin(), a->end(), [](const toml::node& e) { return e.is_value(); })) {
        for (std::size_t i = 0; i < a->size(); ++i)
          out.push_back({{name, layer, key, static_cast<int>(i + 1)}, a->get(i), lines.region(*a->get(i))});
        // The array itself, for a change of its length.
        out.push_back({{name, layer, key, -1}, &v, lines.region(v)});
      } else {
        out.push_back({{name, layer, key, 0}, &v, lines.region(v)});
      }
    }
  };
  for (const char* t : toml_format::kTables) {
    if (std::string_view(t) == "layer") {
      if (const toml::array* a = doc["layer"].as_array())
        for (std::size_t k = 0; k < a->size(); ++k)
          if (const toml::table* e = a->get(k)->as_table()) add_table("layer", static_cast<int>(k + 1), *e);
    } else if (const toml::table* tt = doc[t].as_table()) {
      add_table(t, 0, *tt);
    }
  }
  return out;
}

// The named inputs a value holds, from the format's key table.
std::vector<std::string> inputs_of(const Path& p) {
  static const std::vector<TomlKey> keys = toml_keys();  // made once, never changed
  std::vector<std::string> out;
  for (const TomlKey& k : keys) {
    if (k.table != p.table || k.key != p.key || k.input.empty()) continue;
    if (p.table == "layer" ? k.index == p.layer : (p.element <= 0 || k.index == p.element)) out.push_back(k.input);
  }
  return out;
}

bool same_input(const engine::Problem& a, const engine::Problem& b, const std::string& name) {
  const engine::NamedInput* n = engine::find_input(name);
  if (!n) return true;
  const bool in_a = a.record_of(*n) != 0, in_b = b.record_of(*n) != 0;
  if (in_a != in_b) return false;
  if (!in_a) return true;
  if (n->kind == engine::Kind::Text || n->kind == engine::Kind::Code) return a.text_of(name) == b.text_of(name);
  return static_cast<float>(a.value(name)) == static_cast<float>(b.value(name));
}

// Whether two problems hold the same inputs as stored (records past those
// the problem reads do not count), ESAL0 aside with `but_esal0`.
bool same_problem(const engine::Problem& a, const engine::Problem& b, bool but_esal0) {
  if (!a.ok() || !b.ok() || a.shape().name() != b.shape().name()) return false;
  for (const engine::NamedInput& n : engine::named_inputs())
    if (!(but_esal0 && n.name == std::string_view("ESAL0")) && !same_input(a, b, std::string(n.name))) return false;
  return true;
}

// Whether the document gives its traffic as axle loads (axle groups or
// vehicle classes): its ESAL0 then settles with the design as it is read.
bool gives_axle_traffic(const toml::table& doc) {
  const toml::table* t = doc["traffic"].as_table();
  return t && (t->contains("axles") || t->contains("classes"));
}

bool is_axle_traffic_key(const Path& p) {
  if (p.table != "traffic") return false;
  for (const char* k : {"axles", "classes", "trucks_per_day", "days_per_year", "aadt"})
    if (p.key == k) return true;
  return false;
}

bool same_value(const toml::node& a, const toml::node& b) {
  if (a.type() != b.type()) {
    // 5000 and 5000.0 read alike.
    const auto x = a.value<double>(), y = b.value<double>();
    return x && y && *x == *y;
  }
  if (const auto s = a.value<std::string>()) return s == b.value<std::string>();
  if (const auto d = a.value<double>()) return d == b.value<double>();
  if (const auto x = a.value<bool>()) return x == b.value<bool>();
  // Inline tables (a text's bytes) and arrays: alike when they read alike.
  if (a.is_table() && b.is_table()) return *a.as_table() == *b.as_table();
  if (a.is_array() && b.is_array()) return *a.as_array() == *b.as_array();
  return false;
}

bool is_code_key(const Path& p) {
  for (const toml_format::CodeKey& k : toml_format::kCodeKeys)
    if (p.table == k.table && p.key == k.key) return true;
  return false;
}

bool is_count_key(const Path& p) {
  if (p.table != "traffic") return false;
  for (const char* k : kCountKeys)
    if (p.key == k) return true;
  return false;
}

struct Edit {
  std::size_t begin, end;
  std::string text;
};

}  // namespace

std::string edited_toml(const std::string& text, const engine::Problem& after, const std::optional<TrafficCount>& count) {
  const engine::Problem before = problem_from_toml_text(text, "problem.toml");
  if (!after.ok()) throw std::runtime_error("the problem does not read: it cannot be saved");
  const Units units = units_of_toml(text);
  const std::optional<TrafficCount> counted = count_of_toml(text);
  const std::string fresh = toml_of(after, units);
  const toml::table old_doc = toml::parse(text), new_doc = toml::parse(fresh);
  const Lines old_lines(text), new_lines(fresh);
  const std::vector<Leaf> olds = leaves_of(old_doc, old_lines), news = leaves_of(new_doc, new_lines);
  std::map<Path, const Leaf*> old_at, new_at;
  for (const Leaf& l : olds) old_at[l.path] = &l;
  for (const Leaf& l : news) new_at[l.path] = &l;

  std::vector<Edit> edits;
  auto replace = [&](const Leaf& o, const Leaf& n) {
    edits.push_back({o.at.begin, o.at.end, fresh.substr(n.at.begin, n.at.end - n.at.begin)});
  };
  // Whether a whole array is replaced (its length changed).
  std::map<Path, bool> whole;
  for (const Leaf& n : news) {
    if (n.path.element != -1) continue;
    Path p = n.path;
    const auto o = old_at.find(p);
    if (o == old_at.end()) continue;
    const toml::array* a = o->second->node->as_array();
    const toml::array* b = n.node->as_array();
    if (a && b && a->size() != b->size()) {
      whole[{p.table, p.layer, p.key, 0}] = true;
      bool differ = false;
      for (const std::string& in : inputs_of({p.table, p.layer, p.key, 0})) differ = differ || !same_input(before, after, in);
      if (differ) replace(*o->second, n);
    }
  }

  // Lines a key the text lacks is to be added after: the last line of its
  // table in the text (of the [[layer]] entry).
  std::map<std::pair<std::string, int>, std::size_t> table_end;
  for (const Leaf& o : olds) {
    auto& e = table_end[{o.path.table, o.path.layer}];
    e = std::max(e, o.at.last_line);
  }
  auto header_line = [&](const toml::table& doc, const std::string& table, int layer) -> std::size_t {
    if (layer > 0) {
      const toml::array* a = doc["layer"].as_array();
      return a && static_cast<std::size_t>(layer) <= a->size() ? a->get(static_cast<std::size_t>(layer - 1))->source().begin.line : 0;
    }
    const toml::node* t = doc.get(table);
    return t ? t->source().begin.line : 0;
  };
  std::map<std::size_t, std::string> added_after;  // old line -> lines to add after it
  std::size_t last_layer_end = 0;
  for (const auto& [t, line] : table_end)
    if (t.first == "layer") last_layer_end = std::max(last_layer_end, line);
  std::map<int, std::string> new_layers;
  std::vector<std::pair<std::string, int>> new_tables;
  std::string appended;

  const bool keep_count = counted.has_value();
  // ESAL0 settled on the axle loads the text gives follows them and the
  // design, as the edited text is read: it is neither written nor compared.
  const bool axle_traffic = gives_axle_traffic(old_doc);
  for (const Leaf& n : news) {
    if (n.path.element == -1) continue;
    if (whole.count({n.path.table, n.path.layer, n.path.key, 0})) continue;
    // A key that is no input of the columns (a measured form, the class of
    // road): as the author wrote it.
    if (inputs_of({n.path.table, n.path.layer, n.path.key, 0}).empty() && !is_code_key(n.path)) continue;
    // ESAL0 follows the count the text gives.
    if ((keep_count || axle_traffic) && n.path.table == "traffic" && n.path.key == "esal0") continue;
    const auto o = old_at.find(n.path);
    if (o != old_at.end()) {
      const std::vector<std::string> ins = inputs_of(n.path);
      bool differ = false;
      if (ins.empty()) differ = !same_value(*o->second->node, *n.node);
      for (const std::string& in : ins) differ = differ || !same_input(before, after, in);
      if (differ) replace(*o->second, n);
      continue;
    }
    // A key the text gives in another form (one value for an array).
    if (old_at.count({n.path.table, n.path.layer, n.path.key, -1}) ||
        old_at.count({n.path.table, n.path.layer, n.path.key, 0}))
      continue;
    // A key the text does not give, for a value the text reads otherwise
    // (a value the text gives in another form, a drainage quality for the
    // drainage coefficient, needs no key of its own): its line(s) from the
    // fresh text.
    {
      const std::vector<std::string> ins = inputs_of({n.path.table, n.path.layer, n.path.key, 0});
      bool differ = ins.empty();
      for (const std::string& in : ins) differ = differ || !same_input(before, after, in);
      if (!differ) continue;
    }
    const Leaf* key_leaf = &n;
    if (n.path.element > 0) {
      const auto arr = new_at.find({n.path.table, n.path.layer, n.path.key, -1});
      if (arr == new_at.end() || n.path.element != 1) continue;
      key_leaf = arr->second;
    }
    std::string block;
    for (std::size_t l = key_leaf->at.line; l <= key_leaf->at.last_line; ++l) {
      const auto [b, e] = new_lines.line(l);
      block += fresh.substr(b, e - b);
    }
    if (!block.empty() && block.back() != '\n') block += '\n';
    const auto te = table_end.find({n.path.table, n.path.layer});
    std::size_t after_line = te != table_end.end() ? te->second : header_line(old_doc, n.path.table, n.path.layer);
    if (after_line > 0) {
      added_after[after_line] += block;
    } else if (n.path.layer > 0 && last_layer_end > 0) {
      // A [[layer]] entry the text lacks follows the last it has.
      std::string& b = new_layers[n.path.layer];
      if (b.empty()) {
        const std::size_t h = header_line(new_doc, n.path.table, n.path.layer);
        if (h > 0) {
          const auto [hb, he] = new_lines.line(h);
          b = "\n";
          b.append(fresh, hb, he - hb);
        }
      }
      b += block;
    } else {
      const std::pair<std::string, int> t{n.path.table, n.path.layer};
      if (std::find(new_tables.begin(), new_tables.end(), t) == new_tables.end()) {
        new_tables.push_back(t);
        const std::size_t h = header_line(new_doc, n.path.table, n.path.layer);
        if (h > 0) {
          const auto [b, e] = new_lines.line(h);
          appended += '\n';
          appended.append(fresh, b, e - b);
        }
      }
      appended += block;
    }
  }

  // Keys the problem no longer has: their lines go (the count's stay while
  // ESAL0 follows them).
  std::vector<std::pair<std::size_t, std::size_t>> dropped_lines;  // first and last line
  for (const Leaf& o : olds) {
    if (o.path.element != 0) {
      if (o.path.element == -1 && !new_at.count(o.path) &&
          !new_at.count({o.path.table, o.path.layer, o.path.key, 0}))
        dropped_lines.emplace_back(o.at.line, o.at.last_line);
      continue;
    }
    if (new_at.count(o.path) || new_at.count({o.path.table, o.path.layer, o.path.key, -1})) continue;
    if (is_count_key(o.path) && keep_count) continue;
    if (axle_traffic && is_axle_traffic_key(o.path)) continue;
    if (inputs_of(o.path).empty() && o.path.table != "problem" && o.path.table != "overlay") continue;  // not the format's
    dropped_lines.emplace_back(o.at.line, o.at.last_line);
  }
  // The header of a table the problem no longer has.
  for (const auto& [t, end] : table_end) {
    const std::size_t h = header_line(old_doc, t.first, t.second);
    if (h > 0 && header_line(new_doc, t.first, t.second) == 0) dropped_lines.emplace_back(h, h);
  }

  // The traffic count the text gives.
  if (keep_count) {
    const bool esal_same = same_input(before, after, "ESAL0");
    if (count) {
      for (const char* k : kCountKeys) {
        const double v = count_value(*count, k);
        if (v == count_value(*counted, k)) continue;
        const auto o = old_at.find({"traffic", 0, k, 0});
        const std::string t = number_text(v);
        if (o != old_at.end()) {
          edits.push_back({o->second->at.begin, o->second->at.end, t});
        } else {
          const auto te = table_end.find({"traffic", 0});
          if (te != table_end.end()) added_after[te->second] += std::string(k) + " = " + t + "\n";
        }
      }
    } else if (!esal_same) {
      // ESAL0 given in place of the count: the count kept as comments.
      const auto n = new_at.find({"traffic", 0, "esal0", 0});
      for (const char* k : kCountKeys) {
        const auto o = old_at.find({"traffic", 0, k, 0});
        if (o == old_at.end()) continue;
        const auto [b, e] = old_lines.line(o->second->at.line);
        std::string line = text.substr(b, e - b);
        edits.push_back({b, b, "# "});
        if (std::string_view(k) == "aadt" && n != new_at.end()) {
          const auto [nb, ne] = new_lines.line(n->second->at.line);
          edits.push_back({e, e, std::string(line.empty() || line.back() == '\n' ? "" : "\n") + fresh.substr(nb, ne - nb)});
        }
      }
    }
  }

  for (const auto& [k, block] : new_layers) added_after[last_layer_end] += block;
  for (const auto& [first, last] : dropped_lines) {
    const std::size_t b = old_lines.line(first).first, e = old_lines.line(last).second;
    edits.push_back({b, e, ""});
  }
  for (const auto& [l, block] : added_after) {
    const auto [b, e] = old_lines.line(l);
    std::string t = block;
    if (e > b && text[e - 1] != '\n') t = "\n" + t;
    edits.push_back({e, e, t});
  }
  if (!appended.empty()) {
    std::string t = appended;
    if (!text.empty() && text.back() != '\n') t = "\n" + t;
    edits.push_back({text.size(), text.size(), t});
  }
  // From the end, so that every offset still stands; a line taken out
  // swallows the edits inside it.
  // At one place, the edit made first stands first in the text.
  std::vector<std::size_t> order(edits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
    const Edit &a = edits[x], &b = edits[y];
    if (a.begin != b.begin) return a.begin > b.begin;
    if (a.end != b.end) return a.end > b.end;
    return x > y;
  });
  std::string out = text;
  std::size_t floor = out.size() + 1;
  for (std::size_t i : order) {
    const Edit& e = edits[i];
    if (e.end > floor) continue;  // inside a line already taken out
    out.replace(e.begin, e.end - e.begin, e.text);
    if (e.end > e.begin) floor = e.begin;
  }
  // The edited text must read as the problem; where it would not (a shape
  // this edit cannot follow), the problem is written whole.
  try {
    if (same_problem(problem_from_toml_text(out, "problem.toml"), after, axle_traffic)) return out;
  } catch (const std::exception&) {
  }
  throw std::runtime_error("the changes cannot be made in the text as it stands");
}

}  // namespace tolvan::app
