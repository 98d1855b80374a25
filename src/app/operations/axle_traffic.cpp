/*
 * Finds an ESAL0 and a structure that agree: the load factors depend on the structure, and the
 * structure is designed for the ESAL0. settle_axle_traffic alternates the two calculations through
 * the problem's own ESAL0 field until a stored value recurs, a design fails or the rounds run out,
 * and reports the value the problem then holds. axle_groups_of_csv supplies groups in kips from a
 * table, refusing a bad row by its line number. axle_lines recomputes the loads on the final
 * structure through axle_table and formats them with the history of the rounds.
 */
#include "app/operations/axle_traffic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/operations/grid.h"

namespace tolvan::app {

// A first guess only, a 10 in. slab or SN 5: from the second round on, the structure just designed
// takes its place.
double starting_structure(engine::Pavement pavement) { return pavement == engine::Pavement::Rigid ? 10.0 : 5.0; }

std::optional<double> designed_structure(const engine::Result& r) {
  // Nullopt tells the caller there is no structure to go on with: a failed solve, an analysis, or
  // a flexible result without layers, whose sum of 0 would otherwise pass for a structural number.
  if (r.status != engine::Status::Ok) return std::nullopt;
  if (r.shape.pavement == engine::Pavement::Rigid) return static_cast<double>(r.slab_thickness);
  if (r.shape.pavement != engine::Pavement::Flexible || r.layers.empty()) return std::nullopt;
  long double sn = 0;
  for (const engine::Layer& l : r.layers) sn += l.structural_number;
  return static_cast<double>(sn);
}

namespace {

std::string fixed(long double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lf", decimals, v);
  return buf;
}

std::string significant(long double v, int digits) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*Lg", digits, v);
  return buf;
}

std::string rough(long double v) { return significant(v, 6); }


// Four significant digits, without an exponent: 1.000, 0.1845, 0.0003755.
std::string factor_text(long double v) {
  // Zero, negative values and NaN have no usable logarithm, and converting an infinity or NaN to
  // int below would be undefined.
  if (!(v > 0) || !std::isfinite(v)) return significant(v, 4);
  // 0.1845 has the logarithm -0.73, floored to -1, so it gets 4 decimals; 12.34 gets 2. From 1000
  // up the count stays at 0, so 12345 keeps all five digits.
  const int decimals = std::max(0, 3 - static_cast<int>(std::floor(std::log10(v))));
  return fixed(v, decimals);
}

}  // namespace

std::string stored_text(float v) {
  char buf[64];
  // Without a precision, to_chars writes the fewest digits that read back as the same float: 0.1f
  // is 0.1, not 0.100000001.
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, r.ptr);
}

std::string structure_text(engine::Pavement pavement, double structure) {
  if (pavement == engine::Pavement::Rigid) return "D " + fixed(structure, 2) + " in.";
  return "SN " + fixed(structure, 2);
}

std::string settling_text(engine::Pavement pavement, const Settling& s) {
  const std::size_t n = s.rounds.size();
  const std::string rounds = std::to_string(n) + (n == 1 ? " round" : " rounds");
  // A cycle counts as settled too and is told apart by round_of above 0, so it has to be tested
  // before the plain case.
  if (s.settled && s.round_of > 0)
    return "settled in " + rounds + " on the largest of the " + std::to_string(s.round_of) +
           " values of ESAL0 the last rounds went round, " + stored_text(s.stored) + ", at " +
           structure_text(pavement, s.structure) + " (the structure designed for it)";
  if (s.settled)
    return "settled in " + rounds + " at " + structure_text(pavement, s.structure) + " (the structure designed for it)";
  return "did not settle: " + s.why;
}

Settling settle_axle_traffic(engine::Problem& p, const AxleTraffic& t, const engine::SolveOptions& options,
                             engine::Result* last, int most_rounds) {
  const engine::Pavement pavement = p.shape().pavement;
  if (pavement == engine::Pavement::Analysis)
    throw engine::InputError("ESAL0", "an analysis problem has no traffic to settle");
  // Read once before the rounds, which set ESAL0 alone.
  const double pt = p.value("PTDES");
  if (auto why = terminal_misfit(pavement, pt)) throw engine::InputError("PTDES", *why);
  const engine::NamedInput& n = *engine::find_input("ESAL0");
  Settling s;
  double structure = starting_structure(pavement);
  std::vector<std::string> held;  // ESAL0 as its columns held it in each round
  // Each pass works out ESAL0 on the current structure, and stops or stores it and designs again.
  // If SN 5 gives A and a design of 4.30, and 4.30 gives B and a design of 4.35, then B again on
  // 4.35 ends it: settled in 2 rounds at SN 4.35.
  for (;;) {
    const long double e = esal0_of(t, pavement, structure, pt);
    const float f = static_cast<float>(e);
    // Rounds are compared by this text, not by e: two values that differ only beyond what the
    // columns can hold are the same input to the design, and comparing e could go on without ever
    // matching.
    const std::optional<std::string> text = std::isfinite(f) ? engine::field_text(n, f) : std::nullopt;
    if (!text)
      throw engine::InputError("ESAL0", "the axle groups give ESAL0 = " + rough(e) + " on " +
                                            structure_text(pavement, structure) + ", which does not fit its " +
                                            std::to_string(n.width) + " columns");
    // The problem and *last already hold this ESAL0 and its design, so nothing is solved again.
    // esal0 keeps the unrounded value worked out on the final structure.
    if (!held.empty() && *text == held.back()) {
      s.settled = true;
      s.structure = structure;
      s.esal0 = e;
      break;
    }
    // Held in an earlier round: the rounds go round (two values a unit of
    // the last column apart, each design's traffic the other's), and would
    // for ever. The largest ESAL0 of the round is kept, with its design:
    // the design of the most traffic they give.
    if (const auto at = std::find(held.begin(), held.end(), *text); at != held.end()) {
      // held and rounds grow together, so an index into one serves the other. With A, B, C held
      // and B coming back, from is 1 and the cycle is rounds 1 and 2, so round_of is 3 - 1 = 2; A
      // only led into it.
      const std::size_t from = static_cast<std::size_t>(at - held.begin());
      std::size_t most = from;
      for (std::size_t k = from; k < s.rounds.size(); ++k)
        if (s.rounds[k].esal0 > s.rounds[most].esal0) most = k;
      // The problem holds the ESAL0 of the last round. When another round of the cycle had more,
      // that value is put back and solved again, so that the problem and *last agree with what is
      // reported.
      if (most + 1 != s.rounds.size()) {
        p.set(n.name, static_cast<double>(s.rounds[most].esal0));
        engine::Result r = engine::solve(p, options);
        if (last) *last = std::move(r);
      }
      s.settled = true;
      s.round_of = s.rounds.size() - from;
      s.structure = s.rounds[most].designed;
      // Worked out on the structure that round started from, since that is what gave the stored
      // ESAL0; the structure designed for it gives the next value of the cycle.
      s.esal0 = esal0_of(t, pavement, s.rounds[most].structure, pt);
      break;
    }
    // Tested after both repeat checks, so an ESAL0 that recurs straight after the last permitted
    // round still counts as settled.
    if (s.rounds.size() >= static_cast<std::size_t>(most_rounds)) {
      s.why = "the ESAL0 its columns hold did not repeat in " + std::to_string(most_rounds) +
              (most_rounds == 1 ? " round" : " rounds") + "; the ESAL0 of the last round is kept";
      break;
    }
    p.set(n.name, static_cast<double>(f));
    held.push_back(*text);
    // The value is read back from the problem, so the history shows what the design was given. NAN
    // marks the round as not designed until its solve succeeds.
    s.rounds.push_back({structure, static_cast<float>(p.value(n.name)), NAN});
    engine::Result r = engine::solve(p, options);
    const std::optional<double> designed = designed_structure(r);
    // The structure is taken from r before r is moved away. A failed result is handed over too, so
    // the caller can see why it failed.
    if (last) *last = std::move(r);
    if (!designed) {
      s.why = "the design of round " + std::to_string(s.rounds.size()) + " failed (ESAL0 " +
              stored_text(s.rounds.back().esal0) + " on " + structure_text(pavement, structure) + ")";
      break;
    }
    s.rounds.back().designed = *designed;
    structure = *designed;
  }
  // Reached when a design failed or the rounds ran out. A failed round has no design, so the
  // structure it was tried on is reported; esal0 belongs to the starting structure in both cases.
  if (!s.settled && !s.rounds.empty()) {
    // The design of the ESAL0 held is that of the last round.
    const SettleRound& r = s.rounds.back();
    s.structure = std::isnan(r.designed) ? r.structure : r.designed;
    s.esal0 = esal0_of(t, pavement, r.structure, pt);
  }
  // Read back last, because the cycle branch may have put an earlier round's value into the
  // problem.
  s.stored = static_cast<float>(p.value(n.name));
  return s;
}

// ------------------------------------------------------------------ CSV

namespace {

// The fields of one CSV line: separated by commas, each perhaps in double
// quotes (a doubled quote inside is one); blanks around a field dropped.
std::optional<std::vector<std::string>> csv_fields(const std::string& line) {
  // Each pass reads one field and stops at its comma or the end of the line. A line ending in a
  // comma yields a last empty field, and an empty line yields one. The line "a ""b""", c gives the
  // fields a "b" and c.
  std::vector<std::string> out;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::string f;
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        // The caller has already split the text at newlines, so a quoted field cannot run on to
        // the next line.
        if (i >= line.size()) return std::nullopt;  // a quote not closed
        if (line[i] == '"') {
          if (i + 1 < line.size() && line[i + 1] == '"') {
            f += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        f += line[i++];
      }
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      // After the closing quote only blanks may come before the comma, so "34"x is refused rather
      // than read as 34.
      if (i < line.size() && line[i] != ',') return std::nullopt;
    } else {
      while (i < line.size() && line[i] != ',') f += line[i++];
      f = trim(f);
    }
    out.push_back(f);
    if (i >= line.size()) return out;
    ++i;  // the comma
  }
}

std::optional<double> csv_number(const std::string& s) {
  double v = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over.
  const char* first = s.data() + (!s.empty() && s[0] == '+' ? 1 : 0);
  const auto r = std::from_chars(first, s.data() + s.size(), v);
  // The whole field must be used up, so "34 kips" is no number. from_chars also reads inf and nan,
  // which the last test refuses.
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

std::vector<AxleGroup> axle_groups_of_csv(const std::string& text, const std::string& file, Units units) {
  std::vector<AxleGroup> groups;
  // Always throws, so the code after a failed check may use the optional it has just tested.
  const auto fail = [&](int line, const std::string& what) -> void {
    throw std::runtime_error(file + ":" + std::to_string(line) + ": " + what);
  };
  // -1 means not named yet. type_at also tells whether the header has been read, which works
  // because a header without all three columns is refused.
  int type_at = -1, load_at = -1, per_at = -1;
  std::size_t columns = 0;
  int line_no = 0;
  std::size_t at = 0;
  // A byte-order mark before the header is no part of it.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? text.size() : end + 1;
    // Counted before blank lines are skipped, so the number in a message is the line's place in
    // the file.
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty()) continue;
    const auto fields = csv_fields(line);
    if (!fields) fail(line_no, "a quote that is not closed, or text after a closing quote");
    if (type_at < 0) {
      // The header.
      for (std::size_t k = 0; k < fields->size(); ++k) {
        const std::string& h = (*fields)[k];
        // The columns may come in any order: load,type,per_day sets load_at to 0, type_at to 1 and
        // per_at to 2. As other names and repeats are refused, an accepted header has exactly
        // three.
        int* slot = h == "type" ? &type_at : h == "load" ? &load_at : h == "per_day" ? &per_at : nullptr;
        if (!slot)
          fail(line_no, "the header's column \"" + h + "\" is none of type, load and per_day (the header names "
                        "the columns: type,load,per_day)");
        if (*slot >= 0) fail(line_no, "the header names the column " + h + " twice");
        *slot = static_cast<int>(k);
      }
      if (type_at < 0 || load_at < 0 || per_at < 0)
        fail(line_no, "the first line is the header naming the columns type, load and per_day (type,load,per_day)");
      columns = fields->size();
      continue;
    }
    if (fields->size() != columns)
      fail(line_no, "holds " + std::to_string(fields->size()) + " fields, not the header's " + std::to_string(columns));
    const std::string& word = (*fields)[static_cast<std::size_t>(type_at)];
    const auto type = axle_type_named(word);
    if (!type) fail(line_no, "type \"" + word + "\" is not an axle group: \"single\", \"tandem\" or \"tridem\"");
    const auto load = csv_number((*fields)[static_cast<std::size_t>(load_at)]);
    if (!load) fail(line_no, "load \"" + (*fields)[static_cast<std::size_t>(load_at)] + "\" is not a number");
    const auto per_day = csv_number((*fields)[static_cast<std::size_t>(per_at)]);
    if (!per_day) fail(line_no, "per_day \"" + (*fields)[static_cast<std::size_t>(per_at)] + "\" is not a number");
    // Groups are held in kips whatever the file uses: 80 kN becomes about 17.98. group_misfit
    // still gets the units, so its message shows the load in those of the file. Rows with the same
    // type and load stay separate, unlike those of groups_of_classes.
    AxleGroup g{*type, units == Units::SI ? static_cast<double>(from_si(*load, "kips")) : *load, *per_day};
    if (auto why = group_misfit(g, units)) fail(line_no, *why);
    groups.push_back(g);
  }
  if (type_at < 0) fail(line_no, "no header: the first line names the columns type,load,per_day");
  if (groups.empty()) fail(line_no, "no axle groups after the header");
  return groups;
}

// --------------------------------------------------------------- table

AxleTable axle_table(const AxleTraffic& t, engine::Pavement pavement, double structure, double pt) {
  // Works the sums out anew instead of calling esal_per_day, because each group's factor and share
  // are needed as rows.
  AxleTable a;
  a.pavement = pavement;
  a.structure = structure;
  a.pt = pt;
  long double groups = 0;
  for (const AxleGroup& g : t.groups) {
    const long double lef = load_equivalency(pavement, g.type, g.load, structure, pt);
    a.rows.push_back({g, lef, g.per_day * lef});
    a.esal_per_day += g.per_day * lef;
    groups += g.per_day;
  }
  a.esal0 = a.esal_per_day * static_cast<long double>(t.days_per_year);
  // Groups may all have a count of 0, and then there is no average to give; NAN stands for that.
  a.esal_per_group = groups > 0 ? a.esal_per_day / groups : NAN;
  for (const VehicleClass& c : t.classes) {
    // per_day is a count per vehicle inside a class, so this sum is ESAL a vehicle and does not
    // depend on the AADT. On a flexible pavement, one 18-kip single and two 36-kip tandems give 1
    // + 2 x 1.376, about 3.75.
    long double factor = 0;
    for (const AxleGroup& g : c.groups) factor += g.per_day * load_equivalency(pavement, g.type, g.load, structure, pt);
    a.classes.push_back({c.name, c.percent, static_cast<double>(static_cast<long double>(t.aadt) * c.percent / 100),
                         factor});
  }
  a.vehicles_per_day = vehicles_per_day(t);
  a.truck_factor = a.vehicles_per_day > 0 ? a.esal_per_day / a.vehicles_per_day : NAN;
  return a;
}

std::vector<std::string> axle_lines(const AxleLoads& l, engine::Pavement pavement, double pt) {
  const AxleTraffic& t = l.traffic;
  const Settling& s = l.settling;
  // Worked out on the structure finally reported. After a cycle or an unsettled run, its ESAL0 can
  // differ from the stored value on the last line, which came from the structure a round started
  // with.
  const AxleTable a = axle_table(t, pavement, s.structure, pt);
  const std::string unit(load_unit(t.units));
  const std::string on = structure_text(pavement, s.structure);
  std::vector<std::string> out;
  out.push_back("ESAL0 from the axle groups of " + t.source + " (" +
                (pavement == engine::Pavement::Rigid ? "rigid" : "flexible") + " pavement, pt " + number_text(pt) +
                ", " + on + "):");
  char buf[200];
  // The widths must match those of the row format below, or the headings no longer stand over
  // their columns.
  std::snprintf(buf, sizeof buf, "  %5s  %-6s  %12s  %12s  %10s  %12s", "group", "type", ("load " + unit).c_str(),
                "per day", "LEF", "ESAL a day");
  out.emplace_back(buf);
  for (std::size_t k = 0; k < a.rows.size(); ++k) {
    const AxleTableRow& r = a.rows[k];
    // The temporary strings behind c_str() live until the end of this statement, by which time
    // snprintf has copied them.
    std::snprintf(buf, sizeof buf, "  %5zu  %-6s  %12s  %12s  %10s  %12s", k + 1, axle_type_name(r.group.type),
                  load_text(r.group.load, t.units).c_str(), number_text(r.group.per_day).c_str(),
                  factor_text(r.lef).c_str(), fixed(r.esal_per_day, 2).c_str());
    out.emplace_back(buf);
  }
  for (const ClassTableRow& c : a.classes)
    out.push_back("  class " + (c.name.empty() ? std::string("(no name)") : "\"" + c.name + "\"") + ": " +
                  number_text(c.percent) + " percent of aadt " + number_text(t.aadt) + " = " +
                  fixed(c.vehicles_per_day, 1) + " vehicles a day, " + factor_text(c.truck_factor) +
                  " ESAL a vehicle");
  out.push_back("  ESAL a day " + fixed(a.esal_per_day, 2) + " x days_per_year " + number_text(t.days_per_year) +
                " = ESAL0 " + fixed(a.esal0, 3));
  // With no vehicle count the truck factor is NAN, so the average for an axle group is given
  // instead.
  if (a.vehicles_per_day > 0)
    out.push_back("  truck factor: " + fixed(a.esal_per_day, 2) + " ESAL a day / " + number_text(a.vehicles_per_day) +
                  (t.classes.empty() ? " trucks_per_day = " : " vehicles a day of the classes = ") +
                  factor_text(a.truck_factor) + (t.classes.empty() ? " ESAL a truck" : " ESAL a vehicle") +
                  " on this pavement");
  else
    out.push_back("  " + factor_text(a.esal_per_group) +
                  " ESAL an axle group (trucks_per_day, the trucks that carry them, gives the truck factor)");
  // The rounds as one chain: structure, the ESAL0 worked out on it, the
  // structure designed for that ESAL0, ...
  std::string trail = s.rounds.empty() ? std::string() : structure_text(pavement, s.rounds.front().structure);
  // Each round adds the ESAL0 it stored and the structure designed for it, which is also where the
  // next round starts, so only the first round's starting structure is written separately.
  for (const SettleRound& r : s.rounds) {
    trail += " -> ESAL0 " + stored_text(r.esal0) + " -> ";
    trail += std::isnan(r.designed) ? std::string("design failed") : structure_text(pavement, r.designed);
  }
  if (s.settled) trail += " -> ESAL0 " + stored_text(s.stored) + " again";
  out.push_back("  rounds: " + trail);
  out.push_back("  " + settling_text(pavement, s));
  out.push_back("  ESAL0 as its columns hold it: " + stored_text(s.stored));
  return out;
}

}  // namespace tolvan::app
