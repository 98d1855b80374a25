/*
 * Rewrites a problem's TOML text for one change to a measured form (class of road, setting,
 * drainage, CBR), and reports as JSON the measured forms a problem holds and the values worked out
 * from them. A change finds its key by the positions the TOML parser gives, collects edits against
 * the text as it came and applies them together, so the rest of the text keeps its bytes. The
 * report reads the problem itself, and the text only to see whether a plain value is written
 * beside the measured one. A plain key that is present counts as given, so a change that makes a
 * value worked out has to take the plain key away.
 */
#include "app/serve/measured_form.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <toml++/toml.h>

#include "app/core/number.h"
#include "app/core/road_section.h"
#include "app/operations/toml_format.h"
#include "app/operations/toml_lines.h"
#include "app/operations/toml_problem.h"

namespace tolvan::app::serve {

namespace {

// Where a measured form stands: its table in the text, the key it takes
// the place of, and whether the table is the rigid pavement's Cd.
struct Place {
  std::string table;  // "design", "roadbed", "layer", "rigid", "overlay"
  int layer = 0;      // of a [[layer]] entry, from 1
  std::string plain;  // the key of the value it works out: "dcoef", "cd", "cdov", "moduli"
  // True for the overlay's coefficient too: it picks the Cd table instead of the layers' m table
  // when a range or a coefficient is looked up.
  bool rigid = false;
};

// Names are matched whole, so "DCOEF(3)" is the third [[layer]] entry and "DCOEF(6)" is refused.
Place drainage_place(const std::string& input) {
  if (input == "CD") return {"rigid", 0, "cd", true};
  if (input == "CDOV") return {"overlay", 0, "cdov", true};
  for (int k = 1; k <= 5; ++k)
    if (input == "DCOEF(" + std::to_string(k) + ")") return {"layer", k, "dcoef", false};
  throw std::runtime_error("\"input\": DCOEF(1) to DCOEF(5), CD or CDOV, not \"" + input + "\"");
}

// Gives nullptr when the table is absent, is not a table, or the layer's number is past the last
// entry. The pointer is into `doc` and lasts no longer than it.
const toml::table* table_of(const toml::table& doc, const Place& p) {
  if (p.layer > 0) {
    const toml::array* a = doc["layer"].as_array();
    if (!a || static_cast<std::size_t>(p.layer) > a->size()) return nullptr;
    return a->get(static_cast<std::size_t>(p.layer - 1))->as_table();
  }
  return doc[p.table].as_table();
}

std::string table_name(const Place& p) {
  return p.layer > 0 ? "[[layer]] " + std::to_string(p.layer) : "[" + p.table + "]";
}

// Edits of one text, made from the end so that every offset stands.
class TextEdit {
 public:
  // Keeps a reference to `text`, which must outlive the edit; text that is not TOML throws from
  // the parse.
  explicit TextEdit(const std::string& text) : text_(text), doc_(toml::parse(text)), lines_(text) {}
  const toml::table& doc() const { return doc_; }

  // The key's value set to `value` (TOML text): replaced where it stands, or
  // a line of its own at the end of its table.
  void set(const Place& p, const std::string& key, const std::string& value, const std::string& comment = "") {
    const toml::table& t = table(p);
    if (const toml::node* v = t.get(key)) {
      // The region covers the value alone, so the key and a comment after it on the line stay;
      // `comment` goes only with a new line.
      const toml::source_region& r = v->source();
      edits_.push_back({lines_.offset(r.begin.line, r.begin.column), lines_.offset(r.end.line, r.end.column), value});
      return;
    }
    add_line(t, key + " = " + value + (comment.empty() ? "" : "  " + comment) + "\n");
  }

  // The key's line(s) taken out; `instead` (whole lines) standing where they were.
  void remove(const Place& p, const std::string& key, const std::string& instead = "") {
    const toml::node* v = table(p).get(key);
    // Without the key nothing is done, and `instead` is not put in either; a missing table throws
    // before this, from table().
    if (!v) return;
    const toml::source_region& r = v->source();
    // Whole lines from the value's first to its last, so an array over several lines goes
    // entirely, as does a comment on those lines.
    edits_.push_back({lines_.begin(r.begin.line), lines_.end(r.end.line), instead});
  }

  // A line added at the end of the table.
  void add_line(const toml::table& t, std::string line) {
    // Starting from the header gives an empty table its new line directly below it.
    std::size_t last = t.source().begin.line;  // the header
    // The parser's table is walked in key order, not in the order of the text, so the last line is
    // the greatest end of them all.
    for (const auto& [k, v] : t) last = std::max<std::size_t>(last, v.source().end.line);
    const std::size_t at = lines_.end(last);
    // A text whose last line has no newline gets one first, or the new key would run on from that
    // line.
    if (at > 0 && text_[at - 1] != '\n') line = "\n" + line;
    edits_.push_back({at, at, std::move(line)});
  }

  bool has(const Place& p, const std::string& key) const { return table(p).get(key) != nullptr; }

  // Edits must not overlap, since the offsets of one would fall inside text another has replaced.
  // Two insertions at the same offset come out with the later one in front. The edits are sorted
  // in a copy and the text is copied too, so nothing held changes.
  std::string result() const {
    std::vector<Edit> e = edits_;
    std::stable_sort(e.begin(), e.end(), [](const Edit& a, const Edit& b) { return a.begin > b.begin; });
    std::string out = text_;
    for (const Edit& x : e) out.replace(x.begin, x.end - x.begin, x.text);
    return out;
  }

  // set, remove and has all look their table up here, so a change to the third layer of a problem
  // with two is refused with "the problem has no [[layer]] 3 for it".
  const toml::table& table(const Place& p) const {
    const toml::table* t = table_of(doc_, p);
    if (!t) throw std::runtime_error("the problem has no " + table_name(p) + " for it");
    return *t;
  }

 private:
  struct Edit {
    // Byte offsets into the text as it came, `end` not included; equal offsets insert without
    // removing.
    std::size_t begin, end;
    std::string text;
  };
  const std::string& text_;
  toml::table doc_;
  TomlLines lines_;
  std::vector<Edit> edits_;
};

// Escapes nothing: callers pass only words already matched against the engine's names.
std::string in_quotes(std::string_view s) {
  std::string q = "\"";
  q.append(s).append("\"");
  return q;
}

// The whole lines of `key` in the problem's TOML written afresh (its value
// as its columns hold it, in the text's units, with its comment).
std::string fresh_lines(const engine::Problem& problem, Units units, const Place& p, const std::string& key) {
  // The whole problem is written out and only the key's lines are taken, so a value put back has
  // the same digits, units and comment as in a problem written anew.
  const std::string fresh = toml_of(problem, units);
  const toml::table doc = toml::parse(fresh);
  const toml::table* t = table_of(doc, p);
  const toml::node* v = t ? t->get(key) : nullptr;
  if (!v) throw std::runtime_error("the problem has no " + key + " in " + table_name(p));
  const TomlLines lines(fresh);
  std::string s = fresh.substr(lines.begin(v->source().begin.line),
                               lines.end(v->source().end.line) - lines.begin(v->source().begin.line));
  // Ends in a newline whatever the source, so that the line after it, or one appended to it,
  // starts on its own.
  if (s.empty() || s.back() != '\n') s += '\n';
  return s;
}

double number_of(const nlohmann::json& v, const std::string& what) {
  if (!v.is_number()) throw std::runtime_error(what + " is a number");
  return v.get<double>();
}

}  // namespace

// Gives the whole text with the change made, or throws std::runtime_error with the reason.
// `problem` must be the one read from `text`: a plain value put back in place of its measured form
// is taken from it.
std::string with_measured_change(const std::string& text, const nlohmann::json& change,
                                 const engine::Problem& problem) {
  if (!change.is_object() || !change.contains("key") || !change["key"].is_string())
    throw std::runtime_error("a measured change is {\"key\": ..., ...}");
  const std::string key = change["key"].get<std::string>();
  const Units units = units_of_toml(text);
  TextEdit edit(text);
  const nlohmann::json none;
  // The const operator[] of the JSON library must not be given an absent key, so `none` stands in;
  // an absent value and a null one both take the form out.
  const nlohmann::json& value = change.contains("value") ? change["value"] : none;
  const std::string class_comment = key == "functional_class"
                                        ? "# the class of road: the review holds reliab, the standard deviation and "
                                          "ptdes against its ranges"
                                        : "# urban or rural";
  if (key == "functional_class" || key == "setting") {
    const Place design{"design", 0, "", false};
    if (value.is_null()) {
      edit.remove(design, key);
    } else {
      if (!value.is_string()) throw std::runtime_error(key + " is a text");
      const std::string v = value.get<std::string>();
      if (key == "functional_class" ? !engine::road_class_named(v) : !engine::setting_named(v))
        throw std::runtime_error(key == "functional_class"
                                     ? "functional_class is \"interstate\", \"principal arterial\", \"collector\" or \"local\""
                                     : "setting is \"urban\" or \"rural\"");
      edit.set(design, key, in_quotes(v), class_comment);
    }
    return edit.result();
  }
  if (key == "drainage") {
    if (!change.contains("input") || !change["input"].is_string()) throw std::runtime_error("\"input\": DCOEF(k), CD or CDOV");
    const Place p = drainage_place(change["input"].get<std::string>());
    const nlohmann::json& quality = change.contains("quality") ? change["quality"] : none;
    if (quality.is_null()) {
      // Back to the plain coefficient: the value the drainage gave, as a key of its own.
      if (!edit.has(p, "drainage")) return text;
      // A coefficient already written beside the drainage stays as it is; only without one is the
      // problem's value written in the drainage's place.
      edit.remove(p, "drainage", edit.has(p, p.plain) ? "" : fresh_lines(problem, units, p, p.plain));
      return edit.result();
    }
    if (!quality.is_string() || !engine::drainage_quality_named(quality.get<std::string>()))
      throw std::runtime_error("the quality of drainage is \"excellent\", \"good\", \"fair\", \"poor\" or \"very poor\"");
    std::string v = "{ quality = " + in_quotes(quality.get<std::string>());
    const bool percent = change.contains("saturated_percent") && !change["saturated_percent"].is_null();
    if (percent) {
      const double x = number_of(change["saturated_percent"], "saturated_percent");
      // Written as a negated test so that a NaN is refused too.
      if (!(x >= 0 && x <= 100)) throw std::runtime_error("saturated_percent is from 0 to 100");
      v += ", saturated_percent = " + toml_format::toml_real(x);
    }
    v += " }";
    // `line` is for a new line, while `v` alone replaces a value that stands. A quality of good
    // without a percentage gives drainage = { quality = "good" } and the comment "held against its
    // range".
    const std::string line = "drainage = " + v + "  # the quality of drainage behind " + p.plain +
                             (percent ? " (worked out from it)\n" : " (held against its range)\n");
    if (percent && edit.has(p, p.plain)) {
      // Worked out from the drainage: the drainage in the coefficient's place.
      if (edit.has(p, "drainage")) {
        // The new value stays on the drainage's own line; the plain coefficient goes, since
        // measured_json would otherwise take it as given.
        edit.set(p, "drainage", v);
        edit.remove(p, p.plain);
      } else {
        edit.remove(p, p.plain, line);
      }
    } else if (!percent && !edit.has(p, p.plain)) {
      // The quality alone gives no coefficient: the one the drainage gave stays, given.
      edit.remove(p, "drainage", fresh_lines(problem, units, p, p.plain) + line);
    } else if (edit.has(p, "drainage")) {
      edit.set(p, "drainage", v);
    } else {
      // What is left here is a percentage with neither key in the table, or a quality alone beside
      // a given coefficient, which stays.
      edit.add_line(edit.table(p), line);
    }
    return edit.result();
  }
  if (key == "cbr") {
    const Place roadbed{"roadbed", 0, "moduli", false};
    if (value.is_null()) {
      if (!edit.has(roadbed, "cbr")) return text;
      // As with drainage: moduli already written stay, otherwise those the problem holds are
      // written where cbr stood.
      edit.remove(roadbed, "cbr", edit.has(roadbed, "moduli") ? "" : fresh_lines(problem, units, roadbed, "moduli"));
      return edit.result();
    }
    std::vector<double> cbr;
    if (value.is_array()) {
      for (const auto& x : value) cbr.push_back(number_of(x, "each CBR"));
    } else {
      // A bare number is taken as a list of one season.
      cbr.push_back(number_of(value, "the CBR"));
    }
    if (cbr.empty()) throw std::runtime_error("cbr holds at least one value");
    std::string v = "[";
    for (std::size_t k = 0; k < cbr.size(); ++k) {
      // Zero, negative values and NaN all fail this test.
      if (!(cbr[k] > 0)) throw std::runtime_error("a CBR is a positive number");
      v += (k ? ", " : "") + toml_format::toml_real(cbr[k]);
    }
    v += "]";
    const std::string line = "cbr = " + v + "  # the CBR of each season: the moduli are 1500 x CBR psi\n";
    if (edit.has(roadbed, "cbr")) {
      edit.set(roadbed, "cbr", v);
      // Does nothing when there are no moduli; when there are, they must go for the CBR to count
      // as their source.
      edit.remove(roadbed, "moduli");
    } else if (edit.has(roadbed, "moduli")) {
      edit.remove(roadbed, "moduli", line);
    } else {
      edit.add_line(edit.table(roadbed), line);
    }
    return edit.result();
  }
  throw std::runtime_error("a measured change's key is functional_class, setting, drainage or cbr, not \"" + key + "\"");
}

namespace {

nlohmann::json range_json(const engine::GuideRange& r) {
  return nlohmann::json::array({number_value(r.low), number_value(r.high)});
}

std::string n2(float v) {
  char b[32];
  // snprintf cuts a number too long for the buffer and still ends it with a zero byte.
  std::snprintf(b, sizeof b, "%.2f", static_cast<double>(v));
  return b;
}

// A range whose ends are equal reads as one number, "1.10", others as "1.00 to 1.10".
std::string range_text(const engine::GuideRange& r) {
  return r.low == r.high ? n2(r.low) : n2(r.low) + " to " + n2(r.high);
}

}  // namespace

// A problem that is not ok gives an empty object. Without `toml` the result has only "derived";
// the class, drainage and CBR entries need the text.
nlohmann::json measured_json(const engine::Problem& problem, const std::string* toml, Units units) {
  nlohmann::json j = nlohmann::json::object();
  if (!problem.ok()) return j;
  const engine::Context& c = problem.context();
  const engine::Shape s = problem.shape();
  std::optional<toml::table> doc;
  if (toml) {
    try {
      // A text that does not parse leaves `doc` empty: the entries are still made, but given()
      // then finds no plain key.
      doc = toml::parse(*toml);
    } catch (const std::exception&) {
    }
  }
  auto given = [&](const Place& p, const std::string& key) {
    const toml::table* t = doc ? table_of(*doc, p) : nullptr;
    return t && t->get(key) != nullptr;
  };
  // From an input's name to a sentence saying how its value came about.
  nlohmann::json derived = nlohmann::json::object();
  const bool design = s.pavement != engine::Pavement::Analysis;
  const bool rigid = s.pavement == engine::Pavement::Rigid;
  if (design && toml) {
    nlohmann::json cls = {{"functional_class", c.road_class ? nlohmann::json(engine::name_of(*c.road_class)) : nullptr},
                          {"setting", c.setting ? nlohmann::json(engine::name_of(*c.setting)) : nullptr}};
    if (c.road_class) {
      cls["reliability"] = range_json(engine::reliability_range(*c.road_class, c.setting));
      cls["deviation"] = range_json(engine::deviation_range(rigid));
      cls["least_serviceability"] = number_value(engine::least_terminal_serviceability(*c.road_class));
    }
    j["class"] = cls;
  }
  // Every drainage coefficient of the problem, with its measured form.
  nlohmann::json drainage = nlohmann::json::array();
  // Adds one coefficient's entry to `drainage` and, when it is worked out, its sentence to
  // `derived`. An input the engine does not name, or whose record in this problem is 0, gets no
  // entry.
  auto add = [&](const std::string& input, const std::optional<engine::Drainage>& d) {
    const engine::NamedInput* n = engine::find_input(input);
    if (!n || problem.record_of(*n) == 0) return;
    const Place p = drainage_place(input);
    // Starts with nulls, so a coefficient without a measured form is listed too.
    nlohmann::json e = {{"input", input}, {"rigid", p.rigid}, {"quality", nullptr}, {"saturated_percent", nullptr},
                        {"derived", false}};
    if (d) {
      e["quality"] = engine::name_of(d->quality);
      // Holds a band exactly when there is a percentage, which is what the use of *band below
      // relies on.
      const std::optional<int> band =
          d->saturated_percent ? std::optional<int>(engine::saturation_band(*d->saturated_percent)) : std::nullopt;
      const engine::GuideRange r = engine::drainage_range(d->quality, band, p.rigid);
      e["range"] = range_json(r);
      std::string why = std::string("table of ") + (p.rigid ? "Cd" : "m") + " for " +
                        std::string(engine::name_of(d->quality)) + " drainage";
      if (d->saturated_percent) {
        e["saturated_percent"] = number_value(*d->saturated_percent);
        e["band"] = std::string(engine::kSaturationBands[*band]);
        why += ", " + number(*d->saturated_percent) + " % of the time near saturation (" +
               std::string(engine::kSaturationBands[*band]) + ")";
      }
      // Both are needed: a percentage to work the coefficient out from, and no plain key in the
      // text to take its place.
      e["derived"] = d->saturated_percent && !given(p, p.plain);
      e["range_text"] = range_text(r);
      if (e["derived"].get<bool>()) {
        const float m = engine::drainage_coefficient(d->quality, *d->saturated_percent, p.rigid);
        e["coefficient"] = number_value(m);
        derived[input] = "worked out from the " + why + ": " +
                         (r.low == r.high ? std::string() : "the middle of " + range_text(r) + ", ") + number(m);
      } else {
        e["note"] = "given; the table of " + why + " gives " + range_text(r);
      }
    }
    drainage.push_back(std::move(e));
  };
  if (s.pavement == engine::Pavement::Flexible)
    for (int k = 1; k <= 5; ++k)
      add("DCOEF(" + std::to_string(k) + ")", c.layer_drainage[static_cast<std::size_t>(k - 1)]);
  // The pavement and its overlay are tested separately, so one problem can list coefficients of
  // both.
  if (rigid) add("CD", c.slab_drainage);
  if (s.overlay == engine::OverlayKind::Rigid) add("CDOV", c.overlay_drainage);
  // Left out without the text, though add() had to run all the same to fill `derived`.
  if (toml) j["drainage"] = drainage;
  // The roadbed's CBR and the moduli it gives.
  if (toml) {
    nlohmann::json cbr = {{"values", nullptr}, {"derived", false}};
    if (!c.cbr.empty()) {
      nlohmann::json values = nlohmann::json::array();
      for (float x : c.cbr) values.push_back(number_value(x));
      cbr["values"] = values;
      const bool worked = !given({"roadbed", 0, "moduli", false}, "moduli");
      cbr["derived"] = worked;
      nlohmann::json moduli = nlohmann::json::array();
      for (std::size_t k = 0; k < c.cbr.size(); ++k) {
        // A CBR of 4 stands for 1500 x 4 = 6000 psi.
        const float m = engine::modulus_of_cbr(c.cbr[k]);
        const std::string name = "RMOD(" + std::to_string(k + 1) + ")";
        // In SI as the field shows the value its columns hold.
        const engine::NamedInput* n = engine::find_input(name);
        const std::string psi = number(m) + " psi";
        const std::string shown =
            units == Units::SI && n ? psi + " (" + si_digits(*n, static_cast<float>(problem.value(name))) + " MPa)" : psi;
        moduli.push_back(shown);
        derived[name] = std::string(worked ? "worked out from " : "given; it is ") + "CBR " + number(c.cbr[k]) +
                        ": 1500 x " + number(c.cbr[k]) + " = " + shown +
                        (c.cbr[k] > engine::kCbrLimit ? " (CBR above 10: the correlation is not meant for it)" : "");
      }
      if (!worked) {
        // Given moduli are not worked out, so their sentences are taken out again; the "moduli"
        // list still shows what each CBR gives.
        for (std::size_t k = 0; k < c.cbr.size(); ++k) derived.erase("RMOD(" + std::to_string(k + 1) + ")");
      } else {
        // The seasons after the last CBR hold no modulus.
        for (int k = static_cast<int>(c.cbr.size()) + 1; k <= 24; ++k) {
          // With 12 CBRs, seasons 13 to 24 are marked as holding none, where the problem has a
          // record for them.
          const engine::NamedInput* n = engine::find_input("RMOD(" + std::to_string(k) + ")");
          if (n && problem.record_of(*n) != 0) derived["RMOD(" + std::to_string(k) + ")"] = "no season (cbr gives " +
                                                                                           std::to_string(c.cbr.size()) + ")";
        }
      }
      cbr["moduli"] = moduli;
    }
    j["cbr"] = cbr;
  }
  j["derived"] = derived;
  return j;
}

}  // namespace tolvan::app::serve
