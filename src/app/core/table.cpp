/*
 * Lays out one problem, solved or failed, as values, text cells, a CSV line or a JSON object.
 * result_columns fixes the order of the columns; result_values fills a list of texts and a list of
 * numbers, and result_cells merges the two by position, so a change of column must be made in all
 * three. These build customary figures, and run_header and run_cells convert the finished table
 * through si_results before adding four columns of their own. A failed problem keeps its full set
 * of columns with the design figures blank, while its JSON ends before the design.
 */
#include "app/core/table.h"

#include "app/core/si_results.h"
#include "app/core/visible.h"

#include <charconv>

namespace tolvan::app {

Row unread_row(const std::string& input, const Failure& failure) {
  Row row;
  row.input = input;
  // A fault of the program keeps its own status; any other kind of failure counts as a read
  // failure. The rest of the result stays at its defaults.
  row.result.status =
      failure.kind == ErrorKind::Program ? engine::Status::ProgramFault : engine::Status::ReadFailure;
  row.result.message = failure.message;
  return row;
}

std::string status_text(engine::Status s) {
  switch (s) {
    case engine::Status::Ok: return "ok";
    case engine::Status::ReadFailure: return "read failure";
    case engine::Status::DesignFailure: return "design failure";
    case engine::Status::ProgramFault: return "program fault";
  }
  // The switch has no default, so a compiler can warn when a new status lacks its case. This line
  // is for a value outside the four.
  return "?";
}

std::string review_status(const engine::Result& r) {
  // A failure outranks the findings: a failed problem shows its failure even when it has findings.
  // After that, unacceptable outranks review, and a single finding is enough for review.
  if (r.status != engine::Status::Ok) return status_text(r.status);
  if (r.unacceptable()) return "unacceptable";
  return r.findings.empty() ? "ok" : "review";
}

std::string finding_codes_text(const engine::Result& r) {
  std::string s;
  for (std::size_t i = 0; i < r.findings.size(); ++i) {
    const engine::FindingCode c = r.findings[i].code;
    bool seen = false;
    // Looks back for an earlier finding with the same code, so codes stand once each in order of
    // first appearance: A, B, A gives "A B".
    for (std::size_t j = 0; j < i && !seen; ++j) seen = r.findings[j].code == c;
    if (seen) continue;
    if (!s.empty()) s += ' ';
    s += engine::code_name(c);
  }
  return s;
}

std::string csv_field(const std::string& cell) {
  // A text a spreadsheet would run as a formula is marked as text.
  const std::string s = spreadsheet_safe(cell);
  // Marking comes before quoting, so the mark ends up inside the quotes. A quote in the cell is
  // doubled: 8" slab becomes "8"" slab".
  if (s.find_first_of(",\"\n\r") == std::string::npos) return s;
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

std::string csv_line(const std::vector<std::string>& cells) {
  std::string s;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (i) s += ',';
    s += csv_field(cells[i]);
  }
  s += '\n';
  return s;
}

std::vector<Column> result_columns() {
  // `true` marks a column of text. The names matter beyond display, since cells_in reads the unit
  // from their final parentheses: "(in.)" is converted, while "(years)" has no conversion and
  // "allowable ESAL" has no unit at all.
  std::vector<Column> h = {{"input", true}, {"problem", true},  {"shape", true},
                           {"status", true}, {"message", true}, {"findings", true}};
  // Five layers and two overlays have columns whatever the design has, so all rows are equally
  // wide.
  for (int k = 1; k <= 5; ++k) {
    h.push_back({"layer" + std::to_string(k) + " description", true});
    h.push_back({"layer" + std::to_string(k) + " thickness (in.)"});
  }
  h.push_back({"slab thickness (in.)"});
  h.push_back({"subbase thickness (in.)"});
  for (int k = 1; k <= 2; ++k) {
    const std::string o = "overlay" + std::to_string(k);
    h.push_back({o + " type", true});
    h.push_back({o + " thickness (in.)"});
    h.push_back({o + " year placed (years)"});
    h.push_back({o + " life (years)"});
    h.push_back({o + " allowable ESAL"});
  }
  for (const auto& label : engine::Costs::labels()) h.push_back({std::string(label) + " ($/SY)"});
  return h;
}

std::vector<std::string> result_header() {
  std::vector<std::string> h;
  for (auto& c : result_columns()) h.push_back(std::move(c.name));
  return h;
}

namespace {

// A problem that does not read has no shape yet: what its codes and periods
// would make of it, as far as the reading got, is a guess (an empty file
// would show as flexible).
std::string shape_cell(const engine::Result& r) {
  return r.status == engine::Status::ReadFailure ? std::string() : r.shape.name();
}

std::string message_of(const Row& row) {
  std::string m = row.result.message;
  // Line breaks would split the row in a plain listing, so those in the engine's message become
  // blanks. The note and the list of fields too wide follow, with "; " between the parts that are
  // not empty.
  for (char& c : m)
    if (c == '\n') c = ' ';
  auto add = [&](const std::string& s) {
    if (s.empty()) return;
    if (!m.empty()) m += "; ";
    m += s;
  };
  add(row.note);
  if (!row.result.overflowing.empty()) {
    std::string s = "printed as asterisks by TOLVAN1A (too wide for its columns): ";
    for (std::size_t i = 0; i < row.result.overflowing.size(); ++i) {
      if (i) s += ", ";
      s += row.result.overflowing[i];
    }
    add(s);
  }
  return m;
}

}  // namespace

ResultValues result_values(const Row& row) {
  const engine::Result& r = row.result;
  // Figures are taken from a solved problem only. Otherwise they are left without a value, which
  // shows as an empty cell and cannot be mistaken for a zero.
  const bool ok = r.status == engine::Status::Ok;
  ResultValues v;
  v.texts = {row.input, r.problem_number, shape_cell(r), review_status(r), message_of(row), finding_codes_text(r)};
  v.texts.reserve(13);
  v.numbers.reserve(31);
  for (std::size_t k = 0; k < 5; ++k) {
    // An absent layer still adds an empty text and an empty number, because result_cells counts
    // positions. A layer past the fifth has no column and is left out.
    if (ok && k < r.layers.size()) {
      v.texts.push_back(r.layers[k].description);
      v.numbers.emplace_back(r.layers[k].thickness);
    } else {
      v.texts.emplace_back();
      v.numbers.emplace_back();
    }
  }
  // The slab and subbase figures belong to a rigid pavement; for other shapes both columns stay
  // empty.
  const bool rigid = ok && r.shape.pavement == engine::Pavement::Rigid;
  v.numbers.push_back(rigid ? std::optional<float>(r.slab_thickness) : std::nullopt);
  v.numbers.push_back(rigid ? std::optional<float>(r.subbase_thickness) : std::nullopt);
  for (std::size_t k = 0; k < 2; ++k) {
    if (ok && k < r.overlays.size()) {
      const auto& o = r.overlays[k];
      v.texts.push_back(o.type);
      for (float x : {o.thickness, o.year_placed, o.life, o.allowable_esal}) v.numbers.emplace_back(x);
    } else {
      v.texts.emplace_back();
      for (int i = 0; i < 4; ++i) v.numbers.emplace_back();
    }
  }
  // as_array must give the costs in the order of Costs::labels, which names their columns.
  for (float x : r.costs.as_array()) v.numbers.push_back(ok ? std::optional<float>(x) : std::nullopt);
  return v;
}

std::vector<std::string> result_cells(ResultValues v) {
  // The columns in their order: six texts, then a text and a number for
  // each layer, two numbers, a text and four numbers for each overlay, and
  // the ten costs (see result_columns).
  std::vector<std::string> c;
  c.reserve(v.texts.size() + v.numbers.size());
  // `t` and `n` step through the two lists separately, and the calls below alone decide how they
  // interleave. The texts are moved out, which is why `v` is taken by value.
  std::size_t t = 0, n = 0;
  auto text = [&] { c.push_back(std::move(v.texts[t++])); };
  auto num = [&] {
    const std::optional<float>& x = v.numbers[n++];
    c.push_back(x ? number(*x) : std::string());
  };
  for (int i = 0; i < 6; ++i) text();
  // The comma runs left to right, so the description comes before the thickness, as in the header.
  for (int k = 0; k < 5; ++k) text(), num();
  num(), num();
  for (int k = 0; k < 2; ++k) {
    text();
    for (int i = 0; i < 4; ++i) num();
  }
  // This count must equal the number of Costs::labels: a larger one would read past the end of the
  // numbers, and a smaller one would drop cells.
  for (int i = 0; i < 10; ++i) num();
  return c;
}

std::vector<std::string> result_cells(const Row& row) { return result_cells(result_values(row)); }

namespace {

// A 32-bit value as the JSON number of its shortest text.
double json_number(float v) { return number_value(v); }

}  // namespace

nlohmann::json findings_json(const engine::Result& r) {
  // Indexed by the stage's enumerator value, so the names must stand in the order of that
  // enumeration.
  static constexpr const char* kStages[] = {"initial", "overlay1", "overlay2"};
  nlohmann::json a = nlohmann::json::array();
  for (const engine::Finding& f : r.findings) {
    nlohmann::json j = {{"code", std::string(engine::code_name(f.code))},
                        {"severity", std::string(engine::severity_text(f.severity))},
                        {"quantity", f.quantity},
                        {"value", f.value},
                        {"limit", f.limit},
                        {"message", f.message}};
    // A finding tied to no stage has a null here, whereas "layer" is left out altogether unless it
    // is above 0.
    j["stage"] = f.stage ? nlohmann::json(kStages[static_cast<int>(*f.stage)]) : nlohmann::json(nullptr);
    if (f.layer > 0) j["layer"] = f.layer;
    a.push_back(std::move(j));
  }
  return a;
}

nlohmann::json result_json(const Row& row) {
  const engine::Result& r = row.result;
  nlohmann::json j;
  j["input"] = row.input;
  j["problem"] = r.problem_number;
  j["shape"] = shape_cell(r);
  j["status"] = review_status(r);
  // The engine's message keeps its line breaks here. The note and the fields too wide get keys of
  // their own and are not joined to it as message_of does.
  j["message"] = r.message;
  j["findings"] = findings_json(r);
  if (!row.note.empty()) j["note"] = row.note;
  // Customary, like the figures in this object; json_in changes the entry when it converts them.
  if (!row.sha256.empty()) j["manifest"] = manifest_json(row.sha256, Units::Customary);
  if (!r.overflowing.empty()) j["printed_as_asterisks"] = r.overflowing;
  // A failed problem's object ends here, so a reader must check "status" before looking for any
  // key set below.
  if (r.status != engine::Status::Ok) return j;
  j["analysis_period_years"] = json_number(r.analysis_period);
  j["initial_life_years"] = json_number(r.initial_life);
  j["allowable_esal"] = json_number(r.allowable_esal);
  nlohmann::json layers = nlohmann::json::array();
  for (const auto& l : r.layers)
    layers.push_back({{"description", l.description},
                      {"thickness_in", json_number(l.thickness)},
                      {"structural_number_required", json_number(l.sn_required)},
                      {"structural_number", json_number(l.structural_number)}});
  j["layers"] = layers;
  // The keys depend on the pavement: a rigid one has slab, subbase and effective k, a flexible one
  // the roadbed modulus.
  if (r.shape.pavement == engine::Pavement::Rigid) {
    j["slab"] = {{"type", r.slab_type}, {"thickness_in", json_number(r.slab_thickness)}};
    j["subbase"] = {{"type", r.subbase_type}, {"thickness_in", json_number(r.subbase_thickness)}};
    j["effective_k_pci"] = json_number(r.effective_k);
  } else if (r.shape.pavement == engine::Pavement::Flexible) {
    j["roadbed_modulus_psi"] = json_number(r.roadbed_modulus);
  }
  nlohmann::json overlays = nlohmann::json::array();
  for (const auto& o : r.overlays)
    overlays.push_back({{"kind", o.kind == engine::OverlayKind::Rigid ? "rigid" : "flexible"},
                        {"type", o.type},
                        {"thickness_in", json_number(o.thickness)},
                        {"year_placed", json_number(o.year_placed)},
                        {"life_years", json_number(o.life)},
                        {"allowable_esal", json_number(o.allowable_esal)}});
  j["overlays"] = overlays;
  nlohmann::json costs;
  const auto v = r.costs.as_array();
  // Names and values are paired by index, so Costs::names must follow the order of as_array.
  for (std::size_t i = 0; i < v.size(); ++i) costs[std::string(engine::Costs::names()[i])] = json_number(v[i]);
  j["costs_per_sy"] = costs;
  // None of these keys ends in a unit that json_in converts, so the length stays as given, in the
  // unit named beside it, when the other figures go to SI.
  if (row.section) {
    const SectionCost& c = *row.section;
    j["section"] = {{"length", json_number(c.section.length)},
                    {"length_unit", c.section.units == Units::SI ? "km" : "mile"},
                    {"directions", c.section.directions},
                    {"annual_cost", json_number(c.annual)}};
    j["section_cost"] = json_number(c.total);
  }
  return j;
}

std::string program_text() { return "tolvan " + std::string(engine::version()); }

nlohmann::json manifest_json(const std::string& sha256, Units units) {
  return {{"program", "tolvan"},
          {"version", std::string(engine::version())},
          {"input_sha256", sha256},
          {"units", units == Units::SI ? "SI" : "customary"}};
}

std::vector<std::string> run_header(Units units) {
  std::vector<std::string> h = header_in(result_header(), units);
  // run_cells appends its last four cells in this same order; a column added here needs its cell
  // there.
  for (const char* c : {"section cost ($)", "input SHA-256", "program", "units"}) h.emplace_back(c);
  return h;
}

std::vector<std::string> run_cells(const Row& row, Units units, Units typed) {
  // The customary header goes in even for SI output: cells_in looks its units up as customary, and
  // under "(mm)" it would convert nothing.
  std::vector<std::string> c = cells_in(result_header(), result_cells(row), units, typed);
  // Without a section the cell is empty but still present, which keeps the hash, program and units
  // under their headings.
  c.push_back(row.section ? number(row.section->total) : "");
  c.push_back(row.sha256);
  c.push_back(program_text());
  c.push_back(units == Units::SI ? "SI" : "customary");
  return c;
}

}  // namespace tolvan::app
