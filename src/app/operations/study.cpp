// The cells of a study's table, and the grid of varied inputs.
#include "app/operations/study.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "app/core/columns.h"
#include "app/core/si_results.h"
#include "app/core/table.h"
#include "app/files/inputs.h"
#include "app/operations/study_parts.h"

namespace tolvan::app {

// ------------------------------------------------------------------ cells

namespace {

// The conversion of a column's unit to SI, or nullptr for none.
const UnitConversion* si_conversion(const StudyColumn& c, Units units) {
  // Text columns and customary tables are never converted, so for them the caller goes on to write
  // the figure as it is held.
  if (units == Units::Customary || c.text()) return nullptr;
  const std::string_view u = unit_of_header(c.name);
  return u.empty() ? nullptr : conversion_of(u);
}

// The double a customary cell's text reads as. An input's cell is in plain
// digits from 0.0001 up to 10^15 (number_cell), where a value of 2^24 and
// more (a whole number) is written out to its last digit.
double customary_value(const StudyColumn& c, const Cell& cell) {
  // Narrowed to 32 bits first, because results and inputs are written as 32-bit values and the
  // double must match what that text reads back as.
  const auto f = static_cast<float>(cell.number);
  switch (c.kind) {
    case CellKind::Result: return number_value(f);
    case CellKind::Input: {
      const double a = std::fabs(static_cast<double>(f));
      // From 2^24 = 16777216 up, a float has no fraction and its plain digits are exact. For
      // example 123456789 is held as 123456792, which is what the cell shows, while the shortest
      // text that identifies the float would read as 123456790.
      return a >= 0x1p24 && a < 1e15 ? static_cast<double>(f) : number_value(f);
    }
    default: return cell.number;
  }
}

}  // namespace

// header_in works on a list of headers, so the one name goes in as a list of one and comes back as
// its first element.
std::string column_name(const StudyColumn& c, Units units) { return header_in({c.name}, units)[0]; }

// cell_value below takes the same branches in the same order, so a change to one has to be made in
// the other or the charted number and the written text drift apart.
std::string cell_text(const StudyColumn& c, const Cell& cell, Units units) {
  if (cell.empty) return "";
  // This has to come before the conversion, which would start from the rounded customary figure
  // and lose what the user typed.
  if (units == Units::SI && cell.has_typed() && !c.text()) return number(cell.typed);
  if (const UnitConversion* conv = si_conversion(c, units))
    return number(static_cast<float>(to_units(customary_value(c, cell), conv->customary, Units::SI)));
  switch (c.kind) {
    case CellKind::Text: return cell.text;
    // The cast to an integer keeps std::to_string from adding decimals: sample 1 is written as 1,
    // not 1.000000. It relies on the number being whole and not negative.
    case CellKind::Whole: return std::to_string(static_cast<unsigned long long>(cell.number));
    case CellKind::Result: return number(static_cast<float>(cell.number));
    case CellKind::Input: return number_cell(static_cast<float>(cell.number));
    case CellKind::Exact: return number_text(cell.number);
  }
  // Reached only by a kind outside the enum, since each CellKind returns above.
  return "";
}

// NaN stands for "no number" here, both for an empty cell and for a text column. Where cell_text
// calls number, this calls number_value on the same float.
double cell_value(const StudyColumn& c, const Cell& cell, Units units) {
  if (cell.empty || c.text()) return NAN;
  if (units == Units::SI && cell.has_typed()) return number_value(cell.typed);
  const double v = customary_value(c, cell);
  if (const UnitConversion* conv = si_conversion(c, units))
    return number_value(static_cast<float>(to_units(v, conv->customary, Units::SI)));
  return v;
}

// ------------------------------------------------------------ study parts

namespace study {

// The columns follow the order of result_columns(), and add_result_cells walks that same list,
// which is what keeps headers and cells lined up.
std::vector<StudyColumn> result_study_columns() {
  std::vector<StudyColumn> c;
  for (const Column& r : result_columns()) c.push_back({r.name, r.text ? CellKind::Text : CellKind::Result});
  return c;
}

CellKind kind_of(const Target& t) {
  return t.exact() ? CellKind::Exact : CellKind::Input;
}

Cell number_cell_of(double v) { return Cell{v, {}, false}; }

// Two figures go in: stored, what the columns hold after rounding, becomes the cell's number,
// while value, in customary units from before that rounding, is turned back to SI for typed. When
// no SI figure applies, typed stays NaN and the cell is converted from its number. The exact()
// test comes before t.input() is used for its unit.
Cell varied_cell_of(const Target& t, double stored, double value, Units typed) {
  Cell c = number_cell_of(stored);
  // A factor or a part of a traffic count is shown as given already.
  if (typed != Units::SI || t.exact() || !conversion_of(t.input()->unit) || !std::isfinite(value)) return c;
  c.typed = static_cast<float>(to_units(value, t.input()->unit, Units::SI));
  return c;
}

void add_result_cells(CellRow& row, const std::string& input, const Variant& v, const std::string& note,
                      const std::string& extra_message) {
  ResultValues values = variant_values(input, v, note);
  // The extra message joins one already there with a semicolon, so "a" and "b" give "a; b". This
  // must be done before the loop below moves the texts out.
  if (!extra_message.empty()) {
    std::string& m = values.texts[kMessageText];
    m += (m.empty() ? "" : "; ") + extra_message;
  }
  const Units typed = typed_units(v.problem);
  // Texts and numbers sit in two separate lists, each in column order, so each has its own
  // counter. Columns of text, number, number, text take texts[0], numbers[0], numbers[1],
  // texts[1].
  std::size_t t = 0, n = 0;
  for (const Column& c : result_columns()) {
    if (c.text) {
      row.push_back(Cell{0, std::move(values.texts[t++]), false});
    } else {
      const std::optional<float>& x = values.numbers[n++];
      // A result without a value still takes up a cell, an empty one, because skipping it would
      // shift the cells after it under the wrong headers.
      row.push_back(x ? number_cell_of(*x) : Cell{});
      // A thickness as `tolvan run` shows it (cells_in): as typed where its
      // columns hold it exactly.
      if (x && typed == Units::SI && unit_of_header(c.name) == "in.")
        if (const auto text = typed_text(*x, "in.", Units::SI, &thickness_columns(), typed))
          row.back().typed = std::strtof(text->c_str(), nullptr);
    }
  }
}

// The names are keys as well as labels: run_grid matches thicknesses across variants by them, and
// their order here decides the order in which new names are numbered. A failed design gives an
// empty list.
std::vector<std::pair<std::string, float>> thicknesses_of(const engine::Result& r) {
  std::vector<std::pair<std::string, float>> t;
  if (r.status != engine::Status::Ok) return t;
  for (std::size_t k = 0; k < r.layers.size(); ++k)
    t.emplace_back("layer " + std::to_string(k + 1) +
                       (r.layers[k].description.empty() ? "" : " (" + r.layers[k].description + ")"),
                   r.layers[k].thickness);
  if (r.shape.pavement == engine::Pavement::Rigid) t.emplace_back("slab", r.slab_thickness);
  for (std::size_t k = 0; k < r.overlays.size(); ++k)
    t.emplace_back("overlay " + std::to_string(k + 1), r.overlays[k].thickness);
  return t;
}

PoolOptions pool_options(const StudyControl& c, const char* what) {
  PoolOptions o;
  o.threads = c.threads;
  o.what = what;
  o.progress = c.progress_line;
  o.interruptible = c.interruptible;
  o.cancelled = c.cancelled;
  o.on_done = c.on_done;
  return o;
}

std::vector<std::string> labels_of(const std::vector<StudyProblem>& problems) {
  std::vector<std::filesystem::path> paths;
  for (const StudyProblem& p : problems) paths.emplace_back(p.input);
  return input_labels(paths);
}

void refuse_unread(const StudyProblem& p) {
  if (!p.loaded.problem.ok())
    throw std::runtime_error(p.input + " does not read: " + p.loaded.problem.read_failure()->message);
}

// The pointer looks into the problem itself, so the problem must outlive its use. Null means that
// the traffic is not given as axle loads.
const AxleTraffic* axles_of(const StudyProblem& p) { return p.loaded.axles ? &p.loaded.axles->traffic : nullptr; }

bool shows_esal0(const std::vector<StudyProblem>& problems) {
  // One problem with axle loads is enough to give the whole table the column; rows of the other
  // problems then show their own ESAL0 through esal0_cell.
  return std::any_of(problems.begin(), problems.end(), [](const StudyProblem& p) { return p.loaded.axles.has_value(); });
}

StudyColumn esal0_column() { return {Target::parse("ESAL0").column(), CellKind::Input}; }

Cell esal0_cell(const Variant& v, bool axles) {
  if (axles) return v.settled_esal0 ? number_cell_of(*v.settled_esal0) : Cell{};
  // ok() is tested before the problem is asked for anything, and a record of 0 means that ESAL0 is
  // not part of it.
  if (v.outcome == VariantOutcome::NotFitting || !v.problem.ok() || v.problem.record_of(*engine::find_input("ESAL0")) == 0) return {};
  return number_cell_of(v.problem.value("ESAL0"));
}

void refuse_esal0_of_axles(const StudyProblem& p, const Target& t, const std::string& what) {
  // A factor is let through before t.input() is looked at. The test is on the input behind the
  // target, so a part of the traffic count that leads to ESAL0 is refused too, under its own name.
  if (!p.loaded.axles || t.is_factor() || t.input()->name != std::string_view("ESAL0")) return;
  throw std::runtime_error(what + ": " + p.input + " gives its traffic as axle loads (" + p.loaded.axles->traffic.source +
                           "), and each variant's ESAL0 is settled with its own design: ESAL0" +
                           (t.name() == "ESAL0" ? std::string() : " and the traffic count's " + t.name()) +
                           " are not inputs of it to vary or draw (each row shows the ESAL0 it settled at)");
}

}  // namespace study

// ------------------------------------------------------------------- grid

namespace {

// Binds the --vary options to each alternative. With one problem every
// input must be part of it; with several, an input that one of them does
// not have is left out of that one (and must be part of one at least).
std::vector<GridAlternative> bind_alternatives(const GridRequest& r, std::vector<std::vector<bool>>& applies) {
  std::vector<Vary> parsed;
  for (const std::string& o : r.vary) {
    Vary v = parse_vary(o);
    // Each option is compared with those before it, and only then added to them.
    for (const Vary& w : parsed) refuse_set_twice(w.target, v.target, "--vary");
    parsed.push_back(std::move(v));
  }
  const bool alternatives = r.problems.size() > 1;
  const std::vector<std::string> labels = study::labels_of(r.problems);
  std::vector<GridAlternative> alts;
  applies.assign(r.problems.size(), std::vector<bool>(parsed.size(), true));
  for (std::size_t a = 0; a < r.problems.size(); ++a) {
    const StudyProblem& p = r.problems[a];
    study::refuse_unread(p);
    // Each alternative gets its own copy of the parsed options, since the unit conversion and the
    // binding below work on the values for that one problem.
    GridAlternative alt{p.input, labels[a], Grid{parsed}, "", {}, {}};
    for (std::size_t k = 0; k < parsed.size(); ++k) {
      Vary& v = alt.grid.vary[k];
      study::refuse_esal0_of_axles(p, v.target, "--vary " + r.vary[k]);
      // With a single problem this is skipped on purpose, so that a missing input reaches
      // bind_vary and is not quietly left out.
      if (alternatives && !v.target.is_factor() && p.loaded.problem.record_of(*v.target.input()) == 0) {
        applies[a][k] = false;
        continue;
      }
      // Values in the units the problem is written in.
      if (p.loaded.units == Units::SI) vary_from_si(v);
      try {
        bind_vary(v, p.loaded.problem, p.loaded.count);
      } catch (const std::exception& e) {
        if (!alternatives) throw;
        throw std::runtime_error(p.input + ": " + e.what());
      }
    }
    // The problem is solved once as given, with none of the varied values, just to name its first
    // thickness.
    alt.first_name = first_thickness_name(engine::solve(p.loaded.problem));
    alts.push_back(std::move(alt));
  }
  for (std::size_t k = 0; k < parsed.size(); ++k)
    if (std::none_of(applies.begin(), applies.end(), [&](const std::vector<bool>& x) { return bool(x[k]); }))
      throw std::runtime_error("--vary " + parsed[k].target.name() + " is part of none of the alternatives");
  return alts;
}

}  // namespace

GridOutcome run_grid(const GridRequest& r) {
  if (r.problems.empty()) throw std::runtime_error("a grid needs a problem");
  if (r.vary.empty()) throw std::runtime_error("a grid needs --vary");
  const std::size_t alternatives = r.problems.size();
  // The limit is on rows, so it is shared among the alternatives, rounding down: 1000000 rows over
  // 3 alternatives allow 333333 variants. The check for no problems has to come first, as this
  // divides by their number.
  const std::size_t variants = count_grid(r.vary, r.most / alternatives, alternatives > 1 ? "variants of each alternative" : "variants");
  if (r.vary.size() > 2) throw std::runtime_error("at most two --vary (a grid of two inputs)");

  GridOutcome out;
  std::vector<std::vector<bool>> applies;
  out.alternatives = bind_alternatives(r, applies);
  out.variants = variants;
  for (const Vary& v : out.alternatives.front().grid.vary)
    out.columns.push_back({v.target.column(), study::kind_of(v.target)});
  const bool esal0 = study::shows_esal0(r.problems);
  if (esal0) out.columns.push_back(study::esal0_column());
  for (StudyColumn& c : study::result_study_columns()) out.columns.push_back(std::move(c));
  // Sized before the pool starts, so that a worker can fill its own point without the vector ever
  // growing under another thread.
  for (GridAlternative& a : out.alternatives) a.points.resize(variants);
  // Each variant's thicknesses by name, from its worker until the names are
  // numbered in order.
  std::vector<std::vector<std::vector<std::pair<std::string, float>>>> named(
      alternatives, std::vector<std::vector<std::pair<std::string, float>>>(variants));
  if (r.rows) r.rows->begin(out.columns, variants, alternatives);

  // Runs on the pool's threads without a lock: task i writes only element i of each alternative's
  // points and named, and reads the rest. It returns true when the variant failed on at least one
  // alternative.
  auto work = [&](std::size_t i) {
    bool failed = false;
    std::vector<CellRow> rows;
    for (std::size_t a = 0; a < alternatives; ++a) {
      GridAlternative& alt = out.alternatives[a];
      const Grid& g = alt.grid;
      const std::vector<std::size_t> idx = g.indices(i);
      // A setting points at the target inside the alternative's grid, so the grids must stay put
      // while the pool runs. An input this alternative lacks gets no setting here and an empty
      // cell below.
      std::vector<Setting> settings;
      for (std::size_t k = 0; k < g.vary.size(); ++k)
        if (applies[a][k]) settings.push_back({&g.vary[k].target, g.vary[k].values[idx[k]]});
      const AxleTraffic* axles = study::axles_of(r.problems[a]);
      const Variant v = solve_variant(r.problems[a].loaded.problem, settings, {}, axles);
      GridPoint& p = alt.points[i];
      p.outcome = v.outcome;
      if (v.outcome == VariantOutcome::Ok) {
        p.unacceptable = v.result.unacceptable();
        p.tnpv = v.result.costs.total;
        p.first = first_thickness(v.result);
        named[a][i] = study::thicknesses_of(v.result);
      } else {
        failed = true;
      }
      if (!r.rows) continue;
      CellRow row;
      row.reserve(out.columns.size());
      // Cells are pushed in the order out.columns was built: the varied inputs, ESAL0 if shown,
      // then the results.
      for (std::size_t k = 0; k < g.vary.size(); ++k)
        row.push_back(applies[a][k] ? study::varied_cell_of(g.vary[k].target, g.vary[k].stored[idx[k]],
                                                            g.vary[k].values[idx[k]], r.problems[a].loaded.units)
                                    : Cell{});
      if (esal0) row.push_back(study::esal0_cell(v, axles != nullptr));
      study::add_result_cells(row, r.problems[a].input, v, r.problems[a].loaded.note);
      rows.push_back(std::move(row));
    }
    if (r.rows) r.rows->rows(i, std::move(rows));
    return failed;
  };
  // Takes the variants in order, which makes the numbering of thickness names the same however the
  // workers were scheduled.
  auto consume = [&](std::size_t i) {
    for (std::size_t a = 0; a < alternatives; ++a) {
      GridAlternative& alt = out.alternatives[a];
      GridPoint& p = alt.points[i];
      // This counts rows, not variants: one variant that fails on two of three alternatives adds
      // 2.
      out.failed += p.outcome != VariantOutcome::Ok;
      out.unacceptable += p.unacceptable;
      for (const auto& [name, t] : named[a][i]) {
        // A name not met before goes to the end and its position becomes its number. If "layer 1"
        // and "layer 2" hold 0 and 1, a first "overlay 1" gets 2, and earlier numbers stay valid.
        auto at = std::find(alt.thickness_names.begin(), alt.thickness_names.end(), name);
        if (at == alt.thickness_names.end()) at = alt.thickness_names.insert(at, name);
        p.thicknesses.emplace_back(static_cast<std::uint16_t>(at - alt.thickness_names.begin()), t);
      }
      // Swapping with an empty vector gives the memory back at once, where clear() would keep it
      // for every variant until the end.
      std::vector<std::pair<std::string, float>>().swap(named[a][i]);
    }
    if (r.rows) r.rows->ready(i + 1);
  };
  out.run = run_pool(variants, study::pool_options(r.control, "variants"), work, consume);
  out.done = out.run.done;
  // A stopped study leaves points that were never solved, and these still carry the default
  // outcome Ok. With 40 of 100 variants done, the last 60 are cut off here.
  for (GridAlternative& a : out.alternatives) a.points.resize(out.done);
  return out;
}

}  // namespace tolvan::app
