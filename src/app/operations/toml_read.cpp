// Reading the readable problem format (TOML): every key, type and width is
// checked and the fixed-column text built, which the engine then reads as
// TOLVAN1A would.
#include "app/operations/toml_problem.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include <toml++/toml.h>

#include "app/core/error.h"
#include "app/files/inputs.h"
#include "app/operations/axle_traffic.h"
#include "app/operations/grid.h"
#include "app/operations/input_names.h"
#include "app/core/road_section.h"
#include "app/core/si_units.h"
#include "app/core/toml_bounds.h"
#include "app/operations/measured.h"
#include "app/operations/toml_format.h"
#include "app/core/traffic_counts.h"
#include "app/core/table.h"

namespace tolvan::app {

using namespace toml_format;

namespace {

// Where a key stands, for messages.
struct Place {
  std::string table;  // "design", "layer 2"
  std::string key;
  int line = 0;
};

class Reader {
 public:
  Reader(std::string file, const toml::table& doc) : file_(std::move(file)), doc_(doc) {}

  // The units the values are given in (`units = "SI"` at the top).
  void read_units() {
    const toml::node* u = doc_.get("units");
    if (!u) return;
    const Place at{"", "units", line_of(*u)};
    const std::optional<Units> got = u->is_string() ? units_named(u->as_string()->get()) : std::nullopt;
    if (!got) fail(at, "is \"SI\" or \"customary\"");
    units_ = *got;
  }

  [[noreturn]] void fail(const Place& at, const std::string& what) const {
    std::string m = file_;
    if (at.line > 0) m += ":" + std::to_string(at.line);
    m += ": ";
    if (!at.table.empty()) m += "[" + at.table + "]";
    if (!at.key.empty()) m += (at.table.empty() ? "" : " ") + at.key;
    throw Error(ErrorKind::Read, m + ": " + what);
  }

  static int line_of(const toml::node& n) { return static_cast<int>(n.source().begin.line); }

  const toml::table* table(std::string_view name, bool required) {
    const toml::node* n = doc_.get(name);
    if (!n) {
      if (required) fail({std::string(name), "", 0}, "the table is missing");
      return nullptr;
    }
    if (!n->is_table()) fail({std::string(name), "", line_of(*n)}, "is not a table");
    return n->as_table();
  }

  // The node of a key, or nullptr when it is missing and optional.
  const toml::node* node(const toml::table* t, const std::string& table, const std::string& key, bool required) {
    const toml::node* n = t ? t->get(key) : nullptr;
    used_[t].insert(key);
    if (!n && required) {
      given_elsewhere(key);
      if (t) standing_in_place(*t, table, key);
      fail({table, key, t ? line_of(*t) : 0}, "the key is missing");
    }
    return n;
  }

  // A key missing from its table where the table holds keys no problem
  // reads: the one closest to the missing key stands in its place
  // (`reliability = 95` for reliab), or each is named.
  void standing_in_place(const toml::table& t, const std::string& table, const std::string& key) const {
    std::vector<std::pair<int, std::string>> unknown;  // in the order of the lines
    for (auto&& [k, v] : t)
      if (!read_here(table, std::string(k.str())))
        unknown.emplace_back(static_cast<int>(k.source().begin.line), std::string(k.str()));
    if (unknown.empty()) return;
    std::sort(unknown.begin(), unknown.end());
    for (const auto& [line, name] : unknown) {
      const std::vector<std::string> near = closest_keys(table, name);
      if (std::find(near.begin(), near.end(), key) != near.end())
        fail({table, key, line}, "the key is missing, and `" + name + "` stands in its place (did you mean `" + key +
                                     "`?)");
    }
    std::string list;
    for (std::size_t i = 0; i < unknown.size(); ++i)
      list += (i == 0 ? "`" : i + 1 == unknown.size() ? " and `" : ", `") + unknown[i].second + "`";
    fail({table, key, line_of(t)}, "the key is missing; the table holds " + list + ", which no problem reads here" +
                                       " (tolvan inputs lists every key)");
  }

  // Whether some problem reads the key in the table, as an input, a code or
  // a measured form (a traffic count, drainage, CBR, the class of road).
  static bool read_here(const std::string& table, const std::string& key) {
    const std::string own = table.rfind("layer", 0) == 0 ? "layer" : table;
    for (const TomlKey& k : toml_keys())
      if (k.table == own && k.key == key) return true;
    static constexpr std::pair<std::string_view, std::string_view> kMeasured[] = {
        {"design", "functional_class"}, {"design", "setting"}, {"roadbed", "cbr"},
        {"rigid", "drainage"},          {"overlay", "drainage"}, {"layer", "drainage"}};
    for (const auto& [tb, k] : kMeasured)
      if (own == tb && key == k) return true;
    if (own == "traffic")
      for (const char* k : kCountKeys)
        if (key == k) return true;
    return false;
  }

  // A key missing from its table but given in another table, or outside
  // every table, where no table reads it: that place is the fault.
  void given_elsewhere(const std::string& key) const {
    if (const toml::node* top = doc_.get(key); top && !top->is_table() && !top->is_array())
      fail({"", key, line_of(*top)}, unknown_table_message(key));
    for (auto&& [name, v] : doc_) {
      const toml::table* other = v.as_table();
      const toml::node* n = other ? other->get(key) : nullptr;
      const std::string table(name.str());
      if (n && !reads(table, key)) fail({table, key, line_of(*n)}, unknown_key_message(table, key));
    }
  }

  // Whether some problem reads the key in that table.
  static bool reads(const std::string& table, const std::string& key) {
    for (const Entry& e : keys().entries)
      if (key == e.key && table == e.table) return true;
    for (const CodeKey& c : kCodeKeys)
      if (key == c.key && table == c.table) return true;
    return false;
  }

  // A text in quotes, or { bytes = [...] } for bytes that are not UTF-8.
  std::string string_of(const toml::node& n, const Place& at) {
    if (const toml::table* t = n.as_table(); t && t->size() == 1 && t->get_as<toml::array>("bytes")) {
      std::string s;
      for (const toml::node& b : *t->get_as<toml::array>("bytes")) {
        // Only a whole number is read as one: a real would be converted,
        // and one beyond the range of a whole number has no value.
        const toml::value<std::int64_t>* v = b.as_integer();
        if (!v || v->get() < 0 || v->get() > 255) fail(at, "bytes = [...] holds whole numbers from 0 to 255");
        s += static_cast<char>(static_cast<unsigned char>(v->get()));
      }
      return s;
    }
    if (!n.is_string()) fail(at, std::string("a text in quotes is needed, not ") + type_name(n));
    return std::string(n.as_string()->get());
  }

  static const char* type_name(const toml::node& n) {
    switch (n.type()) {
      case toml::node_type::string: return "a text";
      case toml::node_type::integer: return "a whole number";
      case toml::node_type::floating_point: return "a number";
      case toml::node_type::boolean: return "true or false";
      case toml::node_type::array: return "an array";
      case toml::node_type::table: return "a table";
      default: return "a date or time";
    }
  }

  // A value into the columns of its input.
  // `exact`: the number must read back from the columns as given (else it
  // is rounded to what they hold: a value worked out, not given).
  void value(const NamedInput& n, const toml::node& v, const Place& at, bool exact = true) {
    places_[std::string(n.name)] = at;
    const bool given = exact;
    std::string field;
    if (n.kind == Kind::Text) {
      const std::string s = string_of(v, at);
      if (s.size() > static_cast<std::size_t>(n.width))
        fail(at, "\"" + s + "\" is longer than its " + std::to_string(n.width) + " columns");
      // A CR or LF alone is part of a record; CR LF would end it, code 26
      // the file.
      if (s.find("\r\n") != std::string::npos) fail(at, "a text cannot hold a line end (CR LF)");
      if (s.find('\x1a') != std::string::npos) fail(at, "a text cannot hold code 26, which ends the file");
      field = s;
      field.resize(static_cast<std::size_t>(n.width), ' ');
    } else if (n.kind == Kind::Integer) {
      if (!v.is_integer()) fail(at, std::string("a whole number is needed, not ") + type_name(v));
      const auto t = engine::field_text(n, static_cast<double>(v.as_integer()->get()));
      if (!t) fail(at, std::to_string(v.as_integer()->get()) + " does not fit its " + std::to_string(n.width) + " columns");
      field = *t;
    } else {
      double d = 0;
      if (v.is_integer()) d = static_cast<double>(v.as_integer()->get());
      else if (v.is_floating_point()) d = v.as_floating_point()->get();
      else fail(at, std::string("a number is needed, not ") + type_name(v));
      const double as_written = d;
      // An SI value is converted, rounded to a 32-bit real and then to what
      // the columns hold.
      const bool converted = units_ == Units::SI && conversion_of(n.unit);
      if (converted) {
        d = static_cast<double>(from_si(d, n.unit));
        exact = false;
      }
      // The columns hold no negative zero: -0.0 is written as 0.
      const float f = d == 0 ? 0.0f : static_cast<float>(d);
      std::optional<std::string> t;
      if (std::isfinite(f)) t = engine::field_text(n, f);
      // A value worked out is written as the value its columns hold: 12.000001
      // ft is 12 in five columns, written "12" as the problem converted back
      // writes it, not "12.00".
      if (t && !exact) {
        const float held = std::strtof(t->c_str(), nullptr);
        if (std::isfinite(held)) t = engine::field_text(n, held);
      }
      if (!t)
        fail(at, (exact ? toml_real(d) : rough(d) + " " + std::string(n.unit)) + " does not fit its " +
                     std::to_string(n.width) + " columns");
      field = *t;
      if (exact) wanted_[std::string(n.name)] = f;
      if (given && as_written != 0) {
        char w[40];
        std::snprintf(w, sizeof w, "%.10g", as_written);
        const std::string_view unit = converted ? unit_in(n.unit, Units::SI) : n.unit;
        typed_.push_back({std::string(n.name), d, std::string(w) + (unit.empty() ? "" : " " + std::string(unit))});
      }
    }
    fields_.push_back({&n, field});
  }

  const std::vector<TypedNumber>& typed() const { return typed_; }

  void code(const NamedInput& n, char c) { fields_.push_back({&n, std::string(1, c)}); }

  // A code key: one of the words, or one character as it stands.
  char code_key(const toml::table* t, const char* table, const char* key, const NamedInput& n,
                const std::vector<CodeWord>& words) {
    const toml::node* v = node(t, table, key, true);
    const Place at{table, key, line_of(*v)};
    const std::string s = string_of(*v, at);
    places_[std::string(n.name)] = at;
    for (const auto& [word, c] : words)
      if (s == word) return c;
    if (s.size() == 1) return s[0];
    std::string list;
    for (const auto& [word, c] : words) list += (list.empty() ? "\"" : ", \"") + std::string(word) + "\"";
    fail(at, "\"" + s + "\" is not one of " + list + " (or one character, the code as it stands)");
  }

  void entry(const toml::table* t, const Entry& e) {
    if (std::string_view(e.input) == "ESAL0" && t && axles_given(*t)) return esal0_from_axles(*t);
    if (std::string_view(e.input) == "ESAL0" && t && t->get("aadt")) return esal0_from_count(*t);
    if (measured_entry(t, e)) return;
    entry_as_given(t, e);
  }

  // ESAL0 worked out from the traffic count, rounded to its columns.
  void esal0_from_count(const toml::table& t) {
    if (const toml::node* e = t.get("esal0"))
      fail({"traffic", "esal0", line_of(*e)},
           "give either esal0 or the traffic count (aadt, truck_percent, truck_factor), not both");
    TrafficCount c;
    for (const char* k : kCountKeys) {
      const bool optional = std::string_view(k) == "days_per_year";
      const toml::node* v = node(&t, "traffic", k, !optional);
      if (!v) continue;
      const Place at{"traffic", k, line_of(*v)};
      if (!v->is_integer() && !v->is_floating_point()) fail(at, std::string("a number is needed, not ") + type_name(*v));
      set_count(c, k, v->is_integer() ? static_cast<double>(v->as_integer()->get()) : v->as_floating_point()->get());
    }
    const Place at{"traffic", "aadt", line_of(*t.get("aadt"))};
    if (const auto why = count_misfit(c)) fail(at, *why);
    const long double esal0 = esal0_of(c);
    const NamedInput& n = input_named("ESAL0");
    if (!engine::field_text(n, static_cast<double>(esal0)))
      fail(at, "the ESAL0 it gives, " + rough(static_cast<double>(esal0)) + ", does not fit its " +
                   std::to_string(n.width) + " columns");
    value(n, toml::value<double>(static_cast<double>(esal0)), at, false);
  }

  // The section of road in [roadway], which the fixed columns do not hold:
  // section_length and, with it, directions.
  void read_section() {
    const toml::table* t = table("roadway", false);
    const toml::node* length = node(t, "roadway", "section_length", false);
    const toml::node* directions = node(t, "roadway", "directions", false);
    if (!length && !directions) return;
    if (!length)
      fail({"roadway", "directions", line_of(*directions)},
           "goes with section_length, the length of the section (miles, km in SI): give it too");
    const Place at{"roadway", "section_length", line_of(*length)};
    if (!length->is_integer() && !length->is_floating_point())
      fail(at, std::string("a number is needed, not ") + type_name(*length));
    long long d = 1;
    if (directions) {
      if (!directions->is_integer())
        fail({"roadway", "directions", line_of(*directions)},
             std::string("a whole number is needed, not ") + type_name(*directions));
      d = directions->as_integer()->get();
    }
    const double v = length->is_integer() ? static_cast<double>(length->as_integer()->get())
                                          : length->as_floating_point()->get();
    if (const auto why = section_misfit(v, d))
      fail(directions && (d != 1 && d != 2) ? Place{"roadway", "directions", line_of(*directions)} : at, *why);
  }

  // ------------------------------------------------------ axle traffic

  static bool axles_given(const toml::table& t) { return t.get("axles") || t.get("classes"); }

  // A number of a key (in a table of the traffic's own).
  double number_of(const toml::node& v, const Place& at) const {
    if (v.is_integer()) return static_cast<double>(v.as_integer()->get());
    if (v.is_floating_point()) return v.as_floating_point()->get();
    fail(at, std::string("a number is needed, not ") + type_name(v));
  }

  // Every key of an axle group's or a class's table is one of `keys`.
  void only_keys(const toml::table& t, const std::string& table, std::initializer_list<const char*> keys) const {
    for (auto&& [k, v] : t) {
      const std::string key(k.str());
      bool known = false;
      for (const char* x : keys) known = known || key == x;
      if (known) continue;
      std::vector<std::string> names(keys.begin(), keys.end());
      fail({table, key, static_cast<int>(k.source().begin.line)},
           "unknown key" + did_you_mean(key, names) + " (a group has type, load and " + names.back() + ")");
    }
  }

  // One axle group: type, load (kips, kN in SI) and its count (`per`).
  AxleGroup axle_group(const toml::node& n, const std::string& table, const char* per) const {
    const toml::table* g = n.as_table();
    if (!g) fail({table, "", line_of(n)}, "an axle group is a table: { type = \"single\", load = 18.0, " +
                                              std::string(per) + " = ... }");
    only_keys(*g, table, {"type", "load", per});
    const auto key = [&](const char* k) -> const toml::node& {
      const toml::node* v = g->get(k);
      if (!v) fail({table, k, line_of(n)}, "the key is missing");
      return *v;
    };
    const toml::node& type = key("type");
    const Place type_at{table, "type", line_of(type)};
    const std::string word = type.is_string() ? std::string(type.as_string()->get()) : "";
    const auto t = axle_type_named(word);
    if (!type.is_string())
      fail(type_at, std::string("a text is needed, not ") + type_name(type) + ": \"single\", \"tandem\" or \"tridem\"");
    if (!t) fail(type_at, "\"" + word + "\" is not an axle group: \"single\", \"tandem\" or \"tridem\"");
    const toml::node& load = key("load");
    const Place load_at{table, "load", line_of(load)};
    double kips = number_of(load, load_at);
    if (units_ == Units::SI) kips = static_cast<double>(from_si(kips, "kips"));
    const toml::node& count = key(per);
    const Place count_at{table, per, line_of(count)};
    const AxleGroup got{*t, kips, number_of(count, count_at)};
    if (auto why = group_misfit(got, units_, per))
      fail(why->rfind("load", 0) == 0 ? load_at : count_at, *why);
    return got;
  }

  // The groups of an array of tables ([[traffic.axles]]).
  std::vector<AxleGroup> axle_groups(const toml::node& v, const std::string& table, const char* per) const {
    const toml::array* a = v.as_array();
    if (!a || !a->is_array_of_tables() || a->empty())
      fail({table, "", line_of(v)}, "is written [[" + table + "]], one table an axle group (or a CSV file's name)");
    std::vector<AxleGroup> out;
    for (std::size_t k = 0; k < a->size(); ++k)
      out.push_back(axle_group(*a->get(k), table + " " + std::to_string(k + 1), per));
    return out;
  }

  // ESAL0 from axle groups ([[traffic.axles]], a CSV file of them, or
  // vehicle classes): the traffic kept, and ESAL0 settled once the problem
  // reads (a placeholder until then).
  void esal0_from_axles(const toml::table& t) {
    const char* given = t.get("axles") ? "axles" : "classes";
    const Place at{"traffic", given, line_of(*t.get(given))};
    if (t.get("axles") && t.get("classes"))
      fail({"traffic", "classes", line_of(*t.get("classes"))},
           "give either the axle groups (axles) or the vehicle classes (classes), not both");
    for (const char* k : {"esal0", "truck_percent", "truck_factor"})
      if (const toml::node* e = t.get(k))
        fail({"traffic", k, line_of(*e)},
             std::string("give either ") + k + (std::string_view(k) == "esal0" ? "" : " (a traffic count)") +
                 " or the axle " + (t.get("axles") ? "groups (axles)" : "loads of vehicle classes (classes)") +
                 ", not both");
    AxleTraffic a;
    a.units = units_;
    for (const char* k : {"axles", "classes", "days_per_year", "trucks_per_day", "aadt"}) used_[&t].insert(k);
    // Each number of [traffic] checked where it stands.
    const auto checked = [&](const char* key, double& into) {
      const toml::node* v = t.get(key);
      if (!v) return;
      const Place p{"traffic", key, line_of(*v)};
      into = number_of(*v, p);
      if (auto why = traffic_number_misfit(key, into)) fail(p, *why);
    };
    checked("days_per_year", a.days_per_year);
    const toml::node* aadt = t.get("aadt");
    if (t.get("axles")) {
      if (aadt)
        fail({"traffic", "aadt", line_of(*aadt)},
             "aadt goes with vehicle classes ([[traffic.classes]]), not with axle groups: the groups count "
             "themselves (trucks_per_day gives the trucks that carry them)");
      checked("trucks_per_day", a.trucks_per_day);
      const toml::node& v = *t.get("axles");
      if (v.is_string()) {
        const std::string name(v.as_string()->get());
        if (!beside_)
          fail(at, "\"" + name + "\" names a CSV file beside the problem, and this problem is read from no folder "
                   "(give the groups as [[traffic.axles]] tables)");
        try {
          a.groups = axle_groups_of_csv(beside_(name), name, units_);
        } catch (const std::runtime_error& e) {
          fail(at, e.what());  // the file, and the line of a row that does not read
        }
        a.source = name;
      } else {
        a.groups = axle_groups(v, "traffic.axles", "per_day");
        a.source = "[[traffic.axles]]";
      }
    } else {
      if (!aadt) fail(at, "vehicle classes are shares of the AADT: give aadt too");
      if (const toml::node* tr = t.get("trucks_per_day"))
        fail({"traffic", "trucks_per_day", line_of(*tr)},
             "the vehicles of the classes are counted by aadt and their percent; trucks_per_day goes with axle "
             "groups");
      checked("aadt", a.aadt);
      const toml::array* cs = t.get("classes")->as_array();
      if (!cs || !cs->is_array_of_tables() || cs->empty())
        fail(at, "is written [[traffic.classes]], one table a vehicle class");
      for (std::size_t k = 0; k < cs->size(); ++k) {
        const std::string table = "traffic.classes " + std::to_string(k + 1);
        const toml::table& c = *cs->get(k)->as_table();
        for (auto&& [key, v] : c) {
          const std::string name(key.str());
          if (name != "name" && name != "percent" && name != "axles")
            fail({table, name, static_cast<int>(key.source().begin.line)},
                 "unknown key" + did_you_mean(name, std::vector<std::string>{"name", "percent", "axles"}) +
                     " (a class has a name, its percent of the AADT and its [[traffic.classes.axles]])");
        }
        VehicleClass vc;
        if (const toml::node* nm = c.get("name")) vc.name = string_of(*nm, {table, "name", line_of(*nm)});
        const toml::node* pc = c.get("percent");
        if (!pc) fail({table, "percent", line_of(*cs->get(k))}, "the key is missing (the class's percent of the AADT)");
        vc.percent = number_of(*pc, {table, "percent", line_of(*pc)});
        if (!(vc.percent >= 0 && vc.percent <= 100))
          fail({table, "percent", line_of(*pc)}, "percent = " + number_text(vc.percent) + " is not from 0 to 100");
        const toml::node* ax = c.get("axles");
        if (!ax) fail({table, "axles", line_of(*cs->get(k))}, "the class has no [[traffic.classes.axles]]");
        vc.groups = axle_groups(*ax, "traffic.classes.axles", "per_vehicle");
        a.classes.push_back(std::move(vc));
      }
      a.groups = groups_of_classes(a.aadt, a.classes);
      a.source = "[[traffic.classes]]";
    }
    if (auto why = traffic_misfit(a)) fail(at, *why);
    axles_ = std::move(a);
    axles_at_ = at;
    // A placeholder the settling replaces.
    value(input_named("ESAL0"), toml::value<double>(1.0), at, false);
  }

  const std::optional<AxleTraffic>& axles() const { return axles_; }
  const Place& axles_place() const { return axles_at_; }
  void set_beside(ReadBeside beside) { beside_ = std::move(beside); }

  // Keys and tables that no part of this problem reads.
  void refuse_the_rest(const Shape& s) {
    for (auto&& [k, v] : doc_) {
      const std::string name(k.str());
      const Place at{"", name, static_cast<int>(k.source().begin.line)};
      if (name == "units") continue;
      bool known = false;
      for (const char* t : kTables) known = known || name == t;
      if (!known) fail(at, unknown_table_message(name));
      if (name == "overlay" && s.pavement != engine::Pavement::Analysis && s.overlay == engine::OverlayKind::None)
        fail({name, "", at.line}, no_overlay_message(s));
      if (!table_in(name, s)) fail({name, "", at.line}, "is not part of a " + s.name() + " problem");
    }
    for (auto&& [k, v] : doc_) {
      const std::string name(k.str());
      if (name == "units") continue;
      if (name == "layer") {
        int k2 = 0;
        for (const toml::node& x : *v.as_array()) unused_keys(*x.as_table(), "layer " + std::to_string(++k2), s);
      } else {
        unused_keys(*v.as_table(), name, s);
      }
    }
  }

  void unused_keys(const toml::table& t, const std::string& table, const Shape& s) {
    const auto& used = used_[&t];
    for (auto&& [k, v] : t) {
      const std::string key(k.str());
      if (used.count(key)) continue;
      const Place at{table, key, static_cast<int>(k.source().begin.line)};
      if (reads(table, key)) fail(at, "is not part of a " + s.name() + " problem");
      fail(at, unknown_key_message(table, key));
    }
  }

  // The records of the fixed-column file.
  std::string text(const Shape& s) const {
    std::vector<std::string> recs(static_cast<std::size_t>(engine::records_needed(s)));
    for (const auto& [n, field] : fields_) {
      const int r = engine::record_of(*n, s);
      std::string& rec = recs[static_cast<std::size_t>(r - 1)];
      const std::size_t end = static_cast<std::size_t>(n->first_column - 1 + n->width);
      if (rec.size() < end) rec.resize(end, ' ');
      rec.replace(static_cast<std::size_t>(n->first_column - 1), field.size(), field);
    }
    std::string t;
    for (const std::string& r : recs) {
      t += trim_end(r);
      t += "\r\n";
    }
    return t;
  }

  // Every real reads back from its columns to the value given.
  void check(const engine::Problem& p) const {
    for (const auto& [name, f] : wanted_) {
      const float got = static_cast<float>(p.value(name));
      if (std::memcmp(&got, &f, sizeof f) != 0) {
        const NamedInput& n = input_named(name);
        fail(places_.at(name), toml_real(f) + " does not fit its " + std::to_string(n.width) +
                                   " columns (they would hold " + toml_real(got) + ")");
      }
    }
  }

  const Place& place(const std::string& name) const { return places_.at(name); }

  // ------------------------------------------------ inputs from what is measured
  // A drainage coefficient from the quality of drainage and the time near
  // saturation, the roadbed moduli from CBR, the class of road: each into
  // the context the review holds the problem against.

  const engine::Context& context() const { return context_; }
  void note_units() { context_.si = units_ == Units::SI; }

  // The entries a measured form replaces or states something about; false
  // for the others (read as they stand).
  bool measured_entry(const toml::table* t, const Entry& e) {
    if (!t) return false;
    if (e.input == "RMOD" && t->get("cbr")) return moduli_with_cbr(*t, e), true;
    if ((e.input == "CD" || e.input == "CDOV") && t->get("drainage")) {
      const bool slab = e.input == "CD";
      (slab ? context_.slab_drainage : context_.overlay_drainage) =
          coefficient_from_drainage(*t, e.table, e.key, input_named(e.input), true);
      return true;
    }
    return false;
  }

  // The class of road and its setting in [design].
  void read_road_class(const toml::table* design) {
    if (const toml::node* v = node(design, "design", "functional_class", false)) {
      const Place at{"design", "functional_class", line_of(*v)};
      const auto c = v->is_string() ? engine::road_class_named(v->as_string()->get()) : std::nullopt;
      if (!c) fail(at, "is \"interstate\", \"principal arterial\", \"collector\" or \"local\"");
      context_.road_class = c;
    }
    if (const toml::node* v = node(design, "design", "setting", false)) {
      const Place at{"design", "setting", line_of(*v)};
      const auto c = v->is_string() ? engine::setting_named(v->as_string()->get()) : std::nullopt;
      if (!c) fail(at, "is \"urban\" or \"rural\"");
      context_.setting = c;
    }
  }

  // drainage = { quality = "good", saturated_percent = 3 }: the coefficient
  // `key` worked out from the table (the middle of the band's range) when
  // the table does not give it, else given and the quality kept for the
  // review.
  engine::Drainage coefficient_from_drainage(const toml::table& t, const std::string& table, const std::string& key,
                                             const NamedInput& n, bool rigid) {
    const toml::node* v = node(&t, table, "drainage", true);
    const Place at{table, "drainage", line_of(*v)};
    const toml::table* d = v->as_table();
    if (!d) fail(at, "is written drainage = { quality = \"good\", saturated_percent = 3 }");
    engine::Drainage out;
    for (auto&& [k, x] : *d) {
      const std::string name(k.str());
      if (name == "quality") {
        const auto q = x.is_string() ? engine::drainage_quality_named(x.as_string()->get()) : std::nullopt;
        if (!q) fail(at, "quality is \"excellent\", \"good\", \"fair\", \"poor\" or \"very poor\"");
        out.quality = *q;
      } else if (name == "saturated_percent") {
        if (!x.is_integer() && !x.is_floating_point()) fail(at, "saturated_percent is a number of percent");
        const double p = x.is_integer() ? static_cast<double>(x.as_integer()->get()) : x.as_floating_point()->get();
        if (!(p >= 0 && p <= 100)) fail(at, "saturated_percent = " + toml_real(p) + " is not from 0 to 100");
        out.saturated_percent = static_cast<float>(p);
      } else {
        fail(at, "holds quality and saturated_percent, not " + name);
      }
    }
    if (!d->get("quality")) fail(at, "needs the quality of drainage (quality = \"good\", ...)");
    if (const toml::node* c = node(&t, table, key, false)) {
      value(n, *c, {table, key, line_of(*c)});
    } else {
      if (!out.saturated_percent)
        fail(at, "needs saturated_percent (the percent of time the layer is near saturation) to work out " + key +
                     " from the table, or give " + key + " itself");
      const float m = engine::drainage_coefficient(out.quality, *out.saturated_percent, rigid);
      value(n, toml::value<double>(m), at, false);
    }
    return out;
  }

  // The layer's drainage coefficient, when the layer gives its drainage.
  bool layer_drainage(const toml::table& t, const std::string& table, const Entry& e, int k) {
    if (e.input != "DCOEF" || !t.get("drainage")) return false;
    context_.layer_drainage[static_cast<std::size_t>(k - 1)] =
        coefficient_from_drainage(t, table, e.key, input_named(indexed(e.input, k)), false);
    return true;
  }

  // cbr = C or [C1, C2, ...]: the moduli 1500 CBR, season by season; with
  // moduli given too, each must be what its CBR gives.
  void moduli_with_cbr(const toml::table& t, const Entry& e) {
    const toml::node* v = node(&t, e.table, "cbr", true);
    const Place at{e.table, "cbr", line_of(*v)};
    std::vector<double> cbr;
    const auto number = [&](const toml::node& x) {
      if (!x.is_integer() && !x.is_floating_point()) fail(at, std::string("a number is needed, not ") + type_name(x));
      const double c = x.is_integer() ? static_cast<double>(x.as_integer()->get()) : x.as_floating_point()->get();
      if (!(c > 0) || !std::isfinite(c)) fail(at, "a CBR is a positive number, not " + toml_real(c));
      cbr.push_back(c);
    };
    if (const toml::array* a = v->as_array()) {
      for (const toml::node& x : *a) number(x);
      if (cbr.empty()) fail(at, "holds no CBR");
    } else {
      number(*v);
    }
    if (cbr.size() > static_cast<std::size_t>(e.count))
      fail(at, "holds " + std::to_string(cbr.size()) + " values, not at most " + std::to_string(e.count));
    for (double c : cbr) context_.cbr.push_back(static_cast<float>(c));
    const toml::node* given = node(&t, e.table, e.key, false);
    if (given) {
      // The moduli as given, held against the CBR they say they come from.
      entry_as_given(&t, e);
      const toml::array* a = given->as_array();
      if (!a || a->size() != cbr.size())
        fail({e.table, e.key, line_of(*given)}, "gives " + std::string(a ? std::to_string(a->size()) : "no") +
                                                    " seasons where cbr gives " + std::to_string(cbr.size()));
      for (std::size_t k = 0; k < cbr.size(); ++k) {
        const NamedInput& n = input_named(indexed(e.input, static_cast<int>(k) + 1));
        const float want = held(n, engine::modulus_of_cbr(static_cast<float>(cbr[k])));
        const double x = (*a)[k].value_or(0.0);
        const float got = held(n, static_cast<float>(units_ == Units::SI ? static_cast<double>(from_si(x, n.unit)) : x));
        if (got != want)
          fail({e.table, e.key + "[" + std::to_string(k + 1) + "]", line_of(*a->get(k))},
               toml_real(got) + " psi is not 1500 x cbr " + toml_real(cbr[k]) + " = " + toml_real(want) +
                   " psi as its columns hold it; give the moduli or the CBR alone");
      }
      return;
    }
    for (int k = 1; k <= e.count; ++k) {
      const NamedInput& n = input_named(indexed(e.input, k));
      const double m = static_cast<std::size_t>(k) <= cbr.size()
                           ? static_cast<double>(engine::modulus_of_cbr(static_cast<float>(cbr[static_cast<std::size_t>(k - 1)])))
                           : 0.0;
      // Worked out in psi: written as the columns hold it, never converted.
      const Units u = units_;
      units_ = Units::Customary;
      value(n, toml::value<double>(m), at, false);
      units_ = u;
    }
  }

  // A value as its columns hold it.
  static float held(const NamedInput& n, float v) {
    const auto t = engine::field_text(n, v);
    if (!t) return v;
    return std::strtof(t->c_str(), nullptr);
  }

  // An entry read as it stands, whatever measured form stands beside it:
  // one value, or an array of its count (of the moduli, at most their
  // count: the seasons not given are zero).
  void entry_as_given(const toml::table* t, const Entry& e) {
    const toml::node* v = node(t, e.table, e.key, true);
    const Place at{e.table, e.key, line_of(*v)};
    if (e.count == 1) return value(input_named(e.input), *v, at);
    if (!v->is_array()) fail(at, std::string("an array is needed, not ") + type_name(*v));
    const toml::array& a = *v->as_array();
    const bool moduli = e.input == "RMOD";
    if (a.size() > static_cast<std::size_t>(e.count) || (!moduli && a.size() != static_cast<std::size_t>(e.count)))
      fail(at, "holds " + std::to_string(a.size()) + " values, not " + (moduli ? "at most " : "") +
                   std::to_string(e.count));
    for (int k = 1; k <= e.count; ++k) {
      const NamedInput& n = input_named(indexed(e.input, k));
      if (static_cast<std::size_t>(k) <= a.size()) {
        const toml::node& x = *a.get(static_cast<std::size_t>(k - 1));
        value(n, x, {e.table, std::string(e.key) + "[" + std::to_string(k) + "]", line_of(x)});
      } else {
        value(n, toml::value<double>(0.0), at);
      }
    }
  }

  // Why a design problem has no [overlay]: its initial performance period
  // reaches the analysis period.
  std::string no_overlay_message(const Shape& s) const {
    const bool rigid = s.pavement == engine::Pavement::Rigid;
    const toml::node* pp = doc_.at_path(rigid ? "design.pprip" : "design.ppfip").node();
    const toml::node* per = doc_.at_path("problem.period").node();
    const auto text = [](const toml::node* n) {
      if (n && n->is_integer()) return std::to_string(n->as_integer()->get());
      if (n && n->is_floating_point()) return toml_real(n->as_floating_point()->get());
      return std::string("?");
    };
    return std::string("no overlay follows: the initial performance period (") + (rigid ? "pprip" : "ppfip") + " = " +
           text(pp) + " years) reaches the analysis period (period = " + text(per) +
           " years), so [overlay] is not read; remove it, or give a performance period shorter than the analysis "
           "period for an overlay";
  }

 private:
  std::string file_;
  const toml::table& doc_;
  std::map<const toml::table*, std::set<std::string>> used_;
  std::vector<std::pair<const NamedInput*, std::string>> fields_;
  std::map<std::string, float> wanted_;
  std::map<std::string, Place> places_;
  std::vector<TypedNumber> typed_;
  Units units_ = Units::Customary;
  engine::Context context_;
  std::optional<AxleTraffic> axles_;
  Place axles_at_;
  ReadBeside beside_;
};

}  // namespace

namespace {

// The codes of a design: the analysis and pavement codes as written, the
// overlay's codes when the initial performance period is shorter than the
// analysis period, and the growth code.
void read_design_codes(Reader& r, const toml::table* problem, char pav, Shape& s) {
  const NamedInput& analysis = input_named("CODE(1)");
  const NamedInput& pavement = input_named("CODE(2)");
  const std::string letter_a(1, analysis.code.letter), rigid(1, pavement.code.letter);
  char c1 = analysis.code.otherwise_letter, c2 = pav;
  if (const toml::node* v = r.node(problem, "problem", "analysis_code", false)) {
    const Place at{"problem", "analysis_code", Reader::line_of(*v)};
    const std::string t = r.string_of(*v, at);
    if (t.size() != 1 || t == letter_a)
      r.fail(at, "is one character other than \"" + letter_a + "\" (\"" + letter_a + "\" is pavement = \"" +
                     std::string(analysis.code.word) + "\")");
    c1 = t[0];
  }
  if (const toml::node* v = r.node(problem, "problem", "pavement_code", false)) {
    const Place at{"problem", "pavement_code", Reader::line_of(*v)};
    const std::string t = r.string_of(*v, at);
    if (t.size() != 1 || (t == rigid) != (pav == pavement.code.letter))
      r.fail(at, "is one character, \"" + rigid + "\" exactly when pavement = \"" + std::string(pavement.code.word) +
                     "\"");
    c2 = t[0];
  }
  r.code(analysis, c1);
  r.code(pavement, c2);
  // The overlay follows when the initial performance period is shorter
  // than the analysis period.
  const toml::table* design = r.table("design", true);
  const char* pp = pav == pavement.code.letter ? "pprip" : "ppfip";
  const toml::node* per = r.node(problem, "problem", "period", true);
  const toml::node* ppn = r.node(design, "design", pp, true);
  const auto number_of = [](const toml::node* n) -> std::optional<float> {
    if (n->is_integer()) return static_cast<float>(n->as_integer()->get());
    if (n->is_floating_point()) return static_cast<float>(n->as_floating_point()->get());
    return std::nullopt;
  };
  const auto a = number_of(per), b = number_of(ppn);
  if (a && b && *b < *a) {
    const toml::table* overlay = r.table("overlay", true);
    const NamedInput& kind = input_named("CODE(3)");
    const NamedInput& remaining = input_named("CODE(5)");
    const char c3 = r.code_key(overlay, "overlay", "kind", kind, code_words(kind));
    const char c5 = r.code_key(overlay, "overlay", "remaining_life", remaining, code_words(remaining));
    s.overlay = c3 == kind.code.letter ? engine::OverlayKind::Rigid : engine::OverlayKind::Flexible;
    r.code(kind, c3);
    r.code(remaining, c5);
  }
  const toml::table* traffic = r.table("traffic", true);
  const NamedInput& growth = input_named("CODE(4)");
  r.code(growth, r.code_key(traffic, "traffic", "growth", growth, code_words(growth)));
}

// The shape from the codes of [problem] (and [overlay]), each code stored.
Shape read_codes(Reader& r) {
  Shape s;
  const toml::table* problem = r.table("problem", true);
  // The word of the pavement: the analysis code's ("analysis") or the
  // pavement code's ("flexible", "rigid").
  const NamedInput& analysis = input_named("CODE(1)");
  const NamedInput& pavement = input_named("CODE(2)");
  std::vector<CodeWord> words = {{analysis.code.word, analysis.code.letter}};
  for (const CodeWord& w : code_words(pavement)) words.push_back(w);
  const char pav = r.code_key(problem, "problem", "pavement", analysis, words);
  if (std::none_of(words.begin(), words.end(), [&](const CodeWord& w) { return w.letter == pav; })) {
    const toml::node* v = problem->get("pavement");
    std::string list;
    for (std::size_t i = 0; i < words.size(); ++i)
      list += (i == 0 ? "\"" : i + 1 == words.size() ? " or \"" : ", \"") + std::string(words[i].word) + "\"";
    r.fail({"problem", "pavement", Reader::line_of(*v)}, "is " + list);
  }
  s.pavement = pav == analysis.code.letter  ? engine::Pavement::Analysis
               : pav == pavement.code.letter ? engine::Pavement::Rigid
                                             : engine::Pavement::Flexible;
  if (s.pavement == engine::Pavement::Analysis) {
    r.code(analysis, analysis.code.letter);
  } else {
    read_design_codes(r, problem, pav, s);
  }
  return s;
}

// The [[layer]] entries of a flexible pavement; a layer not given is a
// blank record.
void read_layers(Reader& r, const toml::table& doc) {
  const toml::node* v = doc.get("layer");
  if (!v) r.fail({"layer", "", 0}, "a flexible pavement needs at least one [[layer]]");
  if (!v->is_array_of_tables()) r.fail({"layer", "", Reader::line_of(*v)}, "is written [[layer]], one per layer");
  const toml::array& layers = *v->as_array();
  if (layers.size() > static_cast<std::size_t>(kLayers))
    r.fail({"layer", "", Reader::line_of(*layers.get(kLayers))}, "a pavement has at most 5 layers");
  for (int k = 1; k <= kLayers; ++k) {
    const std::string name = "layer " + std::to_string(k);
    const toml::table* t = static_cast<std::size_t>(k) <= layers.size() ? layers.get(static_cast<std::size_t>(k - 1))->as_table() : nullptr;
    for (const Entry& e : keys().layer) {
      const NamedInput& n = input_named(indexed(e.input, k));
      if (!t) {
        // A layer not given: a blank record, no such layer.
        r.value(n, n.kind == Kind::Text ? static_cast<const toml::node&>(toml::value<std::string>(""))
                                        : static_cast<const toml::node&>(toml::value<double>(0.0)),
                {name, e.key, 0});
        continue;
      }
      if (r.layer_drainage(*t, name, e, k)) continue;
      const toml::node* x = r.node(t, name, e.key, true);
      r.value(n, *x, {name, e.key, Reader::line_of(*x)});
    }
  }
}

// The ESAL0 of axle traffic settled with the design (see axle_traffic.h).
std::optional<AxleLoads> settled_axles(const Reader& r, engine::Problem& p) {
  if (!r.axles()) return std::nullopt;
  try {
    Settling s = settle_axle_traffic(p, *r.axles());
    return AxleLoads{*r.axles(), std::move(s)};
  } catch (const engine::InputError& e) {
    r.fail(r.axles_place(), e.what());
  }
}

}  // namespace

TomlProblem read_toml_problem(const std::string& text, const std::string& file, const ReadBeside& beside,
                              std::vector<TypedNumber>* typed) {
  refuse_beyond_toml_bounds(text, file);
  toml::table doc;
  try {
    doc = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    throw Error(ErrorKind::Read, file + ":" + std::to_string(e.source().begin.line) + ": " +
                                     std::string(e.description()));
  }
  Reader r(file, doc);
  r.set_beside(beside);
  r.read_units();
  r.note_units();
  const Shape s = read_codes(r);
  if (s.pavement != engine::Pavement::Analysis) r.read_road_class(r.table("design", true));

  for (const Entry& e : keys().entries)
    if (entry_in(e, s)) r.entry(r.table(e.table, true), e);
  if (s.pavement == engine::Pavement::Flexible) read_layers(r, doc);
  r.read_section();
  r.refuse_the_rest(s);

  engine::Problem p = engine::Problem::read(r.text(s), std::filesystem::path(file).filename().string());
  if (!p.ok()) throw Error(ErrorKind::Read, file + ": the problem does not read: " + p.read_failure()->message);
  r.check(p);
  p.set_context(r.context());
  if (typed) *typed = r.typed();
  const Shape got = p.shape();
  if (got.pavement != s.pavement || got.overlay != s.overlay)
    throw std::logic_error(file + ": the columns read as a " + got.name() + " problem, not " + s.name());
  std::optional<AxleLoads> axles = settled_axles(r, p);
  return {std::move(p), std::move(axles)};
}

engine::Problem problem_from_toml_text(const std::string& text, const std::string& file,
                                       std::vector<TypedNumber>* typed) {
  return read_toml_problem(text, file, {}, typed).problem;
}

ReadBeside beside_file(const std::filesystem::path& problem) {
  return [folder = problem.parent_path()](const std::string& name) { return read_file(folder / name); };
}

engine::Problem problem_from_toml(const std::filesystem::path& path) {
  return read_toml_problem(read_file(path), path.string(), beside_file(path)).problem;
}

}  // namespace tolvan::app
