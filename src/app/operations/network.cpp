/*
 * Solves each section of a table against several base designs and picks, per section, the
 * acceptable one with the lowest annual cost. The constructor settles once what each column means
 * to each alternative and builds the output header; solve() then applies those bindings to a copy
 * of each base problem. cells() and properties() turn an outcome into a row or JSON members, and
 * rely on pushing values in the same order as the constructor pushed the columns. run_network()
 * drives solve() on pool workers, which share the const Network, and adds up totals as outcomes
 * are handed on in order.
 */
#include "app/operations/network.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "app/core/si_results.h"
#include "app/core/traffic_counts.h"
#include "app/operations/input_names.h"

namespace tolvan::app {

namespace {

bool is_length(const std::string& c) {
  const std::string l = lowered(c);
  return l == "section_length" || l == "roadway.section_length";
}
bool is_directions(const std::string& c) {
  const std::string l = lowered(c);
  return l == "directions" || l == "roadway.directions";
}
// The key of a traffic count's part a column names ("aadt",
// "traffic.truck_percent"), or "".
std::string count_key(const std::string& c) {
  // Lowercased before the prefix is cut, so "Traffic.AADT" becomes "traffic.aadt" and then "aadt";
  // the 8 is the length of "traffic.".
  std::string l = lowered(c);
  if (l.rfind("traffic.", 0) == 0) l = l.substr(8);
  for (const char* k : kCountKeys)
    if (l == k) return k;
  return "";
}

constexpr double kFeetPerMile = 5280;
// About 0.6214, so a length of 10 km becomes 6.214 miles.
constexpr double kMilesPerKilometre = 1000 / 1609.344;

// NaN stands for "no value" and gives an empty cell, which properties() later writes as null.
std::string cell_of(float v) { return std::isnan(v) ? std::string() : number(v); }
std::string cell_of_double(double v) { return std::isnan(v) ? std::string() : number_text(v); }

}  // namespace

// The fault is tested first because a section that did not read may have no alternatives to look
// at. A design that solved but is not acceptable does not count as failed.
bool SectionOutcome::failed() const {
  if (!fault.empty()) return true;
  for (const SectionAlternative& a : alternatives)
    if (a.outcome != VariantOutcome::Ok) return true;
  return false;
}

// Copies the request but holds its sections by pointer, so the section source must outlive the
// Network. The alternatives are checked first, since binding the columns reads their problems.
Network::Network(const NetworkRequest& request) : request_(request) {
  if (!request_.sections) throw std::runtime_error("no sections");
  if (request_.alternatives.empty()) throw std::runtime_error("give at least one alternative");
  const std::vector<std::string>& cols = request_.sections->columns();
  for (std::size_t a = 0; a < request_.alternatives.size(); ++a) {
    const NetworkAlternative& alt = request_.alternatives[a];
    // The names prefix the output columns, so two alternatives named "flex" would both give "flex:
    // status".
    for (std::size_t b = 0; b < a; ++b)
      if (request_.alternatives[b].name == alt.name)
        throw std::runtime_error("two alternatives are named " + alt.name + ": give files of different names");
    const engine::Problem& p = alt.loaded.problem;
    if (!p.ok()) throw std::runtime_error(alt.name + " does not read: " + p.read_failure()->message);
    // Pushed once per alternative, so both vectors share the index of request_.alternatives.
    shapes_.push_back(p.shape());
    layers_.push_back(p.layers());
  }
  // Each binding starts as Use::None, which solve() passes over; that is how a column stays
  // without effect on an alternative that lacks the input.
  bound_.assign(request_.alternatives.size(), std::vector<Bound>(cols.size()));
  ignored_.assign(cols.size(), false);
  for (std::size_t c = 0; c < cols.size(); ++c) {
    const std::string& name = cols[c];
    // Tested before any binding, so an ignored column is not interpreted even when its name is
    // also that of an input.
    if (std::any_of(request_.ignored.begin(), request_.ignored.end(),
                    [&](const std::string& i) { return lowered(i) == lowered(name); })) {
      ignored_[c] = true;
      continue;
    }
    bool part_of_any = false;
    for (std::size_t a = 0; a < request_.alternatives.size(); ++a) {
      const NetworkAlternative& alt = request_.alternatives[a];
      Bound& b = bound_[a][c];
      b.si = alt.loaded.units == Units::SI;
      if (name == "id") {
        b.use = Bound::Use::Id;
        id_column_ = c;
        part_of_any = true;
      } else if (is_length(name)) {
        b.use = Bound::Use::Length;
        length_column_ = c;
        part_of_any = true;
      } else if (is_directions(name)) {
        b.use = Bound::Use::Directions;
        directions_column_ = c;
        part_of_any = true;
      } else if (const std::string k = count_key(name); !k.empty()) {
        // solve() copies this count and writes the column's part into it, so an alternative
        // without one has to be refused here.
        if (!alt.loaded.count)
          throw std::runtime_error("column " + name + ": part of a traffic count, and " + alt.name +
                                   " gives ESAL0 itself (its [traffic] gives aadt, truck_percent and truck_factor "
                                   "to take counts)");
        b.use = Bound::Use::Count;
        b.count = k;
        part_of_any = true;
      } else {
        // The lambda lets the target be initialised in one step while a parse error is rethrown
        // with the column's name and the --ignore hint.
        Target t = [&] {
          try {
            return Target::parse(name);
          } catch (const std::exception& e) {
            throw std::runtime_error("column " + name + ": " + e.what() + "; a column that is no input is left as "
                                     "it is with --ignore " + name);
          }
        }();
        if (t.is_factor()) throw std::runtime_error("column " + name + ": give each season's RMOD(k), not RMOD");
        if (!t.is_part(alt.loaded.problem)) continue;  // drawn into the alternatives that have it
        t.bind(alt.loaded.problem, alt.loaded.count);
        b.use = Bound::Use::Input;
        // Read before the target is moved into the binding on the next line.
        b.unit = std::string(t.input()->unit);
        b.target = std::move(t);
        part_of_any = true;
      }
    }
    if (!part_of_any) throw std::runtime_error("column " + name + ": an input none of the alternatives has");
  }
  // The columns of sections.csv.
  columns_ = {{"id", true}, {"where", true}};
  // The columns depend on the base's shape and layer count, not on any section's result, so every
  // row has the same width. A change here needs the same change in cells().
  for (std::size_t a = 0; a < request_.alternatives.size(); ++a) {
    const std::string n = request_.alternatives[a].name + ": ";
    const engine::Shape& s = shapes_[a];
    columns_.push_back({n + "status", true});
    columns_.push_back({n + "findings", true});
    if (s.pavement == engine::Pavement::Flexible)
      for (std::size_t k = 1; k <= layers_[a]; ++k) columns_.push_back({n + "layer" + std::to_string(k) + " thickness (in.)"});
    if (s.pavement == engine::Pavement::Rigid) {
      columns_.push_back({n + "slab thickness (in.)"});
      columns_.push_back({n + "subbase thickness (in.)"});
    }
    columns_.push_back({n + "initial life (years)"});
    // None gives 0, a flexible overlay on a flexible pavement 2, and any other pairing 1. cells()
    // repeats this expression and must agree with it.
    const int overlays = s.overlay == engine::OverlayKind::None                                  ? 0
                         : s.overlay == engine::OverlayKind::Flexible && s.pavement == engine::Pavement::Flexible ? 2
                                                                                                 : 1;
    for (int k = 1; k <= overlays; ++k) {
      columns_.push_back({n + "overlay" + std::to_string(k) + " thickness (in.)"});
      columns_.push_back({n + "overlay" + std::to_string(k) + " life (years)"});
    }
    columns_.push_back({n + "total net present value ($/SY)"});
    columns_.push_back({n + "equivalent uniform annual cost ($/SY)"});
    columns_.push_back({n + "section cost ($)"});
    columns_.push_back({n + "message", true});
  }
  columns_.push_back({"chosen", true});
  columns_.push_back({"chosen because", true});
  // The customary names are kept before the SI renaming below, because cells_in() needs them to
  // know what each cell is converted from.
  for (const Column& c : columns_) customary_.push_back(c.name);
  if (request_.units == Units::SI) {
    const std::vector<std::string> h = header_in(customary_, Units::SI);
    for (std::size_t i = 0; i < h.size(); ++i) columns_[i].name = h[i];
  }
}

SectionOutcome Network::solve(std::size_t i) const {
  SectionOutcome out;
  out.index = i;
  SectionCells cells = request_.sections->section(i);
  out.where = std::move(cells.where);
  // Taken before the fault is looked at, so a section that fails to read still reports its id when
  // its cells are there.
  if (!cells.cells.empty() && cells.cells[id_column_]) out.id = *cells.cells[id_column_];
  if (!cells.fault.empty()) {
    out.fault = cells.fault;
    out.reason = "the section does not read: " + out.fault;
    return out;
  }
  if (out.id.empty()) {
    out.fault = "no id";
    out.reason = "the section has no id";
    return out;
  }
  // Values that do not read fail the whole section, whichever alternative
  // would take them: a number (an input's may carry a unit of its own,
  // "3.65 m", read per alternative below), the others plain numbers.
  std::vector<std::optional<double>> numbers(cells.cells.size());
  // Records the first bad cell; the callers return straight after it.
  const auto fault = [&](std::size_t c, const std::string& why) {
    out.fault = request_.sections->columns()[c] + ": " + why;
    out.reason = "the section does not read: " + out.fault;
  };
  for (std::size_t c = 0; c < cells.cells.size(); ++c) {
    // An empty cell leaves its number unset, so the alternative's own value of that input stays in
    // force.
    if (c == id_column_ || ignored_[c] || !cells.cells[c]) continue;
    // One alternative binding the column as an input is enough for its unit errors to be put off
    // until the alternative is known.
    const bool input = std::any_of(bound_.begin(), bound_.end(),
                                   [&](const std::vector<Bound>& b) { return b[c].use == Bound::Use::Input; });
    const TypedValue v = typed_value(*cells.cells[c], "", Units::Customary);
    // An input's unit is the alternative's to judge; the number must read.
    if (!v.error.empty() && (!input || v.error.find("is not a number") != std::string::npos)) {
      fault(c, v.error);
      return out;
    }
    // For an input this value only marks the cell as filled; the text is read again below with the
    // alternative's unit. Lengths, directions and count parts use the number itself.
    numbers[c] = v.customary;
  }
  float best = INFINITY;
  std::size_t acceptable = 0, solved = 0;
  for (std::size_t a = 0; a < request_.alternatives.size(); ++a) {
    const NetworkAlternative& alt = request_.alternatives[a];
    SectionAlternative sa;
    // A fresh copy for each section and alternative, so one section's values do not carry over
    // into the next or into the base shared by the workers.
    engine::Problem p = alt.loaded.problem;
    try {
      std::optional<TrafficCount> count;
      std::vector<Setting> settings;
      std::vector<double> values;
      values.reserve(numbers.size());
      for (std::size_t c = 0; c < numbers.size(); ++c) {
        const Bound& b = bound_[a][c];
        if (!numbers[c]) continue;
        const double v = *numbers[c];
        switch (b.use) {
          case Bound::Use::Length:
            // Written as a negation so that NaN is refused too; a length of zero passes.
            if (!(v >= 0)) throw engine::InputError("section_length", "section_length " + number_text(v) + " is negative");
            sa.length_miles = b.si ? v * kMilesPerKilometre : v;
            break;
          case Bound::Use::Directions:
            if (v != 1 && v != 2) throw engine::InputError("directions", "directions " + number_text(v) + " is not 1 or 2");
            sa.directions = v;
            break;
          case Bound::Use::Count:
            // The first count column starts from the alternative's own count, so parts without a
            // column, or with an empty cell, keep the base's values.
            if (!count) count = alt.loaded.count;
            set_count(*count, b.count, v);
            break;
          case Bound::Use::Input: {
            // In the alternative's units, or a unit of its own.
            const TypedValue t = typed_value(*cells.cells[c], b.unit, b.si ? Units::SI : Units::Customary,
                                             b.target->input()->meaning);
            if (!t.error.empty()) {
              fault(c, t.error);
              return out;
            }
            values.push_back(t.customary);
            // Points at the target inside bound_ instead of copying it. The 0 is a placeholder:
            // settings and values grow together, so values[k] belongs to settings[k].
            settings.push_back({&*b.target, 0});
            break;
          }
          default: break;
        }
      }
      for (std::size_t k = 0; k < settings.size(); ++k) settings[k].value = values[k];
      apply_settings(p, settings);
      if (count) {
        // Checked after the loop because the parts arrive in column order and may fit together
        // only once all are set. ESAL0 is written after the other settings have been applied.
        if (auto why = count_misfit(*count)) throw engine::InputError("aadt", *why);
        p.set("ESAL0", static_cast<double>(esal0_of(*count)));
      }
    } catch (const engine::InputError& e) {
      // A value that does not fit fails this alternative alone; it is still pushed, which keeps
      // out.alternatives in step with the request's order.
      sa.outcome = VariantOutcome::NotFitting;
      sa.message = e.what();
      out.alternatives.push_back(std::move(sa));
      continue;
    }
    sa.result = engine::solve(p);
    switch (sa.result.status) {
      case engine::Status::Ok: sa.outcome = VariantOutcome::Ok; break;
      case engine::Status::ReadFailure: sa.outcome = VariantOutcome::ReadFailure; break;
      default: sa.outcome = VariantOutcome::DesignFailure; break;
    }
    if (sa.outcome != VariantOutcome::Ok) {
      sa.message = sa.result.message;
      // A line break inside the message would split the cell it ends up in.
      for (char& ch : sa.message)
        if (ch == '\n') ch = ' ';
    } else {
      ++solved;
      // Uses the problem after the settings, so a DISRAT column of the section takes effect.
      sa.annual = engine::equivalent_uniform_annual_cost(sa.result.costs.total,
                                                         static_cast<float>(p.value("DISRAT")),
                                                         sa.result.analysis_period);
      if (!std::isnan(sa.length_miles))
        sa.section_cost = static_cast<double>(sa.result.costs.total) * p.value("NLANES") * p.value("LANEW") *
                          sa.length_miles * kFeetPerMile / 9.0 * sa.directions;
      if (sa.acceptable()) {
        ++acceptable;
        // Strictly less, so of two alternatives with equal annual cost the one given first is
        // chosen.
        if (sa.annual < best) {
          best = sa.annual;
          out.chosen = static_cast<int>(a);
        }
      }
    }
    out.alternatives.push_back(std::move(sa));
  }
  const std::size_t n = request_.alternatives.size();
  // The wording separates three ends: one chosen, none solved, and solved but none chosen. With a
  // single alternative there is no comparison to report, so each has a shorter form.
  if (out.chosen >= 0)
    out.reason = n == 1 ? "acceptable"
                        : "lowest equivalent uniform annual cost of " + std::to_string(acceptable) + " acceptable";
  else if (solved == 0)
    out.reason = n == 1 ? "it did not solve" : "no alternative solved";
  else
    out.reason = n == 1 ? "unacceptable (see its findings)" : "no alternative acceptable (see their findings)";
  return out;
}

float Network::chosen_thickness(const SectionOutcome& s) {
  if (s.chosen < 0) return NAN;
  return structure_thickness(s.alternatives[static_cast<std::size_t>(s.chosen)].result);
}

// Writes one cell for each entry of columns_, in the same order. Values that are missing become
// empty cells instead of being left out, so later cells do not shift.
std::vector<std::string> Network::cells(const SectionOutcome& s) const {
  std::vector<std::string> c = {s.id, s.where};
  for (std::size_t a = 0; a < request_.alternatives.size(); ++a) {
    // Null when the section stopped on a fault before reaching this alternative.
    const SectionAlternative* x = a < s.alternatives.size() ? &s.alternatives[a] : nullptr;
    const bool ok = x && x->outcome == VariantOutcome::Ok;
    const engine::Result* r = ok ? &x->result : nullptr;
    const engine::Shape& sh = shapes_[a];
    c.push_back(!x ? "not solved" : ok ? review_status(x->result) : outcome_text(x->outcome));
    c.push_back(ok ? finding_codes_text(*r) : "");
    if (sh.pavement == engine::Pavement::Flexible)
      for (std::size_t k = 0; k < layers_[a]; ++k)
        c.push_back(r && k < r->layers.size() ? cell_of(r->layers[k].thickness) : "");
    if (sh.pavement == engine::Pavement::Rigid) {
      c.push_back(r ? cell_of(r->slab_thickness) : "");
      c.push_back(r ? cell_of(r->subbase_thickness) : "");
    }
    c.push_back(r ? cell_of(r->initial_life) : "");
    const int overlays = sh.overlay == engine::OverlayKind::None                                  ? 0
                         : sh.overlay == engine::OverlayKind::Flexible && sh.pavement == engine::Pavement::Flexible ? 2
                                                                                                  : 1;
    for (int k = 0; k < overlays; ++k) {
      const bool has = r && static_cast<std::size_t>(k) < r->overlays.size();
      c.push_back(has ? cell_of(r->overlays[static_cast<std::size_t>(k)].thickness) : "");
      c.push_back(has ? cell_of(r->overlays[static_cast<std::size_t>(k)].life) : "");
    }
    c.push_back(r ? cell_of(r->costs.total) : "");
    c.push_back(r ? cell_of(x->annual) : "");
    // Rounded to the cent: 1234.567 becomes 123457 / 100 = 1234.57. NaN passes through the
    // rounding and leaves the cell empty.
    c.push_back(r ? cell_of_double(std::round(x->section_cost * 100) / 100) : "");
    // An alternative that was not reached shows the section's fault in place of its own message.
    c.push_back(x ? x->message : s.fault);
  }
  c.push_back(s.chosen >= 0 ? request_.alternatives[static_cast<std::size_t>(s.chosen)].name : "");
  c.push_back(s.reason);
  // Done last, on the complete row, since the conversion pairs cells with the customary header by
  // position.
  if (request_.units == Units::SI) c = cells_in(customary_, std::move(c), Units::SI);
  return c;
}

std::string Network::properties(const SectionOutcome& s) const {
  const std::vector<std::string> c = cells(s);
  std::string out;
  for (std::size_t i = 1; i < columns_.size(); ++i) {  // the id is the feature's own
    if (!out.empty()) out += ',';
    // The replace handler substitutes invalid UTF-8 in a name or cell, where the default one would
    // throw.
    out += nlohmann::json(columns_[i].name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ':';
    // Tested before the text flag, so an empty text cell is null too, not an empty string. A
    // filled number cell is already formatted and goes in without quotes.
    if (c[i].empty()) out += "null";
    else if (columns_[i].text) out += nlohmann::json(c[i]).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    else out += c[i];
  }
  return out;
}

NetworkSummary run_network(const Network& network, const std::function<void(const SectionOutcome&)>& consume) {
  const NetworkRequest& req = network.request();
  const std::size_t n = req.sections->size();
  NetworkSummary summary;
  summary.totals.chosen.resize(req.alternatives.size());
  // Each section is solved into its slot by a worker and handed on in
  // order; the pool's window bounds how many wait.
  // Slot i % window: the pool never has more than `window` sections done or
  // under way ahead of the consumer, so the memory held stays bounded
  // whatever the number of sections.
  PoolOptions pool = req.pool;
  // A window of 0 asks for the default of 64 sections per thread but at least 256: 2 threads give
  // 256, 8 give 512.
  if (pool.window == 0) pool.window = std::max<std::size_t>(256, 64 * static_cast<std::size_t>(thread_count(pool.threads)));
  // With a window of 256, sections 3 and 259 share slot 3, which works because 259 is not started
  // until 3 has been handed on. With fewer sections than the window each has a slot of its own.
  std::vector<std::optional<SectionOutcome>> slots(std::min(n, pool.window));
  summary.pool = run_pool(
      n, pool,
      [&](std::size_t i) {
        auto& slot = slots[i % slots.size()];
        slot = network.solve(i);
        // Tells the pool whether the section failed, by the same rule the totals use below.
        return slot->failed();
      },
      [&](std::size_t i) {
        auto& slot = slots[i % slots.size()];
        // Moved out and the slot cleared first, so the slot holds no old result while the section
        // is counted and consumed.
        SectionOutcome s = std::move(*slot);
        slot.reset();
        NetworkTotals& t = summary.totals;
        ++t.sections;
        t.failed += s.failed();
        // Counts every section without a choice, so one that does not read can add to both failed
        // and none.
        t.none += s.chosen < 0;
        if (s.chosen >= 0) {
          const SectionAlternative& x = s.alternatives[static_cast<std::size_t>(s.chosen)];
          NetworkTotals::Chosen& c = t.chosen[static_cast<std::size_t>(s.chosen)];
          ++c.sections;
          // A section without a length has a NaN cost, and adding it would turn the whole sum into
          // NaN.
          if (!std::isnan(x.length_miles)) {
            ++t.with_length;
            const engine::Problem& p = req.alternatives[static_cast<std::size_t>(s.chosen)].loaded.problem;
            c.lane_miles += x.length_miles * p.value("NLANES") * x.directions;
            c.cost += x.section_cost;
          }
        }
        consume(s);
      });
  return summary;
}

}  // namespace tolvan::app
